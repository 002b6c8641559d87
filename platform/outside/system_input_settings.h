#pragma once
// The user's desktop input settings (keyboard repeat, pointer speed, wheel lines, double-click
// time, pointer acceleration). The backend in force applies them where the desktop has them
// (x11_input_settings.h); the recording backend keeps the values and records every change, and
// tests may put another one in place.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kavulo {

enum class InputSetting { KeyboardSpeed, KeyboardDelay, MouseSpeed, WheelScrollLines, DoubleClickTime };

// Two thresholds and the acceleration switch, as the pointer settings report them.
struct MouseAcceleration {
  int threshold1 = 0, threshold2 = 0, acceleration = 0;
  bool operator==(const MouseAcceleration&) const = default;
};

// How a change is kept: written to the user's profile, and/or announced to all windows.
inline constexpr unsigned SPIF_UPDATEINIFILE = 0x1;
inline constexpr unsigned SPIF_SENDCHANGE = 0x2;

class SystemInputSettings {
 public:
  virtual ~SystemInputSettings() = default;
  virtual bool Set(InputSetting setting, int value, unsigned flags) = 0;
  virtual bool GetMouse(MouseAcceleration* out) = 0;
  virtual bool SetMouse(const MouseAcceleration& value, unsigned flags) = 0;
  // Tells every top-level window that the setting changed.
  virtual void BroadcastChange(InputSetting setting) = 0;
};

class RecordingInputSettings : public SystemInputSettings {
 public:
  struct Change {
    std::string what;  // "KeyboardSpeed", ..., "Mouse", "Broadcast WheelScrollLines"
    int value = 0;
    MouseAcceleration mouse;
    unsigned flags = 0;
  };

  bool Set(InputSetting setting, int value, unsigned flags) override;
  bool GetMouse(MouseAcceleration* out) override;
  bool SetMouse(const MouseAcceleration& value, unsigned flags) override;
  void BroadcastChange(InputSetting setting) override;

  int Get(InputSetting setting) const;
  MouseAcceleration mouse() const;
  std::vector<Change> changes() const;
  void SetMouseForTest(const MouseAcceleration& value);
  void FailMouseReadForTest(bool fail);
  // Runs before every Set, outside the lock (lets tests hold a change back).
  void SetBeforeSetHookForTest(std::function<void(InputSetting, int)> hook);

 private:
  mutable std::mutex mu_;
  int values_[5] = {31, 1, 10, 3, 500};
  MouseAcceleration mouse_{6, 10, 1};
  bool fail_mouse_read_ = false;
  std::vector<Change> changes_;
  std::function<void(InputSetting, int)> before_set_;
};

const char* InputSettingName(InputSetting setting);

// The backend in force: one a test put in place, else the desktop's (when the program has one),
// else a process-wide recording backend.
SystemInputSettings& GetSystemInputSettings();
// nullptr puts the backend back that was in force before.
void SetSystemInputSettingsForTest(SystemInputSettings* settings);
// The desktop's backend, which must live to the end of the process.
void SetDesktopInputSettings(SystemInputSettings* settings);

}  // namespace kavulo
