#include "device/input_settings.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/outside/system_input_settings.h"

namespace kavulo {
namespace {

class InputSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSystemInputSettingsForTest(&settings_); }
  void TearDown() override {
    WaitForInputSettingsThreads();
    SetSystemInputSettingsForTest(nullptr);
  }
  RecordingInputSettings settings_;
};

TEST_F(InputSettingsTest, DirectSettingsAreWrittenToTheUserProfile) {
  SetKeyboardRepeatRate(25);
  SetKeyboardRepeatDelay(2);
  SetDoubleClickTime(420);
  auto changes = settings_.changes();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].what, "KeyboardSpeed");
  EXPECT_EQ(changes[1].what, "KeyboardDelay");
  EXPECT_EQ(changes[2].what, "DoubleClickTime");
  for (const auto& c : changes) EXPECT_EQ(c.flags, SPIF_UPDATEINIFILE) << c.what;
  EXPECT_EQ(settings_.Get(InputSetting::KeyboardSpeed), 25);
  EXPECT_EQ(settings_.Get(InputSetting::KeyboardDelay), 2);
  EXPECT_EQ(settings_.Get(InputSetting::DoubleClickTime), 420);
}

TEST_F(InputSettingsTest, MouseSpeedIsClampedToOneToTwenty) {
  for (auto [asked, applied] : {std::pair{25, 20}, {0, 1}, {-3, 1}, {7, 7}, {20, 20}}) {
    ApplyMouseSpeedThread(asked);
    WaitForInputSettingsThreads();
    EXPECT_EQ(settings_.Get(InputSetting::MouseSpeed), applied) << asked;
  }
}

TEST_F(InputSettingsTest, WheelLinesAreAppliedThenAnnounced) {
  ApplyWheelLinesThread(6);
  WaitForInputSettingsThreads();
  auto changes = settings_.changes();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].what, "WheelScrollLines");
  EXPECT_EQ(changes[0].value, 6);
  EXPECT_EQ(changes[0].flags, SPIF_UPDATEINIFILE);
  EXPECT_EQ(changes[1].what, "Broadcast WheelScrollLines");
}

TEST_F(InputSettingsTest, RapidChangesEndWithTheLastValue) {
  // The first change is held inside the settings call while later ones are asked for.
  std::mutex mu;
  std::condition_variable cv;
  bool first_entered = false, release = false;
  settings_.SetBeforeSetHookForTest([&](InputSetting, int) {
    std::unique_lock<std::mutex> lock(mu);
    if (!first_entered) {
      first_entered = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    }
  });
  ApplyMouseSpeedThread(3);
  {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return first_entered; });
  }
  for (int speed = 4; speed <= 12; ++speed) ApplyMouseSpeedThread(speed);
  {
    std::lock_guard<std::mutex> lock(mu);
    release = true;
  }
  cv.notify_all();
  WaitForInputSettingsThreads();
  EXPECT_EQ(settings_.Get(InputSetting::MouseSpeed), 12);
  EXPECT_EQ(settings_.changes().back().value, 12);

  for (int lines = 1; lines <= 30; ++lines) ApplyWheelLinesThread(lines);
  WaitForInputSettingsThreads();
  EXPECT_EQ(settings_.Get(InputSetting::WheelScrollLines), 30);
}

TEST_F(InputSettingsTest, PointerPrecisionReplacesOnlyTheAcceleration) {
  settings_.SetMouseForTest({4, 12, 0});
  SetPointerPrecision(1);
  EXPECT_EQ(settings_.mouse(), (MouseAcceleration{4, 12, 1}));
  ASSERT_EQ(settings_.changes().size(), 1u);
  EXPECT_EQ(settings_.changes()[0].flags, SPIF_SENDCHANGE);

  SetPointerPrecision(2);
  SetPointerPrecision(-1);
  EXPECT_EQ(settings_.changes().size(), 1u);

  settings_.FailMouseReadForTest(true);
  SetPointerPrecision(0);
  EXPECT_EQ(settings_.mouse(), (MouseAcceleration{4, 12, 1}));
  EXPECT_EQ(settings_.changes().size(), 1u);
}

}  // namespace
}  // namespace kavulo
