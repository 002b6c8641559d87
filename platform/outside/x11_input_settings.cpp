#include "platform/outside/x11_input_settings.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/core/trace.h"

namespace kavulo {

namespace {

constexpr int kDefaultMouseSpeed = 10;

void OnDisplayLost(Display*, void*) { DebugTrace("input settings: the display went away"); }

// Records every value as the recording backend does, and applies those X11 has.
class X11InputSettings : public RecordingInputSettings {
 public:
  explicit X11InputSettings(Display* display) : display_(display) {}
  ~X11InputSettings() override { XCloseDisplay(display_); }

  bool Set(InputSetting setting, int value, unsigned flags) override {
    RecordingInputSettings::Set(setting, value, flags);
    std::lock_guard lock(x_mu_);
    switch (setting) {
      case InputSetting::KeyboardSpeed:
        return ApplyRepeat(RepeatIntervalMs(value), -1);
      case InputSetting::KeyboardDelay:
        return ApplyRepeat(-1, RepeatDelayMs(value));
      case InputSetting::MouseSpeed:
        speed_ = value;
        return ApplyPointer();
      default:
        return true;  // no X11 setting: kept only
    }
  }
  bool SetMouse(const MouseAcceleration& value, unsigned flags) override {
    RecordingInputSettings::SetMouse(value, flags);
    std::lock_guard lock(x_mu_);
    acceleration_ = value.acceleration != 0;
    return ApplyPointer();
  }

 private:
  // -1 keeps what the display has.
  bool ApplyRepeat(int interval, int delay) {
    unsigned old_delay = 0, old_interval = 0;
    if (!XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &old_delay, &old_interval)) {
      DebugTrace("key repeat: the display's rate could not be read");
      return false;
    }
    const bool ok = XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, delay < 0 ? old_delay : static_cast<unsigned>(delay),
                                         interval < 0 ? old_interval : static_cast<unsigned>(interval));
    XSync(display_, False);
    return ok;
  }
  bool ApplyPointer() {
    const PointerControl c = PointerControlFor(speed_, acceleration_);
    XChangePointerControl(display_, True, True, c.numerator, c.denominator, c.threshold);
    XSync(display_, False);
    return true;
  }

  // The settings threads and the window's thread call in: one request at a time on the display.
  std::mutex x_mu_;
  Display* display_;
  int speed_ = kDefaultMouseSpeed;
  bool acceleration_ = true;
};

}  // namespace

int RepeatIntervalMs(int keyboard_speed) {
  const double rate = 2.5 + std::clamp(keyboard_speed, 0, 31) * (30.0 - 2.5) / 31.0;
  return static_cast<int>(std::lround(1000.0 / rate));
}

int RepeatDelayMs(int delay_index) { return (std::clamp(delay_index, 0, 3) + 1) * 250; }

PointerControl PointerControlFor(int mouse_speed, bool acceleration) {
  const int speed = std::clamp(mouse_speed, 1, 20);
  return acceleration ? PointerControl{2 * speed, kDefaultMouseSpeed, 4} : PointerControl{speed, kDefaultMouseSpeed, 1};
}

std::unique_ptr<SystemInputSettings> OpenX11InputSettings(const char* display_name) {
  int major = XkbMajorVersion, minor = XkbMinorVersion, event = 0, error = 0, reason = 0;
  Display* display = XkbOpenDisplay(const_cast<char*>(display_name), &event, &error, &major, &minor, &reason);
  if (!display) {
    DebugTrace("input settings: display \"%s\" not opened with its keyboard extension (%d)",
               display_name ? display_name : "", reason);
    return nullptr;
  }
  // A display that goes away leaves the values kept; it does not end the program.
  XSetIOErrorExitHandler(display, OnDisplayLost, nullptr);
  return std::make_unique<X11InputSettings>(display);
}

void UseDesktopInputSettings(const char* display_name) {
  // Made once and kept to the end, after every settings thread has been joined.
  static std::unique_ptr<SystemInputSettings> desktop;
  if (desktop) return;
  desktop = OpenX11InputSettings(display_name);
  if (desktop)
    SetDesktopInputSettings(desktop.get());
  else
    DebugTrace("input settings: no desktop backend, the values are kept only");
}

}  // namespace kavulo
