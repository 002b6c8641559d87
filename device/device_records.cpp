#include "device/device_records.h"

#include <algorithm>

#include "platform/core/trace.h"

namespace kavulo {

void DeviceConfigBlock::SetDriverModeDpi() {
  bytes[11] = 200;
  bytes[12] = 20;
  bytes[13] = 0;
  bytes[14] = 200;
  bytes[15] = 0;
}

int DpiForLevel(const DeviceConfigBlock& block, int level) { return level * block.dpi_step() + block.dpi_base(); }

bool LevelForDpi(const DeviceConfigBlock& block, int dpi, int* level) {
  const int step = block.dpi_step();
  if (step == 0) return false;  // every level has the same DPI: nothing to convert
  const int highest = block.highest_level();
  const int base = block.dpi_base();
  dpi = std::min(dpi, highest * step + base);
  // Below the base there is no level; the lowest one is meant, not -1.
  *level = std::clamp((dpi - base) / step, 0, highest);
  return true;
}

double PointerSpeedFactor(const DeviceConfigBlock& block, int level) {
  if (level <= 20) return 1.0;
  return DpiForLevel(block, level) / 4200.0;
}

ProfileBlockLayout ProfileLayout(RecordKind kind) {
  switch (kind) {
    case RecordKind::kKeyboard:
      return {25, 25};
    case RecordKind::kMouse:
      return {74, 128};
    case RecordKind::kPad:
      return {21, 64};
  }
  return {0, 0};
}

int WriteActiveProfileIndex(HidCommandChannel& channel, uint8_t profile) {
  return channel.WriteMemory(&profile, 1, kActiveProfileIndexOffset);
}

uint32_t ProfileBlockOffset(RecordKind kind, uint8_t profile, bool has_onboard_profiles) {
  return has_onboard_profiles ? uint32_t{profile} * ProfileLayout(kind).stride : 0;
}

ProfileBlockHead UnpackProfileHead(const uint8_t* b) {
  namespace B = ProfileHeadByte;
  ProfileBlockHead h;
  h.profile = b[B::kProfile];
  h.light_mode = b[B::kMode];
  h.brightness = std::min(b[B::kBrightness], kMaxBrightnessIndex);
  h.speed_index = static_cast<uint8_t>(kMaxSpeedIndex - std::min(b[B::kSpeed], kMaxSpeedIndex));
  h.direction = b[B::kDirection];
  h.colour_cycle = b[B::kColourCycle];
  h.red = b[B::kRed];
  h.green = b[B::kGreen];
  h.blue = b[B::kBlue];
  return h;
}

void PackProfileHead(const ProfileBlockHead& h, uint8_t* b) {
  namespace B = ProfileHeadByte;
  b[B::kProfile] = h.profile;
  b[B::kMode] = h.light_mode;
  b[B::kBrightness] = std::min(h.brightness, kMaxBrightnessIndex);
  b[B::kSpeed] = static_cast<uint8_t>(kMaxSpeedIndex - std::min(h.speed_index, kMaxSpeedIndex));
  b[B::kDirection] = h.direction;
  b[B::kColourCycle] = h.colour_cycle;
  b[B::kRed] = h.red;
  b[B::kGreen] = h.green;
  b[B::kBlue] = h.blue;
}

DeviceNotification DecodeNotifyUsage(uint16_t usage) {
  DeviceNotification n;
  n.usage = usage;
  using namespace DeviceNotifyUsage;
  if (usage == ProfileChanged)
    n.kind = NotifyKind::kProfileChanged;
  else if (usage == SceneAdvice)
    n.kind = NotifyKind::kSceneAdvice;
  else if (usage == CalibrationFailed)
    n.kind = NotifyKind::kCalibrationFailed;
  else if (usage == CalibrationDone)
    n.kind = NotifyKind::kCalibrationDone;
  else if (usage >= KeyDownBase && usage < KeyDownBase + 0x100)
    n.kind = NotifyKind::kKeyDown;
  else if (usage >= KeyUpBase && usage < KeyUpBase + 0x100)
    n.kind = NotifyKind::kKeyUp;
  else
    n.kind = NotifyKind::kIgnored;
  if (n.kind == NotifyKind::kKeyDown || n.kind == NotifyKind::kKeyUp) n.key = static_cast<uint8_t>(usage & 0xFF);
  return n;
}

DeviceNotification ReadDeviceNotification(HidDeviceAccess& access, int timeout_ms, Event* abort) {
  uint16_t usage = 0;
  uint32_t n = 0;
  if (!access.ReadInputUsage(timeout_ms, &usage, &n, abort)) return {};
  DebugTrace("接收到自动添加设备的同步信息要求  TEST");
  if (usage == 0) return {NotifyKind::kIgnored, 0, 0};
  if (usage == DeviceNotifyUsage::ProfileChanged) DebugTrace("接收到自动添加设备的同步信息要求");
  return DecodeNotifyUsage(usage);
}

DeviceRecordIo::DeviceRecordIo(HidCommandChannel& channel, RecordKind kind) : channel_(channel), kind_(kind) {}

void DeviceRecordIo::Send(os::UINT message, os::WPARAM wparam, os::LPARAM lparam) {
  if (sink_) sink_(message, wparam, lparam);
}

bool DeviceRecordIo::LinkUp() {
  if (!channel_.IsSlowLink()) return true;
  if (channel_.QueryLink()) return true;
  DebugTrace("no device linked to the receiver");
  return false;
}

int DeviceRecordIo::OversizeResult(uint32_t length) const {
  const uint32_t limit = config_.macro_memory_size();
  return length > limit ? static_cast<int>((length - limit) / 4 + 1) : 0;
}

int DeviceRecordIo::ReadKeyboardTables(std::vector<uint8_t>* key_map, std::vector<uint8_t>* light_map) {
  std::lock_guard<std::recursive_mutex> transaction(transaction_lock_);
  if (!channel_.IsOpen()) return kDeviceNoReply;
  int result = channel_.Begin();
  // A failed read leaves the previous block in place, and no table is read with a size not read.
  int r = channel_.ReadConfigBlock(config_.bytes.data());
  if (result == kDeviceOk) result = r;
  if (r != kDeviceOk) {
    DebugTrace("key and light tables not read: the configuration block could not be read");
  } else if (!channel_.SetTransferSize(3u * config_.key_position_count())) {
    DebugTrace("key table of %u positions does not fit the transfer", config_.key_position_count());
    if (result == kDeviceOk) result = kDeviceBadArgument;
  } else {
    std::vector<uint8_t> keys(channel_.transfer_size()), leds(channel_.transfer_size() / 3);
    r = channel_.ReadKeyMap(keys.data());
    if (r == kDeviceOk) *key_map = std::move(keys);
    if (result == kDeviceOk) result = r;
    r = channel_.ReadLightMap(leds.data());
    if (r == kDeviceOk) *light_map = std::move(leds);
    if (result == kDeviceOk) result = r;
  }
  // The transaction is closed whatever happened inside it.
  r = channel_.End();
  return result == kDeviceOk ? r : result;
}

int DeviceRecordIo::ReadMouseTables(std::vector<uint8_t>* key_map, bool driver_mode) {
  std::lock_guard<std::recursive_mutex> transaction(transaction_lock_);
  if (!channel_.IsOpen()) return kDeviceNoReply;
  if (driver_mode) {
    config_.SetDriverModeDpi();
    return kDeviceOk;
  }
  if (!LinkUp()) return kDeviceNoReply;
  // The mouse's rule: a step that fails ends the read there, without End.
  int result = channel_.Begin();
  if (result == kDeviceOk) result = channel_.ReadConfigBlock(config_.bytes.data());
  if (result != kDeviceOk) {
    DebugTrace("mouse tables not read: no configuration block (%d)", result);
    return result;
  }
  if (!channel_.SetTransferSize(3u * config_.key_position_count())) {
    DebugTrace("mouse key table of %u positions does not fit the transfer", config_.key_position_count());
    return kDeviceBadArgument;
  }
  std::vector<uint8_t> keys(channel_.transfer_size());
  result = channel_.ReadKeyMap(keys.data());
  if (result != kDeviceOk) {
    DebugTrace("mouse key map not read (%d)", result);
    return result;
  }
  *key_map = std::move(keys);
  // The key map is read: a refused End does not unread it.
  if (const int end = channel_.End(); end != kDeviceOk) DebugTrace("mouse tables read; End refused (%d)", end);
  return kDeviceOk;
}

int DeviceRecordIo::ReadPadTables() {
  std::lock_guard<std::recursive_mutex> transaction(transaction_lock_);
  if (!channel_.IsOpen()) return kDeviceNoReply;
  int result = channel_.Begin();
  if (result == kDeviceOk) result = channel_.ReadConfigBlock(config_.bytes.data());
  int r = channel_.End();
  return result == kDeviceOk ? r : result;
}

int DeviceRecordIo::ReadActiveProfile(std::vector<uint8_t>* block, uint8_t* profile) {
  int r = ReadActiveProfileBlock(block, profile);
  if (r == kDeviceOk) SendProfileRead(*profile);
  return r;
}

void DeviceRecordIo::SendProfileRead(uint8_t profile) {
  Send(WM_DEVICE_PROFILE_READ, profile, kind_ == RecordKind::kKeyboard ? 0 : (has_onboard_profiles_ ? 1 : 0));
}

int DeviceRecordIo::ReadActiveProfileBlock(std::vector<uint8_t>* block, uint8_t* profile) {
  std::lock_guard<std::recursive_mutex> transaction(transaction_lock_);
  const ProfileBlockLayout layout = ProfileLayout(kind_);
  std::vector<uint8_t> data(layout.size, 0);
  uint8_t p = last_profile_;
  if (channel_.IsOpen()) {
    if (kind_ != RecordKind::kKeyboard && !LinkUp()) return kDeviceNoReply;
    p = 0;
    if (has_onboard_profiles_) {
      int r = channel_.ReadMemory(&p, 1, kActiveProfileIndexOffset);
      // Neither a number nor a block that was not read is taken for the device's.
      if (r != kDeviceOk) return r;
      if (p > kMaxProfileNumber) {
        DebugTrace("device reports profile %u, beyond the last one; nothing read", p);
        return kDeviceBadArgument;
      }
    }
    int r = channel_.ReadMemory(data.data(), layout.size, ProfileBlockOffset(kind_, p, has_onboard_profiles_));
    if (r != kDeviceOk) return r;
    last_profile_ = p;
  }
  data[0] = p;
  *block = std::move(data);
  *profile = p;
  return kDeviceOk;
}

int DeviceRecordIo::FinishWrite(int result) {
  // A receiver that lost its mouse takes no End; the write counts as not made.
  if (kind_ == RecordKind::kMouse && !LinkUp()) return kDeviceNoReply;
  const int end = channel_.End();
  if (result != kDeviceOk) {
    DebugTrace("write refused by the device (%d)", result);
    // A positive code from the transport is a failure too; callers see failures at or below 0.
    return result > 0 ? kDeviceWriteFailed : result;
  }
  // The data is in the device: a refused End does not undo it.
  if (end != kDeviceOk) DebugTrace("the device took the write but refused to close it (%d)", end);
  return kDeviceOk;
}

int DeviceRecordIo::WriteProfileBlock(uint8_t profile, std::span<const uint8_t> block) {
  std::lock_guard<std::recursive_mutex> transaction(transaction_lock_);
  const ProfileBlockLayout layout = ProfileLayout(kind_);
  if (block.size() < layout.size) return kDeviceBadArgument;
  if (!channel_.IsOpen()) {
    DebugTrace("profile block not written: the command channel is closed");
    return kDeviceNoReply;
  }
  std::vector<uint8_t> data(block.begin(), block.begin() + layout.size);
  const bool mouse = kind_ == RecordKind::kMouse;
  if (kind_ == RecordKind::kKeyboard && !channel_.IsSynchro()) channel_.Prepare();
  if (mouse && !LinkUp()) return kDeviceNoReply;
  int result = channel_.Begin();
  if (result == kDeviceOk) {
    if (mouse && !LinkUp()) return kDeviceNoReply;
    result = channel_.WriteMemory(data.data(), layout.size, ProfileBlockOffset(kind_, profile, has_onboard_profiles_));
  }
  return FinishWrite(result);
}

int DeviceRecordIo::WriteKeyTable(uint8_t profile, std::span<const uint8_t> table, uint32_t stride) {
  std::lock_guard<std::recursive_mutex> transaction(transaction_lock_);
  if (!channel_.IsOpen()) {
    DebugTrace("key table not written: the command channel is closed");
    return kDeviceNoReply;
  }
  const bool mouse = kind_ == RecordKind::kMouse;
  if (mouse) {
    if (!LinkUp()) return kDeviceNoReply;
  } else {
    channel_.Prepare();
  }
  // The table's length is the device's, from the block read just now: a size left from a failed
  // attach read would write over the next profiles' tables, or send nothing and call it done.
  DeviceConfigBlock fresh;
  int r = channel_.ReadConfigBlock(fresh.bytes.data());
  if (r != kDeviceOk) {
    DebugTrace("key table not written: the configuration block could not be read");
    return r;
  }
  config_ = fresh;
  const uint32_t length = 3u * config_.key_position_count();
  if (length == 0 || !channel_.SetTransferSize(length)) {
    DebugTrace("key table not written: %u bytes do not fit a transfer", length);
    return kDeviceBadArgument;
  }
  if (table.size() < length) return kDeviceBadArgument;
  if (mouse && !LinkUp()) return kDeviceNoReply;
  int result = channel_.Begin();
  if (result == kDeviceOk) {
    if (mouse && !LinkUp()) return kDeviceNoReply;
    result = channel_.WriteKeyMap(table.data(), has_onboard_profiles_ ? profile : 0, stride);
  }
  return FinishWrite(result);
}

int DeviceRecordIo::CheckMacrosFit(uint32_t length) {
  std::lock_guard<std::recursive_mutex> transaction(transaction_lock_);
  if (channel_.IsOpen()) {
    channel_.Prepare();
    channel_.ReadConfigBlock(config_.bytes.data());
  }
  return OversizeResult(length);
}

int DeviceRecordIo::UploadMacroImage(std::span<const uint8_t> image) {
  std::lock_guard<std::recursive_mutex> transaction(transaction_lock_);
  const bool mouse = kind_ == RecordKind::kMouse;
  const bool open = channel_.IsOpen();
  if (open) {
    // The macro memory size is taken fresh.
    if (mouse) {
      // A link gone before anything was sent is still a failed upload, never a sent one.
      if (!LinkUp()) return image.empty() ? 0 : kDeviceWriteFailed;
    } else {
      channel_.Prepare();
    }
    channel_.ReadConfigBlock(config_.bytes.data());
  }
  if (image.empty()) return 0;
  if (int too_large = OversizeResult(static_cast<uint32_t>(image.size()))) return too_large;
  if (!open) return 0;
  if (mouse && !LinkUp()) return kDeviceWriteFailed;
  int result = channel_.Begin();
  if (result == kDeviceOk) {
    if (mouse && !LinkUp()) return kDeviceWriteFailed;
    result = channel_.WriteMacroImage(image.data(), static_cast<uint32_t>(image.size()));
  }
  if (mouse && !LinkUp()) return kDeviceWriteFailed;
  channel_.End();
  // 0 means sent here, so a lost reply counts as a failed write rather than as success.
  if (result == kDeviceOk) return 0;
  return result < 0 ? result : kDeviceWriteFailed;
}

int DeviceRecordIo::RefreshPowerStatus(PowerStatus* status) {
  PowerStatus s;
  {
    // The owner hears of it after the lock is given back: its window may be waiting for it.
    std::lock_guard<std::recursive_mutex> transaction(transaction_lock_);
    if (!channel_.IsOpen()) return kDeviceNoReply;
    int r = channel_.ReadPowerStatus(s.bytes.data(), 6, 0);
    if (r != kDeviceOk) return r;
  }
  s.bytes[3] = channel_.IsSlowLink() ? 1 : 0;
  *status = s;
  Send(WM_DEVICE_POWER_READ, s.message_param(), 0);
  return kDeviceOk;
}

void DeviceRecordIo::SendReady(int page_index) {
  Send(WM_DEVICE_READY, static_cast<os::WPARAM>(static_cast<intptr_t>(page_index)), 0);
}

}  // namespace kavulo
