#pragma once
// A keyboard's transactions on its command channel, with what it keeps of the device between
// them: the key map and light map read at attach, the key/LED maps built from them and the
// profile block last read.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/device_records.h"
#include "device/keyboard_records.h"
#include "device/macro_image.h"

namespace kavulo {

class KeyboardProtocol {
 public:
  // `io` carries the transactions and the configuration block; both outlive this object.
  KeyboardProtocol(HidCommandChannel& channel, DeviceRecordIo& io);

  // Reads the configuration block, key map and light map and rebuilds the key/LED maps. The maps
  // are taken over only when both tables were read whole; a device with more key positions than
  // the tables hold is not mapped. Nothing is sent while the channel is closed.
  int ReadDeviceTables();
  bool tables_read() const { return table_positions_ >= 0; }
  // Key positions of the last successful table read (0 before the first).
  int table_positions() const { return table_positions_ < 0 ? 0 : table_positions_; }
  const KeyMap& key_map() const { return key_map_; }
  const LightMap& light_map() const { return light_map_; }
  const KeyLedMaps& maps() const { return maps_; }

  // Reads the active profile's block; byte 0 holds the profile number, byte 16 is cleared. With
  // the channel closed the block is zero with the last number. The caller reports the read once
  // it has taken the block over.
  int ReadProfileBlock(KeyboardProfileBlock* block, uint8_t* profile);
  const KeyboardProfileBlock& profile_block() const { return block_; }
  // Prepare, Begin, the block at its profile's place, End.
  int WriteProfileBlock(uint8_t profile, const KeyboardProfileBlock& block);
  // The key table of a profile: the key map as read with each mapped key's assignment. When the
  // tables were never read whole they are read first, so the device's own codes are kept.
  int WriteKeyAssignments(uint8_t profile, std::span<const KeyListRecord> assignments);
  // 0 when the image was sent (or there is nothing to send: empty list, unreadable library),
  // k > 0 when it is too large by (k − 1) × 4 .. k × 4 − 1 bytes (nothing sent), -1 when no
  // buffer could be had, a negative device result when the device refused it.
  int UploadMacros(std::span<const int> list, const std::string& folder);
  // 1 when the image of the list fits the macro memory; 0 otherwise, for an empty list and for
  // an unreadable library. Nothing is written.
  int MacrosFit(std::span<const int> list, const std::string& folder);

 private:
  HidCommandChannel& channel_;
  DeviceRecordIo& io_;
  KeyMap key_map_{};
  LightMap light_map_{};
  KeyLedMaps maps_;
  int table_positions_ = -1;
  KeyboardProfileBlock block_;
};

}  // namespace kavulo
