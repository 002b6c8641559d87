// The keyboard's built-in effects step by step against bytes worked out by hand from the tables,
// and the key reactions that feed them.
#include <vector>

#include "tests/pages/lighting/lighting_fixture.h"

namespace kavulo::test {
namespace {

constexpr LightKind KB = LightKind::Keyboard;
using E = LightEffect;

class KeyboardEffectsTest : public LightingTest {
 protected:
  void SetUp() override {
    LightingTest::SetUp();
    kb().SetPause([this](int ms) { pauses_.push_back(ms); });
  }
  KeyboardEffects& kb() { return engine_.keyboard(); }
  KeyboardEffectState& st() { return kb().state(); }
  void Step(E e, int times = 1) {
    for (int i = 0; i < times; ++i) engine_.RunEffect(e);
  }
  std::vector<int> pauses_;
};

// The effects that give every key one colour: the entry of key 0 and of key 125 after one step
// from a set state.
TEST_F(KeyboardEffectsTest, WholeKeyboardEffectsTakeOneColour) {
  struct Case {
    const char* name;
    E effect;
    Light light;
    uint8_t position;  // effect position before the step
    LedColour expected;
  };
  const RgbColour fixed{10, 20, 30};
  const Case cases[] = {
      // Breathing: position 63 → 64, the curve's top (255): 255 × 255 / 256.
      {"breathing", E::KeyboardBreathingEffect, {.mode = 0, .direction = 1}, 63, Led(fixed, 254)},
      // Brightness 100 at position 11: 100 × 12 / 256.
      {"breathing dim", E::KeyboardBreathingEffect, {.mode = 0, .brightness = 1, .direction = 1}, 10, Led(fixed, 4)},
      // Direction 0 from 0 runs to 127, the curve's bottom.
      {"breathing down", E::KeyboardBreathingEffect, {.mode = 0, .direction = 0}, 0, Led(fixed, 0)},
      {"static", E::KeyboardStaticEffect, {.mode = 1, .brightness = 2}, 0, Led(fixed, 175)},
      {"spectrum ignores the direction", E::KeyboardSpectrumEffect, {.mode = 7, .direction = 0}, 0, Led(Wheel(1), 255)},
      // Four-colour breathing at position 64 shows the first of the four colours.
      {"four-colour breathing",
       E::KeyboardFourColourBreathingEffect,
       {.mode = 11, .direction = 1},
       63,
       Led({0, 255, 180}, 254)},
      {"lights off", E::KeyboardLightsOffEffect, {.mode = 13}, 0, LedColour{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.frame(KB).Fill({1, 2, 3}, 4);
    Set(KB, c.light);
    st().position = c.position;
    st().spectrum_position = 0;
    Step(c.effect);
    EXPECT_EQ(At(KB, 0), c.expected);
    EXPECT_EQ(At(KB, 125), c.expected);
  }
}

TEST_F(KeyboardEffectsTest, BreathingChangesThePresetColourAtTheEndOfABreath) {
  Set(KB, {.mode = 0, .direction = 1, .colour_cycle = 1});
  st().position = 126;
  Step(E::KeyboardBreathingEffect);  // 127: still the first colour
  EXPECT_EQ(st().preset_index, 0);
  EXPECT_EQ(At(KB, 5), Led({255, 0, 0}, 0));
  Step(E::KeyboardBreathingEffect);  // 128 wraps to 0: the next preset colour
  EXPECT_EQ(st().position, 0);
  EXPECT_EQ(st().preset_index, 1);
  EXPECT_EQ(At(KB, 5), Led({255, 60, 0}, 0));
  // Direction 0 counts down and changes colour on reaching 0.
  Set(KB, {.mode = 0, .direction = 0, .colour_cycle = 1});
  st().position = 1;
  Step(E::KeyboardBreathingEffect);
  EXPECT_EQ(st().preset_index, 2);
  Step(E::KeyboardBreathingEffect);
  EXPECT_EQ(st().position, 127);
  // After the seventh colour the first comes again.
  st().preset_index = 6;
  st().position = 1;
  Step(E::KeyboardBreathingEffect);
  EXPECT_EQ(st().preset_index, 0);
}

TEST_F(KeyboardEffectsTest, BlinkTogglesByTheClockAndWaitsInEachStep) {
  Set(KB, {.mode = 2, .speed = 0, .colour_cycle = 1});  // 21 × 50 ms
  Step(E::KeyboardBlinkEffect);                         // the first step toggles at once
  EXPECT_EQ(st().blink.value, 14);
  EXPECT_EQ(At(KB, 0), Led(Wheel(14), 255));
  clock_.Advance(1049);
  Step(E::KeyboardBlinkEffect);
  EXPECT_EQ(At(KB, 0), Led(Wheel(14), 255));
  clock_.Advance(1);
  Step(E::KeyboardBlinkEffect);
  ExpectAll(KB, LedColour{});
  EXPECT_EQ(st().blink.value, 28);
  EXPECT_EQ(pauses_, (std::vector<int>{100, 100, 100}));
  // The wheel position goes back to 0 at the end of the hue circle.
  st().blink.value = 182;
  Set(KB, {.mode = 2, .speed = 2});  // 5 × 50 ms, fixed colour
  clock_.Advance(250);
  Step(E::KeyboardBlinkEffect);
  EXPECT_EQ(st().blink.value, 0);
  EXPECT_EQ(At(KB, 0), Led({10, 20, 30}, 255));
}

TEST_F(KeyboardEffectsTest, FourColourBlinkMovesToTheNextColourWhenItGoesOff) {
  Set(KB, {.mode = 12, .brightness = 1, .speed = 2});
  Step(E::KeyboardFourColourBlinkEffect);
  EXPECT_EQ(At(KB, 9), Led({0, 255, 180}, 100));
  clock_.Advance(250);
  Step(E::KeyboardFourColourBlinkEffect);
  ExpectAll(KB, LedColour{});
  clock_.Advance(250);
  Step(E::KeyboardFourColourBlinkEffect);
  EXPECT_EQ(At(KB, 9), Led({0, 255, 0}, 100));
  st().four_colour_blink.value = 3;
  clock_.Advance(250);
  Step(E::KeyboardFourColourBlinkEffect);  // off: the index wraps to 0
  EXPECT_EQ(st().four_colour_blink.value, 0);
}

TEST_F(KeyboardEffectsTest, FourColourBreathingIgnoresColourCycleAndWrapsItsIndex) {
  Set(KB, {.mode = 11, .direction = 1, .colour_cycle = 1});
  st().four_colour_index = 3;
  st().position = 127;
  Step(E::KeyboardFourColourBreathingEffect);
  EXPECT_EQ(st().four_colour_index, 0);
  EXPECT_EQ(At(KB, 0), Led({0, 255, 180}, 0));
}

// Key 52 sits at column 11, row 2; its ripple lights the four cells around it one step later.
TEST_F(KeyboardEffectsTest, RippleSpreadsFromAPressedKeyAndFades) {
  Set(KB, {.mode = 3});
  kb().OnKeyboardKeyEvent(52, 1);
  Step(E::KeyboardRippleEffect);
  EXPECT_EQ(At(KB, 52), Led({10, 20, 30}, 224));  // 255 − 30, × 255 / 256
  EXPECT_EQ(At(KB, 51).level, 0);
  Step(E::KeyboardRippleEffect);
  EXPECT_EQ(At(KB, 52).level, 194);  // 225 − 30
  for (int key : {51, 31, 53, 73}) EXPECT_EQ(At(KB, key).level, 224) << key;
  EXPECT_EQ(At(KB, 50).level, 0);
  // A release starts a ripple of its own.
  kb().OnKeyboardKeyEvent(0, 2);
  Step(E::KeyboardRippleEffect);
  EXPECT_EQ(At(KB, 0).level, 224);
}

TEST_F(KeyboardEffectsTest, RippleColourCycleGivesEachLitKeyTheNextHue) {
  Set(KB, {.mode = 3, .colour_cycle = 1});
  st().hue_counter = 0;
  kb().SeedRippleAtKey(52);
  Step(E::KeyboardRippleEffect);
  EXPECT_EQ(st().hue[52], 11);
  EXPECT_EQ(At(KB, 52), Led(Wheel(11), 224));
}

TEST_F(KeyboardEffectsTest, SpreadGrowsADiamondRingThatLeavesTheGrid) {
  kb().SeedRippleAtKey(52);  // (11, 2)
  kb().SpreadBitMatrices();
  kb().SpreadBitMatrices();
  auto lit = [&](int c, int r) {
    uint8_t bits = 0;
    for (const auto& m : st().matrices) bits = static_cast<uint8_t>(bits | m[static_cast<size_t>(c)]);
    return (bits >> r & 1) != 0;
  };
  for (int c = 0; c < kMatrixColumns; ++c)
    for (int r = 0; r < kMatrixRows; ++r) {
      const int distance = std::abs(c - 11) + std::abs(r - 2);
      EXPECT_EQ(lit(c, r), distance == 2) << c << "," << r;
    }
  // Further steps move every bit off the rows shown.
  for (int i = 0; i < 30; ++i) kb().SpreadBitMatrices();
  for (int c = 0; c < kMatrixColumns; ++c)
    for (int r = 0; r < kMatrixRows; ++r) EXPECT_FALSE(lit(c, r)) << c << "," << r;
}

TEST_F(KeyboardEffectsTest, PatternSweepMovesItsRowAndFadesBehindIt) {
  Set(KB, {.mode = 4, .direction = 0});
  Step(E::KeyboardPatternSweepEffect);  // row 1: keys 0 26 27 50 51
  EXPECT_EQ(st().sweep_position, 1);
  EXPECT_EQ(At(KB, 26), Led({10, 20, 30}, 249));  // fade 250
  EXPECT_EQ(At(KB, 25).level, 0);
  Step(E::KeyboardPatternSweepEffect);  // row 2: 27 28 50 51
  EXPECT_EQ(At(KB, 26).level, 244);
  EXPECT_EQ(At(KB, 27).level, 249);
  // Direction 1 runs down and from 0 back to 51.
  Set(KB, {.mode = 4, .direction = 1});
  st().sweep_position = 0;
  Step(E::KeyboardPatternSweepEffect);
  EXPECT_EQ(st().sweep_position, 51);
  // Upward from 51 back to 0.
  Set(KB, {.mode = 4, .direction = 0});
  Step(E::KeyboardPatternSweepEffect);
  EXPECT_EQ(st().sweep_position, 0);
}

TEST_F(KeyboardEffectsTest, PatternSweepWithColourCycleShowsHuesAtFullLevel) {
  Set(KB, {.mode = 4, .direction = 0, .colour_cycle = 1});
  Step(E::KeyboardPatternSweepEffect);
  // Swept keys start again at hue 0 and the others climb too: after one step all are at 3.
  EXPECT_EQ(At(KB, 26), Led(Wheel(3), 255));
  EXPECT_EQ(At(KB, 100), Led(Wheel(3), 255));
  // Keys the sweep never reaches climb to 255 and stay there.
  for (int i = 0; i < 120; ++i) Step(E::KeyboardPatternSweepEffect);
  EXPECT_EQ(st().sweep_hue[16], 255);
  EXPECT_EQ(At(KB, 16), Led(Wheel(255), 255));
}

TEST_F(KeyboardEffectsTest, ColumnWaveWritesOnlyKeysWithACell) {
  engine_.frame(KB).Fill({1, 2, 3}, 4);
  Set(KB, {.mode = 5, .direction = 1, .colour_cycle = 1});
  Step(E::KeyboardColumnWaveEffect);
  EXPECT_EQ(At(KB, 120), Led(Wheel(1), 255));  // column 0
  EXPECT_EQ(At(KB, 105), Led(Wheel(8), 255));  // column 1
  EXPECT_EQ(At(KB, 0), Led(Wheel(15), 255));   // column 2
  for (int key : {16, 17, 18, 19, 20, 62, 79, 83, 100, 104}) EXPECT_EQ(At(KB, key), Led({1, 2, 3}, 4)) << key;
  // Without colour cycle the level follows the wave curve, each column 7 further on.
  Set(KB, {.mode = 5, .direction = 1});
  st().position = 0;
  Step(E::KeyboardColumnWaveEffect);
  EXPECT_EQ(At(KB, 120), Led({10, 20, 30}, 44));  // curve[8] = 45
  EXPECT_EQ(At(KB, 21), Led({10, 20, 30}, 72));   // curve[15] = 73
}

TEST_F(KeyboardEffectsTest, RainbowCycleMovesEveryHueOn) {
  Set(KB, {.mode = 8, .brightness = 0});
  kb().SeedRainbowHues();
  Step(E::KeyboardRainbowCycleEffect);
  EXPECT_EQ(At(KB, 0), Led(Wheel(34), 30));
  EXPECT_EQ(At(KB, 63), Led(Wheel(0), 30));  // 192 + 1 starts the circle again
}

TEST_F(KeyboardEffectsTest, SeededRainbowHuesStayOnTheCircle) {
  kb().SeedRainbowHues();
  EXPECT_EQ(st().hue[0], 33);
  EXPECT_EQ(st().hue[5], 6);  // 198 − 192
  EXPECT_EQ(st().hue[63], 192);
  for (int k = 0; k < kLogicalKeyCount; ++k) {
    if (k == 63) continue;
    EXPECT_LT(st().hue[static_cast<size_t>(k)], 192) << k;
  }
}

TEST_F(KeyboardEffectsTest, DecayKeyLevelStepsByBand) {
  const std::pair<uint8_t, uint8_t> cases[] = {{255, 225}, {128, 98}, {127, 107}, {64, 44}, {63, 53},
                                               {32, 22},   {31, 26},  {17, 12},   {16, 12}, {9, 5},
                                               {8, 0},     {1, 0},    {0, 0}};
  for (auto [before, after] : cases) {
    st().level[3] = before;
    kb().DecayKeyLevel(3);
    EXPECT_EQ(st().level[3], after) << int(before);
  }
}

TEST_F(KeyboardEffectsTest, CentreRippleStartsBelowTheKeysAndRisesThroughColumnNine) {
  Set(KB, {.mode = 9});
  kb().SetCentreRippleBits();
  Step(E::KeyboardCentreRippleEffect);  // bit 6 is below the keys: nothing lit yet
  EXPECT_EQ(At(KB, 109).level, 0);
  Step(E::KeyboardCentreRippleEffect);  // the rising matrices bring it to row 5 of column 9
  EXPECT_EQ(At(KB, 109), Led({10, 20, 30}, 224));
  // A lone top bit in column 9 is lit again in every matrix.
  for (auto& m : st().matrices)
    for (auto& c : m) c = 0;
  st().matrices[KeyboardEffectState::kLeftUp][9] = 0x01;
  Step(E::KeyboardCentreRippleEffect);
  EXPECT_EQ(At(KB, 6).level, 224);  // key 6 at (9, 0)
}

TEST_F(KeyboardEffectsTest, PhasedAnimationRunsItsPhases) {
  Set(KB, {.mode = 10});
  Step(E::KeyboardPhasedAnimationEffect);  // sweep row 0: keys 0 and 118
  EXPECT_EQ(At(KB, 0).level, 224);
  EXPECT_EQ(At(KB, 118).level, 224);
  EXPECT_EQ(st().phase, 0);
  Step(E::KeyboardPhasedAnimationEffect, 19);
  EXPECT_EQ(st().phase, 1);
  EXPECT_EQ(st().position, 0);
  Step(E::KeyboardPhasedAnimationEffect);  // the first pair of the path
  EXPECT_EQ(st().level[30], 225);
  EXPECT_EQ(st().level[94], 225);
  // Past the path it waits for key 72 to go dark.
  st().position = 31;
  st().level[72] = 200;
  Step(E::KeyboardPhasedAnimationEffect);
  EXPECT_EQ(st().phase, 1);
  st().level[72] = 0;
  Step(E::KeyboardPhasedAnimationEffect);
  EXPECT_EQ(st().phase, 2);
  Step(E::KeyboardPhasedAnimationEffect);  // a ripple at key 52
  EXPECT_EQ(st().phase, 3);
  // Phase 3 waits for key 124 to light, phase 4 for it to go dark again.
  int steps = 0;
  while (st().phase == 3 && steps++ < 50) Step(E::KeyboardPhasedAnimationEffect);
  EXPECT_EQ(st().phase, 4);
  EXPECT_GT(st().level[124], 0);
  while (st().phase == 4 && steps++ < 100) Step(E::KeyboardPhasedAnimationEffect);
  EXPECT_EQ(st().phase, 0);
  EXPECT_EQ(st().position, 0);
}

TEST_F(KeyboardEffectsTest, ResetKeepsGlowHeldAndRunningPositions) {
  st().position = 40;
  st().phase = 3;
  st().level[7] = 90;
  st().hue[7] = 9;
  st().glow[7] = 1;
  st().held[7] = 1;
  st().spectrum_position = 77;
  st().matrices[2][4] = 0x3;
  kb().ResetKeyboardEffectState();
  EXPECT_EQ(st().position, 0);
  EXPECT_EQ(st().phase, 0);
  EXPECT_EQ(st().level[7], 0);
  EXPECT_EQ(st().hue[7], 0);
  EXPECT_EQ(st().matrices[2][4], 0);
  EXPECT_EQ(st().glow[7], 1);
  EXPECT_EQ(st().held[7], 1);
  EXPECT_EQ(st().spectrum_position, 77);
}

// Key 52 (11, 2): its neighbours by distance.
TEST_F(KeyboardEffectsTest, NeighbourGlowRisesAroundAPressAndFallsAfterTheRelease) {
  Set(KB, {.mode = 6});
  kb().OnKeyboardKeyEvent(52, 1);
  EXPECT_EQ(st().level[52], 255);
  EXPECT_EQ(st().held[52], 1);
  const std::pair<int, int> after_press[] = {{31, 150}, {73, 150}, {51, 150}, {53, 150}, {8, 90},  {94, 90},
                                             {30, 90},  {72, 90},  {32, 90},  {74, 90},  {50, 60}, {54, 60}};
  for (auto [key, level] : after_press) {
    EXPECT_EQ(st().level[static_cast<size_t>(key)], level) << key;
    EXPECT_EQ(st().glow[static_cast<size_t>(key)], KeyboardEffectState::kRising) << key;
  }
  Step(E::KeyboardNeighbourGlowEffect);  // rising keys gain 15
  EXPECT_EQ(At(KB, 31), Led({10, 20, 30}, 164));
  EXPECT_EQ(At(KB, 52).level, 254);
  kb().OnKeyboardKeyEvent(52, 2);
  EXPECT_EQ(st().held[52], 0);
  EXPECT_EQ(st().glow[52], KeyboardEffectState::kFalling);
  EXPECT_EQ(st().level[31], 150);  // 165 − 15
  EXPECT_EQ(st().level[8], 15);    // 105 − 90
  EXPECT_EQ(st().level[50], 0);    // 75 − 90, floored
  Step(E::KeyboardNeighbourGlowEffect);
  EXPECT_EQ(st().level[31], 145);
  EXPECT_EQ(st().level[8], 10);
  Step(E::KeyboardNeighbourGlowEffect, 2);
  EXPECT_EQ(st().level[8], 0);
  EXPECT_EQ(st().glow[8], KeyboardEffectState::kIdle);
}

TEST_F(KeyboardEffectsTest, ReleaseBesideAnotherHeldKeyLeavesTheCellsBetweenRising) {
  Set(KB, {.mode = 6});
  kb().OnKeyboardKeyEvent(52, 1);  // (11, 2)
  kb().OnKeyboardKeyEvent(54, 1);  // (13, 2)
  kb().OnKeyboardKeyEvent(52, 2);
  // Key 53 (12, 2) lies next to the held key 54: it keeps rising, and so does key 52 itself.
  EXPECT_EQ(st().glow[53], KeyboardEffectState::kRising);
  EXPECT_EQ(st().glow[52], KeyboardEffectState::kRising);
  EXPECT_EQ(st().held[52], 0);
  // Key 31 (11, 1) has no held key around it: it falls.
  EXPECT_EQ(st().glow[31], KeyboardEffectState::kFalling);
  // A release without a press still lowers the neighbours and sets the key falling.
  kb().OnKeyboardKeyEvent(0, 2);
  EXPECT_EQ(st().glow[0], KeyboardEffectState::kFalling);
}

TEST_F(KeyboardEffectsTest, KeyEventsAreRecordedInEveryMode) {
  Set(KB, {.mode = 1});
  kb().OnKeyboardKeyEvent(12, 1);
  EXPECT_EQ(st().key_event_state[12], 1);
  EXPECT_EQ(st().key_event_level[12], 255);
  kb().OnKeyboardKeyEvent(12, 2);
  EXPECT_EQ(st().key_event_state[12], 2);
  EXPECT_EQ(st().key_event_level[12], 225);
  kb().OnKeyboardKeyEvent(12, 3);  // no such type
  EXPECT_EQ(st().key_event_state[12], 2);
  // Outside the ripple and glow modes nothing else moves.
  for (const auto& m : st().matrices)
    for (const auto& c : m) EXPECT_EQ(c, 0);
  EXPECT_EQ(st().glow[12], 0);
}

// The keyboard reports key-map positions; the first logical key mapped there reacts.
TEST_F(KeyboardEffectsTest, KeySyncMessagesFindTheKeyByItsKeyMapPosition) {
  std::vector<int> index(kLogicalKeyCount, LightingEngine::kNoKeyPosition);
  index[7] = 40;
  index[9] = 40;  // a later key at the same position never reacts
  Set(KB, {.mode = 3});
  engine_.SetKeyboardKeyMapIndex(index);
  engine_.OnKeySyncMessage(40, 1);
  EXPECT_EQ(st().key_event_state[7], 1);
  EXPECT_EQ(st().key_event_state[9], 0);
  int c = 0, r = 0;
  ASSERT_TRUE(KeyboardLighting::FindCell(7, &c, &r));
  EXPECT_NE(st().matrices[0][static_cast<size_t>(c)] & (1 << r), 0);
  engine_.OnKeySyncMessage(41, 1);  // no key there
  engine_.OnKeySyncMessage(40, 5);  // no such type
  EXPECT_EQ(st().key_event_state[7], 1);
  engine_.OnKeySyncMessage(40, 2);
  EXPECT_EQ(st().key_event_state[7], 2);
}

}  // namespace
}  // namespace kavulo::test
