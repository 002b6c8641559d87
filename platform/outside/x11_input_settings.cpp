#include "platform/outside/x11_input_settings.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/trace.h"

namespace kavulo {

namespace {

constexpr int kDefaultMouseSpeed = 10;

void OnDisplayLost(Display*, void*) { DebugTrace("input settings: the display went away"); }

Display* OpenWithKeyboardExtension(const char* display_name) {
  int major = XkbMajorVersion, minor = XkbMinorVersion, event = 0, error = 0, reason = 0;
  Display* display = XkbOpenDisplay(const_cast<char*>(display_name), &event, &error, &major, &minor, &reason);
  if (!display) {
    DebugTrace("input settings: display \"%s\" not opened with its keyboard extension (%d)",
               display_name ? display_name : "", reason);
    return nullptr;
  }
  // A display that goes away leaves the values kept; it does not end the program.
  XSetIOErrorExitHandler(display, OnDisplayLost, nullptr);
  return display;
}

// Records every value as the recording backend does, and applies those X11 has.
class X11InputSettings : public RecordingInputSettings {
 public:
  // Connects on the first value to apply: a start that changes nothing makes no connection.
  explicit X11InputSettings(std::string display_name) : display_name_(std::move(display_name)) {}
  ~X11InputSettings() override {
    if (display_) XCloseDisplay(display_);
  }

  bool Set(InputSetting setting, int value, unsigned flags) override {
    const bool kept = RecordingInputSettings::Set(setting, value, flags);
    std::lock_guard lock(x_mu_);
    if (!Connected()) return kept;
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
    const bool kept = RecordingInputSettings::SetMouse(value, flags);
    std::lock_guard lock(x_mu_);
    acceleration_ = value.acceleration != 0;
    return Connected() ? ApplyPointer() : kept;
  }

 private:
  // Requires x_mu_. A display that cannot be opened is tried once; the values are then kept only.
  bool Connected() {
    if (!opened_) {
      opened_ = true;
      display_ = OpenWithKeyboardExtension(display_name_.empty() ? nullptr : display_name_.c_str());
    }
    return display_ != nullptr;
  }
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
  std::string display_name_;
  Display* display_ = nullptr;
  bool opened_ = false;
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

std::unique_ptr<SystemInputSettings> X11InputSettingsOnFirstUse(const char* display_name) {
  return std::make_unique<X11InputSettings>(std::string(display_name ? display_name : ""));
}

void UseDesktopInputSettings(const char* display_name) {
  // Made once and kept to the end, after every settings thread has been joined.
  static std::unique_ptr<SystemInputSettings> desktop;
  if (desktop) return;
  desktop = X11InputSettingsOnFirstUse(display_name);
  SetDesktopInputSettings(desktop.get());
}

}  // namespace kavulo
