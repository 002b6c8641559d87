#include "pages/lighting/device_effects.h"

#include <algorithm>

#include "pages/lighting/effect_common.h"

namespace kavulo {
namespace {

constexpr uint8_t kBreathingLimit = 128;
constexpr uint8_t kCurveLimit = 96;
// Blink periods: speed-table entry × this many ms.
constexpr int kMouseBlinkUnitMs = 50;
constexpr int kStripBlinkUnitMs = 200;

uint32_t BlinkPeriod(std::span<const LightSpeedRow> table, size_t row, const SoftLightValues& v, int unit_ms) {
  return static_cast<uint32_t>(SpeedTicks(table, row, v.speed) * unit_ms);
}

// The breathing hue after a breath: 16 on, back to 0 once past the end of the hue circle.
uint8_t NextBreathHue(uint8_t hue) {
  const int n = hue + 16;
  return static_cast<uint8_t>(n > kHueCircle ? 0 : n);
}

uint8_t BreathLevel(const SoftLightValues& v, uint8_t position) {
  return ScaleLevel(v.level(), BreathingCurve()[position % BreathingCurve().size()]);
}

uint8_t CurveLevel(const SoftLightValues& v, uint8_t position) {
  return ScaleLevel(v.level(), LevelWaveCurve()[position % LevelWaveCurve().size()]);
}

}  // namespace

// ---- Mouse ----

uint8_t MouseEffects::StepWavePosition2(uint8_t direction, uint8_t limit) {
  s_.position = StepEffectPosition(direction, limit, s_.position, 2);
  return s_.position;
}

void MouseEffects::SetColumn(size_t column, RgbColour c, uint8_t level) {
  for (uint8_t led : MouseLedLayout[column]) frame_.Set(led, c, level);
}

void MouseEffects::FillColumns(RgbColour c, uint8_t level) {
  for (size_t column = 0; column < MouseLedLayout.size(); ++column) SetColumn(column, c, level);
}

uint32_t MouseEffects::BlinkPeriod(const SoftLightValues& v) const {
  return kavulo::BlinkPeriod(LightSpeedTable::MouseStandard(), 1, v, kMouseBlinkUnitMs);
}

void MouseEffects::MouseColourWaveEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  if (v.colour_cycle) {
    uint8_t p = StepWavePosition2(v.direction, kHueCircle);
    for (size_t column = 0; column < MouseLedLayout.size(); ++column) {
      SetColumn(column, ColourWheel()[p], v.level());
      p = static_cast<uint8_t>((p + 14) % kHueCircle);
    }
    s_.wave_position = p;
    return;
  }
  uint8_t w = StepEffectPosition(v.direction, kCurveLimit, s_.wave_position, 2);
  for (size_t column = 0; column < MouseLedLayout.size(); ++column) {
    w = static_cast<uint8_t>((w + 10) % kCurveLimit);
    SetColumn(column, v.colour, CurveLevel(v, w));
  }
  s_.wave_position = w;
}

void MouseEffects::MouseBlinkEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  StepWheelBlink(frame_, v, s_.blink, BlinkPeriod(v));
}

void MouseEffects::MouseBreathingEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  s_.position = StepEffectPosition(v.direction, kBreathingLimit, s_.position, 1);
  if (s_.position == 0) s_.hue = NextBreathHue(s_.hue);
  FillColumns(v.colour_cycle ? ColourWheel()[s_.hue] : v.colour, BreathLevel(v, s_.position));
}

void MouseEffects::MouseStaticEffect() { ShowStatic(frame_, ReadSoftLight(light_)); }

void MouseEffects::MarkMarqueeCells() {
  // Cells 9..13 give levels to columns the flow never shows; the cells after 13 mark nothing.
  for (size_t cell = 0; cell <= 13; ++cell)
    if (s_.marquee[cell] != 0) s_.flow_level[cell] = 255;
}

void MouseEffects::RotateMarqueeCells(uint8_t direction) {
  std::array<uint8_t, MouseEffectState::kMarqueeCells> cells{};
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = s_.marquee[i];
  if (direction != 0)
    std::rotate(cells.rbegin(), cells.rbegin() + 1, cells.rend());
  else
    std::rotate(cells.begin(), cells.begin() + 1, cells.end());
  for (size_t i = 0; i < cells.size(); ++i) s_.marquee[i] = cells[i];
}

void MouseEffects::DecayColumnLevel(size_t cell) {
  if (cell >= s_.flow_level.size()) return;
  const uint8_t v = s_.flow_level[cell];
  const int step = v >= 128 ? 15 : v >= 64 ? 10 : v >= 32 ? 7 : v >= 17 ? 3 : v >= 1 ? 1 : 0;
  s_.flow_level[cell] = static_cast<uint8_t>(v - step);
}

void MouseEffects::ResetMarquee() {
  for (auto& cell : s_.marquee) cell = 0;
  s_.marquee[0] = 1;
}

void MouseEffects::MouseFlowEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  const uint8_t p = StepWavePosition2(v.direction, kHueCircle);
  MarkMarqueeCells();
  RotateMarqueeCells(v.direction == 0 ? 1 : 0);
  for (size_t i = 0; i < MouseLedLayout.size(); ++i) {
    DecayColumnLevel(i);
    RgbColour colour = v.colour;
    if (v.colour_cycle) {
      const uint8_t c = static_cast<uint8_t>(p + 14 * (i + 1));
      colour = ColourWheel()[c == 255 ? 0 : c];
    }
    SetColumn(i, colour, ScaleLevel(v.level(), s_.flow_level[i]));
  }
}

void MouseEffects::MouseSpectrumEffect() { StepSpectrum(frame_, ReadSoftLight(light_), s_.spectrum_position, 1); }

void MouseEffects::MouseFourColourBreathingEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  s_.position = StepEffectPosition(v.direction, kBreathingLimit, s_.position, 1);
  if (s_.position == 0) s_.hue = static_cast<uint8_t>(s_.hue + 1 >= 4 ? 0 : s_.hue + 1);
  // The hue byte is the breathing's too: until the next breath it may lie past the four colours.
  FillColumns(FourFixedColours[s_.hue % FourFixedColours.size()], BreathLevel(v, s_.position));
}

void MouseEffects::MouseFourColourBlinkEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  StepFourColourBlink(frame_, v, s_.four_colour_blink, BlinkPeriod(v));
}

void MouseEffects::MouseLightsOffEffect() { frame_.Fill({}, 0); }

// ---- Mouse pad ----

void PadEffects::PadBreathingEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  s_.breathing_position = StepEffectPosition(v.direction, kBreathingLimit, s_.breathing_position, 1);
  // The hue moves only in the darkest part of each breath.
  if (s_.breathing_position <= 10) {
    uint8_t hue = StepEffectPosition(v.direction, 255, s_.breathing_hue, 1);
    hue = static_cast<uint8_t>(hue + 14);
    s_.breathing_hue = hue == 255 ? 0 : hue;
  }
  frame_.Fill(v.colour_cycle ? ColourWheel()[s_.breathing_hue] : v.colour, BreathLevel(v, s_.breathing_position));
}

void PadEffects::PadStaticEffect() { ShowStatic(frame_, ReadSoftLight(light_)); }

void PadEffects::PadBlinkEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  StepWheelBlink(frame_, v, s_.blink, BlinkPeriod(LightSpeedTable::Pad(), 0, v, kStripBlinkUnitMs));
}

void PadEffects::PadColourWaveEffect() {
  // The pad's wave has no direction: each step moves it 15 × 12 entries on.
  const SoftLightValues v = ReadSoftLight(light_);
  uint8_t p = s_.wheel_wave, q = s_.curve_wave;
  for (size_t i = 0; i < frame_.size(); ++i) {
    if (v.colour_cycle) {
      frame_.Set(i, ColourWheel()[p], v.level());
      p = static_cast<uint8_t>((p + 12) % kHueCircle);
    } else {
      frame_.Set(i, v.colour, CurveLevel(v, q));
      q = static_cast<uint8_t>((q + 12) % kCurveLimit);
    }
  }
  s_.wheel_wave = p;
  s_.curve_wave = q;
}

void PadEffects::PadSpectrumEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  StepSpectrum(frame_, v, s_.spectrum_position, v.direction);
}

void PadEffects::PadLightsOffEffect() {
  // The pad keeps its brightness level with a black colour.
  frame_.Fill({}, ReadSoftLight(light_).level());
}

// ---- Hub ----

void HubEffects::HubBreathingEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  s_.breathing_position = StepEffectPosition(v.direction, kBreathingLimit, s_.breathing_position, 1);
  s_.breathing_hue = StepEffectPosition(v.direction, kHueCircle, s_.breathing_hue, 1);
  frame_.Fill(v.colour_cycle ? ColourWheel()[s_.breathing_hue] : v.colour, BreathLevel(v, s_.breathing_position));
}

void HubEffects::HubStaticEffect() { ShowStatic(frame_, ReadSoftLight(light_)); }

void HubEffects::HubBlinkEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  StepWheelBlink(frame_, v, s_.blink, BlinkPeriod(LightSpeedTable::Hub(), 0, v, kStripBlinkUnitMs));
}

void HubEffects::HubColourWaveEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  if (v.colour_cycle) {
    // Twelve LEDs 16 apart bring the position back to where the step put it.
    uint8_t p = StepEffectPosition(v.direction, kHueCircle, s_.wheel_wave, 1);
    for (size_t i = 0; i < frame_.size(); ++i) {
      frame_.Set(i, ColourWheel()[p], v.level());
      p = static_cast<uint8_t>((p + 16) % kHueCircle);
    }
    s_.wheel_wave = p;
    return;
  }
  uint8_t q = StepEffectPosition(1, kCurveLimit, s_.curve_wave, 2);
  for (size_t i = 0; i < frame_.size(); ++i) {
    q = static_cast<uint8_t>((q + 7) % kCurveLimit);
    frame_.Set(i, v.colour, CurveLevel(v, q));
  }
  s_.curve_wave = q;
}

void HubEffects::HubSpectrumEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  StepSpectrum(frame_, v, s_.spectrum_position, v.direction);
}

void HubEffects::HubLightsOffEffect() { frame_.Fill({}, 0); }

// ---- Headset ----

void HeadsetEffects::HeadsetBreathingEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  s_.breathing_position = StepEffectPosition(v.direction, kBreathingLimit, s_.breathing_position, 4);
  if (s_.breathing_position == 0) s_.hue = NextBreathHue(s_.hue);
  frame_.Fill(v.colour_cycle ? ColourWheel()[s_.hue] : v.colour, BreathLevel(v, s_.breathing_position));
}

void HeadsetEffects::HeadsetStaticEffect() { ShowStatic(frame_, ReadSoftLight(light_)); }

void HeadsetEffects::HeadsetBlinkEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  StepWheelBlink(frame_, v, s_.blink, BlinkPeriod(LightSpeedTable::Headset(), 0, v, kStripBlinkUnitMs));
}

void HeadsetEffects::HeadsetSpectrumEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  StepSpectrum(frame_, v, s_.spectrum_position, v.direction);
}

void HeadsetEffects::HeadsetLightsOffEffect() { frame_.Fill({}, 0); }

}  // namespace kavulo
