#include "device/input_filter_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "device/hid_filter_control.h"
#include "platform/core/clock.h"
#include "platform/core/files.h"
#include "platform/outside/filter_driver_interface.h"
#include "platform/outside/filter_stand_ins.h"
#include "platform/outside/outside_abi.h"
#include "platform/outside/outside_library.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using Bytes = std::vector<uint8_t>;

template <class T>
Bytes BytesOf(const T& value) {
  Bytes b(sizeof(T));
  std::memcpy(b.data(), &value, sizeof(T));
  return b;
}

Bytes Entry24(uint8_t has_event, uint8_t action, uint16_t match, uint16_t keep, uint16_t replace, uint16_t replace_data,
              uint64_t event) {
  ButtonMapEntry e{has_event, action, 0, match, keep, replace, replace_data, 0, event};
  return BytesOf(e);
}

// Records what the mouse filter is sent.
class RecordingMouseFilter : public os::ControlDeviceHost {
 public:
  struct Call {
    uint32_t code;
    Bytes input;
    size_t events;
  };
  os::ControlResult OnControl(os::ControlRequest& request) override {
    std::lock_guard<std::mutex> lock(mu);
    calls.push_back({request.code, Bytes(request.input.begin(), request.input.end()), request.events.size()});
    return {answer, 0};
  }
  std::mutex mu;
  std::vector<Call> calls;
  uint32_t answer = os::ERROR_SUCCESS;
};

class InputFilterControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    feed_log_ = std::make_unique<outside::StandInLog>(outside::kFeedlibFile, "Feedlib");
    share_log_ = std::make_unique<outside::StandInLog>(outside::kSharelibFile, "Sharelib");
    feed_log_->Clear();
    share_log_->Clear();
    mouse_filter_ = std::make_shared<RecordingMouseFilter>();
    ASSERT_TRUE(os::RegisterControlDevice(kMouseFilterDeviceName, mouse_filter_));
    keyboard_filter_ = outside::InstallKeyboardFilterStandIn();
    hid_filter_ = outside::InstallHidFilterStandIn();
    ASSERT_TRUE(keyboard_filter_ && hid_filter_);
    control_.BindInjectionLibrary();
    ASSERT_TRUE(control_.OpenMouseFilter());
    ASSERT_TRUE(control_.OpenKeyboardFilter());
  }
  void TearDown() override {
    os::UnregisterControlDevice(kMouseFilterDeviceName);
    outside::RemoveFilterStandIns();
    SetProgramFolderForTest("");
    SetClock(nullptr);
  }
  uint64_t Handle(Event* e) { return e ? os::HandleOf(*e) : 0; }

  std::unique_ptr<outside::StandInLog> feed_log_, share_log_;
  std::shared_ptr<RecordingMouseFilter> mouse_filter_;
  std::shared_ptr<outside::KeyboardFilterStandIn> keyboard_filter_;
  std::shared_ptr<outside::HidFilterStandIn> hid_filter_;
  InputFilterControl control_;
};

TEST_F(InputFilterControlTest, BindingCreatesSixteenDistinctPrivateEvents) {
  ASSERT_TRUE(control_.injection().complete());
  ASSERT_TRUE(control_.HasEvents());
  std::set<Event*> events;
  for (int i = 1; i <= 10; ++i) events.insert(control_.TertiaryEvent(i));
  for (int i = 1; i <= 4; ++i) events.insert(control_.MainEvent(i));
  for (int i = 1; i <= 2; ++i) events.insert(control_.SecondEvent(i));
  events.erase(nullptr);
  EXPECT_EQ(events.size(), 16u);
  EXPECT_EQ(control_.TertiaryEvent(11), nullptr);
  EXPECT_EQ(control_.MainEvent(0), nullptr);
  EXPECT_EQ(control_.TertiaryEvent(1)->mode(), Event::Reset::Auto);
  EXPECT_EQ(InjectionEvents::Name("Tertiary", 1), "Motailor_Event_Tertiary_01");
  EXPECT_EQ(InjectionEvents::Name("Second", 2), "Motailor_Event_Second_02");

  Event* first = control_.TertiaryEvent(1);
  control_.BindInjectionLibrary();
  EXPECT_EQ(control_.TertiaryEvent(1), first) << "binding again keeps the handles the drivers hold";
}

TEST_F(InputFilterControlTest, ButtonMapEntriesPerFunctionCode) {
  struct Case {
    const char* what;
    uint16_t code;
    int32_t value;
    Bytes press;    // entry 0 (button 0 down)
    Bytes release;  // entry 5 (button 0 up)
  } cases[] = {
      {"keep", 0, 0, Entry24(0, 0, 0x001, 0, 0, 0, 0), Entry24(0, 0, 0x002, 0, 0, 0, 0)},
      {"disabled", 1, 0, Entry24(0, 2, 0x001, 0, 0, 0, 0), Entry24(0, 2, 0x002, 0, 0, 0, 0)},
      {"key", 2, 0x1E, Entry24(1, 2, 0x001, 0, 0, 0, Handle(control_.TertiaryEvent(1))),
       Entry24(1, 2, 0x002, 0, 0, 0, Handle(control_.TertiaryEvent(6)))},
      {"shortcut", 8, 3, Entry24(1, 2, 0x001, 0, 0, 0, Handle(control_.TertiaryEvent(1))),
       Entry24(1, 2, 0x002, 0, 0, 0, Handle(control_.TertiaryEvent(6)))},
      {"macro times", 10, 1, Entry24(1, 2, 0x001, 0, 0, 0, Handle(control_.TertiaryEvent(1))),
       Entry24(1, 2, 0x002, 0, 0, 0, Handle(control_.TertiaryEvent(6)))},
      {"middle button", 9, 2, Entry24(0, 1, 0x001, 0, 0x010, 0, 0), Entry24(0, 1, 0x002, 0, 0x020, 0, 0)},
      {"button 5", 9, 4, Entry24(0, 1, 0x001, 0, 0x100, 0, 0), Entry24(0, 1, 0x002, 0, 0x200, 0, 0)},
      {"target 5 keeps", 9, 5, Entry24(0, 0, 0x001, 0, 0, 0, 0), Entry24(0, 0, 0x002, 0, 0, 0, 0)},
      {"target -1 keeps", 9, -1, Entry24(0, 0, 0x001, 0, 0, 0, 0), Entry24(0, 0, 0x002, 0, 0, 0, 0)},
      {"unknown code keeps", 11, 0, Entry24(0, 0, 0x001, 0, 0, 0, 0), Entry24(0, 0, 0x002, 0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    control_.MouseButtonRecord(0) = {c.code, 0, 0, 0, c.value};
    control_.BuildButtonMapTable();
    EXPECT_EQ(BytesOf(control_.ButtonMapTable()[0]), c.press);
    EXPECT_EQ(BytesOf(control_.ButtonMapTable()[5]), c.release);
  }
  // The other buttons' masks and their own events.
  for (int b = 1; b < 5; ++b) control_.MouseButtonRecord(b) = {4, 0, 0, 0, 1};
  control_.BuildButtonMapTable();
  const uint16_t down[] = {0x001, 0x004, 0x010, 0x040, 0x100};
  for (int b = 1; b < 5; ++b) {
    EXPECT_EQ(BytesOf(control_.ButtonMapTable()[b]),
              Entry24(1, 2, down[b], 0, 0, 0, Handle(control_.TertiaryEvent(b + 1))));
    EXPECT_EQ(BytesOf(control_.ButtonMapTable()[b + 5]),
              Entry24(1, 2, static_cast<uint16_t>(down[b] << 1), 0, 0, 0, Handle(control_.TertiaryEvent(b + 6))));
  }
  ASSERT_EQ(control_.SendButtonMapTable(), 1);
  ASSERT_EQ(mouse_filter_->calls.size(), 1u);
  EXPECT_EQ(mouse_filter_->calls[0].code, 0x222114u);
  EXPECT_EQ(mouse_filter_->calls[0].input.size(), 240u);
  EXPECT_EQ(mouse_filter_->calls[0].events, 10u);
}

TEST_F(InputFilterControlTest, KeyboardFilterEntriesAndTheirEvents) {
  control_.KeyboardKeyRecord(0) = {0, 0, 0, 0, 0};
  control_.KeyboardKeyRecord(1) = {10, 0, 2, 0, 5};
  control_.BuildKeyboardFilterTable();
  auto entry = [](uint8_t has_event, uint8_t action, uint16_t make, uint16_t flags, uint64_t event) {
    KeyMapEntry e{has_event, action, 0, make, flags, {}, event};
    return BytesOf(e);
  };
  const auto& table = control_.KeyboardFilterTable();
  EXPECT_EQ(BytesOf(table[0]), entry(0, 0, 0x1D, 0, 0));
  EXPECT_EQ(BytesOf(table[1]), entry(1, 2, 0x5B, 2, Handle(control_.MainEvent(2))));
  EXPECT_EQ(BytesOf(table[2]), entry(0, 0, 0x1D, 1, 0));
  EXPECT_EQ(BytesOf(table[3]), entry(1, 2, 0x5B, 3, Handle(control_.MainEvent(4))));

  control_.KeyboardKeyRecord(0) = {1, 0, 0, 0, 0};
  control_.BuildKeyboardFilterTable();
  EXPECT_EQ(BytesOf(control_.KeyboardFilterTable()[0]), entry(0, 2, 0x1D, 0, 0));

  // Through the keyboard filter: the Windows key is dropped and wakes its action thread.
  ASSERT_EQ(control_.SendKeyboardFilterTable(), 1);
  EXPECT_EQ(keyboard_filter_->RaiseKey(0x5B, 2), outside::KeyOutcome::Dropped);
  EXPECT_TRUE(control_.MainEvent(2)->Wait(1000));
  EXPECT_FALSE(control_.MainEvent(4)->Wait(0));
  EXPECT_EQ(keyboard_filter_->RaiseKey(0x1D, 0), outside::KeyOutcome::Dropped);
  EXPECT_FALSE(control_.MainEvent(1)->Wait(0)) << "disabled: dropped without an event";
}

TEST_F(InputFilterControlTest, HidFilterKeyTableBytes) {
  Bytes records(128, 0);
  const uint8_t heads[4][3] = {{0x02, 0x23, 0x02}, {0x02, 0x00, 0x00}, {0x02, 0x01, 0xFF}, {0x02, 0x00, 0x00}};
  for (int r = 0; r < 4; ++r) {
    records[r * 32] = 7;
    std::memcpy(&records[r * 32 + 4], heads[r], 3);
  }
  auto table = [&](uint8_t a, uint8_t b, uint8_t c, uint64_t e1, uint64_t e2) {
    Bytes t(32, 0);
    t[0] = a;
    t[1] = b;
    t[2] = c;
    std::memcpy(&t[16], &e1, 8);
    std::memcpy(&t[24], &e2, 8);
    t.insert(t.end(), records.begin(), records.end());
    return t;
  };
  struct Case {
    uint16_t code;
    Bytes expected;
  } cases[] = {
      {0, table(0, 0, 0, 0, 0)},
      {1, table(0, 2, 0, 0, 0)},
      {7, table(1, 1, 1, Handle(control_.SecondEvent(1)), Handle(control_.SecondEvent(2)))},
      {10, table(1, 1, 1, Handle(control_.SecondEvent(1)), Handle(control_.SecondEvent(2)))},
  };
  for (const auto& c : cases) {
    control_.HidKeyRecord() = {c.code, 0, 0, 0, 0};
    control_.BuildHidFilterKeyTable();
    EXPECT_EQ(BytesOf(control_.HidKeyTable()), c.expected) << "code " << c.code;
  }
  HidFilterControl hid;
  ASSERT_TRUE(hid.OpenDevice());
  ASSERT_EQ(control_.SendHidFilterKeyTable(hid), 1);
  EXPECT_EQ(hid_filter_->key_table(), cases[3].expected);
  EXPECT_EQ(hid_filter_->RaiseConsumerKey(false), outside::KeyOutcome::Dropped);
  EXPECT_TRUE(control_.SecondEvent(2)->Wait(1000));
}

TEST(KeyCodeHelpersTest, Table) {
  struct Case {
    int vk, scan, make, flags_make, flags_break;
  } cases[] = {
      {0x25, 0x14B, 0x4B, 2, 3},  // left arrow
      {0x41, 0x1E, 0x1E, 0, 1},   // A
      {0xA2, 0x1D, 0x1D, 0, 1},   // left Ctrl
      {0xA3, 0x11D, 0x1D, 2, 3},  // right Ctrl
      {0x5B, 0x15B, 0x5B, 2, 3},  // left Windows
      {0x13, 0x45, 0x1D, 4, 5},   // Pause: E1 1D
      {0x90, 0x145, 0x45, 0, 1},  // Num Lock
      {0x07, 0x00, 0x00, 0, 1},   // no code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vk);
    int scan = KeyIndexToScanCode(static_cast<uint8_t>(c.vk));
    EXPECT_EQ(scan, c.scan);
    EXPECT_EQ(ScanCodeToMakeCode(scan), c.make);
    EXPECT_EQ(ScanCodeToKeyFlags(scan, 0), c.flags_make);
    EXPECT_EQ(ScanCodeToKeyFlags(scan, 1), c.flags_break);
  }
  EXPECT_EQ(ExtendScanCode(0x7F), 0x7F);
  EXPECT_EQ(ExtendScanCode(0xC8), 0x148);
  int non_zero = 0;
  for (const auto& row : VirtualKeyScanTable) non_zero += row[3] != 0;
  EXPECT_EQ(non_zero, 141);
}

TEST_F(InputFilterControlTest, RateFactorsAndSpeedFactorGoToTheMouseFilter) {
  for (int index = 0; index <= 3; ++index) EXPECT_EQ(control_.SetRateFactor(index), 0);
  EXPECT_EQ(control_.SetRateFactor(4), -1);
  EXPECT_EQ(control_.SetRateFactor(-1), -1);
  mouse_filter_->answer = os::ERROR_GEN_FAILURE;
  EXPECT_EQ(control_.SetSpeedFactor(1.25), 0) << "the driver's answer is not looked at";
  ASSERT_EQ(mouse_filter_->calls.size(), 5u);
  const double expected[] = {1.0, 0.5, 0.25, 0.125};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(mouse_filter_->calls[i].code, 0x222294u);
    EXPECT_EQ(mouse_filter_->calls[i].input, BytesOf(expected[i]));
  }
  EXPECT_EQ(mouse_filter_->calls[4].code, 0x22228Cu);
  EXPECT_EQ(mouse_filter_->calls[4].input, BytesOf(1.25));
}

TEST_F(InputFilterControlTest, ShortcutActionsCallTheInjectionLibraryInOrder) {
  ManualClock clock;
  SetClock(&clock);
  struct Case {
    int action;
    std::vector<std::string> feed;
    std::vector<std::string> share;
  } cases[] = {
      {0, {"KeyDown 162 1", "KeyDown 88 1", "KeyUp 88 1", "KeyUp 162 1"}, {}},
      {8, {"KeyDown 162 1", "KeyDown 79 1", "KeyUp 79 1", "KeyUp 162 1"}, {}},
      {9, {"KeyDown 162 1", "MouseWheel -1", "KeyUp 162 1"}, {}},
      {10, {"KeyDown 162 1", "MouseWheel 1", "KeyUp 162 1"}, {}},
      {11, {}, {"UniFunc 0x202"}},
      {12, {}, {"UniFunc 0x201"}},
      {13, {"KeyDown 91 1", "KeyDown 68 1", "KeyUp 68 1", "KeyUp 91 1"}, {}},
      {14, {"LeftDown 1", "LeftUp 1", "LeftDown 1", "LeftUp 1"}, {}},
      {15, {}, {}},
      {-1, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    feed_log_->Clear();
    share_log_->Clear();
    uint64_t before = clock.NowMs();
    control_.RunShortcutAction(c.action);
    EXPECT_EQ(feed_log_->Lines(), c.feed);
    EXPECT_EQ(share_log_->Lines(), c.share);
    EXPECT_EQ(clock.NowMs() - before, c.action == 14 ? 100u : 0u);
  }
  feed_log_->Clear();
  control_.ReleaseAll();
  EXPECT_EQ(feed_log_->Lines(), (std::vector<std::string>{"BackInKbClearStatus", "LeftUp 1", "RightUp 1", "MiddleUp 1",
                                                          "Button4Up 1", "Button5Up 1"}));
}

TEST_F(InputFilterControlTest, WithoutTheLibraryEveryCallIsAHarmlessNoOp) {
  test::TempDir empty;
  SetProgramFolderForTest(empty.path().string());
  InputFilterControl unbound;
  unbound.BindInjectionLibrary();
  EXPECT_FALSE(unbound.injection().complete());
  EXPECT_FALSE(unbound.HasEvents());
  feed_log_->Clear();
  for (int action = 0; action <= 14; ++action) unbound.RunShortcutAction(action);
  unbound.ReleaseAll();
  EXPECT_TRUE(feed_log_->Lines().empty());
  EXPECT_TRUE(share_log_->Lines().empty());
  unbound.MouseButtonRecord(0) = {2, 0, 0, 0, 0};
  unbound.BuildButtonMapTable();
  EXPECT_EQ(unbound.ButtonMapTable()[0].event, 0u);
  EXPECT_NE(unbound.SendButtonMapTable(), 1) << "no device opened";
}

TEST(InputFilterHandshakeTest, PostWhileBusyStopsWaitsThenClears) {
  InputFilterControl control;
  EXPECT_EQ(control.IsStopped(), 1);
  EXPECT_EQ(control.GetRequestMacro(), -1);
  control.SetStopFlag(0);
  control.SetHeld(1);
  control.SetBusy(1);
  std::atomic<bool> saw_stop{false}, held_cleared{false};
  std::thread player([&] {
    while (!control.IsStopped()) std::this_thread::yield();
    saw_stop = true;
    held_cleared = control.IsHeld() == 0;
    control.SetBusy(0);
  });
  control.PostMacroRequest(4, 7, 2);
  player.join();
  EXPECT_TRUE(saw_stop);
  EXPECT_TRUE(held_cleared);
  EXPECT_EQ(control.IsStopped(), 0) << "clearing the stop flag starts the player";
  EXPECT_EQ(control.GetRequestMode(), 4);
  EXPECT_EQ(control.GetRequestMacro(), 7);
  EXPECT_EQ(control.GetRequestParam(), 2);

  control.SetStopFlag(1);
  control.PostMacroRequest(10, 3, 5);  // idle: no wait
  EXPECT_EQ(control.IsStopped(), 0);
  EXPECT_EQ(control.GetRequestMacro(), 3);
}

TEST(InputFilterSleepTest, SleepsInFifteenMillisecondSteps) {
  ManualClock clock;
  SetClock(&clock);
  for (auto [ms, slept] : {std::pair{16, 30}, {15, 15}, {0, 0}, {1, 15}, {-5, 0}, {45, 45}}) {
    uint64_t before = clock.NowMs();
    InputFilterControl::SleepInSteps(ms);
    EXPECT_EQ(clock.NowMs() - before, static_cast<uint64_t>(slept)) << ms;
  }
  SetClock(nullptr);
}

}  // namespace
}  // namespace kavulo
