// The mouse's light modes, its own effects and per-LED frames, and what its frames show on the
// page.
#include <algorithm>

#include "device/light_tables.h"
#include "device/mouse_device.h"
#include "platform/core/clock.h"
#include "platform/core/trace.h"

namespace kavulo {

const std::array<std::array<uint8_t, 3>, 9> MouseLedColumns = {{{0, kNoLed, 11},
                                                                {1, kNoLed, 10},
                                                                {2, kNoLed, 9},
                                                                {3, kNoLed, 8},
                                                                {4, kNoLed, 7},
                                                                {5, kNoLed, 6},
                                                                {kNoLed, kNoLed, kNoLed},
                                                                {kNoLed, kNoLed, kNoLed},
                                                                {kNoLed, kNoLed, kNoLed}}};
const std::array<std::array<uint8_t, 3>, 7> MarqueeColumns = {{{3, kNoLed, 15},
                                                               {4, kNoLed, 14},
                                                               {5, kNoLed, 13},
                                                               {6, kNoLed, 12},
                                                               {7, kNoLed, 11},
                                                               {8, kNoLed, 10},
                                                               {9, kNoLed, 10}}};
const std::array<RgbColour, 12> MarqueePalette = {{{255, 0, 0},
                                                   {255, 128, 0},
                                                   {255, 255, 0},
                                                   {128, 255, 0},
                                                   {0, 255, 0},
                                                   {0, 255, 128},
                                                   {0, 255, 255},
                                                   {0, 128, 255},
                                                   {0, 0, 255},
                                                   {128, 0, 255},
                                                   {255, 0, 255},
                                                   {255, 0, 128}}};

namespace {
// Periods of the per-LED blink and colour cycle by speed index.
constexpr int kLedPeriods[3] = {21, 14, 7};
int LedPeriod(uint8_t speed) { return kLedPeriods[std::min<int>(speed, 2)]; }
}  // namespace

void CZolvarisMouseDevice::LightPass(int& ticks) {
  const uint8_t mode = mirror_.mode();
  const uint8_t speed = mirror_.speed();
  using Effect = void (CZolvarisMouseDevice::*)();
  struct ModeRow {
    Effect effect;
    int row;
    int restart;
  };
  static constexpr ModeRow kModes[kMouseFirstCustomMode] = {{&CZolvarisMouseDevice::ColourWaveEffect, 0, 1},
                                                            {&CZolvarisMouseDevice::BlinkEffect, 1, 0},
                                                            {&CZolvarisMouseDevice::BreathingEffect, 2, 0},
                                                            {&CZolvarisMouseDevice::StaticEffect, 3, 0},
                                                            {&CZolvarisMouseDevice::FlowEffect, 4, 0},
                                                            {&CZolvarisMouseDevice::SpectrumEffect, 5, 0},
                                                            {&CZolvarisMouseDevice::FourColourBreathingEffect, 2, 0},
                                                            {&CZolvarisMouseDevice::FourColourBlinkEffect, 1, 1},
                                                            {&CZolvarisMouseDevice::LightsOffEffect, 8, 0}};
  if (mode >= kMouseFirstCustomMode) {
    PlayCustomAnimation(kKeyboardMouseStepRules);
    return;
  }
  if (!StepDue(ticks, kModes[mode].row, speed)) return;
  (this->*kModes[mode].effect)();
  ticks = kModes[mode].restart;
}

void CZolvarisMouseDevice::ColourWaveEffect() {
  const uint8_t level = BrightnessLevel(light_settings_.brightness);
  const int n = std::min(led_count_, static_cast<int>(led_buffer_.size()));
  if (light_settings_.colour_cycle) {
    effect_position_ = StepEffectPosition(light_settings_.direction, 192, effect_position_, 4);
    int p = (effect_position_ + 1) % 192;
    for (int i = 0; i < n; ++i) {
      const RgbColour c = ColourWheel()[static_cast<size_t>(p)];
      SetLed(i, c.red, c.green, c.blue, level);
      p = (p + 14) % 192;
    }
  } else {
    effect_position_ = StepEffectPosition(light_settings_.direction, 96, effect_position_, 4);
    int p = (effect_position_ + 1) % 96;
    for (int i = 0; i < n; ++i) {
      SetLed(i, light_settings_.red, light_settings_.green, light_settings_.blue,
             ScaleLevel(level, LevelWaveCurve()[static_cast<size_t>(p)]));
      p = (p + 14) % 96;
    }
  }
}

void CZolvarisMouseDevice::FlowEffect() {
  if (identity_.product_id == 0) {
    MarqueeEffect();
  } else {
    RunningLightEffect();
  }
}

void CZolvarisMouseDevice::RunningLightEffect() {
  const LightSettings& s = light_settings_;
  effect_position_ = StepEffectPosition(s.direction, 192, effect_position_, 1);
  int p = effect_position_;
  MarkPressedKeys();
  RotateMarquee(s.direction != 0 ? 1 : 0, 23);
  const uint8_t level = BrightnessLevel(s.brightness);
  const int n = std::min(led_count_, static_cast<int>(led_buffer_.size()));
  for (int c = 0; c < static_cast<int>(MouseLedColumns.size()); ++c) {
    DecayKeyLevel(c, s.mode);
    RgbColour colour{s.red, s.green, s.blue};
    if (s.colour_cycle) {
      p = (p + 12) % 192;
      colour = ColourWheel()[static_cast<size_t>(p)];
      // While the run enters at its head, the columns take the head LED's colour.
      const int head = s.direction == 0 ? 0 : 5, tail = s.direction == 0 ? 5 : 0;
      if (effect_bytes_[static_cast<size_t>(head)] != 0 && effect_bytes_[static_cast<size_t>(tail)] == 0 && head < n) {
        const LedColour& led = led_buffer_[static_cast<size_t>(head)];
        colour = {led.red, led.green, led.blue};
      }
    }
    const uint8_t l = ScaleLevel(level, effect_bytes_[static_cast<size_t>(c)]);
    for (uint8_t led : MouseLedColumns[static_cast<size_t>(c)]) {
      if (led != kNoLed && led < n) SetLed(led, colour.red, colour.green, colour.blue, l);
    }
  }
}

void CZolvarisMouseDevice::MarqueeEffect() {
  const LightSettings& s = light_settings_;
  effect_position_ = StepEffectPosition(s.direction, 12, effect_position_, 1);
  MarkPressedKeys();
  RotateMarquee(s.direction == 0 ? 1 : 0, 7);
  const uint8_t level = BrightnessLevel(s.brightness);
  const int n = std::min(led_count_, static_cast<int>(led_buffer_.size()));
  const int head = s.direction != 0 ? 0 : 6, tail = s.direction != 0 ? 6 : 0;
  for (int c = 0; c < static_cast<int>(MarqueeColumns.size()); ++c) {
    DecayKeyLevel(c, s.mode);
    const auto& column = MarqueeColumns[static_cast<size_t>(c)];
    RgbColour colour{s.red, s.green, s.blue};
    if (s.colour_cycle) {
      colour = MarqueePalette[effect_position_ % MarqueePalette.size()];
      if (effect_bytes_[static_cast<size_t>(head)] != 0 && effect_bytes_[static_cast<size_t>(tail)] == 0 &&
          column[0] < n) {
        const LedColour& led = led_buffer_[column[0]];
        colour = {led.red, led.green, led.blue};
      }
    }
    const uint8_t l = ScaleLevel(level, effect_bytes_[static_cast<size_t>(c)]);
    for (uint8_t led : column) {
      if (led != kNoLed && led < n) SetLed(led, colour.red, colour.green, colour.blue, l);
    }
  }
}

int CZolvarisMouseDevice::LoadLightingFromProfile() {
  const LightSettings settings = profile_.ReadLightInfo();
  {
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    light_settings_ = settings;
    const uint8_t old_mode = mirror_.mode();
    mirror_.TakeLight(settings);
    if (settings.mode != old_mode) {
      ClearEffectBuffers();
      effect_bytes_[kMarqueeFirst] = 1;
    }
    std::lock_guard<std::mutex> effects(led_effect_lock_);
    led_effects_ = profile_.ReadLightList();
    LedBreathingFrame(true);
    LedBlinkFrame(true);
    LedColourCycleFrame(true);
  }
  profile_.LoadConfigJson(profile_.GetConfigPath());
  std::vector<LightEffectStep> steps = profile_.ReadCustomEffectSteps();
  std::lock_guard<std::mutex> lock(step_list_lock_);
  step_list_ = std::move(steps);
  step_count_ = static_cast<int>(step_list_.size());
  step_index_ = 0;
  return 1;
}

// The per-LED state lives with each mouse, so that two mice never step each other's LEDs.
void CZolvarisMouseDevice::LedBreathingFrame(bool reset) {
  const size_t n = std::min<size_t>(led_effects_.size(), static_cast<size_t>(std::max(led_count_, 0)));
  if (reset || led_state_.size() < n) led_state_.assign(std::max(n, led_state_.size()), LedEffectState{});
  for (size_t i = 0; i < n; ++i) {
    const LedEffectEntry& e = led_effects_[i];
    if (!e.enabled || e.kind != 0) continue;
    LedEffectState& st = led_state_[i];
    const RgbColour c = e.colour_cycle ? ColourWheel()[st.breath_wheel] : RgbColour{e.red, e.green, e.blue};
    st.breath_level += static_cast<uint8_t>(std::min<int>(e.speed, 2) + 4);
    if (st.breath_level >= 128) {
      st.breath_level = 0;
      st.breath_wheel = static_cast<uint8_t>(std::min(st.breath_wheel + 1, 191));
    }
    SetLed(static_cast<int>(i), c.red, c.green, c.blue,
           ScaleLevel(BreathingCurve()[st.breath_level], BrightnessLevel(e.brightness)));
  }
}

void CZolvarisMouseDevice::LedBlinkFrame(bool reset) {
  const size_t n = std::min<size_t>(led_effects_.size(), static_cast<size_t>(std::max(led_count_, 0)));
  if (led_state_.size() < n) led_state_.resize(n);
  const uint64_t now = NowMs();
  for (size_t i = 0; i < n; ++i) {
    const LedEffectEntry& e = led_effects_[i];
    LedEffectState& st = led_state_[i];
    if (reset) {
      st.blink_time = 0;
      st.blink_on = false;
      st.blink_wheel = 0;
      st.blink_period = static_cast<uint64_t>(LedPeriod(e.speed)) * 200;
    }
    if (now - st.blink_time >= st.blink_period) {
      st.blink_on = !st.blink_on;
      st.blink_time = now;
      st.blink_wheel = static_cast<uint8_t>(st.blink_wheel + 14 >= 192 ? 0 : st.blink_wheel + 14);
    }
    if (e.kind != 2) continue;
    if (!st.blink_on) {
      SetLed(static_cast<int>(i), 0, 0, 0, 0);
      continue;
    }
    const RgbColour c = e.colour_cycle ? ColourWheel()[st.blink_wheel] : RgbColour{e.red, e.green, e.blue};
    SetLed(static_cast<int>(i), c.red, c.green, c.blue, BrightnessLevel(e.brightness));
  }
}

void CZolvarisMouseDevice::LedColourCycleFrame(bool reset) {
  const size_t n = std::min<size_t>(led_effects_.size(), static_cast<size_t>(std::max(led_count_, 0)));
  if (led_state_.size() < n) led_state_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const LedEffectEntry& e = led_effects_[i];
    if (!e.enabled) continue;
    LedEffectState& st = led_state_[i];
    if (reset) {
      st.cycle_wheel = 0;
      st.cycle_count = 0;
      st.cycle_period = LedPeriod(e.speed);
    }
    if (e.kind != 3) continue;
    if (++st.cycle_count >= st.cycle_period) {
      st.cycle_count = 0;
      st.cycle_wheel = static_cast<uint8_t>(st.cycle_wheel + 1 > 191 ? 0 : st.cycle_wheel + 1);
    }
    const RgbColour c = ColourWheel()[st.cycle_wheel];
    SetLed(static_cast<int>(i), c.red, c.green, c.blue, BrightnessLevel(e.brightness));
  }
}

void CZolvarisMouseDevice::SendLightFrame() {
  if (!AreLightsOn() || IsDriverMode()) return;
  std::vector<LedColour> leds;
  {
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    if (identity_.product_id == 0) {
      // The indicator LED and the two stage LEDs show their own colours whatever the effect did.
      const uint8_t level = BrightnessLevel(light_settings_.brightness);
      const int active = profile_.GetActiveStage();
      if (active >= 0 && active < static_cast<int>(dpi_stages_.size())) {
        const DpiStageRecord& s = dpi_stages_[static_cast<size_t>(active)];
        SetLed(1, s.red, s.green, s.blue, level);
        SetLed(2, s.red, s.green, s.blue, level);
      }
      SetLed(0, static_cast<uint8_t>(indicator_colour_ >> 16), static_cast<uint8_t>(indicator_colour_ >> 8),
             static_cast<uint8_t>(indicator_colour_), level);
    }
    leds = led_buffer_;
  }
  for (size_t i = 0; i < indicators_.size() && i < leds.size(); ++i) {
    DuiLib::CDeviceKeyButtonUI* button = indicators_[i];
    if (button && button->IsVisible()) {
      const LedColour& led = leds[i];
      button->SetLightState(uint32_t{led.red} | uint32_t{led.blue} << 8 | uint32_t{led.green} << 16, led.level, 1);
    }
  }
  if (logo_ && logo_->IsVisible() && selected_led_ >= 0 && selected_led_ < static_cast<int>(leds.size())) {
    const LedColour& led = leds[static_cast<size_t>(selected_led_)];
    logo_->SetChangerColor(uint32_t{led.red} | uint32_t{led.blue} << 8 | uint32_t{led.green} << 16);
    logo_->SetChangerAlpha(led.level);
  }
  CZolvarisUSBDevice::SendLightFrame();
}

}  // namespace kavulo
