#pragma once
// Steps that several kinds' effects share.
#include <cstdint>

#include "pages/lighting/light_frame.h"
#include "pages/lighting/soft_light.h"

namespace kavulo {

// Positions on the 192-entry hue circle of the colour wheel.
inline constexpr uint8_t kHueCircle = 192;
// `v` + `step`, 0 once that reaches the end of the circle.
inline uint8_t NextOnCircle(uint8_t v, int step) {
  const int n = v + step;
  return static_cast<uint8_t>(n >= kHueCircle ? 0 : n);
}

// The system's millisecond count as the blink effects keep it (32 bits).
uint32_t BlinkClockMs();

// Every LED the fixed colour at the brightness.
inline void ShowStatic(LightFrameView frame, const SoftLightValues& v) { frame.Fill(v.colour, v.level()); }

// Blink: at each toggle the wheel position moves 14 on; on shows the wheel colour there (colour
// cycle) or the fixed colour at the brightness, off shows nothing.
void StepWheelBlink(LightFrameView frame, const SoftLightValues& v, BlinkState& blink, uint32_t period_ms);
// Four-colour blink: each toggle to off moves to the next of the four colours.
void StepFourColourBlink(LightFrameView frame, const SoftLightValues& v, BlinkState& blink, uint32_t period_ms);
// Spectrum: the position one step along the hue circle in `direction`, every LED its colour.
void StepSpectrum(LightFrameView frame, const SoftLightValues& v, SharedValue<uint8_t>& position, uint8_t direction);

}  // namespace kavulo
