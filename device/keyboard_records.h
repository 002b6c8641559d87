#pragma once
// What a keyboard keeps on the wire and in memory: the program's 126 logical keys and their
// factory codes, the key map and light map read from the device, the mapping of logical keys onto
// key positions and LED slots, the 25-byte profile block and the key settings of the profile.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "device/device_records.h"
#include "device/profile_data.h"

namespace kavulo {

// Logical keys 0..125 are the same on every keyboard layout; 126 means no key.
inline constexpr int kLogicalKeyCount = 126;
inline constexpr uint8_t kNoLogicalKey = 126;
// A key without a key position or LED slot.
inline constexpr uint8_t kNoKeySlot = 255;

// One key function as three bytes (type, b1, b2).
struct KeyCode {
  uint8_t type = 0, b1 = 0, b2 = 0;
  bool operator==(const KeyCode&) const = default;
};

// The factory function of each logical key.
extern const std::array<KeyCode, kLogicalKeyCount> KeyboardKeyCodes;

// The key map and the light map as read from the device: 3 bytes per key position, 1 byte (the
// LED slot) per key position. The tables hold at most 512 bytes, so at most 170 positions.
inline constexpr size_t kKeyTableSize = 512;
inline constexpr int kMaxKeyPositions = static_cast<int>(kKeyTableSize / 3);
using KeyMap = std::array<uint8_t, kKeyTableSize>;
using LightMap = std::array<uint8_t, kKeyTableSize>;

// Logical key → key position and logical key → LED slot (kNoKeySlot: none).
struct KeyLedMaps {
  std::array<uint8_t, kLogicalKeyCount> key_position{};
  std::array<uint8_t, kLogicalKeyCount> key_led{};
  KeyLedMaps() { Clear(); }
  void Clear() {
    key_position.fill(kNoKeySlot);
    key_led.fill(kNoKeySlot);
  }
  // The lowest logical key sitting at key position p, or kNoLogicalKey.
  uint8_t KeyAtPosition(uint8_t p) const;
};

// Each logical key's lowest key position among the first `position_count` whose triple equals its
// factory code (kNoKeySlot: none).
std::array<uint8_t, kLogicalKeyCount> FindKeyPositions(const KeyMap& key_map, int position_count);

// Each logical key takes the lowest key position whose triple equals its factory code, and the
// LED slot the light map gives that position. Every mapped key gets its LED slot, whatever its
// index.
KeyLedMaps BuildKeyLedMaps(const KeyMap& key_map, const LightMap& light_map, int position_count);

// The key table to write for a profile: the key map as read, with every mapped logical key's
// assignment at its position. `assignments[i]` belongs to logical key i.
KeyMap BuildKeyTable(const KeyMap& key_map, int position_count, const KeyLedMaps& maps,
                     std::span<const KeyListRecord> assignments);

// Repeat rate, repeat delay index (0..3, delay = index × 250 + 250 ms), 6-key flag, polling-rate
// index (0..3), W-key flag, Win-lock flag: the profile's "SystemStages".
struct KeyboardKeySettings {
  uint16_t repeat_rate = 0;
  uint16_t repeat_delay = 0;
  uint16_t key6_flag = 0;
  uint16_t polling_rate = 0;
  uint16_t w_flag = 0;
  uint16_t win_lock = 0;
  bool operator==(const KeyboardKeySettings&) const = default;

  // Three words, low half first: rate | delay << 16, 6-key | polling << 16, W | Win-lock << 16.
  static KeyboardKeySettings FromWords(const std::array<uint32_t, 3>& words);
  std::array<uint32_t, 3> ToWords() const;
};

// Mode, brightness, speed, direction, colour cycle and colour; the wheel position and the other
// bytes stay as `to` has them.
void CopyLightValues(const LightSettings& from, LightSettings* to);

// The 25 bytes of one on-board profile.
struct KeyboardProfileBlock {
  static constexpr size_t kSize = 25;
  // Where the fields lie; bytes 0..8 are the head every profile block shares.
  static constexpr size_t kProfileByte = 0;
  static constexpr size_t kSpeedByte = 3;
  static constexpr size_t kWFlagByte = 19;
  static constexpr size_t kKey6FlagByte = 20;
  static constexpr size_t kWinLockByte = 21;
  static constexpr size_t kPollingRateByte = 22;
  // The repeat rate and delay: from the main window's own keyboard page, and from a game mode's
  // profile document when it is applied (SetRepeat).
  static constexpr size_t kRepeatRateByte = 23;
  static constexpr size_t kRepeatDelayByte = 24;
  static constexpr uint8_t kStaticMode = 1;
  static constexpr uint8_t kFirstUnstoredMode = 16;
  std::array<uint8_t, kSize> bytes{};

  // The block as it is written: the caller's profile byte, the light settings (modes from 16 on
  // as 0, no colour cycle in static mode) and the key flags; repeat rate and delay stay 0.
  static KeyboardProfileBlock Build(uint8_t profile, const LightSettings& light, const KeyboardKeySettings& keys);
  // Bytes 23 and 24: the repeat rate and the repeat-delay index (low bytes), which a game mode's
  // block carries when it is written from the profile document.
  void SetRepeat(const KeyboardKeySettings& keys);
  // `light` with the values the block holds (speed back to an index; brightness and speed
  // clamped to their tables).
  LightSettings Light(LightSettings light) const;
  // The three key flags the device keeps; the other three values stay as `keys` has them.
  KeyboardKeySettings KeyFlags(KeyboardKeySettings keys) const;
};
static_assert(KeyboardProfileBlock::kRepeatDelayByte + 1 == KeyboardProfileBlock::kSize);

// The main window's image of the shown game mode's keyboard block: the layout of
// KeyboardProfileBlock with the speed as an index (the device keeps 2 − index).
struct KeyboardSettingsImage {
  // Cleared whenever the image takes a profile's values.
  static constexpr size_t kReadMarkByte = 9;
  std::array<uint8_t, KeyboardProfileBlock::kSize> bytes{};

  // A game mode's block as its document gives it, with the active slot in byte 0: a light mode
  // from 16 on (a custom animation) stored as 0, the key flags as 0 or 1, the key settings whole.
  static KeyboardSettingsImage ForGameMode(uint8_t active_slot, LightSettings light, const KeyboardKeySettings& keys);

  // The block in the device's form.
  KeyboardProfileBlock ToDevice() const;
  void SetProfile(uint8_t slot) { bytes[KeyboardProfileBlock::kProfileByte] = slot; }
  // The head as it stands (nothing clamped; the speed an index).
  ProfileBlockHead head() const;
  void ClearReadMark() { bytes[kReadMarkByte] = 0; }
  uint8_t w_flag() const { return bytes[KeyboardProfileBlock::kWFlagByte]; }
  uint8_t key6_flag() const { return bytes[KeyboardProfileBlock::kKey6FlagByte]; }
  uint8_t win_lock() const { return bytes[KeyboardProfileBlock::kWinLockByte]; }
  uint8_t polling_rate() const { return bytes[KeyboardProfileBlock::kPollingRateByte]; }
  uint8_t repeat_rate() const { return bytes[KeyboardProfileBlock::kRepeatRateByte]; }
  uint8_t repeat_delay() const { return bytes[KeyboardProfileBlock::kRepeatDelayByte]; }
  void SetWFlag(uint8_t on) { bytes[KeyboardProfileBlock::kWFlagByte] = on; }
  void SetKey6Flag(uint8_t on) { bytes[KeyboardProfileBlock::kKey6FlagByte] = on; }
  void SetWinLock(uint8_t on) { bytes[KeyboardProfileBlock::kWinLockByte] = on; }
  void SetPollingRate(uint8_t option) { bytes[KeyboardProfileBlock::kPollingRateByte] = option; }
  void SetRepeatRate(uint8_t rate) { bytes[KeyboardProfileBlock::kRepeatRateByte] = rate; }
  void SetRepeatDelay(uint8_t index) { bytes[KeyboardProfileBlock::kRepeatDelayByte] = index; }
  // The light settings of the shown profile into the head (bytes 1..8, the speed an index);
  // byte 9 cleared.
  void SetLight(const LightSettings& light) { StoreImageLight(light, bytes); }
};

// The image, in the device's form, to on-board profile `slot` (at slot × 25).
int WriteKeyboardSettings(HidCommandChannel& channel, int slot, const KeyboardSettingsImage& image);

}  // namespace kavulo
