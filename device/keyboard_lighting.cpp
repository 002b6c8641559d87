#include "device/keyboard_lighting.h"

#include <algorithm>
#include <random>

namespace kavulo {
namespace {

constexpr uint8_t N = kNoLogicalKey;

// The matrix as rows, as the keyboard is seen from above.
constexpr uint8_t kMatrixByRow[kMatrixRows][kMatrixColumns] = {
    {N, N, 0, 1, 2, 3, 4, N, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, N, N, N, N},
    {120, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, N, 35, 36, 37, 38, 39, 40, 41},
    {121, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, N, 56, 57, 58, 59, 60, 61, N},
    {122, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, N, 75, N, N, N, N, 76, 77, 78, 119},
    {123, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, N, N, 95, N, N, 96, N, 97, 98, 99, 118},
    {124, 105, 106, 107, N, N, 108, N, N, 109, N, 125, N, 111, 110, 112, 113, 114, 115, 116, N, 117, N},
};

constexpr std::array<uint8_t, kMatrixColumns * kMatrixRows> ByColumns() {
  std::array<uint8_t, kMatrixColumns * kMatrixRows> m{};
  for (int c = 0; c < kMatrixColumns; ++c) {
    for (int r = 0; r < kMatrixRows; ++r) m[static_cast<size_t>(6 * c + r)] = kMatrixByRow[r][c];
  }
  return m;
}

// Neighbour cells of the glow: near, far and two columns away, with what a press adds and a
// release takes.
struct Neighbour {
  int dc, dr;
  uint8_t press_add, release_take;
};
constexpr Neighbour kNeighbours[] = {
    {0, -1, 150, 15}, {0, 1, 150, 15}, {-1, 0, 150, 15}, {1, 0, 150, 15}, {0, -2, 90, 90}, {0, 2, 90, 90},
    {-1, -1, 90, 90}, {-1, 1, 90, 90}, {1, -1, 90, 90},  {1, 1, 90, 90},  {-2, 0, 60, 90}, {2, 0, 60, 90},
};

uint8_t AddCapped(uint8_t v, int add) { return static_cast<uint8_t>(std::min(255, v + add)); }
uint8_t TakeFloored(uint8_t v, int take) { return static_cast<uint8_t>(std::max(0, v - take)); }

void SetLed(std::span<LedColour> leds, int key, const RgbColour& c, uint8_t level) {
  if (key < 0 || static_cast<size_t>(key) >= leds.size()) return;
  leds[static_cast<size_t>(key)] = LedColour{c.red, c.green, c.blue, level};
}

}  // namespace

const std::array<uint8_t, kMatrixColumns* kMatrixRows> KeyboardLedMatrix = ByColumns();

const std::array<std::array<uint8_t, 12>, 52> RippleWaveTable = {{
    {{25, 26, 50, 51, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{0, 26, 27, 50, 51, 126, 126, 126, 126, 126, 126, 126}},
    {{27, 28, 50, 51, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{1, 27, 50, 51, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{2, 27, 50, 51, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{3, 28, 51, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{4, 29, 51, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{29, 51, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{5, 29, 51, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{6, 30, 51, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{7, 30, 51, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{8, 51, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{31, 52, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{9, 32, 52, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{10, 32, 52, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{11, 33, 52, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{12, 34, 53, 52, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{13, 34, 53, 52, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{14, 34, 53, 52, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{15, 35, 52, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{36, 52, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{37, 52, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{38, 52, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{39, 52, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{41, 40, 38, 52, 54, 53, 55, 39, 126, 126, 126, 126}},
    {{119, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 126}},
    {{52, 53, 76, 78, 77, 54, 55, 126, 126, 126, 126, 126}},
    {{73, 74, 75, 97, 98, 99, 118, 126, 126, 126, 126, 126}},
    {{73, 74, 96, 117, 116, 126, 126, 126, 126, 126, 126, 126}},
    {{73, 95, 96, 75, 116, 117, 126, 126, 126, 126, 126, 126}},
    {{73, 74, 95, 115, 116, 126, 126, 126, 126, 126, 126, 126}},
    {{73, 95, 115, 114, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{73, 95, 114, 113, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{73, 95, 113, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{73, 95, 112, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{73, 94, 111, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{73, 94, 125, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{73, 93, 109, 110, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{72, 92, 108, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{72, 92, 108, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{108, 91, 72, 126, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{108, 90, 91, 72, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{108, 90, 71, 72, 126, 126, 126, 126, 126, 126, 126, 126}},
    {{108, 89, 90, 71, 72, 126, 126, 126, 126, 126, 126, 126}},
    {{107, 88, 89, 71, 72, 126, 126, 126, 126, 126, 126, 126}},
    {{106, 107, 87, 88, 89, 70, 71, 72, 126, 126, 126, 126}},
    {{105, 106, 87, 88, 70, 72, 126, 126, 126, 126, 126, 126}},
    {{124, 105, 86, 87, 88, 70, 71, 72, 126, 126, 126, 126}},
    {{123, 84, 85, 69, 70, 71, 72, 86, 126, 126, 126, 126}},
    {{122, 63, 64, 65, 68, 66, 67, 50, 51, 126, 126, 126}},
    {{121, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 126}},
    {{51, 21, 22, 23, 24, 48, 49, 50, 120, 126, 126, 126}},
}};

const std::array<std::array<uint8_t, 6>, 20> PhasedSweepTable = {{
    {{0, 118, 255, 255, 255, 255}}, {{1, 117, 255, 255, 255, 255}}, {{2, 116, 255, 255, 255, 255}},
    {{3, 115, 21, 118, 255, 255}},  {{4, 114, 22, 99, 255, 255}},   {{5, 113, 23, 98, 255, 255}},
    {{6, 112, 24, 97, 42, 119}},    {{7, 111, 25, 96, 43, 78}},     {{8, 125, 26, 95, 44, 77}},
    {{9, 109, 27, 94, 45, 76}},     {{33, 92, 28, 93, 46, 255}},    {{54, 71, 29, 92, 47, 255}},
    {{74, 50, 30, 71, 48, 75}},     {{94, 30, 31, 50, 49, 74}},     {{93, 31, 52, 30, 50, 73}},
    {{92, 32, 72, 31, 51, 72}},     {{71, 33, 71, 52, 52, 71}},     {{50, 54, 50, 72, 53, 255}},
    {{30, 74, 255, 255, 255, 255}}, {{31, 94, 255, 255, 255, 255}},
}};

const std::array<std::array<uint8_t, 2>, 16> PhasedPathTable = {{
    {{30, 94}},
    {{31, 93}},
    {{32, 92}},
    {{33, 71}},
    {{54, 50}},
    {{74, 30}},
    {{94, 31}},
    {{93, 32}},
    {{92, 33}},
    {{71, 54}},
    {{50, 74}},
    {{51, 73}},
    {{52, 72}},
    {{53, 51}},
    {{73, 52}},
    {{72, 53}},
}};

int KeyboardLightMode::SpeedRow(int mode) {
  // Modes 0..15 run their effect on the row of the same number, except these.
  switch (mode) {
    case Idle11:
      return 0;
    case Idle12:
      return 2;
    case KeyHold:
      return 6;
    case RowWave:
      return 5;
    default:
      return mode >= 0 && mode <= RowWave ? mode : -1;
  }
}

KeyboardLighting::KeyboardLighting(const LightSettings& light, uint8_t& position, std::span<uint8_t> key_levels)
    : light_(light),
      position_(position),
      levels_(key_levels.first(std::min<size_t>(key_levels.size(), kLogicalKeyCount))) {
  random_ = [engine = std::minstd_rand(std::random_device{}())]() mutable { return static_cast<int>(engine()); };
}

uint8_t KeyboardLighting::KeyAt(int column, int row) {
  if (column < 0 || column >= kMatrixColumns || row < 0 || row >= kMatrixRows) return kNoLogicalKey;
  return KeyboardLedMatrix[static_cast<size_t>(6 * column + row)];
}

bool KeyboardLighting::FindCell(int key, int* column, int* row) {
  if (key < 0 || key >= kLogicalKeyCount) return false;
  for (int c = 0; c < kMatrixColumns; ++c) {
    for (int r = 0; r < kMatrixRows; ++r) {
      if (KeyAt(c, r) == key) {
        *column = c;
        *row = r;
        return true;
      }
    }
  }
  return false;
}

uint8_t KeyboardLighting::BrightnessLevel() const {
  return LedBrightnessLevels[std::min<size_t>(light_.brightness, LedBrightnessLevels.size() - 1)];
}

uint8_t KeyboardLighting::RandomHue() {
  const int r = random_ ? random_() : 0;
  return static_cast<uint8_t>(((r % kHueCount) + kHueCount) % kHueCount);
}

void KeyboardLighting::PaintKey(std::span<LedColour> leds, int key) const {
  const RgbColour colour = light_.colour_cycle ? ColourWheel()[hues_[static_cast<size_t>(key)]]
                                               : RgbColour{light_.red, light_.green, light_.blue};
  const uint8_t level = key < static_cast<int>(levels_.size()) ? levels_[static_cast<size_t>(key)] : 0;
  SetLed(leds, key, colour, ScaleLevel(BrightnessLevel(), level));
}

void KeyboardLighting::FadeAndPaint(std::span<LedColour> leds) {
  for (size_t k = 0; k < levels_.size(); ++k) {
    levels_[k] = DecayLevel(levels_[k], light_.mode);
    PaintKey(leds, static_cast<int>(k));
  }
}

void KeyboardLighting::PaintWave(std::span<LedColour> leds, bool by_rows) {
  // Columns move two steps a tick and 7 apart; rows one step and 24 (wheel) or 11 (curve) apart.
  const uint8_t step = by_rows ? 1 : 2;
  const int lines = by_rows ? kMatrixRows : kMatrixColumns;
  const int cells = by_rows ? kMatrixColumns : kMatrixRows;
  const bool cycle = light_.colour_cycle != 0;
  const int period = cycle ? kHueCount : static_cast<int>(LevelWaveCurve().size());
  const int advance = by_rows ? (cycle ? 24 : 11) : 7;
  position_ = StepEffectPosition(light_.direction, static_cast<uint8_t>(period), position_, step);
  int i = position_ + 1;
  if (i >= period) i -= period;
  const uint8_t brightness = BrightnessLevel();
  const RgbColour fixed{light_.red, light_.green, light_.blue};
  for (int line = 0; line < lines; ++line) {
    const RgbColour colour = cycle ? ColourWheel()[static_cast<size_t>(i)] : fixed;
    const uint8_t level = cycle ? brightness : ScaleLevel(brightness, LevelWaveCurve()[static_cast<size_t>(i)]);
    for (int cell = 0; cell < cells; ++cell) {
      const uint8_t key = by_rows ? KeyAt(cell, line) : KeyAt(line, cell);
      if (key < kLogicalKeyCount) SetLed(leds, key, colour, level);
    }
    i += advance;
    if (i >= period) i -= period;
  }
}

void KeyboardLighting::ColumnWaveEffect(std::span<LedColour> leds) { PaintWave(leds, false); }
void KeyboardLighting::RowWaveEffect(std::span<LedColour> leds) { PaintWave(leds, true); }

void KeyboardLighting::LightMatrixKeys() {
  for (int c = 0; c < kMatrixColumns; ++c) {
    const uint8_t m = matrices_[0][c] | matrices_[1][c] | matrices_[2][c] | matrices_[3][c];
    for (int r = 0; r < kMatrixRows; ++r) {
      const uint8_t key = KeyAt(c, r);
      if (!(m & (1u << r)) || key >= levels_.size()) continue;
      levels_[key] = 255;
      if (light_.colour_cycle) hues_[key] = RandomHue();
    }
  }
}

void KeyboardLighting::SpreadMatrix() {
  auto& a = matrices_[0];
  auto& b = matrices_[1];
  auto& c = matrices_[2];
  auto& d = matrices_[3];
  const auto old_a = a, old_b = b, old_c = c, old_d = d;
  constexpr int last = kMatrixColumns - 1;
  // A and D run towards column 0, B and C towards the last column; A and B shift towards row 0,
  // C and D towards the higher rows. Bits shifted out are lost.
  for (int i = 0; i < last; ++i) {
    a[i] = static_cast<uint8_t>((old_a[i] >> 1) | old_a[i + 1]);
    d[i] = static_cast<uint8_t>((old_d[i] << 1) | old_d[i + 1]);
  }
  a[last] = static_cast<uint8_t>(old_a[last] >> 1);
  d[last] = static_cast<uint8_t>(old_d[last] << 1);
  for (int i = 1; i <= last; ++i) {
    b[i] = static_cast<uint8_t>((old_b[i] >> 1) | old_b[i - 1]);
    c[i] = static_cast<uint8_t>((old_c[i] << 1) | old_c[i - 1]);
  }
  b[0] = static_cast<uint8_t>(old_b[0] >> 1);
  c[0] = static_cast<uint8_t>(old_c[0] << 1);
}

void KeyboardLighting::RippleEffect(std::span<LedColour> leds) {
  LightMatrixKeys();
  SpreadMatrix();
  FadeAndPaint(leds);
}

void KeyboardLighting::StartRippleAtKey(int key, int event) {
  int column = 0, row = 0;
  if (event != 1 || !FindCell(key, &column, &row)) return;
  for (auto& m : matrices_) m[column] |= static_cast<uint8_t>(1u << row);
}

void KeyboardLighting::PatternSweepEffect(std::span<LedColour> leds) {
  position_ = StepEffectPosition(light_.direction, static_cast<uint8_t>(RippleWaveTable.size()), position_, 1);
  for (uint8_t key : RippleWaveTable[position_]) {
    if (key >= levels_.size()) continue;
    levels_[key] = 255;
    hues_[key] = 0;
  }
  const uint8_t brightness = BrightnessLevel();
  for (size_t k = 0; k < levels_.size(); ++k) {
    levels_[k] = TakeFloored(levels_[k], 5);
    if (hues_[k] < 255) hues_[k] = AddCapped(hues_[k], 3);
    if (light_.colour_cycle) {
      SetLed(leds, static_cast<int>(k), ColourWheel()[hues_[k]], brightness);
    } else {
      SetLed(leds, static_cast<int>(k), {light_.red, light_.green, light_.blue}, ScaleLevel(brightness, levels_[k]));
    }
  }
}

void KeyboardLighting::KeyHoldFadeEffect(std::span<LedColour> leds) {
  for (size_t k = 0; k < levels_.size(); ++k) {
    if (hold_[k] == 1) levels_[k] = AddCapped(levels_[k], 15);
    if (hold_[k] == 2) levels_[k] = TakeFloored(levels_[k], 15);
    PaintKey(leds, static_cast<int>(k));
  }
}

void KeyboardLighting::SetKeyHoldState(int key, int event) {
  if (key < 0 || static_cast<size_t>(key) >= levels_.size()) return;
  hold_[static_cast<size_t>(key)] = static_cast<uint8_t>(event);
  levels_[static_cast<size_t>(key)] = 255;
}

template <typename F>
void KeyboardLighting::ForEachNeighbour(int column, int row, F&& f) const {
  for (const Neighbour& n : kNeighbours) {
    const int c = column + n.dc, r = row + n.dr;
    const uint8_t key = KeyAt(c, r);
    if (key < levels_.size()) f(c, r, key, n);
  }
}

bool KeyboardLighting::IsNeighbourHeld(int column, int row, int key) const {
  const auto held_other = [&](uint8_t k) { return k != key && k < kLogicalKeyCount && held_[k] == 1; };
  if (held_other(KeyAt(column, row))) return true;
  bool any = false;
  ForEachNeighbour(column, row, [&](int, int, uint8_t k, const Neighbour&) { any = any || held_other(k); });
  return any;
}

void KeyboardLighting::NeighbourGlowKeyEvent(int key, int event) {
  int column = 0, row = 0;
  if (!FindCell(key, &column, &row) || static_cast<size_t>(key) >= levels_.size()) return;
  const size_t self = static_cast<size_t>(key);
  if (event == 1) {
    hold_[self] = 1;
    held_[self] = 1;
    levels_[self] = 255;
    ForEachNeighbour(column, row, [&](int, int, uint8_t k, const Neighbour& n) {
      hold_[k] = 1;
      levels_[k] = AddCapped(levels_[k], n.press_add);
    });
  } else if (event == 2) {
    ForEachNeighbour(column, row, [&](int c, int r, uint8_t k, const Neighbour& n) {
      if (IsNeighbourHeld(c, r, key)) return;
      hold_[k] = 2;
      levels_[k] = TakeFloored(levels_[k], n.release_take);
    });
    if (!IsNeighbourHeld(column, row, key)) hold_[self] = 2;
    held_[self] = 0;
  }
}

void KeyboardLighting::OnKeyEvent(int mode, int key, int event) {
  switch (mode) {
    case KeyboardLightMode::NeighbourGlow:
      NeighbourGlowKeyEvent(key, event);
      break;
    case KeyboardLightMode::Ripple:
      StartRippleAtKey(key, event);
      break;
    case KeyboardLightMode::KeyHold:
      SetKeyHoldState(key, event);
      break;
    default:
      break;
  }
}

void KeyboardLighting::RainbowCycleEffect(std::span<LedColour> leds) {
  const uint8_t brightness = BrightnessLevel();
  for (size_t k = 0; k < hues_.size(); ++k) {
    hues_[k] = static_cast<uint8_t>(hues_[k] + 1 >= kHueCount ? 0 : hues_[k] + 1);
    SetLed(leds, static_cast<int>(k), ColourWheel()[hues_[k]], brightness);
  }
}

void KeyboardLighting::InitRainbowOffsets() {
  int v = 0;
  for (auto& h : hues_) {
    v += 33;
    if (v > kHueCount) v -= kHueCount;
    h = static_cast<uint8_t>(v);
  }
}

void KeyboardLighting::InitCentreRipple() {
  for (auto& m : matrices_) m[9] |= 0x40;
}

void KeyboardLighting::CentreRippleEffect(std::span<LedColour> leds) {
  // A wave that reached the top row starts one from the bottom, and the other way round.
  const uint8_t m = matrices_[0][9] | matrices_[1][9] | matrices_[2][9] | matrices_[3][9];
  if (m == 0x01) {
    for (auto& x : matrices_) x[9] |= 0x01;
  } else if (m == 0x40) {
    for (auto& x : matrices_) x[9] |= 0x40;
  }
  if (phase_ >= 2) {
    phase_ = 0;
    LightMatrixKeys();
    SpreadMatrix();
  }
  ++phase_;
  FadeAndPaint(leds);
}

void KeyboardLighting::PhasedAnimationEffect(std::span<LedColour> leds) {
  const auto light_key = [&](uint8_t key, uint8_t hue) {
    if (key >= levels_.size()) return;
    levels_[key] = 255;
    if (light_.colour_cycle) hues_[key] = hue;
  };
  switch (phase_) {
    case 0:
      for (uint8_t key : PhasedSweepTable[std::min<size_t>(position_, PhasedSweepTable.size() - 1)]) {
        light_key(key, RandomHue());
      }
      if (++position_ >= PhasedSweepTable.size()) {
        position_ = 0;
        phase_ = 1;
      }
      break;
    case 1:
      if (position_ < 31) {
        for (uint8_t key : PhasedPathTable[position_ % PhasedPathTable.size()]) {
          light_key(key, path_hue_);
          path_hue_ = static_cast<uint8_t>(path_hue_ + 11);
        }
        ++position_;
      } else if (levels_.size() > 72 && levels_[72] == 0) {
        phase_ = 2;
        position_ = 0;
      }
      break;
    case 2:
      StartRippleAtKey(52, 1);
      phase_ = 3;
      break;
    case 3:
      LightMatrixKeys();
      SpreadMatrix();
      if (levels_.size() > 124 && levels_[124] > 0) phase_ = 4;
      break;
    case 4:
      if (levels_.size() > 124 && levels_[124] == 0) {
        phase_ = 0;
        position_ = 0;
      }
      break;
    default:
      // A phase left over from the centre ripple starts the animation over.
      phase_ = 0;
      position_ = 0;
      break;
  }
  FadeAndPaint(leds);
}

bool KeyboardLighting::RunModeEffect(int mode, std::span<LedColour> leds) {
  switch (mode) {
    case KeyboardLightMode::Ripple:
      RippleEffect(leds);
      return true;
    case KeyboardLightMode::PatternSweep:
      PatternSweepEffect(leds);
      return true;
    case KeyboardLightMode::ColumnWave:
      ColumnWaveEffect(leds);
      return true;
    case KeyboardLightMode::NeighbourGlow:
    case KeyboardLightMode::KeyHold:
      KeyHoldFadeEffect(leds);
      return true;
    case KeyboardLightMode::Rainbow:
      RainbowCycleEffect(leds);
      return true;
    case KeyboardLightMode::CentreRipple:
      CentreRippleEffect(leds);
      return true;
    case KeyboardLightMode::Phased:
      PhasedAnimationEffect(leds);
      return true;
    case KeyboardLightMode::RowWave:
      RowWaveEffect(leds);
      return true;
    default:
      return false;
  }
}

void KeyboardLighting::ResetEffectState() {
  position_ = 0;
  phase_ = 0;
  hues_.fill(0);
  std::fill(levels_.begin(), levels_.end(), 0);
  hold_.fill(0);
  for (auto& m : matrices_) m.fill(0);
}

}  // namespace kavulo
