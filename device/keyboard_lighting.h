#pragma once
// The light effects that only keyboards have: waves over the key matrix, ripples, sweeps, the
// effects that follow key presses, the rainbow, the centre ripple and the phased animation. Each
// effect step writes one LedColour per logical key; the device sends them as frames.
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "device/keyboard_records.h"
#include "device/light_tables.h"
#include "device/profile_data.h"
#include "device/usb_device.h"

namespace kavulo {

// The physical arrangement of the logical keys: 23 columns of 6 rows, column by column (column
// c, row r at 6c + r); kNoLogicalKey marks an empty cell.
inline constexpr int kMatrixColumns = 23;
inline constexpr int kMatrixRows = 6;
extern const std::array<uint8_t, kMatrixColumns * kMatrixRows> KeyboardLedMatrix;
// The pattern sweep: 52 steps of up to 12 keys (kNoLogicalKey fills).
extern const std::array<std::array<uint8_t, 12>, 52> RippleWaveTable;
// Phase 0 of the phased animation: 20 steps of up to 6 keys (255 fills).
extern const std::array<std::array<uint8_t, 6>, 20> PhasedSweepTable;
// Phase 1 of the phased animation: 16 pairs of keys.
extern const std::array<std::array<uint8_t, 2>, 16> PhasedPathTable;

// The keyboard's light modes: byte 1 of the profile block and "SelectItem" of the profile.
namespace KeyboardLightMode {
inline constexpr int Breathing = 0, Static = 1, Blink = 2, Ripple = 3, PatternSweep = 4, ColumnWave = 5,
                     NeighbourGlow = 6, Spectrum = 7, Rainbow = 8, CentreRipple = 9, Phased = 10, Idle11 = 11,
                     Idle12 = 12, LightsOff = 13, KeyHold = 14, RowWave = 15;
// The row of the keyboard's speed table that paces a mode; -1 for a mode outside the table (the
// custom animation plays on every pass).
int SpeedRow(int mode);
}  // namespace KeyboardLightMode

// The keyboard's effect state and effects. It works on the device's light settings, effect
// position and per-key levels (bound at construction) and on the LED buffer handed to each step;
// at most kLogicalKeyCount entries of it are written.
class KeyboardLighting {
 public:
  // A random hue source; any int, taken modulo 192.
  using Random = std::function<int()>;
  static constexpr int kHueCount = 192;

  KeyboardLighting(const LightSettings& light, uint8_t& position, std::span<uint8_t> key_levels);
  void SetRandom(Random random) { random_ = std::move(random); }

  // Effect steps, one per tick of the mode's speed entry.
  void ColumnWaveEffect(std::span<LedColour> leds);
  void RowWaveEffect(std::span<LedColour> leds);
  void RippleEffect(std::span<LedColour> leds);
  void PatternSweepEffect(std::span<LedColour> leds);
  void KeyHoldFadeEffect(std::span<LedColour> leds);
  void RainbowCycleEffect(std::span<LedColour> leds);
  void CentreRippleEffect(std::span<LedColour> leds);
  void PhasedAnimationEffect(std::span<LedColour> leds);
  // Runs the effect of a keyboard mode that is this class's; false for the others.
  bool RunModeEffect(int mode, std::span<LedColour> leds);

  // The spread matrices.
  void LightMatrixKeys();
  void SpreadMatrix();

  // Key events (1 press, 2 release) from the device's notifications.
  void StartRippleAtKey(int key, int event);
  void SetKeyHoldState(int key, int event);
  void NeighbourGlowKeyEvent(int key, int event);
  bool IsNeighbourHeld(int column, int row, int key) const;
  // The reactive effect of the mode: 6 neighbour glow, 3 ripple, 14 key hold; others nothing.
  void OnKeyEvent(int mode, int key, int event);

  // Effect position, phase, hues, key levels, hold states and matrices to 0.
  void ResetEffectState();
  void InitRainbowOffsets();
  void InitCentreRipple();
  // A lighting load clears the hues as well.
  void ClearHues() { hues_.fill(0); }

  // State, for the device and tests.
  uint8_t hue(int key) const { return hues_[static_cast<size_t>(key)]; }
  uint8_t hold_state(int key) const { return hold_[static_cast<size_t>(key)]; }
  uint8_t held(int key) const { return held_[static_cast<size_t>(key)]; }
  uint8_t level(int key) const { return levels_[static_cast<size_t>(key)]; }
  uint8_t phase() const { return phase_; }
  // Matrix m = 0..3 (A, B, C, D), column c.
  uint8_t matrix(int m, int column) const { return matrices_[static_cast<size_t>(m)][static_cast<size_t>(column)]; }
  // The cell of a key (first in column order); false when the matrix does not hold it.
  static bool FindCell(int key, int* column, int* row);
  static uint8_t KeyAt(int column, int row);

 private:
  uint8_t BrightnessLevel() const;
  // The key's colour (wheel at its hue, or the fixed colour) at brightness × key level / 256.
  void PaintKey(std::span<LedColour> leds, int key) const;
  // Decays every key level in the current mode and paints the key.
  void FadeAndPaint(std::span<LedColour> leds);
  void PaintWave(std::span<LedColour> leds, bool by_rows);
  uint8_t RandomHue();
  template <typename F>
  void ForEachNeighbour(int column, int row, F&& f) const;

  const LightSettings& light_;
  uint8_t& position_;
  std::span<uint8_t> levels_;
  Random random_;
  std::array<uint8_t, kLogicalKeyCount> hues_{};
  std::array<uint8_t, kLogicalKeyCount> hold_{};
  std::array<uint8_t, kLogicalKeyCount> held_{};
  std::array<std::array<uint8_t, kMatrixColumns>, 4> matrices_{};
  uint8_t phase_ = 0;
  uint8_t path_hue_ = 0;
};

}  // namespace kavulo
