#include "device/mouse_protocol.h"

#include <algorithm>

#include "platform/core/trace.h"

namespace kavulo {

MouseProtocol::MouseProtocol(HidCommandChannel& channel, DeviceRecordIo& io) : channel_(channel), io_(io) {
  button_positions_.fill(kNoButtonPosition);
}

int MouseProtocol::ReadDeviceTables(bool driver_mode) {
  if (!channel_.IsOpen()) return kDeviceNoReply;
  std::vector<uint8_t> keys;
  const int result = io_.ReadMouseTables(&keys, driver_mode);
  if (driver_mode) return result;
  const int count = io_.config_block().key_position_count();
  // A key map read under a configuration block that did not arrive is no key map.
  if (result != kDeviceOk || 3u * count > key_map_.size() || keys.size() < 3u * count) {
    DebugTrace("mouse key map not read whole: the button positions stay as they were");
    return result == kDeviceOk ? kDeviceNoReply : result;
  }
  key_map_.fill(0);
  std::copy_n(keys.begin(), 3 * count, key_map_.begin());
  table_positions_ = count;
  button_positions_ = BuildButtonLedMap(key_map_, count);
  return result;
}

int MouseProtocol::ReadProfileBlock(uint8_t* profile) {
  std::vector<uint8_t> data;
  uint8_t p = 0;
  const int r = io_.ReadActiveProfileBlock(&data, &p);
  if (r != kDeviceOk) return kDeviceNoReply;
  block_.bytes.fill(0);
  std::copy_n(data.begin(), std::min(data.size(), MouseProfileBlock::kSize), block_.bytes.begin());
  block_.bytes[0] = p;
  mirror_ = block_.Mirror();
  block_.bytes[9] = 0;
  if (profile) *profile = p;
  return kDeviceOk;
}

int MouseProtocol::WriteProfileBlock(uint8_t profile, const MouseProfileBlock& block) {
  return io_.WriteProfileBlock(profile, block.bytes);
}

int MouseProtocol::WriteKeyAssignments(uint8_t profile, uint16_t product_id,
                                       std::span<const KeyListRecord> assignments) {
  if (!channel_.IsOpen()) {
    DebugTrace("mouse key table not written: the command channel is closed");
    return kDeviceNoReply;
  }
  // Without the device's own table every unmapped position would be written as zero, and with a
  // transfer size left over from before the write would run into the next profiles' tables.
  if (!tables_read()) ReadDeviceTables(false);
  if (!tables_read()) {
    DebugTrace("mouse key table unknown: the key assignments are not written");
    return kDeviceNoReply;
  }
  const KeyTablePlace place = MouseKeyTablePlace(io_.HasOnboardProfiles(), product_id, profile);
  std::vector<uint8_t> table = BuildMouseKeyTable(key_map_, table_positions(), button_positions_, assignments);
  if (table.empty() || table.size() > place.stride || !channel_.SetTransferSize(static_cast<uint32_t>(table.size()))) {
    DebugTrace("mouse key table of %zu bytes does not fit its place of %u", table.size(), place.stride);
    return kDeviceBadArgument;
  }
  return io_.WriteKeyTable(profile, table, place.stride);
}

}  // namespace kavulo
