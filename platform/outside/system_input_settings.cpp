#include "platform/outside/system_input_settings.h"

#include <atomic>

namespace kavulo {

const char* InputSettingName(InputSetting setting) {
  switch (setting) {
    case InputSetting::KeyboardSpeed:
      return "KeyboardSpeed";
    case InputSetting::KeyboardDelay:
      return "KeyboardDelay";
    case InputSetting::MouseSpeed:
      return "MouseSpeed";
    case InputSetting::WheelScrollLines:
      return "WheelScrollLines";
    case InputSetting::DoubleClickTime:
      return "DoubleClickTime";
  }
  return "?";
}

bool RecordingInputSettings::Set(InputSetting setting, int value, unsigned flags) {
  std::function<void(InputSetting, int)> hook;
  {
    std::lock_guard<std::mutex> lock(mu_);
    hook = before_set_;
  }
  if (hook) hook(setting, value);
  std::lock_guard<std::mutex> lock(mu_);
  values_[static_cast<int>(setting)] = value;
  changes_.push_back({InputSettingName(setting), value, {}, flags});
  return true;
}

bool RecordingInputSettings::GetMouse(MouseAcceleration* out) {
  std::lock_guard<std::mutex> lock(mu_);
  if (fail_mouse_read_ || !out) return false;
  *out = mouse_;
  return true;
}

bool RecordingInputSettings::SetMouse(const MouseAcceleration& value, unsigned flags) {
  std::lock_guard<std::mutex> lock(mu_);
  mouse_ = value;
  changes_.push_back({"Mouse", value.acceleration, value, flags});
  return true;
}

void RecordingInputSettings::BroadcastChange(InputSetting setting) {
  std::lock_guard<std::mutex> lock(mu_);
  changes_.push_back({std::string("Broadcast ") + InputSettingName(setting), 0, {}, 0});
}

int RecordingInputSettings::Get(InputSetting setting) const {
  std::lock_guard<std::mutex> lock(mu_);
  return values_[static_cast<int>(setting)];
}

MouseAcceleration RecordingInputSettings::mouse() const {
  std::lock_guard<std::mutex> lock(mu_);
  return mouse_;
}

std::vector<RecordingInputSettings::Change> RecordingInputSettings::changes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return changes_;
}

void RecordingInputSettings::SetMouseForTest(const MouseAcceleration& value) {
  std::lock_guard<std::mutex> lock(mu_);
  mouse_ = value;
}

void RecordingInputSettings::FailMouseReadForTest(bool fail) {
  std::lock_guard<std::mutex> lock(mu_);
  fail_mouse_read_ = fail;
}

void RecordingInputSettings::SetBeforeSetHookForTest(std::function<void(InputSetting, int)> hook) {
  std::lock_guard<std::mutex> lock(mu_);
  before_set_ = std::move(hook);
}

namespace {
std::atomic<SystemInputSettings*> g_override{nullptr};
std::atomic<SystemInputSettings*> g_desktop{nullptr};
}  // namespace

SystemInputSettings& GetSystemInputSettings() {
  if (SystemInputSettings* s = g_override.load()) return *s;
  if (SystemInputSettings* s = g_desktop.load()) return *s;
  static RecordingInputSettings process_wide;
  return process_wide;
}

void SetSystemInputSettingsForTest(SystemInputSettings* settings) { g_override.store(settings); }

void SetDesktopInputSettings(SystemInputSettings* settings) { g_desktop.store(settings); }

}  // namespace kavulo
