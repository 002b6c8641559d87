#pragma once
// A mouse's transactions on its command channel, wired or behind the 2.4 GHz receiver, with what
// it keeps of the device between them: the key map read at attach, the logical buttons' key
// positions and the profile block last read.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "device/device_records.h"
#include "device/mouse_records.h"

namespace kavulo {

class MouseProtocol {
 public:
  // `io` (a mouse's) carries the transactions and the configuration block; both outlive this
  // object.
  MouseProtocol(HidCommandChannel& channel, DeviceRecordIo& io);

  // Reads the configuration block and the key map and rebuilds the button positions; the key map
  // is taken over only when read whole. In driver mode nothing is read: the configuration block
  // gets the sensor's fixed DPI values. Nothing is sent while the channel is closed.
  int ReadDeviceTables(bool driver_mode);
  bool tables_read() const { return table_positions_ >= 0; }
  int table_positions() const { return table_positions_ < 0 ? 0 : table_positions_; }
  const std::array<uint8_t, 512>& key_map() const { return key_map_; }
  const std::array<uint8_t, kMouseLogicalButtons>& button_positions() const { return button_positions_; }

  // Reads the active profile's block: byte 0 holds the profile number, byte 9 is cleared. With
  // the channel closed the block is zero with the last number. 0 when the receiver has no mouse
  // linked or a read failed. The caller reports the read (DeviceRecordIo::SendProfileRead).
  int ReadProfileBlock(uint8_t* profile);
  const MouseProfileBlock& profile_block() const { return block_; }
  MouseProfileBlock& profile_block() { return block_; }
  const MouseLightMirror& mirror() const { return mirror_; }
  MouseLightMirror& mirror() { return mirror_; }

  // The block at its profile's place; 0 when the receiver lost its link or the channel is closed.
  int WriteProfileBlock(uint8_t profile, const MouseProfileBlock& block);
  // The key table of a profile: the key map as read, with each mapped button's assignment. When
  // the tables were never read whole they are read first, so that the device's own codes are
  // kept and only this profile's table is written.
  int WriteKeyAssignments(uint8_t profile, uint16_t product_id, std::span<const KeyListRecord> assignments);

 private:
  HidCommandChannel& channel_;
  DeviceRecordIo& io_;
  std::array<uint8_t, 512> key_map_{};
  std::array<uint8_t, kMouseLogicalButtons> button_positions_;
  int table_positions_ = -1;
  MouseProfileBlock block_;
  MouseLightMirror mirror_;
};

}  // namespace kavulo
