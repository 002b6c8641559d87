#include "device/keyboard_lighting.h"

#include <gtest/gtest.h>

#include <set>

#include "device/led_effects.h"

namespace kavulo {
namespace {

// An effect engine on its own state, with a random source that counts 0, 1, 2, ...
struct Lighting {
  Lighting() : fx(light, position, levels) {
    fx.SetRandom([this] { return next_random++; });
  }
  // The keys whose level is above 0.
  std::set<int> Lit() const {
    std::set<int> s;
    for (int k = 0; k < kLogicalKeyCount; ++k) {
      if (levels[k] > 0) s.insert(k);
    }
    return s;
  }
  LightSettings light;
  uint8_t position = 0;
  std::array<uint8_t, 275> levels{};
  std::array<LedColour, kLogicalKeyCount> leds{};
  int next_random = 0;
  KeyboardLighting fx;
};

LedColour Wheel(int i, uint8_t level) {
  const RgbColour c = ColourWheel()[static_cast<size_t>(i)];
  return {c.red, c.green, c.blue, level};
}

TEST(KeyboardLedMatrix, CellsAndModeRows) {
  int c = -1, r = -1;
  ASSERT_TRUE(KeyboardLighting::FindCell(50, &c, &r));
  EXPECT_EQ(c, 9);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(KeyboardLighting::KeyAt(0, 5), 124);
  EXPECT_EQ(KeyboardLighting::KeyAt(22, 3), 119);
  EXPECT_EQ(KeyboardLighting::KeyAt(23, 0), kNoLogicalKey);
  EXPECT_EQ(KeyboardLighting::KeyAt(0, -1), kNoLogicalKey);
  EXPECT_FALSE(KeyboardLighting::FindCell(79, &c, &r));  // not in the matrix
  EXPECT_FALSE(KeyboardLighting::FindCell(126, &c, &r));
  const int rows[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 2, 13, 6, 5};
  for (int mode = 0; mode < 16; ++mode) EXPECT_EQ(KeyboardLightMode::SpeedRow(mode), rows[mode]) << mode;
  EXPECT_EQ(KeyboardLightMode::SpeedRow(16), -1);
  EXPECT_EQ(KeyboardLightMode::SpeedRow(-1), -1);
}

TEST(KeyboardEffects, ColumnWaveOnTheWheelAndTheCurve) {
  struct Case {
    uint8_t direction;
    uint8_t position;
    int col0, col1, col22;
  };
  for (const Case c : {Case{1, 2, 3, 10, 157}, Case{0, 190, 191, 6, (191 + 22 * 7) % 192}}) {
    Lighting l;
    l.light.colour_cycle = 1;
    l.light.direction = c.direction;
    l.light.brightness = 2;
    l.fx.ColumnWaveEffect(l.leds);
    EXPECT_EQ(l.position, c.position);
    EXPECT_EQ(l.leds[120], Wheel(c.col0, 175));  // column 0
    EXPECT_EQ(l.leds[21], Wheel(c.col1, 175));   // column 1
    EXPECT_EQ(l.leds[41], Wheel(c.col22, 175));  // column 22
    EXPECT_EQ(l.leds[79], LedColour{});          // keys outside the matrix are left alone
  }
  // Without colour cycle the fixed colour's level follows the curve, 7 apart per column.
  Lighting l;
  l.light = {5, 3, 0, 1, 0, 10, 20, 30};
  l.fx.ColumnWaveEffect(l.leds);
  EXPECT_EQ(l.leds[120], (LedColour{10, 20, 30, ScaleLevel(255, LevelWaveCurve()[3])}));
  EXPECT_EQ(l.leds[21], (LedColour{10, 20, 30, ScaleLevel(255, LevelWaveCurve()[10])}));
  EXPECT_EQ(l.leds[41], (LedColour{10, 20, 30, ScaleLevel(255, LevelWaveCurve()[(3 + 22 * 7) % 96])}));
}

TEST(KeyboardEffects, RowWaveStepsOneAndAdvancesByRow) {
  Lighting l;
  l.light.colour_cycle = 1;
  l.light.direction = 1;
  l.fx.RowWaveEffect(l.leds);
  EXPECT_EQ(l.position, 1);
  EXPECT_EQ(l.leds[0], Wheel(2, 30));      // row 0
  EXPECT_EQ(l.leds[120], Wheel(26, 30));   // row 1
  EXPECT_EQ(l.leds[124], Wheel(122, 30));  // row 5: 2 + 5 × 24
  l.light.colour_cycle = 0;
  l.light.red = 100;
  l.fx.RowWaveEffect(l.leds);
  EXPECT_EQ(l.leds[120], (LedColour{100, 0, 0, ScaleLevel(30, LevelWaveCurve()[3 + 11])}));
}

TEST(KeyboardEffects, RippleSpreadsAsADiamond) {
  Lighting l;
  l.light.mode = KeyboardLightMode::Ripple;
  l.fx.StartRippleAtKey(50, 2);  // releases start nothing
  l.fx.StartRippleAtKey(79, 1);  // nor keys outside the matrix
  for (int m = 0; m < 4; ++m) EXPECT_EQ(l.fx.matrix(m, 9), 0);
  l.fx.StartRippleAtKey(50, 1);
  for (int m = 0; m < 4; ++m) EXPECT_EQ(l.fx.matrix(m, 9), 1 << 2);

  l.fx.RippleEffect(l.leds);
  EXPECT_EQ(l.Lit(), (std::set<int>{50}));
  EXPECT_EQ(l.levels[50], 215);  // lit at 255, then one decay step
  std::fill(l.levels.begin(), l.levels.end(), 0);
  l.fx.RippleEffect(l.leds);
  EXPECT_EQ(l.Lit(), (std::set<int>{29, 49, 51, 71}));
  std::fill(l.levels.begin(), l.levels.end(), 0);
  l.fx.RippleEffect(l.leds);
  EXPECT_EQ(l.Lit(), (std::set<int>{6, 28, 30, 48, 52, 70, 72, 92}));
  // With colour cycle each lit key takes the next random hue.
  Lighting cycle;
  cycle.light.colour_cycle = 1;
  cycle.next_random = 190;
  cycle.fx.StartRippleAtKey(50, 1);
  cycle.fx.StartRippleAtKey(0, 1);
  cycle.fx.RippleEffect(cycle.leds);
  EXPECT_EQ(cycle.fx.hue(0), 190);
  EXPECT_EQ(cycle.fx.hue(50), 191);
}

TEST(KeyboardEffects, SpreadMatrixMovesEachMatrixItsWay) {
  Lighting l;
  l.fx.StartRippleAtKey(0, 1);  // column 2, row 0
  l.fx.SpreadMatrix();
  EXPECT_EQ(l.fx.matrix(0, 1), 0x01);  // A: towards column 0; row 0 shifted out at column 2
  EXPECT_EQ(l.fx.matrix(0, 2), 0x00);
  EXPECT_EQ(l.fx.matrix(1, 3), 0x01);  // B: towards column 22
  EXPECT_EQ(l.fx.matrix(2, 3), 0x01);  // C: towards column 22, rows up
  EXPECT_EQ(l.fx.matrix(2, 2), 0x02);
  EXPECT_EQ(l.fx.matrix(3, 1), 0x01);  // D: towards column 0, rows up
  EXPECT_EQ(l.fx.matrix(3, 2), 0x02);
  // Bits shifted past bit 7 are lost, and nothing leaves the ends.
  Lighting edge;
  edge.fx.StartRippleAtKey(124, 1);  // column 0, row 5
  for (int i = 0; i < 3; ++i) edge.fx.SpreadMatrix();
  EXPECT_EQ(edge.fx.matrix(3, 0), 0);
  EXPECT_EQ(edge.fx.matrix(0, 0), 1 << 2);
}

TEST(KeyboardEffects, PatternSweepHuesAndLevels) {
  Lighting l;
  l.light.direction = 1;
  l.light.brightness = 3;
  l.light.red = 200;
  l.fx.PatternSweepEffect(l.leds);  // step 1: 0 26 27 50 51
  EXPECT_EQ(l.position, 1);
  EXPECT_EQ(l.Lit(), (std::set<int>{0, 26, 27, 50, 51}));
  EXPECT_EQ(l.levels[0], 250);
  EXPECT_EQ(l.fx.hue(0), 3);
  EXPECT_EQ(l.leds[0], (LedColour{200, 0, 0, ScaleLevel(255, 250)}));
  // Key 0 is not lit again before step 1 comes round: it fades to 0 in 51 ticks from 255 while
  // its hue climbs 3 a tick.
  for (int t = 1; t < 50; ++t) l.fx.PatternSweepEffect(l.leds);
  EXPECT_EQ(l.levels[0], 5);
  l.fx.PatternSweepEffect(l.leds);
  EXPECT_EQ(l.levels[0], 0);
  EXPECT_EQ(l.fx.hue(0), 153);
  // With colour cycle the hue picks the colour at the plain level.
  l.light.colour_cycle = 1;
  l.fx.PatternSweepEffect(l.leds);
  EXPECT_EQ(l.position, 0);  // 52 steps wrap to 0
  EXPECT_EQ(l.leds[0], Wheel(156, 255));
  l.fx.PatternSweepEffect(l.leds);  // step 1 again: key 0 starts over
  EXPECT_EQ(l.fx.hue(0), 3);
}

TEST(KeyboardEffects, NeighbourGlowPressAndRelease) {
  Lighting l;
  l.levels[48] = 250;
  l.fx.NeighbourGlowKeyEvent(50, 1);
  EXPECT_EQ(l.levels[50], 255);
  EXPECT_EQ(l.fx.held(50), 1);
  for (int k : {29, 71, 49, 51}) EXPECT_EQ(l.levels[k], 150) << k;
  for (int k : {6, 92, 28, 70, 30, 72}) EXPECT_EQ(l.levels[k], 90) << k;
  EXPECT_EQ(l.levels[52], 60);
  EXPECT_EQ(l.levels[48], 255);  // capped
  for (int k : {29, 6, 52}) EXPECT_EQ(l.fx.hold_state(k), 1) << k;
  EXPECT_EQ(l.Lit().size(), 13u);

  // Key 52 is pressed too; releasing 50 leaves the cells next to 52 alone.
  l.fx.NeighbourGlowKeyEvent(52, 1);
  l.fx.NeighbourGlowKeyEvent(50, 2);
  EXPECT_EQ(l.fx.held(50), 0);
  EXPECT_EQ(l.fx.hold_state(50), 1);  // 52 is two columns away: 50 stays
  EXPECT_EQ(l.fx.hold_state(29), 2);  // (9, 1): 52 at (11, 2) is not its neighbour
  EXPECT_EQ(l.levels[29], 135);
  EXPECT_EQ(l.fx.hold_state(6), 2);
  EXPECT_EQ(l.levels[6], 0);          // 90 − 90
  EXPECT_EQ(l.fx.hold_state(51), 1);  // next to 52
  EXPECT_EQ(l.levels[51], 255);
  EXPECT_EQ(l.fx.hold_state(30), 1);  // (10, 1) is a far neighbour of (11, 2)
  EXPECT_FALSE(l.fx.IsNeighbourHeld(9, 1, 50));
  EXPECT_TRUE(l.fx.IsNeighbourHeld(11, 2, 50));  // the cell itself
  EXPECT_FALSE(l.fx.IsNeighbourHeld(11, 2, 52));

  // The fade then follows the hold states.
  l.fx.KeyHoldFadeEffect(l.leds);
  EXPECT_EQ(l.levels[29], 120);
  EXPECT_EQ(l.levels[52], 255);
  // Keys outside the matrix and key 126 do nothing.
  Lighting none;
  none.fx.NeighbourGlowKeyEvent(79, 1);
  none.fx.NeighbourGlowKeyEvent(126, 1);
  EXPECT_TRUE(none.Lit().empty());
}

TEST(KeyboardEffects, KeyHoldMarksAndFades) {
  Lighting l;
  l.light.mode = KeyboardLightMode::KeyHold;
  l.fx.OnKeyEvent(KeyboardLightMode::KeyHold, 3, 2);  // a release marks the key at full level
  EXPECT_EQ(l.fx.hold_state(3), 2);
  EXPECT_EQ(l.levels[3], 255);
  l.fx.OnKeyEvent(KeyboardLightMode::KeyHold, 4, 1);
  l.levels[4] = 250;
  l.fx.KeyHoldFadeEffect(l.leds);
  EXPECT_EQ(l.levels[3], 240);
  EXPECT_EQ(l.levels[4], 255);
  l.fx.OnKeyEvent(KeyboardLightMode::Ripple, 50, 1);
  EXPECT_EQ(l.fx.matrix(0, 9), 4);
  l.fx.OnKeyEvent(KeyboardLightMode::Breathing, 60, 1);
  EXPECT_EQ(l.levels[60], 0);
}

TEST(KeyboardEffects, RainbowOffsetsAndCycle) {
  Lighting l;
  l.fx.InitRainbowOffsets();
  const int first[] = {33, 66, 99, 132, 165, 6, 39};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(l.fx.hue(k), first[k]) << k;
  for (int k = 0; k < kLogicalKeyCount; ++k) EXPECT_LE(l.fx.hue(k), 192) << k;
  l.light.brightness = 1;
  l.fx.RainbowCycleEffect(l.leds);
  EXPECT_EQ(l.fx.hue(4), 166);
  EXPECT_EQ(l.leds[4], Wheel(166, 100));
  for (int t = 0; t < 26; ++t) l.fx.RainbowCycleEffect(l.leds);
  EXPECT_EQ(l.fx.hue(4), 0);  // back to 0 at 192
}

TEST(KeyboardEffects, CentreRippleMovesEverySecondTickAndTurnsAtTheEdges) {
  Lighting l;
  l.light.mode = KeyboardLightMode::CentreRipple;
  l.fx.InitCentreRipple();
  for (int m = 0; m < 4; ++m) EXPECT_EQ(l.fx.matrix(m, 9), 0x40);
  l.fx.CentreRippleEffect(l.leds);
  l.fx.CentreRippleEffect(l.leds);
  EXPECT_TRUE(l.Lit().empty());  // bit 6 is outside the keyboard
  EXPECT_EQ(l.fx.matrix(0, 9), 0x40);
  l.fx.CentreRippleEffect(l.leds);  // phase 2: the matrices move
  EXPECT_EQ(l.fx.matrix(0, 9), 0x20);
  EXPECT_EQ(l.fx.matrix(0, 8), 0x40);
  // The wave runs up to row 0, where a new one starts downwards from row 0.
  bool turned = false;
  for (int t = 0; t < 40 && !turned; ++t) {
    l.fx.CentreRippleEffect(l.leds);
    turned = (l.fx.matrix(2, 9) & 0x01) != 0;
  }
  EXPECT_TRUE(turned);
  EXPECT_FALSE(l.Lit().empty());
}

TEST(KeyboardEffects, PhasedAnimationRunsItsPhases) {
  Lighting l;
  l.light.mode = KeyboardLightMode::Phased;
  l.light.colour_cycle = 1;
  l.fx.PhasedAnimationEffect(l.leds);
  EXPECT_EQ(l.Lit(), (std::set<int>{0, 118}));
  EXPECT_EQ(l.fx.hue(0), 0);
  EXPECT_EQ(l.fx.hue(118), 1);
  for (int t = 1; t < 20; ++t) l.fx.PhasedAnimationEffect(l.leds);
  EXPECT_EQ(l.fx.phase(), 1);
  EXPECT_EQ(l.position, 0);
  // Phase 1: the path pairs, hues 11 apart over one counter.
  l.fx.PhasedAnimationEffect(l.leds);
  EXPECT_EQ(l.fx.hue(30), 0);
  EXPECT_EQ(l.fx.hue(94), 11);
  l.fx.PhasedAnimationEffect(l.leds);
  EXPECT_EQ(l.fx.hue(31), 22);
  int t = 0;
  while (l.fx.phase() == 1 && t++ < 200) l.fx.PhasedAnimationEffect(l.leds);
  EXPECT_EQ(l.fx.phase(), 2);
  EXPECT_EQ(l.levels[72], 0);
  l.fx.PhasedAnimationEffect(l.leds);  // the ripple from key 52
  EXPECT_EQ(l.fx.phase(), 3);
  EXPECT_EQ(l.fx.matrix(0, 11), 1 << 2);
  while (l.fx.phase() == 3 && t++ < 400) l.fx.PhasedAnimationEffect(l.leds);
  EXPECT_EQ(l.fx.phase(), 4);
  while (l.fx.phase() == 4 && t++ < 600) l.fx.PhasedAnimationEffect(l.leds);
  EXPECT_EQ(l.fx.phase(), 0);
  EXPECT_EQ(l.position, 0);
}

TEST(KeyboardEffects, ResetClearsTheState) {
  Lighting l;
  l.fx.InitRainbowOffsets();
  l.fx.NeighbourGlowKeyEvent(50, 1);
  l.fx.StartRippleAtKey(50, 1);
  l.position = 9;
  l.fx.ResetEffectState();
  EXPECT_EQ(l.position, 0);
  EXPECT_TRUE(l.Lit().empty());
  for (int k = 0; k < kLogicalKeyCount; ++k) EXPECT_EQ(l.fx.hue(k) | l.fx.hold_state(k), 0) << k;
  for (int m = 0; m < 4; ++m) EXPECT_EQ(l.fx.matrix(m, 9), 0);
}

// The standard keyboard speed table as a device holds it.
std::vector<std::array<int, 15>> KeyboardSpeedTable() {
  std::vector<std::array<int, 15>> rows;
  for (const auto& r : LightSpeedTable::KeyboardStandard()) {
    std::array<int, 15> row{};
    std::copy(r.begin(), r.end(), row.begin());
    rows.push_back(row);
  }
  return rows;
}

TEST(LedEffects, KindsByTheTable) {
  const auto speeds = KeyboardSpeedTable();
  std::vector<LedEffectEntry> table(4);
  table[0] = {LedEffectPlayer::kKindStatic, 3, 0, 0, 0, 1, 2, 3, 0, 0, 1};
  table[1] = {LedEffectPlayer::kKindBlink, 3, 0, 0, 0, 9, 9, 9, 0, 0, 1};
  table[2] = {LedEffectPlayer::kKindOff, 3, 0, 0, 0, 9, 9, 9, 0, 0, 1};
  table[3] = {LedEffectPlayer::kKindStatic, 3, 0, 0, 0, 9, 9, 9, 0, 0, 0};  // disabled
  std::vector<uint32_t> overrides(4, 0xDEADBEEF);
  LedEffectPlayer player(126);
  player.Run(table, overrides, speeds, 100000);
  EXPECT_EQ(overrides[0], (LedColour{1, 2, 3, 255}.Packed()));
  EXPECT_EQ(overrides[1], (LedColour{9, 9, 9, 255}.Packed()));  // long since the last toggle: on
  EXPECT_EQ(overrides[2], 0u);
  EXPECT_EQ(overrides[3], 0xDEADBEEFu);
  // A blink at speed index 0 toggles every 400 × 21 ms.
  player.Run(table, overrides, speeds, 108399);
  EXPECT_EQ(player.blink_on(1), 1);
  player.Run(table, overrides, speeds, 108400);
  EXPECT_EQ(player.blink_on(1), 0);
  EXPECT_EQ(overrides[1], 0u);
  EXPECT_EQ(player.wheel_position(1), 28);
}

TEST(LedEffects, BreathingAndColourCycleCountPasses) {
  const auto speeds = KeyboardSpeedTable();
  std::vector<LedEffectEntry> table(2);
  table[0] = {LedEffectPlayer::kKindBreathing, 3, 2, 0, 1, 0, 0, 0, 0, 0, 1};    // 3 × 5 passes a step
  table[1] = {LedEffectPlayer::kKindColourCycle, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1};  // 2 × 5
  std::vector<uint32_t> overrides(2);
  LedEffectPlayer player(2);
  for (int i = 0; i < 14; ++i) player.Run(table, overrides, speeds, 0);
  EXPECT_EQ(player.breathing_position(0), 0);
  EXPECT_EQ(player.wheel_position(1), 2);
  player.Run(table, overrides, speeds, 0);
  EXPECT_EQ(player.breathing_position(0), 1);
  EXPECT_EQ(overrides[0], Wheel(0, ScaleLevel(BreathingCurve()[1], 255)).Packed());
  EXPECT_EQ(overrides[1], Wheel(2, 30).Packed());
  // After a whole breath the wheel moves on by 16.
  for (int i = 0; i < 15 * 127; ++i) player.Run(table, overrides, speeds, 0);
  EXPECT_EQ(player.breathing_position(0), 0);
  EXPECT_EQ(player.wheel_position(0), 16);
  player.ClearKeyStates();
  EXPECT_EQ(player.wheel_position(0) | player.tick_counter(1) | player.breathing_position(0), 0);
}

}  // namespace
}  // namespace kavulo
