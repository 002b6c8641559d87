// The headset binding against our stand-in library, loaded as a real shared object from the
// program folder, and against builds of it that leave one entry point out.
#include "device/headset_audio.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/os/message_box.h"
#include "platform/outside/outside_library.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

const std::string kFull = kHeadsetAudioLibraryFile;
const std::string kNoFirst = "libHSX4Q_UsbAudio16xx_x32_no1.so";
const std::string kNoThird = "libHSX4Q_UsbAudio16xx_x32_no3.so";
const std::string kNoLast = "libHSX4Q_UsbAudio16xx_x32_no238.so";

class HeadsetBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTest(std::string(KAVULO_TEST_BIN_DIR) + "/");
    os::ClearSystemMessageBoxes();
  }
  void TearDown() override {
    UnloadHeadsetAudioLibrary();
    SetProgramFolderForTest("");
  }
  int BoundCount() {
    int n = 0;
    for (int p = 1; p <= kHeadsetEntryPointCount; ++p) n += IsHeadsetEntryBound(p) ? 1 : 0;
    return n;
  }
};

TEST_F(HeadsetBindingTest, AllEntryPointsBindAndCallsReachTheLibrary) {
  EXPECT_EQ(LoadHeadsetAudioLibrary(kFull), 0);
  EXPECT_EQ(BoundCount(), 238);
  EXPECT_EQ(HeadsetEntryName(5), "HSX4Q_Search_Present_Device");
  EXPECT_EQ(HeadsetEntryName(238), "HSX4Q_PWM_GetRGB_Color_ById");
  outside::StandInLog log(kFull, "Headset");
  ASSERT_TRUE(log.available());
  log.Clear();
  EXPECT_EQ(HSX4Q_SetSpeakerChannelVolume(40, 60), 1);
  HSX4Q_PWM_SetRGB_Color_ById(1, 10, 20, 30, 0);
  int record = 0;
  HSX4Q_SetVirtual7ch1(&record);
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"HSX4Q_SetSpeakerChannelVolume 40 60", "HSX4Q_PWM_SetRGB_Color_ById 1 10 20 30 0",
                                      "HSX4Q_SetVirtual7ch1 record"}));
  EXPECT_TRUE(os::SystemMessageBoxesShown().empty());
}

TEST_F(HeadsetBindingTest, PresenceFollowsTheStandInSwitch) {
  ASSERT_EQ(LoadHeadsetAudioLibrary(kFull), 0);
  void* module = outside::LoadOutsideLibrary(kFull);
  ASSERT_NE(module, nullptr);
  auto set_present =
      reinterpret_cast<HeadsetStandInSetPresentFn>(outside::FindEntryPoint(module, "HeadsetStandInSetPresent"));
  ASSERT_NE(set_present, nullptr);
  auto present = [] {
    HeadsetPresenceRecord r{};
    HSX4Q_Search_Present_Device(&r);
    for (int i = 0; i < r.count && i < 128; ++i)
      if (r.a[i] == 0 && r.b[i] == 0) return true;
    return false;
  };
  set_present(0);
  EXPECT_FALSE(present());
  set_present(1);
  EXPECT_TRUE(present());
  set_present(0);
  outside::UnloadOutsideLibrary(module);
}

TEST_F(HeadsetBindingTest, MissingEntryPointsStopTheBindingWhereTheyAre) {
  struct Case {
    std::string file;
    int result;
    int bound;
    const char* trace;  // null: no trace expected
  };
  const Case cases[] = {{kNoLast, 239, 237, "***** HSX4Q_PWM_GetRGB_Color_ById *****"},
                        {kNoThird, 4, 2, "***** HSX4Q_CheckDriver *****"},
                        {kNoFirst, 2, 0, nullptr}};
  for (const Case& c : cases) {
    TraceCapture trace;
    EXPECT_EQ(LoadHeadsetAudioLibrary(c.file), c.result) << c.file;
    EXPECT_EQ(BoundCount(), c.bound) << c.file;
    const std::vector<std::string> lines = trace.lines();
    const bool starred = std::any_of(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.find("*****") != std::string::npos; });
    if (c.trace) {
      EXPECT_TRUE(trace.Contains(c.trace)) << c.file;
    } else {
      EXPECT_FALSE(starred) << "positions 1 and 2 are not traced";
    }
    EXPECT_TRUE(os::SystemMessageBoxesShown().empty());
  }
  // With the presence search unbound the headset counts as absent, and nothing is called.
  HeadsetPresenceRecord r{};
  r.count = 7;
  EXPECT_EQ(HSX4Q_Search_Present_Device(&r), 0);
  EXPECT_EQ(r.count, 7);
}

TEST_F(HeadsetBindingTest, LoadFailureShowsTheErrorBox) {
  EXPECT_EQ(LoadHeadsetAudioLibrary("libNoSuchHeadset.so"), 1);
  auto boxes = os::SystemMessageBoxesShown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text.rfind("error 126: ", 0), 0u) << boxes[0].text;
  EXPECT_GT(boxes[0].text.size(), std::string("error 126: ").size());
  EXPECT_EQ(boxes[0].owner, nullptr);
  // A file that is there but is no library.
  test::TempDir folder;
  folder.Write("libBroken.so", "not a library");
  SetProgramFolderForTest(folder.path().string() + "/");
  EXPECT_EQ(LoadHeadsetAudioLibrary("libBroken.so"), 1);
  boxes = os::SystemMessageBoxesShown();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text.rfind("error 193: ", 0), 0u) << boxes[1].text;
  // A name with a path in it is refused before anything is opened.
  EXPECT_EQ(LoadHeadsetAudioLibrary("../libHSX4Q_UsbAudio16xx_x32.so"), 1);
  EXPECT_EQ(BoundCount(), 0);
}

// The system's text names the file it could not open; a program folder with a long path keeps
// that text whole in the box.
TEST_F(HeadsetBindingTest, LoadErrorTextIsNotCutShort) {
  const std::string folder = "/nonexistent/" + std::string(1200, 'd') + "/";
  SetProgramFolderForTest(folder);
  EXPECT_EQ(LoadHeadsetAudioLibrary("libNoSuchHeadset.so"), 1);
  const auto boxes = os::SystemMessageBoxesShown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(folder + "libNoSuchHeadset.so"), std::string::npos) << boxes[0].text.size();
}

TEST_F(HeadsetBindingTest, ReloadLeavesNoStaleEntryPoint) {
  ASSERT_EQ(LoadHeadsetAudioLibrary(kFull), 0);
  ASSERT_TRUE(IsHeadsetEntryBound(238));
  EXPECT_EQ(LoadHeadsetAudioLibrary(kNoLast), 239);
  EXPECT_FALSE(IsHeadsetEntryBound(238));
  EXPECT_TRUE(IsHeadsetEntryBound(237));
  EXPECT_EQ(LoadHeadsetAudioLibrary(kNoFirst), 2);
  EXPECT_EQ(BoundCount(), 0);
  EXPECT_EQ(HSX4Q_SetMicVolume(3), 0);
  EXPECT_EQ(LoadHeadsetAudioLibrary("libNoSuchHeadset.so"), 1);
  EXPECT_EQ(BoundCount(), 0);
  EXPECT_EQ(LoadHeadsetAudioLibrary(kFull), 0);
  EXPECT_EQ(HSX4Q_SetMicVolume(3), 1);
}

}  // namespace
}  // namespace kavulo
