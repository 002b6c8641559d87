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
  // Where the fields lie; bytes 0..8 are the head every profile block shares.
  static constexpr size_t kProfileByte = 0;
  static constexpr size_t kSpeedByte = 3;
  // Written as 0 and cleared after a read.
  static constexpr size_t kReadMarkByte = 9;
  static constexpr size_t kPollingRateByte = 11;
  static constexpr size_t kActiveStageByte = 12;
  // Five DpiStageRecords.
  static constexpr size_t kStageOffset = 14;
  static constexpr size_t kStageRecordSize = 9;
  static constexpr size_t kGameModeCountByte = 59;
  // Screen width and height, 16 bits each, low byte first.
  static constexpr size_t kScreenSizeOffset = 60;
  // Minimum square and pixel threshold of the selected calibration set.
  static constexpr size_t kCorrectSetOffset = 64;
  // The sensor calibration's result (two bytes), also written and read on their own.
  static constexpr size_t kCalibrationOffset = 66;
  // A settings write of the main window's mouse page sends the block up to here.
  static constexpr size_t kSettingsWriteSize = 69;
  // Red, green, blue of the indicator colour.
  static constexpr size_t kIndicatorOffset = 71;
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
  // The game mode's indicator colour at kIndicatorOffset (red, green, blue; alpha not kept).
  uint32_t indicator_colour() const;
  void SetIndicatorColour(uint32_t argb);
  // The mirror of a block read back: modes 7 and 6 are taken as 1 and 2, the speed back to an
  // index (brightness and speed clamped to their tables).
  MouseLightMirror Mirror() const;
};
static_assert(MouseProfileBlock::kStageRecordSize == sizeof(DpiStageRecord));
static_assert(MouseProfileBlock::kStageOffset + kMouseDpiStageCount * MouseProfileBlock::kStageRecordSize ==
              MouseProfileBlock::kGameModeCountByte);
static_assert(MouseProfileBlock::kScreenSizeOffset + 4 == MouseProfileBlock::kCorrectSetOffset);
static_assert(MouseProfileBlock::kCalibrationOffset + 2 <= MouseProfileBlock::kSettingsWriteSize);
static_assert(MouseProfileBlock::kSettingsWriteSize <= MouseProfileBlock::kIndicatorOffset);
static_assert(MouseProfileBlock::kIndicatorOffset + 3 == MouseProfileBlock::kSize);

// The main window's image of the shown game mode's mouse block: the layout of MouseProfileBlock
// with the speed as an index (the device keeps 2 − index).
struct MouseSettingsImage {
  std::array<uint8_t, MouseProfileBlock::kSize> bytes{};

  // A block as the device holds it, taken as the image of `profile`: no read mark, the speed an index.
  static MouseSettingsImage FromDevice(const MouseProfileBlock& block, uint8_t profile);
  // The block in the device's form.
  MouseProfileBlock ToDevice() const;
  // The head as it stands (nothing clamped; the speed an index).
  ProfileBlockHead head() const;
  void SetProfile(uint8_t profile) { bytes[MouseProfileBlock::kProfileByte] = profile; }
  void SetGameModeCount(uint8_t count) { bytes[MouseProfileBlock::kGameModeCountByte] = count; }
  void ClearReadMark() { bytes[MouseProfileBlock::kReadMarkByte] = 0; }
  // The light settings of the shown profile into the head (bytes 1..8, the speed an index); the
  // read mark (byte 9) cleared.
  void SetLight(const LightSettings& light) { StoreImageLight(light, bytes); }
  uint8_t polling_rate() const { return bytes[MouseProfileBlock::kPollingRateByte]; }
  void SetPollingRate(uint8_t option) { bytes[MouseProfileBlock::kPollingRateByte] = option; }
  uint8_t active_stage() const { return bytes[MouseProfileBlock::kActiveStageByte]; }
  void SetActiveStage(uint8_t stage) { bytes[MouseProfileBlock::kActiveStageByte] = stage; }
  // Stages 0..4: the whole record, or its active flag and DPI; other stages read as zero and
  // are not written.
  DpiStageRecord stage(int n) const;
  void SetStage(int n, const DpiStageRecord& record);
  void SetStageActive(int n, bool on);
  void SetStageDpi(int n, uint16_t dpi);
};

// The image's settings (kSettingsWriteSize bytes, in the device's form) to on-board profile `slot`.
int WriteMouseSettings(HidCommandChannel& channel, int slot, const MouseSettingsImage& image);
// The calibration result in on-board profile `slot`: read (both 0 unless read whole) and written.
int ReadMouseCalibration(HidCommandChannel& channel, int slot, std::array<uint8_t, 2>* result);
int WriteMouseCalibration(HidCommandChannel& channel, int slot, const std::array<uint8_t, 2>& result);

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
