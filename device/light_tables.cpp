#include "device/light_tables.h"

#include <algorithm>

namespace kavulo {

namespace {

constexpr LightSpeedRow Row(uint8_t s0, uint8_t s1, uint8_t s2) { return LightSpeedRow{s0, s1, s2}; }
constexpr LightSpeedRow kStd = Row(21, 14, 7);

constexpr LightSpeedRow kKeyboardStandard[] = {Row(20, 12, 5), Row(12, 8, 4),  Row(21, 12, 5), Row(5, 3, 1),
                                               Row(5, 3, 0),   Row(2, 1, 0),   Row(2, 1, 0),   Row(12, 8, 5),
                                               Row(5, 4, 3),   Row(7, 5, 3),   Row(3, 2, 1),   Row(21, 14, 7),
                                               Row(21, 12, 5), Row(21, 14, 7), Row(21, 14, 7), Row(0, 0, 0)};
constexpr LightSpeedRow kKeyboardT607[] = {Row(5, 3, 1),   Row(12, 8, 4),  Row(6, 3, 2), Row(3, 2, 1),
                                           Row(3, 2, 1),   Row(3, 2, 1),   Row(3, 2, 1), Row(16, 11, 6),
                                           Row(5, 4, 3),   Row(7, 5, 3),   Row(3, 2, 1), Row(21, 14, 7),
                                           Row(21, 12, 5), Row(21, 14, 7), Row(3, 2, 1), Row(4, 3, 2)};
constexpr LightSpeedRow kMouseStandard[] = {Row(9, 6, 3), Row(9, 6, 3),  Row(9, 6, 3),   Row(21, 14, 7),
                                            Row(9, 6, 3), Row(12, 9, 6), kStd,           kStd,
                                            kStd,         Row(0, 0, 0),  Row(44, 37, 30)};
constexpr LightSpeedRow kMouseProductZero[] = {Row(5, 3, 2), Row(12, 8, 4), Row(6, 4, 2), kStd, Row(11, 8, 5),
                                               Row(7, 5, 3), kStd,          kStd,         kStd};
constexpr LightSpeedRow kPad[] = {kStd, kStd, kStd, Row(84, 70, 56), kStd, kStd, kStd, kStd, kStd, kStd};
constexpr LightSpeedRow kHub[] = {kStd, kStd, kStd, Row(28, 21, 14), kStd, kStd, kStd, kStd, kStd, kStd};
constexpr LightSpeedRow kHeadset[] = {kStd, kStd, kStd, kStd, kStd, kStd, kStd, kStd, kStd, kStd};
constexpr LightSpeedRow kSynchro[] = {Row(11, 5, 2), kStd, kStd, kStd, kStd, kStd, kStd, kStd, kStd, kStd};

constexpr uint8_t kRise[32] = {1,  3,  5,  7,   10,  14,  18,  22,  26,  32,  38,  44,  50,  57,  65,  73,
                               81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
constexpr uint8_t kFall[32] = {248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
                               69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};
constexpr uint8_t kBreathRise[64] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
                                     22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
                                     77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
                                     158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

}  // namespace

const std::array<std::array<uint8_t, 3>, kMouseLedColumns> MouseLedLayout = {{{0, 25, 17},
                                                                              {1, 24, 17},
                                                                              {2, 23, 16},
                                                                              {3, 22, 15},
                                                                              {4, 21, 14},
                                                                              {5, 20, 13},
                                                                              {6, 19, 12},
                                                                              {7, 18, 11},
                                                                              {8, 9, 10}}};

const std::array<int, 126> KeyboardLedPositions = [] {
  std::array<int, 126> p{};
  p.fill(kNoKeyboardLedSlot);
  // Runs of consecutive keys on consecutive slots: first key, last key, slot of the first.
  constexpr int kRuns[][3] = {{0, 12, 1},      {13, 15, 15},    {21, 41, 23},    {42, 61, 45},    {63, 74, 67},
                              {75, 75, 80},    {76, 78, 84},    {84, 84, 89},    {85, 94, 91},    {95, 95, 102},
                              {96, 96, 104},   {97, 99, 106},   {105, 105, 111}, {107, 109, 113}, {110, 110, 112},
                              {111, 111, 117}, {112, 112, 119}, {113, 115, 125}, {116, 117, 129}, {118, 118, 109},
                              {119, 119, 65},  {120, 120, 22},  {121, 121, 44},  {122, 122, 66},  {123, 123, 88},
                              {124, 124, 110}, {125, 125, 116}};
  for (const auto& run : kRuns)
    for (int k = run[0]; k <= run[1]; ++k) p[static_cast<size_t>(k)] = run[2] + (k - run[0]);
  return p;
}();

const std::array<int, 26> MouseLedPositions = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 126, 126};

namespace LightSpeedTable {
std::span<const LightSpeedRow> KeyboardStandard() { return kKeyboardStandard; }
std::span<const LightSpeedRow> KeyboardT607() { return kKeyboardT607; }
std::span<const LightSpeedRow> MouseStandard() { return kMouseStandard; }
std::span<const LightSpeedRow> MouseProductZero() { return kMouseProductZero; }
std::span<const LightSpeedRow> Pad() { return kPad; }
std::span<const LightSpeedRow> Hub() { return kHub; }
std::span<const LightSpeedRow> Headset() { return kHeadset; }
std::span<const LightSpeedRow> Synchro() { return kSynchro; }
}  // namespace LightSpeedTable

const std::array<RgbColour, 256>& ColourWheel() {
  static const std::array<RgbColour, 256> wheel = [] {
    std::array<RgbColour, 256> w{};
    for (int i = 0; i < 32; ++i) {
      const uint8_t r = kRise[i], f = kFall[i];
      w[i] = {255, r, 0};
      w[32 + i] = {f, 255, 0};
      w[64 + i] = {0, 255, r};
      w[96 + i] = {0, f, 255};
      w[128 + i] = {r, 0, 255};
      w[160 + i] = {255, 0, f};
    }
    for (int i = 0; i < 64; ++i) w[192 + i] = w[i];
    return w;
  }();
  return wheel;
}

const std::array<uint8_t, 128>& BreathingCurve() {
  static const std::array<uint8_t, 128> curve = [] {
    std::array<uint8_t, 128> c{};
    for (int i = 0; i < 64; ++i) c[i] = c[127 - i] = kBreathRise[i];
    return c;
  }();
  return curve;
}

const std::array<uint8_t, 96>& LevelWaveCurve() {
  static const std::array<uint8_t, 96> curve = [] {
    std::array<uint8_t, 96> c{};
    for (int i = 0; i < 48; ++i) c[i] = c[95 - i] = kBreathRise[16 + i];
    return c;
  }();
  return curve;
}

uint8_t StepEffectPosition(uint8_t direction, uint8_t limit, uint8_t position, uint8_t step) {
  if (direction != 0) {
    uint8_t p = static_cast<uint8_t>(position + step);
    return p >= limit ? 0 : p;
  }
  uint8_t p = static_cast<uint8_t>(position - step);
  return p >= limit ? static_cast<uint8_t>(limit - step) : p;
}

uint8_t DecayLevel(uint8_t c, int mode) {
  if (c == 0) return 0;
  int step = c >= 128 ? 40 : c >= 64 ? 30 : c >= 32 ? 10 : c > 16 ? 8 : mode == 5 ? 4 : 1;
  return static_cast<uint8_t>(c > step ? c - step : 0);
}

void RotateRun(std::span<uint8_t> run, int direction, int length) {
  const int size = static_cast<int>(std::min<size_t>(run.size(), 23));
  if (size < 2) return;
  const int n = std::clamp(length, 2, size);
  if (direction != 0) {
    std::rotate(run.begin(), run.begin() + n - 1, run.begin() + n);
  } else {
    std::rotate(run.begin(), run.begin() + 1, run.begin() + n);
  }
}

}  // namespace kavulo
