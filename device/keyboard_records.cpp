#include "device/keyboard_records.h"

#include <algorithm>

namespace kavulo {

// Type 32 with b1 0 is a plain key whose b2 is its HID keyboard usage; b1 alone is a modifier.
const std::array<KeyCode, kLogicalKeyCount> KeyboardKeyCodes = {{
    {32, 0, 0x29},  {32, 0, 0x3a},  {32, 0, 0x3b},  {32, 0, 0x3c},  {32, 0, 0x3d},  {32, 0, 0x3e},   // 0
    {32, 0, 0x3f},  {32, 0, 0x40},  {32, 0, 0x41},  {32, 0, 0x42},  {32, 0, 0x43},  {32, 0, 0x44},   // 6
    {32, 0, 0x45},  {32, 0, 0x46},  {32, 0, 0x47},  {32, 0, 0x48},  {160, 0x03, 0}, {160, 0x24, 0},  // 12
    {32, 0, 0x00},  {32, 0, 0x00},  {32, 0, 0x00},  {32, 0, 0x35},  {32, 0, 0x1e},  {32, 0, 0x1f},   // 18
    {32, 0, 0x20},  {32, 0, 0x21},  {32, 0, 0x22},  {32, 0, 0x23},  {32, 0, 0x24},  {32, 0, 0x25},   // 24
    {32, 0, 0x26},  {32, 0, 0x27},  {32, 0, 0x2d},  {32, 0, 0x2e},  {32, 0, 0x2a},  {32, 0, 0x49},   // 30
    {32, 0, 0x4a},  {32, 0, 0x4b},  {32, 0, 0x53},  {32, 0, 0x54},  {32, 0, 0x55},  {32, 0, 0x56},   // 36
    {32, 0, 0x2b},  {32, 0, 0x14},  {32, 0, 0x1a},  {32, 0, 0x08},  {32, 0, 0x15},  {32, 0, 0x17},   // 42
    {32, 0, 0x1c},  {32, 0, 0x18},  {32, 0, 0x0c},  {32, 0, 0x12},  {32, 0, 0x13},  {32, 0, 0x2f},   // 48
    {32, 0, 0x30},  {32, 0, 0x31},  {32, 0, 0x4c},  {32, 0, 0x4d},  {32, 0, 0x4e},  {32, 0, 0x5f},   // 54
    {32, 0, 0x60},  {32, 0, 0x61},  {32, 0, 0x00},  {32, 0, 0x39},  {32, 0, 0x04},  {32, 0, 0x16},   // 60
    {32, 0, 0x07},  {32, 0, 0x09},  {32, 0, 0x0a},  {32, 0, 0x0b},  {32, 0, 0x0d},  {32, 0, 0x0e},   // 66
    {32, 0, 0x0f},  {32, 0, 0x33},  {32, 0, 0x34},  {32, 0, 0x28},  {32, 0, 0x5c},  {32, 0, 0x5d},   // 72
    {32, 0, 0x5e},  {32, 0, 0x8a},  {32, 0, 0x8b},  {32, 0, 0x90},  {32, 0, 0x91},  {32, 0, 0x88},   // 78
    {32, 0x02, 0},  {32, 0, 0x1d},  {32, 0, 0x1b},  {32, 0, 0x06},  {32, 0, 0x19},  {32, 0, 0x05},   // 84
    {32, 0, 0x11},  {32, 0, 0x10},  {32, 0, 0x36},  {32, 0, 0x37},  {32, 0, 0x38},  {32, 0x20, 0},   // 90
    {32, 0, 0x52},  {32, 0, 0x59},  {32, 0, 0x5a},  {32, 0, 0x5b},  {32, 0, 0x87},  {32, 0, 0x89},   // 96
    {32, 0, 0x64},  {32, 0, 0x85},  {32, 0, 0x32},  {32, 0x01, 0},  {32, 0x08, 0},  {32, 0x04, 0},   // 102
    {32, 0, 0x2c},  {32, 0x40, 0},  {160, 0x01, 0}, {32, 0, 0x65},  {32, 0x10, 0},  {32, 0, 0x50},   // 108
    {32, 0, 0x51},  {32, 0, 0x4f},  {32, 0, 0x62},  {32, 0, 0x63},  {32, 0, 0x58},  {32, 0, 0x57},   // 114
    {208, 0xa2, 1}, {208, 0xa2, 2}, {208, 0xa2, 3}, {208, 0xa2, 4}, {208, 0xa2, 5}, {32, 0x80, 0},   // 120
}};

uint8_t KeyLedMaps::KeyAtPosition(uint8_t p) const {
  if (p == kNoKeySlot) return kNoLogicalKey;
  for (int k = 0; k < kLogicalKeyCount; ++k) {
    if (key_position[k] == p) return static_cast<uint8_t>(k);
  }
  return kNoLogicalKey;
}

std::array<uint8_t, kLogicalKeyCount> FindKeyPositions(const KeyMap& key_map, int position_count) {
  std::array<uint8_t, kLogicalKeyCount> positions;
  positions.fill(kNoKeySlot);
  const int count = std::clamp(position_count, 0, kMaxKeyPositions);
  for (int k = 0; k < kLogicalKeyCount; ++k) {
    for (int p = 0; p < count; ++p) {
      const KeyCode at{key_map[3 * p], key_map[3 * p + 1], key_map[3 * p + 2]};
      if (at == KeyboardKeyCodes[k]) {
        positions[k] = static_cast<uint8_t>(p);
        break;
      }
    }
  }
  return positions;
}

KeyLedMaps BuildKeyLedMaps(const KeyMap& key_map, const LightMap& light_map, int position_count) {
  KeyLedMaps maps;
  maps.key_position = FindKeyPositions(key_map, position_count);
  // Every mapped key gets its LED, also those whose index is past the position count.
  for (int k = 0; k < kLogicalKeyCount; ++k)
    if (maps.key_position[k] != kNoKeySlot) maps.key_led[k] = light_map[maps.key_position[k]];
  return maps;
}

KeyMap BuildKeyTable(const KeyMap& key_map, int position_count, const KeyLedMaps& maps,
                     std::span<const KeyListRecord> assignments) {
  KeyMap table{};
  const int count = std::clamp(position_count, 0, kMaxKeyPositions);
  std::copy_n(key_map.begin(), 3 * count, table.begin());
  const size_t keys = std::min(assignments.size(), size_t{kLogicalKeyCount});
  for (size_t i = 0; i < keys; ++i) {
    const uint8_t p = maps.key_position[i];
    if (p == kNoKeySlot || p >= count) continue;
    std::copy_n(assignments[i].assignment, 3, table.begin() + 3 * p);
  }
  return table;
}

KeyboardKeySettings KeyboardKeySettings::FromWords(const std::array<uint32_t, 3>& w) {
  const auto low = [](uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); };
  const auto high = [](uint32_t v) { return static_cast<uint16_t>(v >> 16); };
  return {low(w[0]), high(w[0]), low(w[1]), high(w[1]), low(w[2]), high(w[2])};
}

std::array<uint32_t, 3> KeyboardKeySettings::ToWords() const {
  const auto pack = [](uint16_t low, uint16_t high) { return uint32_t{low} | uint32_t{high} << 16; };
  return {pack(repeat_rate, repeat_delay), pack(key6_flag, polling_rate), pack(w_flag, win_lock)};
}

KeyboardProfileBlock KeyboardProfileBlock::Build(uint8_t profile, const LightSettings& light,
                                                 const KeyboardKeySettings& keys) {
  KeyboardProfileBlock b;
  ProfileBlockHead head;
  head.profile = profile;
  head.light_mode = light.mode >= kFirstUnstoredMode ? 0 : light.mode;
  head.brightness = light.brightness;
  head.speed_index = light.speed;
  head.direction = light.direction;
  head.colour_cycle = light.mode == kStaticMode ? 0 : light.colour_cycle;
  head.red = light.red;
  head.green = light.green;
  head.blue = light.blue;
  PackProfileHead(head, b.bytes.data());
  b.bytes[kWFlagByte] = static_cast<uint8_t>(keys.w_flag);
  b.bytes[kKey6FlagByte] = static_cast<uint8_t>(keys.key6_flag);
  b.bytes[kWinLockByte] = static_cast<uint8_t>(keys.win_lock);
  b.bytes[kPollingRateByte] = static_cast<uint8_t>(keys.polling_rate);
  return b;
}

void KeyboardProfileBlock::SetRepeat(const KeyboardKeySettings& keys) {
  bytes[kRepeatRateByte] = static_cast<uint8_t>(keys.repeat_rate);
  bytes[kRepeatDelayByte] = static_cast<uint8_t>(keys.repeat_delay);
}

void CopyLightValues(const LightSettings& from, LightSettings* to) {
  to->mode = from.mode;
  to->brightness = from.brightness;
  to->speed = from.speed;
  to->direction = from.direction;
  to->colour_cycle = from.colour_cycle;
  to->red = from.red;
  to->green = from.green;
  to->blue = from.blue;
}

LightSettings KeyboardProfileBlock::Light(LightSettings light) const {
  const ProfileBlockHead h = UnpackProfileHead(bytes.data());
  CopyLightValues({h.light_mode, h.brightness, h.speed_index, h.direction, h.colour_cycle, h.red, h.green, h.blue},
                  &light);
  return light;
}

KeyboardKeySettings KeyboardProfileBlock::KeyFlags(KeyboardKeySettings keys) const {
  keys.key6_flag = bytes[kKey6FlagByte];
  keys.win_lock = bytes[kWinLockByte];
  keys.w_flag = bytes[kWFlagByte];
  return keys;
}

KeyboardSettingsImage KeyboardSettingsImage::ForGameMode(uint8_t active_slot, LightSettings light,
                                                         const KeyboardKeySettings& keys) {
  KeyboardSettingsImage image;
  image.SetProfile(active_slot);
  if (light.mode >= KeyboardProfileBlock::kFirstUnstoredMode) light.mode = 0;
  image.SetLight(light);
  image.SetWFlag(keys.w_flag != 0 ? 1 : 0);
  image.SetKey6Flag(keys.key6_flag != 0 ? 1 : 0);
  image.SetWinLock(keys.win_lock != 0 ? 1 : 0);
  image.SetPollingRate(static_cast<uint8_t>(keys.polling_rate));
  image.SetRepeatRate(static_cast<uint8_t>(keys.repeat_rate));
  image.SetRepeatDelay(static_cast<uint8_t>(keys.repeat_delay));
  return image;
}

ProfileBlockHead KeyboardSettingsImage::head() const {
  return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8]};
}

KeyboardProfileBlock KeyboardSettingsImage::ToDevice() const {
  KeyboardProfileBlock block;
  block.bytes = bytes;
  // The speed byte wraps as it is.
  block.bytes[KeyboardProfileBlock::kSpeedByte] =
      static_cast<uint8_t>(kMaxSpeedIndex - bytes[KeyboardProfileBlock::kSpeedByte]);
  return block;
}

int WriteKeyboardSettings(HidCommandChannel& channel, int slot, const KeyboardSettingsImage& image) {
  const KeyboardProfileBlock block = image.ToDevice();
  const ProfileBlockLayout layout = ProfileLayout(RecordKind::kKeyboard);
  return channel.WriteMemory(block.bytes.data(), layout.size, static_cast<uint32_t>(slot) * layout.stride);
}

}  // namespace kavulo
