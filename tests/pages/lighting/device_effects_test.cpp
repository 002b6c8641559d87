// The mouse, pad, hub and headset effects step by step against bytes worked out from the tables.
#include "tests/pages/lighting/lighting_fixture.h"

namespace kavulo::test {
namespace {

constexpr LightKind MS = LightKind::Mouse, PAD = LightKind::Pad, HUB = LightKind::Hub, HS = LightKind::Headset;
using E = LightEffect;
const RgbColour kFixed{10, 20, 30};

class DeviceEffectsTest : public LightingTest {
 protected:
  MouseEffectState& mouse() { return engine_.mouse().state(); }
};

// Column 0 of the mouse holds LEDs 0, 25, 17; column 1 LEDs 1, 24, 17; column 8 LEDs 8, 9, 10.
TEST_F(DeviceEffectsTest, MouseColourWaveWritesColumnsAndKeepsItsPosition) {
  Set(MS, {.mode = 0, .direction = 1, .colour_cycle = 1});
  engine_.RunEffect(E::MouseColourWaveEffect);
  EXPECT_EQ(At(MS, 0), Led(Wheel(2), 255));
  EXPECT_EQ(At(MS, 25), Led(Wheel(2), 255));
  EXPECT_EQ(At(MS, 17), Led(Wheel(16), 255));  // column 1 writes it last
  EXPECT_EQ(At(MS, 9), Led(Wheel(114), 255));
  EXPECT_EQ(mouse().position, 2);
  EXPECT_EQ(mouse().wave_position, 128);
  // Without colour cycle: the curve position 2 on, then 10 per column.
  Set(MS, {.mode = 0, .direction = 1});
  mouse().wave_position = 0;
  engine_.RunEffect(E::MouseColourWaveEffect);
  EXPECT_EQ(At(MS, 0), Led(kFixed, 60));    // curve[12] = 61
  EXPECT_EQ(At(MS, 17), Led(kFixed, 103));  // curve[22] = 104
  EXPECT_EQ(mouse().wave_position, 92);
  // Direction 0 runs the shared position backwards from 0 to 190.
  Set(MS, {.mode = 0, .direction = 0, .colour_cycle = 1});
  mouse().position = 0;
  engine_.RunEffect(E::MouseColourWaveEffect);
  EXPECT_EQ(mouse().position, 190);
}

TEST_F(DeviceEffectsTest, MouseBreathingMovesItsHueAfterEachBreath) {
  Set(MS, {.mode = 2, .direction = 1, .colour_cycle = 1});
  mouse().position = 127;
  engine_.RunEffect(E::MouseBreathingEffect);
  EXPECT_EQ(mouse().hue, 16);
  EXPECT_EQ(At(MS, 4), Led(Wheel(16), 0));
  mouse().position = 63;
  engine_.RunEffect(E::MouseBreathingEffect);
  EXPECT_EQ(At(MS, 4), Led(Wheel(16), 254));
  mouse().hue = 192;  // 208 is past the circle: back to 0
  mouse().position = 127;
  engine_.RunEffect(E::MouseBreathingEffect);
  EXPECT_EQ(mouse().hue, 0);
}

// The hue byte is breathing's too: a value above 3 picks a colour of the four by its remainder
// until the next breath starts the count again.
TEST_F(DeviceEffectsTest, MouseFourColourBreathingAfterBreathing) {
  Set(MS, {.mode = 6, .direction = 1});
  mouse().hue = 101;
  mouse().position = 10;
  engine_.RunEffect(E::MouseFourColourBreathingEffect);
  EXPECT_EQ(At(MS, 3), Led({0, 255, 0}, 11));  // 101 mod 4 = 1; 255 × 12 / 256
  mouse().position = 127;
  engine_.RunEffect(E::MouseFourColourBreathingEffect);
  EXPECT_EQ(mouse().hue, 0);
}

TEST_F(DeviceEffectsTest, MouseFlowRunsAMarkedCellAlongTheColumns) {
  Set(MS, {.mode = 4, .direction = 0});
  engine_.mouse().ResetMarquee();
  engine_.RunEffect(E::MouseFlowEffect);
  EXPECT_EQ(At(MS, 0), Led(kFixed, 239));  // marked at 255, shown after the first decay (240)
  EXPECT_EQ(At(MS, 1).level, 0);
  EXPECT_EQ(mouse().marquee[1], 1);
  engine_.RunEffect(E::MouseFlowEffect);
  EXPECT_EQ(At(MS, 0), Led(kFixed, 224));  // 240 − 15
  EXPECT_EQ(At(MS, 1), Led(kFixed, 239));
  EXPECT_EQ(At(MS, 17), Led(kFixed, 239));  // shared by columns 0 and 1: column 1's value
  // Direction 1 turns the marquee the other way: from cell 0 to cell 22, which marks nothing.
  engine_.mouse().ResetMarquee();
  for (auto& level : mouse().flow_level) level = 0;
  Set(MS, {.mode = 4, .direction = 1});
  engine_.RunEffect(E::MouseFlowEffect);
  EXPECT_EQ(mouse().marquee[22], 1);
  engine_.RunEffect(E::MouseFlowEffect);
  EXPECT_EQ(At(MS, 0), Led(kFixed, 224));
  for (int column = 1; column < 9; ++column) EXPECT_EQ(At(MS, static_cast<size_t>(column)).level, 0);
}

TEST_F(DeviceEffectsTest, DecayColumnLevelStepsByBand) {
  const std::pair<uint8_t, uint8_t> cases[] = {{255, 240}, {128, 113}, {127, 117}, {64, 54}, {63, 56}, {32, 25},
                                               {31, 28},   {17, 14},   {16, 15},   {1, 0},   {0, 0}};
  for (auto [before, after] : cases) {
    mouse().flow_level[4] = before;
    engine_.mouse().DecayColumnLevel(4);
    EXPECT_EQ(mouse().flow_level[4], after) << int(before);
  }
}

TEST_F(DeviceEffectsTest, BlinkPeriodsByKindAndSpeed) {
  struct Case {
    LightKind kind;
    E effect;
    uint8_t speed;
    int period_ms;
  };
  const Case cases[] = {{MS, E::MouseBlinkEffect, 0, 450},          {MS, E::MouseBlinkEffect, 2, 150},
                        {PAD, E::PadBlinkEffect, 0, 4200},          {PAD, E::PadBlinkEffect, 2, 1400},
                        {HUB, E::HubBlinkEffect, 1, 2800},          {HS, E::HeadsetBlinkEffect, 0, 4200},
                        {MS, E::MouseFourColourBlinkEffect, 1, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.effect));
    Set(c.kind, {.mode = 2, .brightness = 2, .speed = c.speed});
    clock_.Advance(10000);
    engine_.RunEffect(c.effect);  // on
    EXPECT_EQ(At(c.kind, 0).level, 175);
    clock_.Advance(c.period_ms - 1);
    engine_.RunEffect(c.effect);
    EXPECT_EQ(At(c.kind, 0).level, 175);
    clock_.Advance(1);
    engine_.RunEffect(c.effect);  // off
    EXPECT_EQ(At(c.kind, 0), LedColour{});
  }
}

TEST_F(DeviceEffectsTest, MouseBlinkMovesTheWheelAtEachToggle) {
  Set(MS, {.mode = 1, .colour_cycle = 1});
  engine_.RunEffect(E::MouseBlinkEffect);
  EXPECT_EQ(At(MS, 20), Led(Wheel(14), 255));
  clock_.Advance(450);
  engine_.RunEffect(E::MouseBlinkEffect);
  clock_.Advance(450);
  engine_.RunEffect(E::MouseBlinkEffect);
  EXPECT_EQ(At(MS, 20), Led(Wheel(42), 255));
}

// The spectrum of the keyboard and mouse always runs forward; pad, hub and headset follow their
// direction.
TEST_F(DeviceEffectsTest, SpectrumDirectionByKind) {
  Set(MS, {.mode = 5, .direction = 0});
  engine_.RunEffect(E::MouseSpectrumEffect);
  EXPECT_EQ(At(MS, 0), Led(Wheel(1), 255));
  const std::pair<LightKind, E> directed[] = {
      {PAD, E::PadSpectrumEffect}, {HUB, E::HubSpectrumEffect}, {HS, E::HeadsetSpectrumEffect}};
  for (auto [kind, effect] : directed) {
    Set(kind, {.mode = 4, .direction = 0});
    engine_.RunEffect(effect);
    EXPECT_EQ(At(kind, 0), Led(Wheel(191), 255)) << static_cast<int>(kind);
  }
}

TEST_F(DeviceEffectsTest, StaticAndLightsOffByKind) {
  struct Case {
    LightKind kind;
    E effect;
    LedColour expected;
  };
  const Case cases[] = {
      {MS, E::MouseStaticEffect, Led(kFixed, 175)},
      {PAD, E::PadStaticEffect, Led(kFixed, 175)},
      {HUB, E::HubStaticEffect, Led(kFixed, 175)},
      {HS, E::HeadsetStaticEffect, Led(kFixed, 175)},
      {MS, E::MouseLightsOffEffect, LedColour{}},
      {HUB, E::HubLightsOffEffect, LedColour{}},
      {HS, E::HeadsetLightsOffEffect, LedColour{}},
      // The pad's lights-off keeps the brightness level with a black colour.
      {PAD, E::PadLightsOffEffect, LedColour{0, 0, 0, 175}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.effect));
    engine_.frame(c.kind).Fill({1, 1, 1}, 1);
    Set(c.kind, {.brightness = 2});
    engine_.RunEffect(c.effect);
    ExpectAll(c.kind, c.expected);
  }
}

TEST_F(DeviceEffectsTest, PadBreathingHueMovesOnlyInTheDarkestPositions) {
  auto& pad = engine_.pad().state();
  Set(PAD, {.mode = 0, .direction = 1, .colour_cycle = 1});
  pad.breathing_position = 5;
  engine_.RunEffect(E::PadBreathingEffect);
  EXPECT_EQ(pad.breathing_hue, 15);  // 0 + 1 + 14
  EXPECT_EQ(At(PAD, 14), Led(Wheel(15), 5));
  pad.breathing_position = 20;
  engine_.RunEffect(E::PadBreathingEffect);
  EXPECT_EQ(pad.breathing_hue, 15);
  pad.breathing_position = 5;
  pad.breathing_hue = 240;  // 241 + 14 = 255 becomes 0
  engine_.RunEffect(E::PadBreathingEffect);
  EXPECT_EQ(pad.breathing_hue, 0);
  Set(PAD, {.mode = 0, .direction = 0, .colour_cycle = 1});
  engine_.RunEffect(E::PadBreathingEffect);  // 0 back to 254, + 14 wraps to 12
  EXPECT_EQ(pad.breathing_hue, 12);
}

TEST_F(DeviceEffectsTest, PadColourWaveRunsOnWithoutDirection) {
  Set(PAD, {.mode = 3, .direction = 1, .colour_cycle = 1});
  engine_.RunEffect(E::PadColourWaveEffect);
  EXPECT_EQ(At(PAD, 0), Led(Wheel(0), 255));
  EXPECT_EQ(At(PAD, 14), Led(Wheel(168), 255));
  engine_.RunEffect(E::PadColourWaveEffect);
  EXPECT_EQ(At(PAD, 0), Led(Wheel(180), 255));
  Set(PAD, {.mode = 3});
  engine_.RunEffect(E::PadColourWaveEffect);
  EXPECT_EQ(At(PAD, 0), Led(kFixed, 21));  // curve[0] = 22
  EXPECT_EQ(At(PAD, 8), Led(kFixed, 21));  // 96 wraps to 0
  EXPECT_EQ(engine_.pad().state().curve_wave, 84);
}

TEST_F(DeviceEffectsTest, HubEffectsMoveEveryStep) {
  auto& hub = engine_.hub().state();
  Set(HUB, {.mode = 3, .direction = 1, .colour_cycle = 1});
  engine_.RunEffect(E::HubColourWaveEffect);
  EXPECT_EQ(At(HUB, 0), Led(Wheel(1), 255));
  EXPECT_EQ(At(HUB, 11), Led(Wheel(177), 255));
  EXPECT_EQ(hub.wheel_wave, 1);  // twelve LEDs 16 apart come round again
  Set(HUB, {.mode = 3, .direction = 0});
  engine_.RunEffect(E::HubColourWaveEffect);  // the curve runs forward whatever the direction
  EXPECT_EQ(At(HUB, 0), Led(kFixed, 48));     // curve[9] = 49
  EXPECT_EQ(At(HUB, 1), Led(kFixed, 76));     // curve[16] = 77
  EXPECT_EQ(hub.curve_wave, 86);
  Set(HUB, {.mode = 0, .direction = 0, .colour_cycle = 1});
  engine_.RunEffect(E::HubBreathingEffect);
  EXPECT_EQ(hub.breathing_position, 127);
  EXPECT_EQ(hub.breathing_hue, 191);
  EXPECT_EQ(At(HUB, 5), Led(Wheel(191), 0));
}

TEST_F(DeviceEffectsTest, HeadsetBreathesFourPositionsAStep) {
  auto& hs = engine_.headset().state();
  Set(HS, {.mode = 0, .direction = 1, .colour_cycle = 1});
  hs.breathing_position = 60;
  engine_.RunEffect(E::HeadsetBreathingEffect);
  EXPECT_EQ(At(HS, 0), Led(Wheel(0), 254));
  hs.breathing_position = 124;
  engine_.RunEffect(E::HeadsetBreathingEffect);
  EXPECT_EQ(hs.breathing_position, 0);
  EXPECT_EQ(hs.hue, 16);
  Set(HS, {.mode = 0, .direction = 0});
  engine_.RunEffect(E::HeadsetBreathingEffect);
  EXPECT_EQ(hs.breathing_position, 124);
}

}  // namespace
}  // namespace kavulo::test
