#pragma once
// The main window's keyboard effects: fourteen built-in effects that each step rewrites the
// keyboard's frame buffer (index = logical key), and the key reactions that feed the ripple,
// neighbour-glow and per-key effects. The working state is shared without a lock between the
// keyboard light thread (steps) and the window's thread (key events, loading); every byte of it
// is read and written whole.
#include <array>
#include <cstdint>
#include <functional>

#include "app/device_pages.h"
#include "device/keyboard_lighting.h"
#include "device/keyboard_records.h"
#include "pages/lighting/light_frame.h"
#include "pages/lighting/soft_light.h"

namespace kavulo {

struct KeyboardEffectState {
  using Byte = SharedValue<uint8_t>;
  using Keys = std::array<Byte, kLogicalKeyCount>;
  // One byte per column of the key matrix, bit r = row r.
  using Matrix = std::array<Byte, kMatrixColumns>;
  enum MatrixId { kLeftUp, kRightUp, kRightDown, kLeftDown, kMatrixCount };
  enum Glow : uint8_t { kIdle = 0, kRising = 1, kFalling = 2 };

  Byte position;  // breathing, four-colour breathing, column wave, phased animation
  Byte phase;     // phased animation 0..4
  Keys level, hue;
  Byte hue_counter;
  Keys glow, held;
  std::array<Matrix, kMatrixCount> matrices;
  Byte spectrum_position, preset_index, four_colour_index;
  Byte sweep_position;
  Keys sweep_fade, sweep_hue;
  BlinkState blink;              // value: the wheel position
  BlinkState four_colour_blink;  // value: the colour index
  // Written by the key events, read by the per-key reaction of the per-LED entries.
  Keys key_event_state, key_event_level;
};

class KeyboardEffects {
 public:
  // The keyboard's sleeps inside a step (the blink steps); a stop of the light thread cuts them.
  using Pause = std::function<void(int ms)>;
  // What the blink steps pause before they compute.
  static constexpr int kBlinkPauseMs = 100;

  KeyboardEffects(const SoftLightState& light, LightFrameView frame);
  void SetPause(Pause pause) { pause_ = std::move(pause); }

  // Effect steps, modes 0..13.
  void KeyboardBreathingEffect();
  void KeyboardStaticEffect();
  void KeyboardBlinkEffect();
  void KeyboardRippleEffect();
  void KeyboardPatternSweepEffect();
  void KeyboardColumnWaveEffect();
  void KeyboardNeighbourGlowEffect();
  void KeyboardSpectrumEffect();
  void KeyboardRainbowCycleEffect();
  void KeyboardCentreRippleEffect();
  void KeyboardPhasedAnimationEffect();
  void KeyboardFourColourBreathingEffect();
  void KeyboardFourColourBlinkEffect();
  void KeyboardLightsOffEffect();

  // Key events of logical keys (type 1 pressed, 2 released; others do nothing).
  void OnKeyboardKeyEvent(int key, int type);
  void KeyboardKeyLightEvent(int key, int type);
  int IsNeighbourKeyHeld(int column, int row, int key) const;
  void RecordKeyEvent(int key, int type);

  // Helpers of the steps and of the loader.
  void LightMatrixKeys();
  void SeedRainbowHues();
  void SetCentreRippleBits();
  void ResetKeyboardEffectState();
  void SeedRippleAtKey(int key);
  void SpreadBitMatrices();
  uint8_t StepWavePosition1(uint8_t direction, uint8_t limit);
  void DecayKeyLevel(int key);

  KeyboardEffectState& state() { return s_; }
  const KeyboardEffectState& state() const { return s_; }

 private:
  // Decays every key and shows it in its hue (colour cycle) or the fixed colour, at its level.
  void DecayAndShowKeys(const SoftLightValues& v);
  // A key lit by the phased animation and the matrices: full level and, with colour cycle, the
  // next hue of the counter.
  void LightKey(int key, bool colour_cycle);
  void SetMatrixBit(int column, int row);

  const SoftLightState& light_;
  LightFrameView frame_;
  Pause pause_;
  KeyboardEffectState s_;
};

}  // namespace kavulo
