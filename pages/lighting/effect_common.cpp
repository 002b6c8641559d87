#include "pages/lighting/effect_common.h"

#include "platform/core/clock.h"

namespace kavulo {

uint32_t BlinkClockMs() { return static_cast<uint32_t>(NowMs()); }

void StepWheelBlink(LightFrameView frame, const SoftLightValues& v, BlinkState& blink, uint32_t period_ms) {
  if (blink.Toggle(BlinkClockMs(), period_ms)) blink.value = NextOnCircle(blink.value, 14);
  if (!blink.on) {
    frame.Fill({}, 0);
    return;
  }
  frame.Fill(v.colour_cycle ? ColourWheel()[blink.value] : v.colour, v.level());
}

void StepFourColourBlink(LightFrameView frame, const SoftLightValues& v, BlinkState& blink, uint32_t period_ms) {
  if (blink.Toggle(BlinkClockMs(), period_ms) && !blink.on)
    blink.value = static_cast<uint8_t>(blink.value + 1u >= FourFixedColours.size() ? 0 : blink.value + 1);
  if (!blink.on) {
    frame.Fill({}, 0);
    return;
  }
  frame.Fill(FourFixedColours[blink.value % FourFixedColours.size()], v.level());
}

void StepSpectrum(LightFrameView frame, const SoftLightValues& v, SharedValue<uint8_t>& position, uint8_t direction) {
  position = StepEffectPosition(direction, kHueCircle, position, 1);
  frame.Fill(ColourWheel()[position], v.level());
}

}  // namespace kavulo
