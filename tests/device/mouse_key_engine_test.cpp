// The software functions of a mouse in driver mode: records from key assignments, the action
// threads and the macro player, injecting through the recording injection stand-in.
#include "device/mouse_key_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/key_tables.h"
#include "platform/core/clock.h"
#include "platform/core/files.h"
#include "platform/outside/outside_abi.h"
#include "platform/outside/outside_library.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using Lines = std::vector<std::string>;

KeyListRecord Assign(uint8_t type, uint8_t b1, uint8_t b2) {
  KeyListRecord r;
  r.assignment[0] = type;
  r.assignment[1] = b1;
  r.assignment[2] = b2;
  return r;
}

TEST(BuildKeyAssignmentData, RecordPerType) {
  const int a = KeyIndexToScanCode('A'), ctrl = KeyIndexToScanCode(0xA2);
  ASSERT_EQ(a, 0x1E);
  ASSERT_EQ(ctrl, 0x1D);
  const ButtonFunctionRecord kept{5, 0, 6, 0, 7};
  struct Case {
    uint8_t type, b1, b2;
    uint16_t code, second;
    int32_t value;
  } cases[] = {
      {0x20, 0, 4, 2, 0, a},                            // A
      {0x20, 1, 4, 2, static_cast<uint16_t>(ctrl), a},  // left Ctrl + A
      {0x20, 1, 0, 2, 0, ctrl},                         // left Ctrl alone
      {0x00, 0, 4, 2, 0, a},                            // type 0 by its exact row
      {0x00, 1, 4, 2, 0, 0},                            // type 0 has no combination rows
      {0x10, 1, 0, 9, 0, 0},                            // left
      {0x10, 2, 0, 9, 0, 1},                            // bit 2 is the right button
      {0x10, 4, 0, 9, 0, 2},                            // bit 4 the middle one
      {0x10, 16, 0, 9, 0, 4},                           // forward is button 5
      {0x10, 3, 0, 5, 6, 7},                            // no such button: kept
      {0x14, 0, 0, 8, 0, 14},                           // fire key: double click
      {0x22, 0, 5, 8, 0, 5},                            // find
      {0x22, 3, 0, 8, 0, 9},                            //
      {0x22, 1, 1, 5, 6, 7},                            //
      {0x23, 0, 0, 8, 0, 13},                           // show the desktop
      {0x23, 1, 0, 5, 6, 7},                            //
      {0x30, 0xCD, 0, 7, 0, 1},                         // play/pause
      {0x30, 1, 1, 5, 6, 7},                            //
      {0x70, 3, 2, 4, 2, 3},                            // macro 3, toggle
      {0x71, 2, 5, 10, 5, 2},                           // macro 2, five passes
      {0xA0, 0, 0, 1, 0, 0},                            // disabled
      {0xA0, 1, 0, 5, 6, 7},                            //
      {0x21, 0, 0, 5, 6, 7},                            //
      {0x13, 1, 0, 0, 0, 0},                            // DPI up: the mouse does it itself
      {0x12, 0, 0x80, 0, 0, 0},                         //
      {0xD0, 1, 0, 1, 0, 0},                            // anything else: disabled
  };
  for (const auto& c : cases) {
    const ButtonFunctionRecord r = FunctionRecordFor(c.type, c.b1, c.b2, kept);
    EXPECT_EQ(r.code, c.code) << std::hex << int(c.type) << " " << int(c.b1) << " " << int(c.b2);
    EXPECT_EQ(r.second, c.second) << std::hex << int(c.type) << " " << int(c.b1) << " " << int(c.b2);
    EXPECT_EQ(r.value, c.value) << std::hex << int(c.type) << " " << int(c.b1) << " " << int(c.b2);
  }
}

TEST(BuildKeyAssignmentData, TheEditedPathChoosesTheRecords) {
  InputFilterControl filter;
  std::vector<KeyListRecord> list(16, Assign(0xA0, 0, 0));
  list[3] = Assign(0x10, 1, 0);   // forward → left
  list[4] = Assign(0x10, 2, 0);   // back → right
  list[10] = Assign(0x14, 0, 0);  // left Ctrl → fire key
  list[12] = Assign(0x30, 0xB5, 0);
  BuildKeyAssignmentData(filter, kPathMouseFilter, list);
  EXPECT_EQ(filter.MouseButtonRecord(4).code, 9);
  EXPECT_EQ(filter.MouseButtonRecord(4).value, 0) << "logical button 3 fills record 4";
  EXPECT_EQ(filter.MouseButtonRecord(3).value, 1) << "logical button 4 fills record 3";
  EXPECT_EQ(filter.MouseButtonRecord(0).code, 1);
  EXPECT_EQ(filter.KeyboardKeyRecord(0).code, 0) << "other paths untouched";
  EXPECT_EQ(filter.HidKeyRecord().code, 0);

  BuildKeyAssignmentData(filter, kPathKeyboardFilter, list);
  EXPECT_EQ(filter.KeyboardKeyRecord(0).code, 8);
  EXPECT_EQ(filter.KeyboardKeyRecord(1).code, 1);
  BuildKeyAssignmentData(filter, kPathHidFilter, list);
  EXPECT_EQ(filter.HidKeyRecord().code, 7);
  EXPECT_EQ(filter.HidKeyRecord().value, 4);

  // A short list leaves the records it does not reach; the sensor-key path touches none.
  filter.MouseButtonRecord(2) = {2, 0, 0, 0, 0x30};
  BuildKeyAssignmentData(filter, kPathMouseFilter, std::span(list).first(2));
  EXPECT_EQ(filter.MouseButtonRecord(2).code, 2);
  BuildKeyAssignmentData(filter, kPathSensorKeys, list);
  EXPECT_EQ(filter.MouseButtonRecord(2).code, 2);
}

TEST(MacroCodeToInput, Table) {
  // The virtual keys are a column of the key table's keyboard rows.
  for (size_t i = 0; i < kKeyboardKeyRows; ++i) EXPECT_EQ(KeyboardKeyTable[i].code.type, 0x20) << i;
  EXPECT_EQ(KeyboardKeyTable[kKeyboardKeyRows].code.type, 0x30);
  EXPECT_EQ(KeyboardKeyTable[8].code.b2, 4);
  EXPECT_EQ(KeyboardKeyVirtualKeys[8], 'A');
  EXPECT_EQ(MacroCodeToInput(1, 1), 0x201);
  EXPECT_EQ(MacroCodeToInput(1, 2), 0x204);
  EXPECT_EQ(MacroCodeToInput(1, 4), 0x207);
  EXPECT_EQ(MacroCodeToInput(1, 8), 8);
  EXPECT_EQ(MacroCodeToInput(1, 16), 16);
  EXPECT_EQ(MacroCodeToInput(1, 3), 0);
  EXPECT_EQ(MacroCodeToInput(9, 1), 0x1D);
  EXPECT_EQ(MacroCodeToInput(10, 4), 0x1E);
  EXPECT_EQ(MacroCodeToInput(10, 0x90), 0) << "the player looks at the first 113 rows only";
  EXPECT_EQ(MacroCodeToInput(10, 0), 0);
  EXPECT_EQ(MacroCodeToInput(2, 4), 0);
}

// The threads of one mouse on a bound injection library, its events and a macro folder.
class ButtonActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    log_ = std::make_unique<outside::StandInLog>(outside::kFeedlibFile, "Feedlib");
    filter_.BindInjectionLibrary();
    ASSERT_TRUE(filter_.HasEvents());
    log_->Clear();
    folder_ = dir_.path().string() + "/";
    actions_ = std::make_unique<MouseButtonActions>(filter_, folder_);
  }
  void TearDown() override {
    actions_.reset();
    SetClock(nullptr);
    SetProgramFolderForTest("");
  }
  // Macro 0 with events {type, code, press, delay}.
  void WriteMacro(std::initializer_list<std::array<int, 4>> events) {
    dir_.Write("krevo_macro.config", R"({"MacroInfo":[{"MacroName":"m","Guid":"g0"}]})");
    std::string text = R"({"Events":[)";
    bool first = true;
    for (const auto& e : events) {
      text += (first ? "" : ",") + std::string(R"({"Type":)") + std::to_string(e[0]) + R"(,"Button":)" +
              std::to_string(e[1]) + R"(,"Action":")" + (e[2] ? "down" : "up") + R"(","Delay":")" +
              std::to_string(e[3]) + "\"}";
      first = false;
    }
    dir_.Write("g0.mac", text + "]}");
  }
  Lines WaitForLines(size_t n, int ms = 2000) {
    Lines lines;
    for (int waited = 0; waited < ms; waited += 2) {
      lines = log_->Lines();
      if (lines.size() >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return lines;
  }
  // Until the player took the request and went idle again.
  bool WaitForIdle(int ms = 2000) {
    for (int waited = 0; waited < ms; waited += 2) {
      if (filter_.IsStopped() && !filter_.IsBusy()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool WaitForBusy(int ms = 2000) {
    for (int waited = 0; waited < ms; waited += 1) {
      if (filter_.IsBusy()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  test::TempDir dir_;
  std::string folder_;
  InputFilterControl filter_;
  std::unique_ptr<outside::StandInLog> log_;
  std::unique_ptr<MouseButtonActions> actions_;
};

TEST_F(ButtonActionsTest, CombinationMakesAndBreaksInOrder) {
  BuildKeyAssignmentData(filter_, kPathMouseFilter, std::vector<KeyListRecord>{{}, {}, Assign(0x20, 1, 4)});
  actions_->StartButtonActionThread();
  filter_.TertiaryEvent(3)->Set();  // middle down
  WaitForLines(2);
  filter_.TertiaryEvent(8)->Set();  // middle up
  EXPECT_EQ(WaitForLines(4), (Lines{"KbdWinMakeCodeSingle 29 0", "KbdWinMakeCodeSingle 30 0",
                                    "KbdWinMakeCodeSingle 30 1", "KbdWinMakeCodeSingle 29 1"}));
}

TEST_F(ButtonActionsTest, OtherPathsInjectButtonsAndConsumerKeys) {
  filter_.KeyboardKeyRecord(1) = FunctionRecordFor(0x10, 2, 0, {});
  filter_.HidKeyRecord() = FunctionRecordFor(0x30, 0xB6, 0, {});
  filter_.MouseButtonRecord(0) = FunctionRecordFor(0x10, 2, 0, {});
  actions_->StartButtonActionThread();
  actions_->StartExtraButtonActionThread();
  actions_->StartConsumerActionThread();
  filter_.TertiaryEvent(1)->Set();  // the mouse filter replaces that button itself: nothing
  filter_.MainEvent(2)->Set();
  WaitForLines(1);
  filter_.MainEvent(4)->Set();
  WaitForLines(2);
  filter_.SecondEvent(1)->Set();
  WaitForLines(3);
  filter_.SecondEvent(2)->Set();
  EXPECT_EQ(WaitForLines(4),
            (Lines{"RightDown 1", "RightUp 1", "KbdWinMakeCodeSingle 272 0", "KbdWinMakeCodeSingle 272 1"}));
  actions_->StopAll();
  EXPECT_FALSE(actions_->IsRunning(0) || actions_->IsRunning(1) || actions_->IsRunning(2));
}

TEST_F(ButtonActionsTest, MacroDelaysRoundUpToFifteenMilliseconds) {
  ManualClock clock;
  SetClock(&clock);
  WriteMacro({{10, 4, 1, 1}, {10, 4, 0, 0}, {1, 2, 1, 31}, {1, 2, 0, 0}});
  actions_->StartMacroPlayback();
  filter_.PostMacroRequest(10, 0, 1);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(clock.NowMs(), 60u);  // 1 → 15, 0 → 0, 31 → 45
  EXPECT_EQ(log_->Lines(),
            (Lines{"KbdWinMakeCodeSingle 30 0", "KbdWinMakeCodeSingle 30 1", "RightDown 1", "RightUp 1"}));

  // Mode 4 with a parameter the buttons never give plays once; code 10 with no pass plays nothing.
  log_->Clear();
  filter_.PostMacroRequest(4, 0, 7);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(log_->Lines().size(), 4u);
  log_->Clear();
  filter_.PostMacroRequest(10, 0, 0);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(log_->Lines().empty());
  // A macro that is not there ends at once.
  filter_.PostMacroRequest(4, 5, 0);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(ButtonActionsTest, ReleaseStopsARepeatingMacroAndLetsGoOfItsKeys) {
  WriteMacro({{10, 4, 1, 100}, {10, 5, 1, 100}, {10, 5, 0, 100}, {10, 4, 0, 100}});
  BuildKeyAssignmentData(filter_, kPathMouseFilter, std::vector<KeyListRecord>{Assign(0x70, 0, 3)});
  actions_->StartMacroPlayback();
  actions_->StartButtonActionThread();
  filter_.TertiaryEvent(1)->Set();
  WaitForLines(2);
  filter_.TertiaryEvent(6)->Set();  // release: stop after the current event
  ASSERT_TRUE(WaitForIdle());
  const Lines lines = log_->Lines();
  ASSERT_GE(lines.size(), 3u);
  const auto clear = std::find(lines.begin(), lines.end(), "BackInKbClearStatus");
  ASSERT_NE(clear, lines.end());
  // Whatever the playback still held goes up with the release of everything.
  EXPECT_NE(std::find(clear, lines.end(), "Released make 30"), lines.end());
  EXPECT_EQ(lines.back(), "Button5Up 1");
}

TEST_F(ButtonActionsTest, StoppingJoinsWithinOneWaitEvenDuringLongDelays) {
  WriteMacro({{10, 4, 1, 60000}, {10, 4, 0, 0}});
  filter_.MouseButtonRecord(0) = FunctionRecordFor(0x71, 0, 1, {});
  actions_->StartMacroPlayback();
  filter_.PostMacroRequest(10, 0, 1);
  ASSERT_TRUE(WaitForBusy());
  // A press now waits for the player to leave its 60 s pause.
  actions_->StartButtonActionThread();
  filter_.TertiaryEvent(1)->Set();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  auto start = std::chrono::steady_clock::now();
  actions_->StopButtonActionThread();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  start = std::chrono::steady_clock::now();
  actions_->StopMacroPlayback();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  const Lines lines = log_->Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Released make 30"), lines.end()) << "stopped mid-macro";
}

}  // namespace
}  // namespace kavulo
