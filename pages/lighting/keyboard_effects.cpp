#include "pages/lighting/keyboard_effects.h"

#include <algorithm>

#include "pages/lighting/effect_common.h"
#include "platform/core/thread.h"

namespace kavulo {
namespace {

using S = KeyboardEffectState;

// Keyboard rows of the speed table that set the blink period (× 50 ms).
constexpr size_t kBlinkRow = 2;
constexpr int kBlinkPeriodUnitMs = 50;

// The neighbour cells of a key in the order the glow visits them, with what a press adds to
// their level and a release takes from it.
struct Neighbour {
  int dc, dr;
  uint8_t press_add, release_take;
};
constexpr Neighbour kNeighbours[] = {
    {0, -1, 150, 15}, {0, 1, 150, 15}, {0, -2, 90, 90}, {0, 2, 90, 90}, {-1, 0, 150, 15}, {-1, -1, 90, 90},
    {-1, 1, 90, 90},  {1, 0, 150, 15}, {1, -1, 90, 90}, {1, 1, 90, 90}, {-2, 0, 60, 90},  {2, 0, 60, 90},
};

bool OnGrid(int c, int r) { return c >= 0 && c < kMatrixColumns && r >= 0 && r < kMatrixRows; }
bool IsKey(int key) { return key >= 0 && key < kLogicalKeyCount; }
size_t K(int key) { return static_cast<size_t>(key); }

uint32_t BlinkPeriod(const SoftLightValues& v) {
  return static_cast<uint32_t>(SpeedTicks(LightSpeedTable::KeyboardStandard(), kBlinkRow, v.speed) *
                               kBlinkPeriodUnitMs);
}

}  // namespace

KeyboardEffects::KeyboardEffects(const SoftLightState& light, LightFrameView frame)
    : light_(light), frame_(frame), pause_([](int ms) { SleepUnlessStopped(ms); }) {}

// ---- Helpers ----

uint8_t KeyboardEffects::StepWavePosition1(uint8_t direction, uint8_t limit) {
  s_.position = StepEffectPosition(direction, limit, s_.position, 1);
  return s_.position;
}

void KeyboardEffects::DecayKeyLevel(int key) {
  if (!IsKey(key)) return;
  const uint8_t v = s_.level[K(key)];
  const int step = v >= 128 ? 30 : v >= 64 ? 20 : v >= 32 ? 10 : v >= 17 ? 5 : v >= 9 ? 4 : v;
  s_.level[K(key)] = static_cast<uint8_t>(v - step);
}

void KeyboardEffects::ResetKeyboardEffectState() {
  s_.position = 0;
  s_.phase = 0;
  for (int k = 0; k < kLogicalKeyCount; ++k) {
    s_.level[K(k)] = 0;
    s_.hue[K(k)] = 0;
  }
  for (auto& m : s_.matrices)
    for (auto& column : m) column = 0;
}

void KeyboardEffects::SetMatrixBit(int column, int row) {
  for (auto& m : s_.matrices) {
    auto& cell = m[static_cast<size_t>(column)];
    cell = static_cast<uint8_t>(cell | 1u << row);
  }
}

void KeyboardEffects::SeedRippleAtKey(int key) {
  int c = 0, r = 0;
  if (IsKey(key) && KeyboardLighting::FindCell(key, &c, &r)) SetMatrixBit(c, r);
}

void KeyboardEffects::SpreadBitMatrices() {
  // Each matrix moves its bits one row (up or down) and one column (left or right) per step; the
  // new values come from the old ones only.
  struct Spread {
    S::MatrixId id;
    bool down;  // towards bit 7
    int from;   // the column whose old value flows in: c + 1 (leftwards) or c − 1
  };
  constexpr Spread kSpreads[] = {
      {S::kLeftUp, false, 1}, {S::kLeftDown, true, 1}, {S::kRightUp, false, -1}, {S::kRightDown, true, -1}};
  for (const Spread& sp : kSpreads) {
    auto& m = s_.matrices[sp.id];
    std::array<uint8_t, kMatrixColumns> old{};
    for (size_t c = 0; c < old.size(); ++c) old[c] = m[c];
    for (int c = 0; c < kMatrixColumns; ++c) {
      const int f = c + sp.from;
      const uint8_t in = f >= 0 && f < kMatrixColumns ? old[static_cast<size_t>(f)] : 0;
      const uint8_t own = old[static_cast<size_t>(c)];
      const uint8_t moved = sp.down ? static_cast<uint8_t>(own << 1) : static_cast<uint8_t>(own >> 1);
      m[static_cast<size_t>(c)] = static_cast<uint8_t>(moved | in);
    }
  }
}

void KeyboardEffects::LightKey(int key, bool colour_cycle) {
  if (!IsKey(key)) return;
  s_.level[K(key)] = 255;
  if (colour_cycle) {
    s_.hue_counter = static_cast<uint8_t>(s_.hue_counter + 11);
    s_.hue[K(key)] = s_.hue_counter;
  }
}

void KeyboardEffects::LightMatrixKeys() {
  const bool cycle = ReadSoftLight(light_).colour_cycle != 0;
  for (int c = 0; c < kMatrixColumns; ++c) {
    uint8_t bits = 0;
    for (const auto& m : s_.matrices) bits = static_cast<uint8_t>(bits | m[static_cast<size_t>(c)]);
    for (int r = 0; r < kMatrixRows; ++r)
      if (bits & 1u << r) LightKey(KeyboardLighting::KeyAt(c, r), cycle);
  }
}

void KeyboardEffects::SeedRainbowHues() {
  int sum = 0;
  for (int k = 0; k < kLogicalKeyCount; ++k) {
    sum += 33;
    if (sum > kHueCircle) sum -= kHueCircle;
    s_.hue[K(k)] = static_cast<uint8_t>(sum);
  }
}

void KeyboardEffects::SetCentreRippleBits() { SetMatrixBit(9, 6); }

void KeyboardEffects::DecayAndShowKeys(const SoftLightValues& v) {
  const auto& wheel = ColourWheel();
  for (int k = 0; k < kLogicalKeyCount; ++k) {
    DecayKeyLevel(k);
    const RgbColour c = v.colour_cycle ? wheel[s_.hue[K(k)]] : v.colour;
    frame_.Set(K(k), c, ScaleLevel(v.level(), s_.level[K(k)]));
  }
}

// ---- Steps ----

void KeyboardEffects::KeyboardBreathingEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  const uint8_t p = StepWavePosition1(v.direction, 128);
  if (p == 0) s_.preset_index = StepEffectPosition(1, SevenPresetColours.size(), s_.preset_index, 1);
  const RgbColour c = v.colour_cycle ? SevenPresetColours[s_.preset_index % SevenPresetColours.size()] : v.colour;
  frame_.Fill(c, ScaleLevel(v.level(), BreathingCurve()[p]));
}

void KeyboardEffects::KeyboardStaticEffect() { ShowStatic(frame_, ReadSoftLight(light_)); }

void KeyboardEffects::KeyboardBlinkEffect() {
  pause_(kBlinkPauseMs);
  const SoftLightValues v = ReadSoftLight(light_);
  StepWheelBlink(frame_, v, s_.blink, BlinkPeriod(v));
}

void KeyboardEffects::KeyboardRippleEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  LightMatrixKeys();
  SpreadBitMatrices();
  DecayAndShowKeys(v);
}

void KeyboardEffects::KeyboardPatternSweepEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  constexpr uint8_t kLastRow = RippleWaveTable.size() - 1;
  const uint8_t p = s_.sweep_position;
  s_.sweep_position = v.direction == 0 ? (p >= kLastRow ? 0 : p + 1) : (p == 0 || p > kLastRow ? kLastRow : p - 1);
  for (uint8_t key : RippleWaveTable[s_.sweep_position]) {
    if (!IsKey(key)) continue;
    s_.sweep_fade[key] = 255;
    s_.sweep_hue[key] = 0;
  }
  const auto& wheel = ColourWheel();
  for (size_t k = 0; k < kLogicalKeyCount; ++k) {
    const uint8_t fade = s_.sweep_fade[k], hue = s_.sweep_hue[k];
    if (fade > 0) s_.sweep_fade[k] = static_cast<uint8_t>(fade > 5 ? fade - 5 : 0);
    if (hue < 255) s_.sweep_hue[k] = static_cast<uint8_t>(hue > 252 ? 255 : hue + 3);
    if (v.colour_cycle)
      frame_.Set(k, wheel[s_.sweep_hue[k]], v.level());
    else
      frame_.Set(k, v.colour, ScaleLevel(v.level(), s_.sweep_fade[k]));
  }
}

void KeyboardEffects::KeyboardColumnWaveEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  const uint8_t limit = v.colour_cycle ? kHueCircle : LevelWaveCurve().size();
  uint8_t w = StepWavePosition1(v.direction, limit);
  for (int c = 0; c < kMatrixColumns; ++c) {
    RgbColour colour = v.colour;
    uint8_t level = v.level();
    if (v.colour_cycle) {
      colour = ColourWheel()[w];
    } else {
      w = static_cast<uint8_t>((w + 7) % limit);
      level = ScaleLevel(level, LevelWaveCurve()[w]);
    }
    for (int r = 0; r < kMatrixRows; ++r) {
      const uint8_t key = KeyboardLighting::KeyAt(c, r);
      if (IsKey(key)) frame_.Set(key, colour, level);
    }
    if (v.colour_cycle) w = static_cast<uint8_t>((w + 7) % limit);
  }
}

void KeyboardEffects::KeyboardNeighbourGlowEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  for (size_t k = 0; k < kLogicalKeyCount; ++k) {
    const uint8_t level = s_.level[k];
    if (s_.glow[k] == S::kRising) {
      s_.level[k] = static_cast<uint8_t>(std::min(255, level + 15));
    } else if (s_.glow[k] == S::kFalling && level > 0) {
      s_.level[k] = static_cast<uint8_t>(level > 5 ? level - 5 : 0);
      if (s_.level[k] == 0) s_.glow[k] = S::kIdle;
    }
    const RgbColour c = v.colour_cycle ? ColourWheel()[s_.hue[k]] : v.colour;
    frame_.Set(k, c, ScaleLevel(v.level(), s_.level[k]));
  }
}

void KeyboardEffects::KeyboardSpectrumEffect() {
  // The keyboard's spectrum always runs forward.
  StepSpectrum(frame_, ReadSoftLight(light_), s_.spectrum_position, 1);
}

void KeyboardEffects::KeyboardRainbowCycleEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  for (size_t k = 0; k < kLogicalKeyCount; ++k) {
    s_.hue[k] = NextOnCircle(s_.hue[k], 1);
    frame_.Set(k, ColourWheel()[s_.hue[k]], v.level());
  }
}

void KeyboardEffects::KeyboardCentreRippleEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  uint8_t centre = 0;
  for (const auto& m : s_.matrices) centre = static_cast<uint8_t>(centre | m[9]);
  if (centre == 0x01) SetMatrixBit(9, 0);
  if (centre == 0x40) SetMatrixBit(9, 6);
  LightMatrixKeys();
  SpreadBitMatrices();
  DecayAndShowKeys(v);
}

void KeyboardEffects::KeyboardPhasedAnimationEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  const bool cycle = v.colour_cycle != 0;
  const uint8_t p = s_.position;
  switch (s_.phase) {
    case 0:
      if (p < PhasedSweepTable.size())
        for (uint8_t key : PhasedSweepTable[p]) LightKey(key, cycle);
      s_.position = static_cast<uint8_t>(p + 1);
      if (s_.position >= PhasedSweepTable.size()) {
        s_.position = 0;
        s_.phase = 1;
      }
      break;
    case 1:
      if (p < 31) {
        for (uint8_t key : PhasedPathTable[p % PhasedPathTable.size()]) LightKey(key, cycle);
        s_.position = static_cast<uint8_t>(p + 1);
      } else if (s_.level[72] == 0) {
        s_.phase = 2;
        s_.position = 0;
      }
      break;
    case 2:
      SeedRippleAtKey(52);
      s_.phase = 3;
      break;
    case 3:
      LightMatrixKeys();
      SpreadBitMatrices();
      if (s_.level[124] != 0) s_.phase = 4;
      break;
    case 4:
      if (s_.level[124] == 0) {
        s_.phase = 0;
        s_.position = 0;
      }
      break;
    default:  // a phase no step sets: start over
      s_.phase = 0;
      s_.position = 0;
      break;
  }
  DecayAndShowKeys(v);
}

void KeyboardEffects::KeyboardFourColourBreathingEffect() {
  const SoftLightValues v = ReadSoftLight(light_);
  const uint8_t p = StepWavePosition1(v.direction, 128);
  if (p == 0) s_.four_colour_index = StepEffectPosition(1, FourFixedColours.size(), s_.four_colour_index, 1);
  frame_.Fill(FourFixedColours[s_.four_colour_index % FourFixedColours.size()],
              ScaleLevel(v.level(), BreathingCurve()[p]));
}

void KeyboardEffects::KeyboardFourColourBlinkEffect() {
  pause_(kBlinkPauseMs);
  const SoftLightValues v = ReadSoftLight(light_);
  StepFourColourBlink(frame_, v, s_.four_colour_blink, BlinkPeriod(v));
}

void KeyboardEffects::KeyboardLightsOffEffect() { frame_.Fill({}, 0); }

// ---- Key events ----

void KeyboardEffects::OnKeyboardKeyEvent(int key, int type) {
  const uint8_t mode = ReadSoftLight(light_).mode;
  if (mode == KeyboardLightMode::NeighbourGlow) KeyboardKeyLightEvent(key, type);
  if (mode == KeyboardLightMode::Ripple) SeedRippleAtKey(key);
  RecordKeyEvent(key, type);
}

void KeyboardEffects::RecordKeyEvent(int key, int type) {
  if (!IsKey(key) || (type != 1 && type != 2)) return;
  s_.key_event_state[K(key)] = static_cast<uint8_t>(type);
  s_.key_event_level[K(key)] = type == 1 ? 255 : 225;
}

int KeyboardEffects::IsNeighbourKeyHeld(int column, int row, int key) const {
  auto held_other = [&](int c, int r) {
    if (!OnGrid(c, r)) return false;
    const uint8_t k = KeyboardLighting::KeyAt(c, r);
    return IsKey(k) && k != key && s_.held[k] == 1;
  };
  if (held_other(column, row)) return 1;
  for (const Neighbour& n : kNeighbours)
    if (held_other(column + n.dc, row + n.dr)) return 1;
  return 0;
}

void KeyboardEffects::KeyboardKeyLightEvent(int key, int type) {
  int c = 0, r = 0;
  if (!IsKey(key) || (type != 1 && type != 2) || !KeyboardLighting::FindCell(key, &c, &r)) return;
  if (type == 1) {
    s_.glow[K(key)] = S::kRising;
    s_.held[K(key)] = 1;
    s_.level[K(key)] = 255;
  }
  for (const Neighbour& n : kNeighbours) {
    const int nc = c + n.dc, nr = r + n.dr;
    if (!OnGrid(nc, nr)) continue;
    const uint8_t k = KeyboardLighting::KeyAt(nc, nr);
    if (!IsKey(k)) continue;
    const uint8_t level = s_.level[k];
    if (type == 1) {
      s_.glow[k] = S::kRising;
      s_.level[k] = static_cast<uint8_t>(std::min(255, level + n.press_add));
    } else if (IsNeighbourKeyHeld(nc, nr, key) == 0) {
      s_.glow[k] = S::kFalling;
      s_.level[k] = static_cast<uint8_t>(std::max(0, level - n.release_take));
    }
  }
  if (type == 2) {
    if (IsNeighbourKeyHeld(c, r, key) == 0) s_.glow[K(key)] = S::kFalling;
    s_.held[K(key)] = 0;
  }
}

}  // namespace kavulo
