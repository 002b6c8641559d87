#pragma once
// What a mouse keeps on the wire and in memory: its 74-byte on-board profile block, the six
// system settings, the factory functions of its twenty logical buttons and their key positions,
// the key table it is sent, and the sensor's stage colours and key registers of a mouse in driver
// mode.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/device_records.h"
#include "device/profile_data.h"

namespace kavulo {

class HidFilterControl;

// The light mode byte; 9 and up play the profile's custom animation.
enum MouseLightMode : uint8_t {
  kMouseColourWave = 0,
  kMouseBlink = 1,
  kMouseBreathing = 2,
  kMouseStatic = 3,
  kMouseFlow = 4,
  kMouseSpectrum = 5,
  kMouseFourColourBreathing = 6,
  kMouseFourColourBlink = 7,
  kMouseLightsOff = 8,
  kMouseFirstCustomMode = 9,
};

inline constexpr int kMouseDpiStageCount = 5;
// The sensor of a mouse in driver mode knows levels 0..20 (200..4200 DPI).
inline constexpr int kDriverHighestLevel = 20;
inline constexpr int kMouseLogicalButtons = 20;
inline constexpr uint8_t kNoButtonPosition = 126;

// "DoubleClickTime", "MouseSpeed", "PointerPrecision", "ScorllPage", "WheelScorlllinse" and the
// polling-rate index; three words, the first value in the low half.
struct MouseSystemSettings {
  uint16_t double_click_time = 0;
  uint16_t mouse_speed = 0;
  uint16_t pointer_precision = 0;
  uint16_t scroll_page = 0;
  uint16_t wheel_lines = 0;
  uint16_t polling_rate = 0;
  bool operator==(const MouseSystemSettings&) const = default;
  static MouseSystemSettings FromWords(const std::array<uint32_t, 3>& words);
  std::array<uint32_t, 3> ToWords() const;
};

// What the mirror of the device's lights holds after a profile read (21 bytes).
struct MouseLightMirror {
  static constexpr size_t kSize = 21;
  std::array<uint8_t, kSize> bytes{};
  uint8_t profile() const { return bytes[0]; }
  uint8_t mode() const { return bytes[1]; }
  uint8_t brightness() const { return bytes[2]; }
  uint8_t speed() const { return bytes[3]; }
  uint8_t direction() const { return bytes[4]; }
  uint8_t colour_cycle() const { return bytes[5]; }
  // Bytes 1..8 from the light settings' first eight bytes.
  void TakeLight(const LightSettings& light);
  // LightSettings bytes 0..7 from mirror bytes 1..8 (the rest of `light` kept).
  LightSettings ToLight(LightSettings light) const;
};

// The 74 bytes of one on-board profile (at profile × 128 with on-board profiles, else at 0).
struct MouseProfileBlock {
  static constexpr size_t kSize = 74;
  static constexpr size_t kStageOffset = 14;
  static constexpr size_t kStageRecordSize = 9;
  std::array<uint8_t, kSize> bytes{};

  struct Inputs {
    uint8_t active_slot = 0;
    LightSettings light;
    std::vector<DpiStageRecord> stages;
    int active_stage = 0;
    MouseSystemSettings system;
    int game_mode_count = 0;
    int screen_width = 0, screen_height = 0;
    std::vector<CorrectSet> correct_sets;
    uint32_t indicator_colour = 0;  // ARGB
  };
  // The block as it is written: custom modes (9 and up) as 0, the speed as 2 − index, the first
  // five stages, the first selected calibration set.
  static MouseProfileBlock Build(const Inputs& in);
  uint8_t active_stage() const { return bytes[12]; }
  // Bytes 71..73: the game mode's indicator colour (red, green, blue; alpha not kept).
  static constexpr size_t kIndicatorColourByte = 71;
  uint32_t indicator_colour() const;
  void SetIndicatorColour(uint32_t argb);
  // The mirror of a block read back: modes 7 and 6 are taken as 1 and 2, the speed back to an
  // index (brightness and speed clamped to their tables).
  MouseLightMirror Mirror() const;
};

// The factory function {type, b1, b2} of each logical button; a button's key position is the one
// holding its factory code.
extern const std::array<std::array<uint8_t, 3>, kMouseLogicalButtons> MouseButtonDefaults;

// Logical button → key position (kNoButtonPosition: none), from the key map of `position_count`
// positions (3 bytes each).
std::array<uint8_t, kMouseLogicalButtons> BuildButtonLedMap(std::span<const uint8_t> key_map, int position_count);

// The key table written for a profile: the first 3 × count bytes of the key map, with each mapped
// button's assignment at its position. The consumer key 12 and the sensor keys 13..15 never go
// into the key map; buttons beyond the list are skipped.
std::vector<uint8_t> BuildMouseKeyTable(std::span<const uint8_t> key_map, int position_count,
                                        const std::array<uint8_t, kMouseLogicalButtons>& button_positions,
                                        std::span<const KeyListRecord> assignments);

// Where a profile's key table lies: profile index and stride.
struct KeyTablePlace {
  uint32_t profile_index = 0;
  uint32_t stride = 512;
};
KeyTablePlace MouseKeyTablePlace(bool has_onboard_profiles, uint16_t product_id, uint8_t profile);

// The 16 colours the sensor shows its stages in; the index of the first equal to (r, g, b), or
// -1 when none is.
extern const std::array<std::array<uint8_t, 3>, 16> SensorStageColours;
int SensorStageColourIndex(uint8_t red, uint8_t green, uint8_t blue);

// The sensor keys (logical buttons 13..15) of the models that have them: the profile document's
// list of their values, the registers and the factory values. Other models have none.
struct SensorKeyModel {
  uint16_t product_id;
  const char* list_name;  // "KeyValueList", "KeyValueList1", "KeyValueList2"
  int key_count;          // registers written
  std::array<int, 3> defaults;
};
const SensorKeyModel* FindSensorKeyModel(uint16_t product_id);
inline constexpr int kMaxSensorKeyValue = 28;
// Writes sensor key `key`'s register; false (nothing written) for a value outside 0..28 or a key
// the model does not have.
bool WriteSensorKey(HidFilterControl& filter, const SensorKeyModel& model, int key, int value);

// Which filter path a key edit of logical button k concerns: 0 the mouse filter, 1 the keyboard
// filter, 2 the HID filter, 3 the sensor keys; -1 for the DPI buttons 5..9, which leave it as it
// was.
int EditedKeyPathOf(int logical_button);

}  // namespace kavulo
