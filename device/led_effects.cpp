#include "device/led_effects.h"

#include <algorithm>

namespace kavulo {
namespace {

uint8_t Brightness(uint8_t index) {
  return LedBrightnessLevels[std::min<size_t>(index, LedBrightnessLevels.size() - 1)];
}

constexpr int kWheelSize = 192;

}  // namespace

int SpeedEntry(SpeedTableRows table, int row, int speed) {
  if (row < 0 || static_cast<size_t>(row) >= table.size() || speed < 0 || speed >= 15) return 0;
  return table[static_cast<size_t>(row)][static_cast<size_t>(speed)];
}

void LedEffectPlayer::Resize(size_t leds) {
  for (auto* v : {&wheel_, &ticks_, &breath_, &blink_on_}) v->resize(leds);
  blink_toggle_.resize(leds);
}

void LedEffectPlayer::ClearKeyStates() {
  for (auto* v : {&wheel_, &ticks_, &breath_, &blink_on_}) std::fill(v->begin(), v->end(), 0);
  std::fill(blink_toggle_.begin(), blink_toggle_.end(), 0);
}

void LedEffectPlayer::Run(std::span<const LedEffectEntry> table, std::span<uint32_t> overrides,
                          SpeedTableRows speed_table, uint64_t now_ms) {
  const size_t n = std::min({table.size(), overrides.size(), wheel_.size()});
  const uint32_t now = static_cast<uint32_t>(now_ms);
  for (size_t i = 0; i < n; ++i) {
    const LedEffectEntry& e = table[i];
    if (!e.enabled) continue;
    const uint8_t level = Brightness(e.brightness);
    const RgbColour own{e.red, e.green, e.blue};
    const auto wheel_or_own = [&] { return e.colour_cycle ? ColourWheel()[wheel_[i]] : own; };
    const auto put = [&](const RgbColour& c, uint8_t l) {
      overrides[i] = LedColour{c.red, c.green, c.blue, l}.Packed();
    };
    switch (e.kind) {
      case kKindBreathing:
        if (++ticks_[i] < 3 * SpeedEntry(speed_table, 0, e.speed)) break;
        ticks_[i] = 0;
        breath_[i] = StepEffectPosition(1, 128, breath_[i], 1);
        if (breath_[i] == 0) wheel_[i] = StepEffectPosition(1, kWheelSize, wheel_[i], 16);
        put(wheel_or_own(), ScaleLevel(BreathingCurve()[breath_[i]], level));
        break;
      case kKindStatic:
        put(own, level);
        break;
      case kKindBlink:
        if (now - blink_toggle_[i] >= 400u * static_cast<uint32_t>(SpeedEntry(speed_table, 2, e.speed))) {
          blink_on_[i] = !blink_on_[i];
          blink_toggle_[i] = now;
          wheel_[i] = StepEffectPosition(1, kWheelSize, wheel_[i], 14);
        }
        if (blink_on_[i]) {
          put(wheel_or_own(), level);
        } else {
          put({}, 0);
        }
        break;
      case kKindColourCycle:
        if (++ticks_[i] < 2 * SpeedEntry(speed_table, 7, e.speed)) break;
        ticks_[i] = 0;
        wheel_[i] = StepEffectPosition(1, kWheelSize, wheel_[i], 2);
        put(ColourWheel()[wheel_[i]], level);
        break;
      case kKindOff:
        put({}, 0);
        break;
      default:
        break;
    }
  }
}

}  // namespace kavulo
