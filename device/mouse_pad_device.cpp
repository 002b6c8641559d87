#include "device/mouse_pad_device.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "device/device_identity.h"
#include "device/light_tables.h"
#include "device/profile_records.h"
#include "platform/core/clock.h"
#include "platform/core/trace.h"

namespace kavulo {

namespace {

constexpr int kPadNotifyDelayMs = 500;

// Mode, brightness, speed index, colour cycle and colour of `s` into a pad block (the direction
// and the profile number are the caller's).
void PutLightIntoBlock(const LightSettings& s, PadProfileBlock* block) {
  block->bytes[1] = s.mode;
  block->bytes[2] = s.brightness;
  block->bytes[3] = s.speed;
  block->bytes[5] = s.colour_cycle;
  block->bytes[6] = s.red;
  block->bytes[7] = s.green;
  block->bytes[8] = s.blue;
}

}  // namespace

PadProfileBlock PadProfileBlock::FromLight(uint8_t profile, const LightSettings& light) {
  PadProfileBlock block;
  PutLightIntoBlock(light, &block);
  block.bytes[0] = profile;
  if (light.mode >= kFirstCustomMode) block.bytes[1] = 0;
  block.bytes[4] = light.direction;
  return block;
}

CZolvarisMousePadDevice::CZolvarisMousePadDevice(hid::HidBackend* backend)
    : CZolvarisUSBDevice(backend, RecordKind::kPad) {
  device_type_ = DeviceTypePad;
  step_count_ = 0;
  ClearEffectBuffers();
  effect_bytes_[kMarqueeFirst] = 1;
  profile_.SetDefaultProfilePath(GetDefaultProfilePath());
  profile_.SetFirstCustomItem(kPadFirstCustomMode);
  SetLightThreadSleeps(true);
  SetThreadBodies(
      "MP灯光线程设定退出", [this](int& ticks) { LightPass(ticks); }, "MP设备同步线程设定退出",
      [this](const DeviceNotification& n) {
        if (n.kind == NotifyKind::kProfileChanged) ArmOwnerTimer(TIMER_OPTION_TASK_1002, kPadNotifyDelayMs);
      });
}

CZolvarisMousePadDevice::~CZolvarisMousePadDevice() {
  EndWorkerUse();
  StopThreads();
}

void CZolvarisMousePadDevice::StopThreads() {
  StopLightThread();
  StopSyncThread();
}

PadProfileBlock CZolvarisMousePadDevice::GetBlockImage() const {
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  return image_;
}

// ---- Page ----

void CZolvarisMousePadDevice::BindPageControls() { BindPadControls(); }

void CZolvarisMousePadDevice::BindPadControls() {
  ForgetPageControls();
  if (GetName().IsEmpty()) {
    ClearBindings();
    return;
  }
  DuiLib::CControlUI* lights = FindPageControl("device_key_light");
  if (!lights) return;
  BindKeyButtons(dynamic_cast<DuiLib::CContainerUI*>(lights), true);
  if (!select_panel_) {
    if (auto* panel = static_cast<DuiLib::CSelectPanelUI*>(lights->GetInterface("SelectPanel"))) {
      select_panel_ = panel;
    } else {
      DebugTrace("device_key_light is no select panel; the pad page has none");
    }
  }
  // A page bound again takes the rows once, not twice.
  AppendSpeedRows(LightSpeedTable::Pad(), true);
  WakeLightThread();
}

// ---- Profile ----

void CZolvarisMousePadDevice::LoadProfileFiles() { SetProfileFilePaths(profile_); }

bool CZolvarisMousePadDevice::SaveProfile() { return profile_.Save(); }

int CZolvarisMousePadDevice::LoadProfile() {
  LoadProfileFiles();
  profile_.LoadDeviceSection(profile_.GetProfilePath());
  // The light library names the steps of the custom modes.
  profile_.LoadConfigJson(profile_.GetConfigPath());
  LoadLightingFromProfile();
  return 1;
}

void CZolvarisMousePadDevice::LoadDefaultProfile() {
  profile_.LoadDeviceSection(GetDefaultProfilePath());
  LoadLightingFromProfile();
  SaveProfile();
  RefreshSettingsPage();
}

int CZolvarisMousePadDevice::LoadLightingFromProfile() {
  LightSettings settings = profile_.ReadLightInfo();
  {
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    if (settings.brightness > kMaxBrightnessIndex) {
      DebugTrace("pad brightness %d out of range; kept %d", settings.brightness, light_settings_.brightness);
      settings.brightness = light_settings_.brightness <= kMaxBrightnessIndex ? light_settings_.brightness : 0;
    }
    if (settings.speed > kMaxSpeedIndex) {
      DebugTrace("pad speed %d out of range; kept %d", settings.speed, light_settings_.speed);
      settings.speed = light_settings_.speed <= kMaxSpeedIndex ? light_settings_.speed : 0;
    }
    light_settings_ = settings;
    const uint8_t old_mode = image_.bytes[1];
    PutLightIntoBlock(settings, &image_);
    if (settings.mode != old_mode) {
      ClearEffectBuffers();
      effect_bytes_[kMarqueeFirst] = 1;
    }
    std::lock_guard<std::mutex> effects(led_effect_lock_);
    led_effects_ = profile_.ReadLightList();
    RenderLedEffectFrame();
  }
  std::vector<LightEffectStep> steps = profile_.ReadCustomEffectSteps();
  {
    std::lock_guard<std::mutex> lock(step_list_lock_);
    step_list_ = std::move(steps);
    step_count_ = static_cast<int>(step_list_.size());
    step_index_ = 0;
  }
  WakeLightThread();
  return 1;
}

void CZolvarisMousePadDevice::RenderLedEffectFrame() {
  // The per-LED state starts afresh at every load: breathing at its first step, blink as last
  // toggled at time 0, the colour cycle at the wheel's start.
  const int n = std::min({led_count_, static_cast<int>(led_effects_.size()), static_cast<int>(led_buffer_.size())});
  const uint64_t now = NowMs();
  for (int i = 0; i < n; ++i) {
    const LedEffectEntry& e = led_effects_[static_cast<size_t>(i)];
    if (e.brightness > kMaxBrightnessIndex || e.speed > kMaxSpeedIndex) {
      DebugTrace("LED %d effect out of range (brightness %d, speed %d); skipped", i, e.brightness, e.speed);
      continue;
    }
    const uint8_t level = BrightnessLevel(e.brightness);
    if (e.kind == 0 && e.enabled) {
      const RgbColour c = e.colour_cycle ? ColourWheel()[0] : RgbColour{e.red, e.green, e.blue};
      SetLed(i, c.red, c.green, c.blue, ScaleLevel(BreathingCurve()[static_cast<size_t>(e.speed + 4)], level));
    } else if (e.kind == 2) {
      const uint64_t interval = e.speed == 0 ? 4200 : e.speed == 1 ? 2800 : 1400;
      if (now >= interval) {
        const RgbColour c = e.colour_cycle ? ColourWheel()[14] : RgbColour{e.red, e.green, e.blue};
        SetLed(i, c.red, c.green, c.blue, level);
      } else {
        SetLed(i, 0, 0, 0, 0);
      }
    } else if (e.kind == 3 && e.enabled) {
      const RgbColour c = ColourWheel()[0];
      SetLed(i, c.red, c.green, c.blue, level);
    }
  }
}

void CZolvarisMousePadDevice::RefreshSettingsPage() { LoadLibraryNames(); }

void CZolvarisMousePadDevice::LoadLibraryNames() {
  const int index = profile_.GetDeviceIndex();
  if (index < 0) {
    DebugTrace("pad device index %d out of range; light names kept", index);
    return;
  }
  LoadLightNames(index);
}

// ---- Device ----

int CZolvarisMousePadDevice::ReadDeviceTables() { return records_.ReadPadTables(); }

void CZolvarisMousePadDevice::InitialiseDevice() {
  ReadDeviceTables();
  LoadProfile();
  RefreshSettingsPage();
  StartLightThread();
  records_.SendReady(page_index_);
}

void CZolvarisMousePadDevice::ReadActiveProfile() {
  int profile = 0;
  ReadProfileBlock(&profile);
}

void CZolvarisMousePadDevice::RefreshPowerStatus() {}

int CZolvarisMousePadDevice::ReadProfileBlock(int* profile) {
  std::vector<uint8_t> block;
  uint8_t p = 0;
  // A failed read is not taken for the pad's settings: nothing changes and nothing is reported.
  if (records_.ReadActiveProfileBlock(&block, &p) != kDeviceOk) return 0;
  block.resize(PadProfileBlock::kSize, 0);
  if (profile) *profile = p;
  {
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    image_.bytes[0] = p;
    image_.bytes[1] = block[1];
    if (block[2] <= kMaxBrightnessIndex) {
      image_.bytes[2] = block[2];
    } else {
      DebugTrace("pad brightness byte %d out of range; ignored", block[2]);
    }
    if (block[3] <= kMaxSpeedIndex) {
      image_.bytes[3] = static_cast<uint8_t>(kMaxSpeedIndex - block[3]);
    } else {
      DebugTrace("pad speed byte %d out of range; ignored", block[3]);
    }
    image_.bytes[5] = block[5];
    image_.bytes[6] = block[6];
    image_.bytes[7] = block[7];
    image_.bytes[8] = block[8];
    light_settings_.mode = image_.bytes[1];
    light_settings_.brightness = image_.bytes[2];
    light_settings_.speed = image_.bytes[3];
    light_settings_.colour_cycle = image_.bytes[5];
    light_settings_.red = image_.bytes[6];
    light_settings_.green = image_.bytes[7];
    light_settings_.blue = image_.bytes[8];
  }
  WakeLightThread();
  SetProfileRead(1);
  records_.SendProfileRead(p);
  return 1;
}

int CZolvarisMousePadDevice::WriteProfileSettings(int profile_slot, int active_slot, int, int, int) {
  return WriteProfileBlock(
      profile_slot, PadProfileBlock::FromLight(static_cast<uint8_t>(active_slot & 0xFF), profile_.ReadLightInfo()));
}

int CZolvarisMousePadDevice::WriteProfileBlock(int profile_slot, PadProfileBlock block) {
  if (profile_slot < 0 || profile_slot > 255) {
    DebugTrace("pad profile slot %d out of range; nothing written", profile_slot);
    return kDeviceBadArgument;
  }
  if (block.bytes[2] > kMaxBrightnessIndex) {
    DebugTrace("pad brightness %d out of range; written as 0", block.bytes[2]);
    block.bytes[2] = 0;
  }
  if (block.bytes[3] > kMaxSpeedIndex) {
    DebugTrace("pad speed %d out of range; written as 0", block.bytes[3]);
    block.bytes[3] = 0;
  }
  block.bytes[3] = static_cast<uint8_t>(kMaxSpeedIndex - block.bytes[3]);
  return records_.WriteProfileBlock(static_cast<uint8_t>(profile_slot), block.bytes);
}

// ---- Lighting ----

void CZolvarisMousePadDevice::SendLightFrame() {
  if (AreLightsOn()) CZolvarisUSBDevice::SendLightFrame();
}

void CZolvarisMousePadDevice::LightPass(int& ticks) {
  const uint8_t mode = image_.bytes[1];
  const uint8_t speed = image_.bytes[3];
  using Effect = void (CZolvarisMousePadDevice::*)();
  struct ModeRow {
    Effect effect;
    int row;
  };
  static constexpr ModeRow kModes[kPadFirstCustomMode] = {{&CZolvarisMousePadDevice::BreathingEffect, 0},
                                                          {&CZolvarisMousePadDevice::StaticEffect, 1},
                                                          {&CZolvarisMousePadDevice::BlinkEffect, 2},
                                                          {&CZolvarisMousePadDevice::ColourWaveEffect, 3},
                                                          {&CZolvarisMousePadDevice::SpectrumEffect, 4},
                                                          {&CZolvarisMousePadDevice::LightsOffEffect, 5},
                                                          {&CZolvarisMousePadDevice::RunningLightEffect, 6},
                                                          {&CZolvarisMousePadDevice::MarqueeEffect, 7},
                                                          {&CZolvarisMousePadDevice::FourColourBreathingEffect, 0},
                                                          {&CZolvarisMousePadDevice::FourColourBlinkEffect, 2}};
  if (mode >= kPadFirstCustomMode) {
    PlayCustomAnimation(kPadStepRules);
    return;
  }
  if (StepDue(ticks, kModes[mode].row, speed)) (this->*kModes[mode].effect)();
}

void CZolvarisMousePadDevice::ColourWaveEffect() {
  const uint8_t level = BrightnessLevel(light_settings_.brightness);
  const int n = std::min(led_count_, static_cast<int>(led_buffer_.size()));
  if (light_settings_.colour_cycle) {
    effect_position_ = StepEffectPosition(light_settings_.direction, 192, effect_position_, 1);
    int hue = effect_position_ + 1;
    if (hue >= 192) hue -= 192;
    for (int i = 0; i < n; ++i) {
      const RgbColour c = ColourWheel()[static_cast<size_t>(hue)];
      SetLed(i, c.red, c.green, c.blue, level);
      hue += 7;
      if (hue >= 192) hue -= 192;
    }
  } else {
    effect_position_ = StepEffectPosition(light_settings_.direction, 96, effect_position_, 1);
    int k = effect_position_ + 1;
    if (k >= 96) k -= 96;
    for (int i = 0; i < n; ++i) {
      SetLed(i, light_settings_.red, light_settings_.green, light_settings_.blue,
             ScaleLevel(level, LevelWaveCurve()[static_cast<size_t>(k)]));
      k += 7;
      if (k >= 96) k -= 96;
    }
  }
}

void CZolvarisMousePadDevice::MarkPressedKeys() {
  const int n = std::min({led_count_, kKeyLevelCount, kMarqueeMaxLength});
  for (int i = 0; i < n; ++i) {
    if (effect_bytes_[static_cast<size_t>(kMarqueeFirst + i)] != 0) effect_bytes_[static_cast<size_t>(i)] = 255;
  }
}

void CZolvarisMousePadDevice::RotatePadMarquee(int length, int direction) { RotateMarquee(direction, length); }

namespace {

// The colour of one place of the run: fixed, or the next wheel colour, or the place's own colour
// while the head of the run is lit.
RgbColour RunColour(const LightSettings& s, uint8_t& position, bool head_lit, const LedColour& own) {
  if (!s.colour_cycle) return RgbColour{s.red, s.green, s.blue};
  position = static_cast<uint8_t>(position + 12);
  const int hue = position >= 192 ? position - 192 : position;
  if (head_lit) return RgbColour{own.red, own.green, own.blue};
  return ColourWheel()[static_cast<size_t>(hue)];
}

}  // namespace

void CZolvarisMousePadDevice::MarqueeEffect() {
  effect_position_ = StepEffectPosition(light_settings_.direction, 192, effect_position_, 1);
  if (frame_counter_ >= 2) {
    frame_counter_ = 0;
    MarkPressedKeys();
    RotatePadMarquee(8, light_settings_.direction == 0 ? 1 : 0);
  }
  ++frame_counter_;
  const int n = std::min(led_count_, static_cast<int>(led_buffer_.size()));
  const int head = light_settings_.direction != 0 ? 0 : std::clamp(led_count_ - 1, 0, kEffectBytes - 1);
  const uint8_t level = BrightnessLevel(light_settings_.brightness);
  for (int i = 0; i < static_cast<int>(PadLedPairs.size()); ++i) {
    DecayKeyLevel(i, light_settings_.mode);
    const int first = PadLedPairs[static_cast<size_t>(i)][0], second = PadLedPairs[static_cast<size_t>(i)][1];
    const LedColour own = first < n ? led_buffer_[static_cast<size_t>(first)] : LedColour{};
    const RgbColour c =
        RunColour(light_settings_, effect_position_, effect_bytes_[static_cast<size_t>(head)] != 0, own);
    const uint8_t l = ScaleLevel(level, effect_bytes_[static_cast<size_t>(i)]);
    SetLed(first, c.red, c.green, c.blue, l);
    SetLed(second, c.red, c.green, c.blue, l);
  }
}

void CZolvarisMousePadDevice::RunningLightEffect() {
  effect_position_ = StepEffectPosition(light_settings_.direction, 192, effect_position_, 1);
  if (frame_counter_ >= 2) {
    frame_counter_ = 0;
    MarkPressedKeys();
    RotatePadMarquee(23, light_settings_.direction != 0 ? 1 : 0);
  }
  ++frame_counter_;
  const int n = std::min({led_count_, static_cast<int>(led_buffer_.size()), kKeyLevelCount});
  const int head = light_settings_.direction != 0 ? 0 : std::clamp(led_count_ - 1, 0, kEffectBytes - 1);
  const uint8_t level = BrightnessLevel(light_settings_.brightness);
  for (int i = 0; i < n; ++i) {
    DecayKeyLevel(i, light_settings_.mode);
    const RgbColour c = RunColour(light_settings_, effect_position_, effect_bytes_[static_cast<size_t>(head)] != 0,
                                  led_buffer_[static_cast<size_t>(i)]);
    SetLed(i, c.red, c.green, c.blue, ScaleLevel(level, effect_bytes_[static_cast<size_t>(i)]));
  }
}

}  // namespace kavulo
