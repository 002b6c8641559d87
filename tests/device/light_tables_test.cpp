#include "device/light_tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavulo {
namespace {

struct StepCase {
  uint8_t direction, limit, position, step, expected;
};

TEST(LightTablesTest, StepEffectPositionWrapsAtBothEnds) {
  const StepCase cases[] = {
      {1, 128, 126, 2, 0}, {1, 128, 125, 2, 127}, {0, 128, 1, 2, 126}, {0, 128, 2, 2, 0},   {0, 192, 0, 3, 189},
      {1, 192, 189, 3, 0}, {1, 192, 255, 1, 0},   {0, 96, 0, 1, 95},   {5, 192, 10, 1, 11},  // any non-zero direction
                                                                                             // is forward
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(StepEffectPosition(c.direction, c.limit, c.position, c.step), c.expected)
        << int(c.direction) << " " << int(c.limit) << " " << int(c.position) << " " << int(c.step);
  }
}

TEST(LightTablesTest, ColourWheelIsSixRampsThenARepeat) {
  const auto& w = ColourWheel();
  EXPECT_EQ(w[0], (RgbColour{255, 1, 0}));
  EXPECT_EQ(w[31], (RgbColour{255, 255, 0}));
  EXPECT_EQ(w[32], (RgbColour{248, 255, 0}));
  EXPECT_EQ(w[64], (RgbColour{0, 255, 1}));
  EXPECT_EQ(w[96], (RgbColour{0, 248, 255}));
  EXPECT_EQ(w[128], (RgbColour{1, 0, 255}));
  EXPECT_EQ(w[191], (RgbColour{255, 0, 0}));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(w[192 + i], w[i]) << i;
}

TEST(LightTablesTest, CurvesRiseAndFallSymmetrically) {
  const auto& b = BreathingCurve();
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[17], 24);
  EXPECT_EQ(b[63], 255);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(b[127 - i], b[i]);
  const auto& l = LevelWaveCurve();
  EXPECT_EQ(l[0], 22);
  EXPECT_EQ(l[47], 255);
  EXPECT_EQ(l[95], 22);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(l[i], b[16 + i]);
}

TEST(LightTablesTest, DecayLevelInBothModes) {
  auto run = [](int mode) {
    std::vector<int> seen;
    uint8_t c = 255;
    while (c != 0) seen.push_back(c = DecayLevel(c, mode));
    return seen;
  };
  std::vector<int> mode0 = {215, 175, 135, 95, 65, 35, 25, 17, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  EXPECT_EQ(run(0), mode0);
  std::vector<int> mode5 = run(5);
  EXPECT_EQ(std::vector<int>(mode5.end() - 4, mode5.end()), (std::vector<int>{9, 5, 1, 0}));
  EXPECT_EQ(DecayLevel(0, 0), 0);
  EXPECT_EQ(DecayLevel(16, 0), 15);
  EXPECT_EQ(DecayLevel(2, 5), 0);
}

TEST(LightTablesTest, RotateRunClampsItsLength) {
  struct Case {
    int direction, length;
    std::vector<uint8_t> expected;  // the first 24 places after one rotation of 1, 0, 0, ...
  };
  auto run = [](int direction, int length) {
    std::vector<uint8_t> bytes(24, 0);
    bytes[0] = 1;
    bytes[22] = 7;  // the last place of the longest run
    bytes[23] = 9;  // beyond every run
    RotateRun(std::span<uint8_t>(bytes.data(), 23), direction, length);
    return bytes;
  };
  std::vector<uint8_t> fwd8 = run(1, 8);
  EXPECT_EQ(fwd8[0], 0);
  EXPECT_EQ(fwd8[1], 1);
  EXPECT_EQ(fwd8[22], 7);
  std::vector<uint8_t> fwd30 = run(1, 30);  // acts as 23: the last place comes to the front
  EXPECT_EQ(fwd30[0], 7);
  EXPECT_EQ(fwd30[1], 1);
  EXPECT_EQ(fwd30[23], 9);
  std::vector<uint8_t> fwd1 = run(1, 1);  // acts as 2
  EXPECT_EQ(fwd1[0], 0);
  EXPECT_EQ(fwd1[1], 1);
  std::vector<uint8_t> back8 = run(0, 8);  // the first place goes to the end of the run
  EXPECT_EQ(back8[7], 1);
  EXPECT_EQ(back8[0], 0);
  std::vector<uint8_t> empty;
  RotateRun(std::span<uint8_t>(empty), 1, 8);  // nothing to rotate
}

TEST(LightTablesTest, SpeedTablesHoldEveryRow) {
  EXPECT_EQ(LightSpeedTable::KeyboardStandard().size(), 16u);
  EXPECT_EQ(LightSpeedTable::KeyboardT607().size(), 16u);
  EXPECT_EQ(LightSpeedTable::MouseStandard().size(), 11u);
  EXPECT_EQ(LightSpeedTable::MouseProductZero().size(), 9u);
  EXPECT_EQ(LightSpeedTable::Pad().size(), 10u);
  EXPECT_EQ(LightSpeedTable::Hub().size(), 10u);
  EXPECT_EQ(LightSpeedTable::Headset().size(), 10u);
  EXPECT_EQ(LightSpeedTable::Synchro().size(), 10u);
  auto first3 = [](const LightSpeedRow& r) { return std::vector<int>{r[0], r[1], r[2]}; };
  EXPECT_EQ(first3(LightSpeedTable::Pad()[3]), (std::vector<int>{84, 70, 56}));
  EXPECT_EQ(first3(LightSpeedTable::MouseStandard()[10]), (std::vector<int>{44, 37, 30}));
  EXPECT_EQ(first3(LightSpeedTable::KeyboardT607()[15]), (std::vector<int>{4, 3, 2}));
  EXPECT_EQ(first3(LightSpeedTable::Hub()[3]), (std::vector<int>{28, 21, 14}));
  EXPECT_EQ(first3(LightSpeedTable::Synchro()[0]), (std::vector<int>{11, 5, 2}));
  for (const LightSpeedRow& r : LightSpeedTable::KeyboardStandard())
    for (int i = 3; i < 15; ++i) EXPECT_EQ(r[i], 0);
}

}  // namespace
}  // namespace kavulo
