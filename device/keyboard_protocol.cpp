#include "device/keyboard_protocol.h"

#include <algorithm>
#include <new>

#include "platform/core/trace.h"

namespace kavulo {

KeyboardProtocol::KeyboardProtocol(HidCommandChannel& channel, DeviceRecordIo& io) : channel_(channel), io_(io) {}

int KeyboardProtocol::ReadDeviceTables() {
  if (!channel_.IsOpen()) return kDeviceNoReply;
  std::vector<uint8_t> keys, leds;
  const int result = io_.ReadKeyboardTables(&keys, &leds);
  const int count = io_.config_block().key_position_count();
  // A table read under a configuration block that did not arrive is no table.
  if (result != kDeviceOk || count > kMaxKeyPositions || keys.size() < 3u * count || leds.size() < size_t(count)) {
    DebugTrace("key tables not read whole: the key maps stay as they were");
    return result == kDeviceOk ? kDeviceNoReply : result;
  }
  key_map_.fill(0);
  light_map_.fill(0);
  std::copy_n(keys.begin(), 3 * count, key_map_.begin());
  std::copy_n(leds.begin(), count, light_map_.begin());
  table_positions_ = count;
  maps_ = BuildKeyLedMaps(key_map_, light_map_, count);
  return result;
}

int KeyboardProtocol::ReadProfileBlock(KeyboardProfileBlock* block, uint8_t* profile) {
  std::vector<uint8_t> data;
  uint8_t p = 0;
  const int r = io_.ReadActiveProfileBlock(&data, &p);
  if (r != kDeviceOk) return r;
  std::copy_n(data.begin(), std::min(data.size(), KeyboardProfileBlock::kSize), block_.bytes.begin());
  block_.bytes[0] = p;
  block_.bytes[16] = 0;
  *block = block_;
  *profile = p;
  return kDeviceOk;
}

int KeyboardProtocol::WriteProfileBlock(uint8_t profile, const KeyboardProfileBlock& block) {
  return io_.WriteProfileBlock(profile, block.bytes);
}

int KeyboardProtocol::WriteKeyAssignments(uint8_t profile, std::span<const KeyListRecord> assignments) {
  // Without the device's own table every unmapped position would be written as zero.
  if (!tables_read() && channel_.IsOpen()) ReadDeviceTables();
  if (!tables_read() && channel_.IsOpen()) {
    DebugTrace("key table unknown: the key assignments are not written");
    return kDeviceNoReply;
  }
  const KeyMap table = BuildKeyTable(key_map_, table_positions(), maps_, assignments);
  return io_.WriteKeyTable(profile, table, static_cast<uint32_t>(kKeyTableSize));
}

int KeyboardProtocol::UploadMacros(std::span<const int> list, const std::string& folder) {
  const std::optional<MacroSet> set = LoadMacroSet(list, folder);
  if (!set || list.empty()) return io_.UploadMacroImage({});
  const uint64_t length = MacroImage::Length(*set);
  if (length > MacroImage::kMaxLength) return io_.CheckMacrosFit(static_cast<uint32_t>(length));
  std::vector<uint8_t> image;
  try {
    image = MacroImage::Build(*set);
  } catch (const std::bad_alloc&) {
    DebugTrace("no memory for a macro image of %llu bytes", static_cast<unsigned long long>(length));
    return kDeviceWriteFailed;
  }
  return io_.UploadMacroImage(image);
}

int KeyboardProtocol::MacrosFit(std::span<const int> list, const std::string& folder) {
  const std::optional<MacroSet> set = LoadMacroSet(list, folder);
  const uint64_t length = set ? MacroImage::Length(*set) : 0;
  const int too_large = io_.CheckMacrosFit(static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX)));
  if (!set || list.empty()) return 0;
  return too_large == 0 ? 1 : 0;
}

}  // namespace kavulo
