#pragma once
// The per-LED effects of a keyboard's LED effect table, which override single LEDs whatever the
// light mode shows. The state belongs to one device.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "device/light_tables.h"
#include "device/profile_data.h"
#include "device/profile_records.h"
#include "device/usb_device.h"

namespace kavulo {

// The device's speed table: one row of 15 entries per light mode.
using SpeedTableRows = std::span<const std::array<int, 15>>;
// Entry [row][speed] of a speed table; 0 for a row or speed outside it.
int SpeedEntry(SpeedTableRows table, int row, int speed);

// The per-LED effects of a device's LED effect table: each enabled entry computes its LED's
// colour (packed LedColour) into the override list that the frame send puts over the LED buffer.
class LedEffectPlayer {
 public:
  static constexpr int kKindBreathing = 0, kKindStatic = 1, kKindBlink = 2, kKindColourCycle = 4, kKindOff = 5;
  explicit LedEffectPlayer(size_t leds = 126) { Resize(leds); }
  void Resize(size_t leds);
  // The five per-LED state arrays to 0.
  void ClearKeyStates();
  // One pass over the table (the caller holds its lock). Counters count passes; the blink
  // counts milliseconds. Entries past the override list or this player's size are left alone.
  void Run(std::span<const LedEffectEntry> table, std::span<uint32_t> overrides, SpeedTableRows speed_table,
           uint64_t now_ms);

  uint8_t wheel_position(size_t i) const { return wheel_[i]; }
  uint8_t tick_counter(size_t i) const { return ticks_[i]; }
  uint8_t breathing_position(size_t i) const { return breath_[i]; }
  uint8_t blink_on(size_t i) const { return blink_on_[i]; }

 private:
  std::vector<uint8_t> wheel_, ticks_, breath_, blink_on_;
  std::vector<uint32_t> blink_toggle_;
};

}  // namespace kavulo
