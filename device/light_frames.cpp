#include "device/light_frames.h"

namespace kavulo {
namespace {
// LED i on slot i.
template <typename Frame>
Frame BuildInOrder(std::span<const LedColour, Frame::kSlots> leds) {
  Frame f;
  for (size_t i = 0; i < leds.size(); ++i) f.slots[i] = DeviceColour(leds[i]);
  return f;
}
}  // namespace

KeyboardLightFrame BuildKeyboardLightFrame(std::span<const LedColour, 126> keys) {
  KeyboardLightFrame f;
  for (size_t k = 0; k < keys.size(); ++k) f.slots[KeyboardLedPositions[k] & 0xFF] = DeviceColour(keys[k]);
  return f;
}

MouseLightFrame BuildMouseLightFrame(std::span<const LedColour, 26> leds) {
  MouseLightFrame f;
  for (size_t i = 0; i < leds.size(); ++i) {
    const int slot = MouseLedPositions[i];
    if (slot != kNoMouseLedSlot) f.slots[static_cast<size_t>(slot)] = DeviceColour(leds[i]);
  }
  return f;
}

PadLightFrame BuildPadLightFrame(std::span<const LedColour, 8> leds) { return BuildInOrder<PadLightFrame>(leds); }

HubLightFrame BuildHubLightFrame(std::span<const LedColour, 12> leds) { return BuildInOrder<HubLightFrame>(leds); }

}  // namespace kavulo
