#pragma once
// What the effects read of a kind's software light state, and the speed-table reads they share.
#include <algorithm>
#include <cstdint>
#include <span>

#include "app/device_pages.h"
#include "device/light_tables.h"
#include "pages/lighting/shared_value.h"

namespace kavulo {

struct SoftLightValues {
  uint8_t mode = 0, brightness = 0, speed = 0, direction = 0, colour_cycle = 0;
  RgbColour colour;
  // The brightness level (an index past the table counts as the brightest).
  uint8_t level() const { return BrightnessLevel(brightness); }
  // The speed index within 0..2 (beyond it: the fastest).
  uint8_t speed_index() const { return std::min<uint8_t>(speed, 2); }
};

inline SoftLightValues ReadSoftLight(const SoftLightState& s) {
  auto b = [&](size_t i) { return s.bytes[i].load(std::memory_order_relaxed); };
  namespace B = ProfileHeadByte;
  return {b(B::kMode),      b(B::kBrightness),  b(B::kSpeed),
          b(B::kDirection), b(B::kColourCycle), RgbColour{b(B::kRed), b(B::kGreen), b(B::kBlue)}};
}

// Entry [row][speed] of a kind's speed table; 0 outside it.
inline int SpeedTicks(std::span<const LightSpeedRow> table, size_t row, uint8_t speed) {
  if (row >= table.size()) return 0;
  return table[row][std::min<uint8_t>(speed, 2)];
}

// The on/off state of a blink effect and the value it moves at each toggle.
struct BlinkState {
  SharedValue<uint8_t> on;
  SharedValue<uint32_t> last_toggle;  // the system's millisecond count, 32 bits
  SharedValue<uint8_t> value;
  // Flips the on flag and stores the time when `period_ms` have passed since the last flip
  // (counted across the 32-bit wrap); true when it flipped.
  bool Toggle(uint32_t now, uint32_t period_ms) {
    if (now - static_cast<uint32_t>(last_toggle) < period_ms) return false;
    on = on ? 0 : 1;
    last_toggle = now;
    return true;
  }
};

}  // namespace kavulo
