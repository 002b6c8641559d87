#include "device/usb_device.h"

#include <algorithm>
#include <cstring>

#include "device/device_identity.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/light_tables.h"
#include "device/page_controls.h"
#include "device/profile_records.h"
#include "platform/core/clock.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/ui/paint_manager.h"

namespace kavulo {

namespace {

bool PrefixIs(const DuiLib::CDuiString& prefix, const char* expected) { return prefix.CompareNoCase(expected) == 0; }

// Fills `names` with the "LightName" of every element of `list`; a missing list keeps the old
// names.
void TakeLightNames(const Json::Value& list, std::vector<std::string>* names) {
  if (list.isNull()) return;
  names->clear();
  if (!list.isArray()) return;
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) names->push_back(JsonString(list[i], "LightName"));
}

DuiLib::CControlUI* FindByName(DuiLib::CControlUI* root, const char* name) {
  auto* container = dynamic_cast<DuiLib::CContainerUI*>(root);
  if (!container) return nullptr;
  for (int i = 0; i < container->GetCount(); ++i) {
    DuiLib::CControlUI* child = container->GetItemAt(i);
    if (!child) continue;
    if (child->GetName() == name) return child;
    if (DuiLib::CControlUI* found = FindByName(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

CZolvarisUSBDevice::CZolvarisUSBDevice(hid::HidBackend* backend, RecordKind kind)
    : command_channel_(backend), sync_channel_(backend), records_(command_channel_, kind) {
  records_.SetMessageSink([this](os::UINT m, os::WPARAM w, os::LPARAM l) { SendOwnerMessage(m, w, l); });
}

CZolvarisUSBDevice::~CZolvarisUSBDevice() {
  // A subclass has stopped its threads already; these find nothing to do then. The owner
  // control's timers are the main window's to stop: the control may be gone by now.
  EndWorkerUse();
  StopLightThread();
  StopSyncThread();
}

const char* CZolvarisUSBDevice::GetClass() const { return "ZolvarisUSBDevice"; }

void* CZolvarisUSBDevice::GetInterface(const char* pstrName) {
  if (pstrName && std::strcmp(pstrName, "ZolvarisUSBDevice") == 0) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

// ---- Page filling ----

void CZolvarisUSBDevice::SetName(const char* pstrName) { CHorizontalLayoutUI::SetName(pstrName); }

void CZolvarisUSBDevice::SetKeyCount(int n) {
  if (n < 0) n = 0;
  if (n == key_count_) return;
  key_count_ = n;
  key_buttons_.resize(static_cast<size_t>(n), nullptr);
}

void CZolvarisUSBDevice::SetLedCount(int n) {
  if (n < 0) n = 0;
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  std::lock_guard<std::mutex> effects(led_effect_lock_);
  if (n != led_count_) {
    led_count_ = n;
    const size_t size = static_cast<size_t>(n);
    led_buttons_.resize(size, nullptr);
    led_buffer_.resize(size);
    led_effects_.resize(size);
    led_override_colours_.resize(size);
    led_second_colours_.resize(size);
  }
  std::fill(led_effects_.begin(), led_effects_.end(), LedEffectEntry{});
  std::fill(led_buffer_.begin(), led_buffer_.end(), LedColour{});
  std::fill(led_override_colours_.begin(), led_override_colours_.end(), 0u);
}

void CZolvarisUSBDevice::SetTypeAndSubType(int type, int sub_type) {
  device_type_ = type;
  sub_type_ = sub_type;
}

void CZolvarisUSBDevice::SetSubType(int sub_type) {
  if (sub_type != sub_type_) sub_type_ = sub_type;
}

void CZolvarisUSBDevice::SetHasOnboardProfiles(int flag) {
  has_onboard_profiles_ = flag;
  records_.SetHasOnboardProfiles(flag != 0);
}

void CZolvarisUSBDevice::SetLightsOn(int flag) {
  lights_on_ = flag;
  if (flag != 0 && device_type_ == DeviceTypeKeyboard) command_channel_.Prepare();
}

void CZolvarisUSBDevice::SetPowerIndicator(IDevicePowerIndicator* indicator) {
  power_indicator_ = indicator;
  if (power_indicator_) power_indicator_->ShowPowerLayout(show_power_ != 0);
}

void CZolvarisUSBDevice::SetShowPower(int flag) {
  show_power_ = flag;
  if (power_indicator_) power_indicator_->ShowPowerLayout(show_power_ != 0);
}

void CZolvarisUSBDevice::SetIdentity(const DeviceIdentity& identity) {
  identity_ = identity;
  device_type_ = identity.device_type;
  sub_type_ = identity.sub_type;
}

DuiLib::CDeviceKeyButtonUI* CZolvarisUSBDevice::GetKeyButton(int i) const {
  return i >= 0 && i < static_cast<int>(key_buttons_.size()) ? key_buttons_[static_cast<size_t>(i)] : nullptr;
}

DuiLib::CDeviceKeyButtonUI* CZolvarisUSBDevice::GetLedButton(int i) const {
  return i >= 0 && i < static_cast<int>(led_buttons_.size()) ? led_buttons_[static_cast<size_t>(i)] : nullptr;
}

// ---- Data folders ----

std::string CZolvarisUSBDevice::GetDefaultDataFolder() { return kavulo::GetDefaultDataFolder(); }
std::string CZolvarisUSBDevice::GetDefaultProfilePath() { return GetDefaultDataFolder() + "Default_Game1.json"; }
std::string CZolvarisUSBDevice::GetDefaultGamePath() { return GetDefaultDataFolder() + "DefaultQ740Game.json"; }
std::string CZolvarisUSBDevice::GetUserDataFolder() { return kavulo::GetUserDataFolder(); }

// ---- Binding ----

void CZolvarisUSBDevice::LoadLightNames(int index) {
  const auto at = static_cast<size_t>(index);
  const auto defaults_doc = ReadJsonDocument(GetDefaultDataFolder() + "krevo_default_light.json");
  const Json::Value& defaults = *defaults_doc;
  if (!defaults.isNull()) {
    TakeLightNames(JsonAt(JsonArray(defaults, "DefaultLightName"), at), &default_light_names_);
    TakeLightNames(JsonAt(JsonArray(defaults, "AreaLightName"), at), &area_light_names_);
  }
  TakeLightNames(JsonAt(JsonArray(*ReadJsonDocument(GetUserDataFolder() + "krevo_light.config"), "LightInfo"), at),
                 &user_light_names_);
}

DuiLib::CControlUI* CZolvarisUSBDevice::FindPageControl(const char* name) {
  DuiLib::CControlUI* found = nullptr;
  if (KeptPageControl(name, &found)) return found;
  found = FindByName(this, name);
  KeepPageControl(name, found);
  return found;
}

bool CZolvarisUSBDevice::KeptPageControl(const std::string& name, DuiLib::CControlUI** control) const {
  const auto it = page_controls_.find(name);
  if (it == page_controls_.end()) return false;
  *control = it->second;
  return true;
}

void CZolvarisUSBDevice::KeepPageControl(const std::string& name, DuiLib::CControlUI* control) {
  page_controls_.emplace(name, control);
}

void CZolvarisUSBDevice::ClearBindings() {
  ForgetPageControls();
  SetKeyCount(0);
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  led_count_ = 0;
  led_buffer_.clear();
  led_buttons_.clear();
  key_buttons_.clear();
  led_override_colours_.clear();
  led_second_colours_.clear();
  std::lock_guard<std::mutex> effects(led_effect_lock_);
  led_effects_.clear();
}

void CZolvarisUSBDevice::BindKeyButtons(DuiLib::CContainerUI* parent, bool led_names_too) {
  if (!parent) return;
  for (int c = 0; c < parent->GetCount(); ++c) {
    DuiLib::CControlUI* child = parent->GetItemAt(c);
    // By interface, not by class name: another control may give the same class name.
    auto* button = child ? static_cast<DuiLib::CDeviceKeyButtonUI*>(child->GetInterface("DeviceKeyButton")) : nullptr;
    if (!button) continue;
    DuiLib::CDuiString prefix;
    int n = 0;
    if (SplitIndexedName(button->GetName(), prefix, n)) {
      if (PrefixIs(prefix, "key_") && n >= 0 && n < key_count_) {
        key_buttons_[static_cast<size_t>(n)] = button;
      } else if (led_names_too && PrefixIs(prefix, "light_") && n >= 0 && n < led_count_) {
        led_buttons_[static_cast<size_t>(n)] = button;
        button->SetLightState(0xFFFFFF, 255, 1);
      }
    }
    if (SplitIndexedName(button->GetUserData(), prefix, n) && PrefixIs(prefix, "light_") && n >= 0 && n < led_count_) {
      led_buttons_[static_cast<size_t>(n)] = button;
      button->SetLightState(0xFFFFFF, 255, 1);
    }
  }
}

void CZolvarisUSBDevice::BindPageControls() {
  ForgetPageControls();
  if (GetName().IsEmpty()) {
    ClearBindings();
    return;
  }
  select_panel_ = nullptr;
  for (int c = 0; c < GetCount(); ++c) {
    DuiLib::CControlUI* child = GetItemAt(c);
    if (child && std::strcmp(child->GetClass(), "SelectPanel") == 0) {
      select_panel_ = static_cast<DuiLib::CSelectPanelUI*>(child);
      break;
    }
  }
  if (!select_panel_) return;
  BindKeyButtons(select_panel_, false);
}

void CZolvarisUSBDevice::AppendSpeedRows(std::span<const LightSpeedRow> rows, bool replace) {
  // The light thread reads the table during its passes, which hold the lighting lock.
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  if (replace) speed_table_.clear();
  for (const LightSpeedRow& row : rows) {
    std::array<int, 15> r{};
    std::copy(row.begin(), row.end(), r.begin());
    speed_table_.push_back(r);
  }
}

// ---- LEDs ----

void CZolvarisUSBDevice::SetLedColour(int index, uint32_t colour) {
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  if (index >= 0 && index < led_count_ && index < static_cast<int>(led_buffer_.size())) {
    led_buffer_[static_cast<size_t>(index)] = LedColour::FromPacked(colour);
  }
}

uint32_t CZolvarisUSBDevice::GetLedColour(int index) {
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  if (index >= 0 && index < led_count_ && index < static_cast<int>(led_buffer_.size())) {
    return led_buffer_[static_cast<size_t>(index)].Packed();
  }
  return 0;
}

void CZolvarisUSBDevice::SetLed(int index, uint8_t red, uint8_t green, uint8_t blue, uint8_t level) {
  if (index >= 0 && index < static_cast<int>(led_buffer_.size())) {
    led_buffer_[static_cast<size_t>(index)] = LedColour{red, green, blue, level};
  }
}

void CZolvarisUSBDevice::FillLeds(uint8_t red, uint8_t green, uint8_t blue, uint8_t level) {
  const int n = std::min(led_count_, static_cast<int>(led_buffer_.size()));
  for (int i = 0; i < n; ++i) led_buffer_[static_cast<size_t>(i)] = LedColour{red, green, blue, level};
}

bool CZolvarisUSBDevice::LedEffectEnabled(int i) const {
  return i >= 0 && i < static_cast<int>(led_effects_.size()) && i < led_count_ &&
         led_effects_[static_cast<size_t>(i)].enabled != 0;
}

// ---- Generic effects ----

void CZolvarisUSBDevice::BreathingEffect() {
  effect_position_ = StepEffectPosition(light_settings_.direction, 128, effect_position_, 2);
  if (effect_position_ == 0) {
    int wheel = light_settings_.wheel_position + 16;
    light_settings_.wheel_position = static_cast<uint8_t>(wheel > 192 ? 0 : wheel);
  }
  RgbColour c{light_settings_.red, light_settings_.green, light_settings_.blue};
  if (light_settings_.colour_cycle) c = ColourWheel()[light_settings_.wheel_position];
  const uint8_t level =
      ScaleLevel(BreathingCurve()[effect_position_ & 127], BrightnessLevel(light_settings_.brightness));
  FillLeds(c.red, c.green, c.blue, level);
}

void CZolvarisUSBDevice::FourColourBreathingEffect() {
  effect_position_ = StepEffectPosition(light_settings_.direction, 128, effect_position_, 1);
  if (effect_position_ == 0) {
    light_settings_.wheel_position = static_cast<uint8_t>(light_settings_.wheel_position + 1);
    if (light_settings_.wheel_position > 3) light_settings_.wheel_position = 0;
  }
  const RgbColour c = FourFixedColours[light_settings_.wheel_position & 3];
  const uint8_t level =
      ScaleLevel(BreathingCurve()[effect_position_ & 127], BrightnessLevel(light_settings_.brightness));
  FillLeds(c.red, c.green, c.blue, level);
}

void CZolvarisUSBDevice::StaticEffect() {
  FillLeds(light_settings_.red, light_settings_.green, light_settings_.blue,
           BrightnessLevel(light_settings_.brightness));
}

void CZolvarisUSBDevice::SpectrumEffect() {
  effect_position_ = StepEffectPosition(light_settings_.direction, 192, effect_position_, 3);
  const RgbColour c = ColourWheel()[effect_position_];
  FillLeds(c.red, c.green, c.blue, BrightnessLevel(light_settings_.brightness));
}

void CZolvarisUSBDevice::BlinkEffect() {
  const int type = device_type_;
  const int row = type == DeviceTypeKeyboard || type == DeviceTypePad ? 2 : type == DeviceTypeMouse ? 1 : 0;
  const int speed = light_settings_.speed;
  const bool in_table = row < static_cast<int>(speed_table_.size()) && speed < 15;
  const uint64_t period =
      in_table ? uint64_t(speed_table_[static_cast<size_t>(row)][static_cast<size_t>(speed)]) * 200 : 0;
  const uint64_t now = NowMs();
  if (now - blink_time_ >= period) {
    blink_phase_ = blink_phase_ ? 0 : 1;
    blink_time_ = now;
    effect_position_ = static_cast<uint8_t>(effect_position_ + 14);
    if (effect_position_ >= 192) effect_position_ = 0;
  }
  if (!blink_phase_) {
    FillLeds(0, 0, 0, 0);
    return;
  }
  RgbColour c{light_settings_.red, light_settings_.green, light_settings_.blue};
  if (light_settings_.colour_cycle) c = ColourWheel()[effect_position_];
  FillLeds(c.red, c.green, c.blue, BrightnessLevel(light_settings_.brightness));
}

void CZolvarisUSBDevice::FourColourBlinkEffect() {
  const int speed = light_settings_.speed;
  const bool in_table = !speed_table_.empty() && speed < 15;
  const uint64_t period = in_table ? uint64_t(speed_table_[0][static_cast<size_t>(speed)]) * 200 : 0;
  const uint64_t now = NowMs();
  if (now - blink_time_ >= period) {
    blink_phase_ = blink_phase_ ? 0 : 1;
    blink_time_ = now;
    effect_position_ = static_cast<uint8_t>(effect_position_ + 1);
    if (effect_position_ > 3) effect_position_ = 0;
  }
  if (!blink_phase_) {
    FillLeds(0, 0, 0, 0);
    return;
  }
  const RgbColour c = FourFixedColours[effect_position_ & 3];
  FillLeds(c.red, c.green, c.blue, BrightnessLevel(light_settings_.brightness));
}

void CZolvarisUSBDevice::LightsOffEffect() { FillLeds(0, 0, 0, 0); }

void CZolvarisUSBDevice::DecayKeyLevel(int key, int mode) {
  if (key < 0 || key > 255 || key >= kEffectBytes) return;
  effect_bytes_[static_cast<size_t>(key)] = DecayLevel(effect_bytes_[static_cast<size_t>(key)], mode);
}

void CZolvarisUSBDevice::MarkPressedKeys() {
  for (int i = 0; i <= 8; ++i) {
    if (effect_bytes_[static_cast<size_t>(kMarqueeFirst + i)] != 0) effect_bytes_[static_cast<size_t>(i)] = 255;
  }
}

void CZolvarisUSBDevice::RotateMarquee(int direction, int length) {
  RotateRun(std::span<uint8_t>(effect_bytes_.data() + kMarqueeFirst, kMarqueeMaxLength), direction, length);
}

void CZolvarisUSBDevice::ClearEffectBuffers() {
  std::fill(effect_bytes_.begin(), effect_bytes_.begin() + kKeyLevelCount, uint8_t{0});
  std::fill(effect_bytes_.begin() + kMarqueeFirst, effect_bytes_.end(), uint8_t{0});
}

// ---- Custom animation ----

const CZolvarisUSBDevice::StepKindRules CZolvarisUSBDevice::kKeyboardMouseStepRules = {
    StepKindRule{StepRenderer::kBreathing, 2}, StepKindRule{StepRenderer::kStatic, 3},
    StepKindRule{StepRenderer::kBlink, 1},     StepKindRule{StepRenderer::kNone, 0},
    StepKindRule{StepRenderer::kWave, 4},      StepKindRule{StepRenderer::kSpectrum, 5}};
const CZolvarisUSBDevice::StepKindRules CZolvarisUSBDevice::kPadStepRules = {
    StepKindRule{StepRenderer::kBreathing, 0}, StepKindRule{StepRenderer::kStatic, 1},
    StepKindRule{StepRenderer::kBlink, 2},     StepKindRule{StepRenderer::kWave, 3},
    StepKindRule{StepRenderer::kSpectrum, 4},  StepKindRule{StepRenderer::kNone, 0}};

void CZolvarisUSBDevice::PlayCustomAnimation(const StepKindRules& rules) {
  CustomPlayState& play = custom_play_;
  if (!play.started) {
    play.started = true;
    play.step_start = NowMs();
  }
  {
    std::lock_guard<std::mutex> steps(step_list_lock_);
    if (step_index_ >= step_count_ || step_index_ >= static_cast<int>(step_list_.size())) step_index_ = 0;
    if (step_list_.empty() || step_count_ <= 0) {
      LightsOffEffect();
      // Nothing changes until new steps come, and they wake a sleeping light thread.
      light_due_at_ms_ = NowMs() + kLongestLightSleepMs;
      return;
    }
    play.step = step_list_[static_cast<size_t>(step_index_)];
  }
  const LightEffectStep& step = play.step;
  // After a sleep one call stands for the passes of the sleep.
  const int passes = std::max(light_pass_count_, 1);
  play.passes += passes;
  uint64_t render_due = 0;  // when this step draws next; 0: not before the step ends
  if (step.kind < rules.size()) {
    const StepKindRule& rule = rules[step.kind];
    int due = 0;
    const bool known = rule.row < static_cast<int>(speed_table_.size()) && step.speed < 15;
    if (known) due = speed_table_[static_cast<size_t>(rule.row)][step.speed];
    const bool reached = known && play.passes >= due;
    switch (rule.renderer) {
      case StepRenderer::kBreathing:
        if (reached) {
          play.render_position = (play.render_position + 1) % 128;
          play.passes = 0;
          BreathingStep(step, play.render_position);
        }
        break;
      case StepRenderer::kStatic:
        if (reached) {
          play.render_position = (play.render_position + 1) % 9;
          play.passes = 0;
          StaticStep(step);
        }
        break;
      case StepRenderer::kBlink:
        play.render_position = (play.render_position + passes) % 128;
        if (reached) play.passes = 0;
        BlinkStep(step, play.render_position);
        // It draws every pass, but what it draws changes only when it toggles.
        render_due = play.blink_toggle + BlinkStepPeriod();
        break;
      case StepRenderer::kWave:
      case StepRenderer::kSpectrum:
        if (reached) {
          play.render_position = (play.render_position + 1) % 192;
          play.passes = 0;
          if (rule.renderer == StepRenderer::kWave) {
            WaveStep(step, play.render_position);
          } else {
            SpectrumStep(step, play.render_position);
          }
        }
        break;
      case StepRenderer::kNone:
        break;
    }
    if (known && rule.renderer != StepRenderer::kBlink && rule.renderer != StepRenderer::kNone) {
      render_due = NowMs() + static_cast<uint64_t>(std::max(due - play.passes, 0));
    }
  }
  const uint64_t now = NowMs();
  if (step.time < 0 || now - play.step_start > static_cast<uint64_t>(step.time)) {
    std::lock_guard<std::mutex> steps(step_list_lock_);
    step_index_ = step_index_ + 1 >= step_count_ ? 0 : step_index_ + 1;
    play.step_start = now;
    light_due_at_ms_ = now + 1;  // the next pass takes up the next step
    return;
  }
  const uint64_t step_end = play.step_start + static_cast<uint64_t>(step.time) + 1;
  light_due_at_ms_ = render_due != 0 ? std::min(render_due, step_end) : step_end;
}

uint64_t CZolvarisUSBDevice::BlinkStepPeriod() const {
  const int speed = light_settings_.speed;
  return !speed_table_.empty() && speed < 15 ? uint64_t(speed_table_[0][static_cast<size_t>(speed)]) * 200 : 0;
}

void CZolvarisUSBDevice::BreathingStep(const LightEffectStep& step, int position) {
  RgbColour c{step.red, step.green, step.blue};
  if (step.colour_cycle) c = ColourWheel()[0];
  FillLeds(c.red, c.green, c.blue,
           ScaleLevel(BreathingCurve()[static_cast<size_t>(position & 127)], BrightnessLevel(step.brightness)));
}

void CZolvarisUSBDevice::StaticStep(const LightEffectStep& step) {
  FillLeds(step.red, step.green, step.blue, BrightnessLevel(step.brightness));
}

void CZolvarisUSBDevice::BlinkStep(const LightEffectStep& step, int position) {
  CustomPlayState& play = custom_play_;
  const uint64_t period = BlinkStepPeriod();
  const uint64_t now = NowMs();
  if (now - play.blink_toggle >= period) {
    play.blink_on = play.blink_on ? 0 : 1;
    play.blink_toggle = now;
    play.blink_wheel = position + 14 >= 192 ? 0 : position + 14;
  }
  if (!play.blink_on) {
    FillLeds(0, 0, 0, 0);
    return;
  }
  RgbColour c{step.red, step.green, step.blue};
  if (step.colour_cycle) c = ColourWheel()[static_cast<size_t>(play.blink_wheel)];
  FillLeds(c.red, c.green, c.blue, BrightnessLevel(step.brightness));
}

void CZolvarisUSBDevice::WaveStep(const LightEffectStep& step, int position) {
  int d;
  if (step.direction == 0) {
    d = position + 1 == 192 ? 0 : position + 1;
  } else {
    d = 192 - position == 192 ? 191 : 192 - position;
  }
  const uint8_t level = BrightnessLevel(step.brightness);
  const int n = std::min(led_count_, static_cast<int>(led_buffer_.size()));
  for (int i = 0; i < n; ++i) {
    if (step.colour_cycle) {
      const RgbColour c = ColourWheel()[static_cast<size_t>((d + 12 * i) % 192)];
      SetLed(i, c.red, c.green, c.blue, level);
    } else {
      SetLed(i, step.red, step.green, step.blue,
             ScaleLevel(level, LevelWaveCurve()[static_cast<size_t>((d + 12 * (i + 1)) % 96)]));
    }
  }
}

void CZolvarisUSBDevice::SpectrumStep(const LightEffectStep& step, int position) {
  const RgbColour c = ColourWheel()[static_cast<size_t>(position & 255)];
  FillLeds(c.red, c.green, c.blue, BrightnessLevel(step.brightness));
}

// ---- Frame ----

void CZolvarisUSBDevice::SendLightFrame() {
  if (!lights_on_) return;
  std::array<uint8_t, kFrameBytes> frame{};
  const bool synchro = command_channel_.IsSynchro();
  std::vector<LedColour> shown;
  {
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    std::lock_guard<std::mutex> effects(led_effect_lock_);
    const int n = std::min(led_count_, static_cast<int>(led_buffer_.size()));
    for (int i = 0; i < n; ++i) {
      LedColour& led = led_buffer_[static_cast<size_t>(i)];
      if (!synchro && LedEffectEnabled(i) && i < static_cast<int>(led_override_colours_.size())) {
        led = LedColour::FromPacked(led_override_colours_[static_cast<size_t>(i)]);
      }
      if (i != kSkippedFrameLed && 3 * i + 2 < kFrameBytes) {
        frame[static_cast<size_t>(3 * i)] = ScaleLevel(led.red, led.level);
        frame[static_cast<size_t>(3 * i + 1)] = ScaleLevel(led.green, led.level);
        frame[static_cast<size_t>(3 * i + 2)] = ScaleLevel(led.blue, led.level);
      }
    }
    shown.assign(led_buffer_.begin(), led_buffer_.begin() + n);
  }
  // The buttons belong to the UI thread; they take the colours outside the lighting lock.
  for (size_t i = 0; i < shown.size() && i < led_buttons_.size(); ++i) {
    DuiLib::CDeviceKeyButtonUI* button = led_buttons_[i];
    if (button && button->IsVisible()) {
      const LedColour& led = shown[i];
      button->SetLightState(uint32_t{led.red} | uint32_t{led.blue} << 8 | uint32_t{led.green} << 16, led.level, 1);
    }
  }
  if (command_channel_.IsSlowLink()) return;
  // Whole slots only: the buffer holds 170, and a 171st would send two bytes of its colour.
  const uint32_t length = static_cast<uint32_t>(3 * std::min<size_t>(shown.size(), kFrameBytes / 3));
  if (length == 0) return;
  WriteFrame(frame.data(), length);
}

std::string CZolvarisUSBDevice::UserProfilePath() const {
  const std::string file = profile_name_ + ".json";
  if (profile_name_.empty() || !IsSafeFileName(file)) {
    DebugTrace("no profile document for profile name '%s'", profile_name_.c_str());
    return {};
  }
  return GetUserDataFolder() + file;
}

void CZolvarisUSBDevice::SetProfileFilePaths(CBasicProfiledata& data) const {
  const std::string folder = GetUserDataFolder();
  data.SetProfilePath(UserProfilePath());
  data.SetConfigPath(folder + config_name_ + ".config");
}

void CZolvarisUSBDevice::WriteFrame(const uint8_t* frame, uint32_t length) {
  // A device that stops answering must not freeze the window: its frames are dropped for a
  // while, longer after every failure, and never waited for.
  const uint64_t now = NowMs();
  if (now < frame_pause_until_) return;
  const int r = command_channel_.WriteLightFrame(frame, length);
  // A frame the wire could not take yet is no failure: the next tick brings a newer one.
  if (r == kDeviceFrameLater) return;
  if (r == kDeviceOk) {
    frame_pause_ms_ = 0;
    return;
  }
  frame_pause_ms_ = frame_pause_ms_ == 0 ? kFirstFramePauseMs : std::min(2 * frame_pause_ms_, kLongestFramePauseMs);
  frame_pause_until_ = NowMs() + static_cast<uint64_t>(frame_pause_ms_);
  DebugTrace("light frame not taken; frames dropped for %d ms", frame_pause_ms_);
}

// ---- Slots without base behaviour ----

int CZolvarisUSBDevice::LoadLightingFromProfile() { return 0; }
void CZolvarisUSBDevice::InitialiseDevice() {}
void CZolvarisUSBDevice::ReadActiveProfile() {}
void CZolvarisUSBDevice::TimerHook1003() {}
void CZolvarisUSBDevice::TimerHook1004() {}
void CZolvarisUSBDevice::RefreshPowerStatus() {}
int CZolvarisUSBDevice::LoadProfile() { return 0; }
void CZolvarisUSBDevice::RefreshSettingsPage() {}
void CZolvarisUSBDevice::LoadDefaultProfile() {}
int CZolvarisUSBDevice::WriteKeyAssignments(int, const std::vector<KeyListRecord>&) { return 0; }
int CZolvarisUSBDevice::ResendKeyAssignments(int) { return 0; }
int CZolvarisUSBDevice::UploadMacros(const std::vector<int>&) { return 0; }
int CZolvarisUSBDevice::WriteProfileSettings(int, int, int, int, int) { return 0; }
int CZolvarisUSBDevice::SetDriverLightMode(int) { return 0; }
void CZolvarisUSBDevice::LoadLibraryNames() {}
void CZolvarisUSBDevice::SetDriverMode(int flag) { driver_mode_ = flag; }

// ---- Owner window and owner control ----

void CZolvarisUSBDevice::SendOwnerMessage(os::UINT message, os::WPARAM wparam, os::LPARAM lparam) {
  if (owner_window_) os::SendMessage(owner_window_, message, wparam, lparam);
}

int CZolvarisUSBDevice::ReadPowerStatusToOwner() {
  PowerStatus status;
  const int r = records_.RefreshPowerStatus(&status);  // WM_DEVICE_POWER_READ goes out here
  if (r == kDeviceOk && power_indicator_) power_indicator_->SetPowerStatus(status);
  return r;
}

bool CZolvarisUSBDevice::ArmOwnerTimer(DuiLib::UINT id, int ms) {
  DuiLib::CControlUI* owner = owner_control_;
  if (!owner || !owner->GetManager()) return false;
  return owner->GetManager()->SetTimer(owner, id, static_cast<DuiLib::UINT>(ms));
}

void CZolvarisUSBDevice::KillOwnerTimer(DuiLib::UINT id) {
  DuiLib::CControlUI* owner = owner_control_;
  if (owner && owner->GetManager()) owner->GetManager()->KillTimer(owner, id);
}

void CZolvarisUSBDevice::NoteProfileApplyDelivered(uint64_t ticket) {
  // A later apply that replaced an earlier one answers for both.
  uint64_t seen = applies_delivered_.load();
  while (seen < ticket && !applies_delivered_.compare_exchange_weak(seen, ticket)) {
  }
}

void CZolvarisUSBDevice::StartDeviceTimers() {
  MarkStartPending();
  ArmOwnerTimer(TIMER_OPTION_START, kOptionStartDelayMs);
}

void CZolvarisUSBDevice::StopDeviceTimers() {
  for (DuiLib::UINT id = TIMER_OPTION_FRAME; id <= TIMER_OPTION_FAST_POLL; ++id) KillOwnerTimer(id);
}

bool CZolvarisUSBDevice::OnOwnerTimer(DuiLib::UINT id) {
  if (id < TIMER_OPTION_FRAME || id > TIMER_OPTION_FAST_POLL) return false;
  KillOwnerTimer(id);
  switch (id) {
    case TIMER_OPTION_START:
      InitialiseDevice();
      initialised_ = true;
      ArmOwnerTimer(TIMER_OPTION_FRAME, kOptionFrameMs);
      if (show_power_ && IsConnected()) ArmOwnerTimer(TIMER_OPTION_SLOW_POLL, kOptionSlowPollMs);
      if (IsDriverMode()) ArmOwnerTimer(TIMER_OPTION_FAST_POLL, kOptionFastPollFirstMs);
      break;
    case TIMER_OPTION_FRAME:
      SendLightFrame();
      if (IsConnected()) ArmOwnerTimer(TIMER_OPTION_FRAME, kOptionFrameMs);
      break;
    case TIMER_OPTION_TASK_1002:
      ReadActiveProfile();
      DebugTrace("3553");
      break;
    case TIMER_OPTION_TASK_1003:
      TimerHook1003();
      break;
    case TIMER_OPTION_TASK_1004:
      TimerHook1004();
      break;
    case TIMER_OPTION_SLOW_POLL:
      RefreshPowerStatus();
      if (show_power_ && IsConnected()) ArmOwnerTimer(TIMER_OPTION_SLOW_POLL, kOptionSlowPollMs);
      break;
    case TIMER_OPTION_FAST_POLL:
      if (IsDriverMode()) ReadActiveProfile();
      if (IsConnected()) ArmOwnerTimer(TIMER_OPTION_FAST_POLL, kOptionFastPollMs);
      break;
    default:
      break;
  }
  return true;
}

// ---- Threads ----

void CZolvarisUSBDevice::SetThreadBodies(const char* light_exit_text, LightPass light_pass, const char* sync_exit_text,
                                         NotifyAction notify) {
  light_exit_text_ = light_exit_text ? light_exit_text : "";
  light_pass_ = std::move(light_pass);
  sync_exit_text_ = sync_exit_text ? sync_exit_text : "";
  notify_action_ = std::move(notify);
}

void CZolvarisUSBDevice::StartDeviceThread(StoppableThread& thread, const char* name, StoppableThread::Body body) {
  StopDeviceThread(thread);
  thread.Start(name, std::move(body));
}

void CZolvarisUSBDevice::StopDeviceThread(StoppableThread& thread) {
  if (!thread.running() && thread.name().empty()) return;
  if (thread.running()) {
    if (thread.Stop(kThreadStopWaitMs)) {
      DebugTrace("线程退出：：对象处于激发状态");
    } else {
      DebugTrace("线程退出：：对象处于非激发状态，超时");
    }
  } else {
    thread.Stop(0);  // joins a thread that has ended on its own
  }
}

void CZolvarisUSBDevice::EndWorkerUse() {
  // No new use starts; the channel closes, so a use in progress ends its transfer at once (it
  // holds the gate until then); then that use is waited for.
  use_gate_->Refuse();
  command_channel_.ClosePath();
  use_gate_->Close();
}

void CZolvarisUSBDevice::StartLightThread() {
  StartDeviceThread(light_thread_, "device light", [this](kavulo::Event& stop) { LightThread(stop); });
}
void CZolvarisUSBDevice::StopLightThread() { StopDeviceThread(light_thread_); }
void CZolvarisUSBDevice::StartSyncThread() {
  StartDeviceThread(sync_thread_, "device sync", [this](kavulo::Event& stop) { DeviceSyncThread(stop); });
}
void CZolvarisUSBDevice::StopSyncThread() { StopDeviceThread(sync_thread_); }

bool CZolvarisUSBDevice::StepDue(int& ticks, int row, int speed) const {
  if (row < 0 || row >= static_cast<int>(speed_table_.size()) || speed < 0 || speed >= 15) {
    light_due_ticks_ = kLongestLightSleepMs;  // never due: the longest sleep
    return false;
  }
  const int due = speed_table_[static_cast<size_t>(row)][static_cast<size_t>(speed)];
  light_due_ticks_ = due;
  if (ticks < due) return false;
  ticks = 0;
  return true;
}

void CZolvarisUSBDevice::LightThread(kavulo::Event& stop) {
  LightTickCounter counter{NowMs(), 0};
  uint64_t last_pass = counter.remembered;
  int wait_ms = 1;
  // Whether the wait that just ended followed a pass that ran (not a closed channel or a
  // synchronised-lighting pass, after which the plain 1 ms rule counts on).
  bool after_pass = false;
  for (;;) {
    const int woken = kavulo::WaitAny({&stop, &light_wake_}, wait_ms);
    if (woken == 0) break;
    wait_ms = 1;
    if (!command_channel_.IsOpen()) {
      after_pass = false;
      // The 100 ms pause watches the stop event, so a stop never waits for it.
      if (stop.Wait(100)) break;
      continue;
    }
    if (command_channel_.IsSynchro()) {
      after_pass = false;
      continue;
    }
    const uint64_t now = NowMs();
    int passes = 1;
    if (light_sleeps_ && after_pass) {
      counter.Slept(now);
      passes = static_cast<int>(std::clamp<uint64_t>(now - last_pass, 1, kLongestLightSleepMs));
    } else {
      counter.Pass(now);
    }
    last_pass = now;
    after_pass = true;
    if (!light_pass_) continue;
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    light_pass_count_ = passes;
    light_due_ticks_ = -1;
    light_due_at_ms_ = 0;
    light_pass_(counter.ticks);
    light_pass_count_ = 1;
    if (!light_sleeps_) continue;
    uint64_t sleep = 1;
    if (light_due_ticks_ >= 0) {
      sleep = counter.MsUntil(light_due_ticks_, now);
    } else if (light_due_at_ms_ != 0) {
      sleep = light_due_at_ms_ > now ? light_due_at_ms_ - now : 0;
    }
    wait_ms = static_cast<int>(std::clamp<uint64_t>(sleep, 1, kLongestLightSleepMs));
  }
  DebugTrace("%s", light_exit_text_);
}

void CZolvarisUSBDevice::DeviceSyncThread(kavulo::Event& stop) {
  while (!stop.IsSet()) {
    if (!sync_channel_.IsOpen()) {
      if (stop.Wait(kNotifyReadWaitMs)) break;
      continue;
    }
    // The read waits for the device or the stop, whichever comes first (a close ends it too): no
    // time-out to wake up for while the device says nothing.
    DeviceNotification n = ReadDeviceNotification(sync_channel_.access(), kInfinite, &stop);
    if (n.kind == NotifyKind::kNone) {
      // A read that fails at once is not tried again in a tight loop.
      if (sync_channel_.IsOpen() && stop.Wait(kNotifyReadWaitMs)) break;
      continue;
    }
    if (notify_action_) notify_action_(n);
  }
  DebugTrace("%s", sync_exit_text_);
}

bool CZolvarisUSBDevice::OpenSyncChannel(const std::string& path) {
  if (!sync_channel_.IsOpen()) sync_channel_.OpenPath(path);
  StartSyncThread();
  return sync_channel_.IsOpen();
}

void CZolvarisUSBDevice::CloseSyncChannel() {
  if (!sync_channel_.IsOpen()) return;
  StopSyncThread();
  sync_channel_.ClosePath();
}

}  // namespace kavulo
