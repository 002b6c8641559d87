#pragma once
// The light frames the main window streams to its devices with command 18: three bytes (red,
// green, blue) per device slot, each the LED's colour at its level.
#include <array>
#include <cstdint>
#include <span>

#include "device/light_tables.h"

namespace kavulo {

// One device slot of a frame.
struct LightFrameSlot {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const LightFrameSlot&) const = default;
};
static_assert(sizeof(LightFrameSlot) == 3);

// The colour a device shows for an LED: each component × level / 256.
constexpr LightFrameSlot DeviceColour(const LedColour& c) {
  return {ScaleLevel(c.red, c.level), ScaleLevel(c.green, c.level), ScaleLevel(c.blue, c.level)};
}

// A frame of `Slots` slots, of which the first `SentBytes` bytes go to the device.
template <size_t Slots, uint32_t SentBytes>
struct LightFrameImage {
  static constexpr size_t kSlots = Slots;
  static constexpr uint32_t kSentBytes = SentBytes;
  static_assert(SentBytes <= 3 * Slots);
  std::array<LightFrameSlot, Slots> slots{};
  const uint8_t* data() const { return &slots[0].red; }
  std::span<const uint8_t> sent() const { return {data(), kSentBytes}; }
  bool operator==(const LightFrameImage&) const = default;
};

// The keyboard's 132 slots by `KeyboardLedPositions` (the keys without a slot fall on slot 0, the
// last of them winning); only slot 0 is sent.
using KeyboardLightFrame = LightFrameImage<132, 3>;
// The mouse's 26 slots by `MouseLedPositions` (LEDs without a slot left out); only slot 0 is sent.
using MouseLightFrame = LightFrameImage<26, 3>;
// The pad's LEDs 0..7.
using PadLightFrame = LightFrameImage<8, 24>;
// The hub's 12 LEDs.
using HubLightFrame = LightFrameImage<12, 36>;
static_assert(sizeof(KeyboardLightFrame) == 396);
static_assert(sizeof(MouseLightFrame) == 78);
static_assert(sizeof(PadLightFrame) == 24);
static_assert(sizeof(HubLightFrame) == 36);

KeyboardLightFrame BuildKeyboardLightFrame(std::span<const LedColour, 126> keys);
MouseLightFrame BuildMouseLightFrame(std::span<const LedColour, 26> leds);
// From the first eight LEDs (the pad's others are not sent).
PadLightFrame BuildPadLightFrame(std::span<const LedColour, 8> leds);
HubLightFrame BuildHubLightFrame(std::span<const LedColour, 12> leds);

}  // namespace kavulo
