// The desktop's keyboard and pointer settings on a private X server: what the pages set is read
// back through XKB and the core pointer control.
#include <gtest/gtest.h>
// After the test framework, whose names Xlib's macros would take.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "platform/outside/x11_input_settings.h"
#include "platform/ui/testing/xvfb.h"

namespace kavulo {
namespace {

TEST(DesktopInputMapping, EveryValueLandsInTheDisplaysRange) {
  struct Repeat {
    int speed, interval;
  };
  for (const Repeat& r : {Repeat{0, 400}, Repeat{31, 33}, Repeat{15, 63}, Repeat{-4, 400}, Repeat{99, 33}})
    EXPECT_EQ(RepeatIntervalMs(r.speed), r.interval) << r.speed;
  struct Delay {
    int index, ms;
  };
  for (const Delay& d : {Delay{0, 250}, Delay{3, 1000}, Delay{-1, 250}, Delay{7, 1000}})
    EXPECT_EQ(RepeatDelayMs(d.index), d.ms) << d.index;
  struct Pointer {
    int speed;
    bool acceleration;
    PointerControl control;
  };
  for (const Pointer& p :
       {Pointer{10, false, {10, 10, 1}}, Pointer{10, true, {20, 10, 4}}, Pointer{20, true, {40, 10, 4}},
        Pointer{22, false, {20, 10, 1}}, Pointer{0, true, {2, 10, 4}}})
    EXPECT_EQ(PointerControlFor(p.speed, p.acceleration), p.control) << p.speed << " " << p.acceleration;
}

class X11InputSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << xvfb_.error();
    int major = XkbMajorVersion, minor = XkbMinorVersion, event = 0, error = 0, reason = 0;
    reader_ = XkbOpenDisplay(const_cast<char*>(xvfb_.display().c_str()), &event, &error, &major, &minor, &reason);
    ASSERT_NE(reader_, nullptr);
  }
  void TearDown() override {
    if (reader_) XCloseDisplay(reader_);
  }
  // What another client of the display reads: delay and interval of the key repeat.
  std::pair<unsigned, unsigned> Repeat() {
    unsigned delay = 0, interval = 0;
    EXPECT_TRUE(XkbGetAutoRepeatRate(reader_, XkbUseCoreKbd, &delay, &interval));
    return {delay, interval};
  }
  PointerControl Pointer() {
    PointerControl c;
    XGetPointerControl(reader_, &c.numerator, &c.denominator, &c.threshold);
    return c;
  }

  DuiLib::testing::Xvfb xvfb_;
  Display* reader_ = nullptr;
};

TEST_F(X11InputSettingsTest, RepeatAndPointerReadBackAsSetAndTheOthersAreKept) {
  std::unique_ptr<SystemInputSettings> desktop = X11InputSettingsOnFirstUse(xvfb_.display().c_str());
  EXPECT_TRUE(desktop->Set(InputSetting::KeyboardDelay, 3, SPIF_UPDATEINIFILE));
  EXPECT_TRUE(desktop->Set(InputSetting::KeyboardSpeed, 31, SPIF_UPDATEINIFILE));
  EXPECT_EQ(Repeat(), std::make_pair(1000u, 33u));
  // One value changes, the other stays.
  EXPECT_TRUE(desktop->Set(InputSetting::KeyboardSpeed, 0, SPIF_UPDATEINIFILE));
  EXPECT_EQ(Repeat(), std::make_pair(1000u, 400u));
  EXPECT_TRUE(desktop->Set(InputSetting::KeyboardDelay, 0, SPIF_UPDATEINIFILE));
  EXPECT_EQ(Repeat(), std::make_pair(250u, 400u));

  EXPECT_TRUE(desktop->Set(InputSetting::MouseSpeed, 20, SPIF_UPDATEINIFILE));
  MouseAcceleration mouse;
  ASSERT_TRUE(desktop->GetMouse(&mouse));
  mouse.acceleration = 1;
  EXPECT_TRUE(desktop->SetMouse(mouse, SPIF_SENDCHANGE));
  EXPECT_EQ(Pointer(), (PointerControl{40, 10, 4}));
  mouse.acceleration = 0;
  EXPECT_TRUE(desktop->SetMouse(mouse, SPIF_SENDCHANGE));
  EXPECT_EQ(Pointer(), (PointerControl{20, 10, 1}));

  // No X11 setting: the value is kept all the same.
  EXPECT_TRUE(desktop->Set(InputSetting::WheelScrollLines, 7, SPIF_UPDATEINIFILE));
  EXPECT_TRUE(desktop->Set(InputSetting::DoubleClickTime, 340, SPIF_UPDATEINIFILE));
  auto& kept = static_cast<RecordingInputSettings&>(*desktop);
  EXPECT_EQ(kept.Get(InputSetting::WheelScrollLines), 7);
  EXPECT_EQ(kept.Get(InputSetting::DoubleClickTime), 340);
}

TEST_F(X11InputSettingsTest, ADisplayThatCannotBeOpenedKeepsTheValuesOnly) {
  XSetIOErrorHandler([](Display*) { return 0; });
  std::unique_ptr<SystemInputSettings> nowhere = X11InputSettingsOnFirstUse(":99999");
  const std::pair<unsigned, unsigned> before = Repeat();
  for (int delay : {3, 2}) EXPECT_TRUE(nowhere->Set(InputSetting::KeyboardDelay, delay, SPIF_UPDATEINIFILE));
  EXPECT_TRUE(nowhere->SetMouse(MouseAcceleration{6, 10, 0}, SPIF_SENDCHANGE));
  EXPECT_EQ(static_cast<RecordingInputSettings&>(*nowhere).Get(InputSetting::KeyboardDelay), 2);
  EXPECT_EQ(Repeat(), before) << "no other display is touched";
}

TEST_F(X11InputSettingsTest, TheProgramsBackendIsTheDesktopsOnceChosenAndATestsComesFirst) {
  // As the program's screen does: a display that goes away (this one, at the test's end) does not
  // end the process, and the backend chosen lives to its end.
  XSetIOErrorHandler([](Display*) { return 0; });
  UseDesktopInputSettings(xvfb_.display().c_str());
  GetSystemInputSettings().Set(InputSetting::KeyboardDelay, 2, SPIF_UPDATEINIFILE);
  EXPECT_EQ(Repeat().first, 750u);
  // A test's backend still comes first.
  RecordingInputSettings own;
  SetSystemInputSettingsForTest(&own);
  GetSystemInputSettings().Set(InputSetting::KeyboardDelay, 0, SPIF_UPDATEINIFILE);
  SetSystemInputSettingsForTest(nullptr);
  EXPECT_EQ(Repeat().first, 750u);
  EXPECT_EQ(own.Get(InputSetting::KeyboardDelay), 0);
}

}  // namespace
}  // namespace kavulo
