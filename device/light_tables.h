#pragma once
// The constant tables of the lighting and the small arithmetic every light effect shares.
#include <array>
#include <cstdint>
#include <span>

namespace kavulo {

struct RgbColour {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const RgbColour&) const = default;
};

// One LED of a light buffer: the colour at full strength and the level (0..255) it is shown
// at. As a 32-bit value: red | green << 8 | blue << 16 | level << 24.
struct LedColour {
  uint8_t red = 0, green = 0, blue = 0, level = 0;
  constexpr uint32_t Packed() const {
    return uint32_t{red} | uint32_t{green} << 8 | uint32_t{blue} << 16 | uint32_t{level} << 24;
  }
  static constexpr LedColour FromPacked(uint32_t v) {
    return LedColour{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                     static_cast<uint8_t>(v >> 24)};
  }
  bool operator==(const LedColour&) const = default;
};
static_assert(sizeof(LedColour) == 4);

// Levels of the brightness indices 0..3.
inline constexpr std::array<uint8_t, 4> LedBrightnessLevels = {30, 100, 175, 255};
// The level of a brightness index; an index out of range (checked where it is read) counts as
// the brightest.
constexpr uint8_t BrightnessLevel(uint8_t index) { return LedBrightnessLevels[index < 4 ? index : 3]; }
// The colours of the four-colour effects.
inline constexpr std::array<RgbColour, 4> FourFixedColours = {RgbColour{0, 255, 180}, RgbColour{0, 255, 0},
                                                              RgbColour{255, 255, 255}, RgbColour{255, 0, 0}};
// The seven preset colours of the keyboard effects.
inline constexpr std::array<RgbColour, 7> SevenPresetColours = {
    RgbColour{255, 0, 0},   RgbColour{255, 60, 0}, RgbColour{255, 255, 0}, RgbColour{0, 255, 0},
    RgbColour{0, 255, 255}, RgbColour{0, 0, 255},  RgbColour{128, 0, 255}};

// Light-thread ticks between two effect steps, one row per light mode; entry s is speed index s
// (0 slowest); entries 3..14 are 0 and unused.
using LightSpeedRow = std::array<uint8_t, 15>;
namespace LightSpeedTable {
std::span<const LightSpeedRow> KeyboardStandard();  // 16 rows
std::span<const LightSpeedRow> KeyboardT607();      // 16 rows
// The device mouse's rows 0..8, then row 9 (no mode uses it, all 0) and row 10 of the main
// window's mouse engine.
std::span<const LightSpeedRow> MouseStandard();     // 11 rows
std::span<const LightSpeedRow> MouseProductZero();  // 9 rows
std::span<const LightSpeedRow> Pad();               // 10 rows
std::span<const LightSpeedRow> Hub();               // 10 rows
std::span<const LightSpeedRow> Headset();           // 10 rows
std::span<const LightSpeedRow> Synchro();           // 10 rows
}  // namespace LightSpeedTable

// 256 colours: a hue circle of 192, then its first 64 again, so every byte is a position.
const std::array<RgbColour, 256>& ColourWheel();
// 128 levels rising from 0 to 255 and back.
const std::array<uint8_t, 128>& BreathingCurve();
// 96 levels rising from 22 to 255 and back.
const std::array<uint8_t, 96>& LevelWaveCurve();

// The next position of a running effect within 0..limit−1. Forward: +step, wrapping to 0 at
// the limit; backward: −step, restarting at limit − step when it falls below 0.
uint8_t StepEffectPosition(uint8_t direction, uint8_t limit, uint8_t position, uint8_t step);
// One fade step of a per-key level: big steps from bright levels, small ones near 0 (mode 5
// ends in steps of 4).
uint8_t DecayLevel(uint8_t level, int mode);
// Rotates a marquee run one place; forward moves every byte up and the last to the front.
// The length is clamped to 2..run size (at most 23).
void RotateRun(std::span<uint8_t> run, int direction, int length);
// The main window's lighting: the mouse's 26 LEDs as 9 columns of 3 (LED 17 sits in columns 0
// and 1), and the frame slot of each keyboard key and mouse LED.
inline constexpr int kMouseLedColumns = 9;
extern const std::array<std::array<uint8_t, 3>, kMouseLedColumns> MouseLedLayout;
// Per logical key; kNoKeyboardLedSlot for the keys without an LED (its low byte, 0, is the slot
// those keys are written into).
inline constexpr int kNoKeyboardLedSlot = 256;
extern const std::array<int, 126> KeyboardLedPositions;
// Per mouse LED; kNoMouseLedSlot for the LEDs the frame leaves out.
inline constexpr int kNoMouseLedSlot = 126;
extern const std::array<int, 26> MouseLedPositions;

// c × level >> 8.
constexpr uint8_t ScaleLevel(uint8_t c, uint8_t level) { return static_cast<uint8_t>(c * level >> 8); }

}  // namespace kavulo
