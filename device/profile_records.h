#pragma once
// Records of the profile data that other records are built from.
#include <cstdint>

namespace kavulo {

// One LED's own effect, as the profile's "LightList" gives it. Eleven bytes, in this order.
struct LedEffectEntry {
  uint8_t kind = 0;
  uint8_t brightness = 0;  // index
  uint8_t speed = 0;       // index
  uint8_t direction = 0;
  uint8_t colour_cycle = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t unused8 = 0;
  uint8_t unused9 = 0;
  uint8_t enabled = 0;  // 0 when the LED has no entry of its own
};
static_assert(sizeof(LedEffectEntry) == 11);

}  // namespace kavulo
