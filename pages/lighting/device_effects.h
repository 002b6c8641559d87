#pragma once
// The main window's effects of the mouse (26 LEDs in 9 columns), the mouse pad (15), the hub (12)
// and the headset (1). Each kind keeps its own working state for the program's life; positions
// shared by several effects of a kind carry over when the mode changes.
#include <array>
#include <cstdint>

#include "app/device_pages.h"
#include "pages/lighting/light_frame.h"
#include "pages/lighting/soft_light.h"

namespace kavulo {

struct MouseEffectState {
  using Byte = SharedValue<uint8_t>;
  static constexpr size_t kMarqueeCells = 23;
  Byte position;  // breathing, four-colour breathing, flow, colour wave with colour cycle
  Byte hue;       // breathing hue 0..192, also the four-colour index
  Byte wave_position, spectrum_position;
  BlinkState blink;              // value: the wheel position
  BlinkState four_colour_blink;  // value: the colour index
  std::array<Byte, kMarqueeCells> flow_level, marquee;
};

class MouseEffects {
 public:
  MouseEffects(const SoftLightState& light, LightFrameView frame) : light_(light), frame_(frame) {}
  void MouseColourWaveEffect();
  void MouseBlinkEffect();
  void MouseBreathingEffect();
  void MouseStaticEffect();
  void MouseFlowEffect();
  void MouseSpectrumEffect();
  void MouseFourColourBreathingEffect();
  void MouseFourColourBlinkEffect();
  void MouseLightsOffEffect();

  uint8_t StepWavePosition2(uint8_t direction, uint8_t limit);
  void MarkMarqueeCells();
  void RotateMarqueeCells(uint8_t direction);
  void DecayColumnLevel(size_t cell);
  // The marquee with one set cell, cell 0 (what the mouse page does when it shows the mouse).
  void ResetMarquee();

  MouseEffectState& state() { return s_; }

 private:
  void SetColumn(size_t column, RgbColour c, uint8_t level);
  void FillColumns(RgbColour c, uint8_t level);
  uint32_t BlinkPeriod(const SoftLightValues& v) const;

  const SoftLightState& light_;
  LightFrameView frame_;
  MouseEffectState s_;
};

// The working state of a pad's or hub's effects: two wave positions (wheel and curve), spectrum,
// breathing and its hue, blink.
struct StripEffectState {
  using Byte = SharedValue<uint8_t>;
  Byte wheel_wave, curve_wave, spectrum_position, breathing_position, breathing_hue;
  BlinkState blink;  // value: the wheel position
};

class PadEffects {
 public:
  PadEffects(const SoftLightState& light, LightFrameView frame) : light_(light), frame_(frame) {}
  void PadBreathingEffect();
  void PadStaticEffect();
  void PadBlinkEffect();
  void PadColourWaveEffect();
  void PadSpectrumEffect();
  void PadLightsOffEffect();
  StripEffectState& state() { return s_; }

 private:
  const SoftLightState& light_;
  LightFrameView frame_;
  StripEffectState s_;
};

class HubEffects {
 public:
  HubEffects(const SoftLightState& light, LightFrameView frame) : light_(light), frame_(frame) {}
  void HubBreathingEffect();
  void HubStaticEffect();
  void HubBlinkEffect();
  void HubColourWaveEffect();
  void HubSpectrumEffect();
  void HubLightsOffEffect();
  StripEffectState& state() { return s_; }

 private:
  const SoftLightState& light_;
  LightFrameView frame_;
  StripEffectState s_;
};

struct HeadsetEffectState {
  using Byte = SharedValue<uint8_t>;
  Byte breathing_position, hue, spectrum_position;
  BlinkState blink;  // value: the wheel position
};

class HeadsetEffects {
 public:
  HeadsetEffects(const SoftLightState& light, LightFrameView frame) : light_(light), frame_(frame) {}
  void HeadsetBreathingEffect();
  void HeadsetStaticEffect();
  void HeadsetBlinkEffect();
  void HeadsetSpectrumEffect();
  void HeadsetLightsOffEffect();
  HeadsetEffectState& state() { return s_; }

 private:
  const SoftLightState& light_;
  LightFrameView frame_;
  HeadsetEffectState s_;
};

}  // namespace kavulo
