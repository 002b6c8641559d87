#pragma once
// The lighting engine on its own: the six light states, a clock that moves only when told, and
// shorthands for a kind's settings and frame entries.
#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "pages/lighting/lighting_engine.h"
#include "platform/core/clock.h"

namespace kavulo {
inline void PrintTo(const LedColour& c, std::ostream* os) {
  *os << "{" << int(c.red) << "," << int(c.green) << "," << int(c.blue) << " @" << int(c.level) << "}";
}
}  // namespace kavulo

namespace kavulo::test {

struct Light {
  uint8_t mode = 0, brightness = 3, speed = 0, direction = 0, colour_cycle = 0;
  RgbColour colour{10, 20, 30};
};

inline LedColour Led(RgbColour c, uint8_t level) { return {c.red, c.green, c.blue, level}; }

class LightingTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override { SetClock(nullptr); }
  void Set(LightKind kind, const Light& l) {
    auto& b = states_[static_cast<size_t>(kind)].bytes;
    const uint8_t values[] = {l.mode,         l.brightness, l.speed,        l.direction,
                              l.colour_cycle, l.colour.red, l.colour.green, l.colour.blue};
    for (size_t i = 0; i < std::size(values); ++i) b[1 + i] = values[i];
  }
  LedColour At(LightKind kind, size_t i) { return engine_.frame(kind).Get(i); }
  // Every entry of the kind's frame equals `c`.
  void ExpectAll(LightKind kind, LedColour c) {
    const LightFrameView f = engine_.frame(kind);
    for (size_t i = 0; i < f.size(); ++i) ASSERT_EQ(f.Get(i), c) << "entry " << i;
  }
  static RgbColour Wheel(uint8_t i) { return ColourWheel()[i]; }

  ManualClock clock_{{}, 100000};
  std::array<SoftLightState, kLightKindCount> states_;
  LightingEngine engine_{states_};
};

}  // namespace kavulo::test
