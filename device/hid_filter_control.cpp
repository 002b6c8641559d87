#include "device/hid_filter_control.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/trace.h"
#include "platform/outside/filter_driver_interface.h"

namespace kavulo {

namespace MRP = MouseRegisterProtocol;
using namespace kavulo::outside;

namespace {

// The packet as it travels: little-endian fields, no padding.
std::array<uint8_t, 8> SetupBytes(const UsbSetupPacket& p) {
  return {p.bmRequestType,
          p.bRequest,
          static_cast<uint8_t>(p.wValue),
          static_cast<uint8_t>(p.wValue >> 8),
          static_cast<uint8_t>(p.wIndex),
          static_cast<uint8_t>(p.wIndex >> 8),
          static_cast<uint8_t>(p.wLength),
          static_cast<uint8_t>(p.wLength >> 8)};
}

}  // namespace

void HidFilterControl::SetDevice(std::unique_ptr<os::DeviceFile> device) {
  std::lock_guard<std::recursive_mutex> lock(operation_lock_);
  device_ = std::move(device);
}

int HidFilterControl::FilterControlTransfer(std::span<const uint8_t> packet, std::span<uint8_t> out,
                                            uint32_t* returned) {
  if (packet.size() < kSetupPacketSize) return kDeviceBadLength;
  std::lock_guard<std::recursive_mutex> lock(operation_lock_);
  const uint16_t length = static_cast<uint16_t>(packet[6] | packet[7] << 8);
  if (length > kMaxControlTransferData || packet.size() < kSetupPacketSize + length) return kDeviceBadLength;
  if (!device_) return static_cast<int>(os::ERROR_INVALID_HANDLE);

  const bool device_to_host = (packet[0] & 0x80) != 0;
  std::vector<uint8_t> reply(device_to_host ? length : 0);
  uint32_t count = 0, error = 0;
  if (!device_->IoControl(IOCTL_HIDFILTER_CONTROL_TRANSFER, packet.data(), kSetupPacketSize + length,
                          reply.empty() ? nullptr : reply.data(), reply.size(), &count, &error)) {
    return static_cast<int>(error);
  }
  size_t copy = std::min<size_t>({count, reply.size(), out.size()});
  if (copy) std::memcpy(out.data(), reply.data(), copy);
  if (returned) *returned = count;
  return kDeviceOk;
}

int HidFilterControl::WriteRegister(uint8_t reg, uint8_t value) {
  auto setup = SetupBytes(
      {kVendorHostToDevice, kRegisterRequest, kRegisterAccessValue, static_cast<uint16_t>(reg | value << 8), 0});
  uint32_t returned = 0;
  return FilterControlTransfer(setup, {}, &returned);
}

int HidFilterControl::ReadRegister(uint8_t reg, uint8_t* value) {
  std::array<uint8_t, 9> packet{};
  auto setup = SetupBytes({kVendorDeviceToHost, kRegisterRequest, kRegisterAccessValue, reg, 1});
  std::copy(setup.begin(), setup.end(), packet.begin());
  uint8_t byte = 0;
  uint32_t returned = 0;
  int result = FilterControlTransfer(packet, std::span<uint8_t>(&byte, 1), &returned);
  if (result != kDeviceOk) return result;
  if (returned != 1) {
    DebugTrace("HidFilterControl: register 0x%02X read returned %u bytes", reg, returned);
    return kDeviceNoRegisterData;
  }
  *value = byte;
  return kDeviceOk;
}

int HidFilterControl::InitRegisters() {
  std::lock_guard<std::recursive_mutex> lock(operation_lock_);
  auto vendor = SetupBytes({kVendorHostToDevice, kRegisterRequest, 0, 0, 0});
  uint32_t returned = 0;
  int result = FilterControlTransfer(vendor, {}, &returned);
  if (result != kDeviceOk) return result;
  SleepMs(1);
  result = WriteRegister(MRP::kBank0HostControl, MRP::kHostControlValue);
  if (result != kDeviceOk) return result;
  SleepMs(1);
  uint8_t ignored = 0;
  result = ReadRegister(MRP::kBank0Probe1, &ignored);
  if (result != kDeviceOk) return result;
  SleepMs(1);
  result = ReadRegister(MRP::kBank0Probe2, &ignored);
  if (result != kDeviceOk) return result;
  SleepMs(1);
  return kDeviceOk;
}

int HidFilterControl::SelectRegisterBank1() {
  std::lock_guard<std::recursive_mutex> lock(operation_lock_);
  int result = WriteRegister(MRP::kBankSelect, 1);
  if (result == kDeviceOk) SleepMs(1);
  return result;
}

int HidFilterControl::SelectRegisterBank0() {
  std::lock_guard<std::recursive_mutex> lock(operation_lock_);
  int result = WriteRegister(MRP::kBankSelect, 0);
  if (result == kDeviceOk) SleepMs(1);
  return result;
}

int HidFilterControl::UpdateRegister(uint8_t reg, uint8_t keep_mask, uint8_t bits) {
  std::lock_guard<std::recursive_mutex> lock(operation_lock_);
  int result = SelectRegisterBank1();
  if (result == kDeviceOk) {
    uint8_t old = 0;
    result = ReadRegister(reg, &old);
    if (result == kDeviceOk) result = WriteRegister(reg, static_cast<uint8_t>((old & keep_mask) | (bits & ~keep_mask)));
  }
  int bank0 = SelectRegisterBank0();
  return result != kDeviceOk ? result : bank0 != kDeviceOk ? bank0 : result;
}

int HidFilterControl::SetStageDpi(int stage, int level) {
  if (stage < 0 || stage > MRP::kMaxStage) return kDeviceBadArgument;
  std::lock_guard<std::recursive_mutex> lock(operation_lock_);
  const uint8_t stage_reg = static_cast<uint8_t>(MRP::kStageBase + stage);
  const uint8_t high_bit = static_cast<uint8_t>(1u << (5 - stage));
  int result = SelectRegisterBank1();
  if (result == kDeviceOk) {
    uint8_t old_stage = 0, old_high = 0;
    result = ReadRegister(stage_reg, &old_stage);
    if (result == kDeviceOk) result = ReadRegister(MRP::kStageHighBits, &old_high);
    if (result == kDeviceOk)
      result = WriteRegister(stage_reg, static_cast<uint8_t>((old_stage & 0xF0) | (level & 0x0F)));
    if (result == kDeviceOk) {
      uint8_t high = static_cast<uint8_t>((old_high & ~high_bit) | (((level >> 4) & 1) ? high_bit : 0));
      result = WriteRegister(MRP::kStageHighBits, high);
    }
  }
  int bank0 = SelectRegisterBank0();
  return result != kDeviceOk ? result : bank0 != kDeviceOk ? bank0 : result;
}

int HidFilterControl::SetStageColor(int stage, int colour) {
  if (stage < 0 || stage > MRP::kMaxStage) return kDeviceBadArgument;
  return UpdateRegister(static_cast<uint8_t>(MRP::kStageBase + stage), 0x0F,
                        static_cast<uint8_t>((colour & 0x0F) << 4));
}

int HidFilterControl::SetStageCount(int value) {
  return UpdateRegister(MRP::kStageHighBits, 0x3F, static_cast<uint8_t>((value & 0x03) << 6));
}

int HidFilterControl::SetActiveStage(int stage) {
  return UpdateRegister(MRP::kActiveStage, 0x1F, static_cast<uint8_t>((stage & 0x07) << 5));
}

int HidFilterControl::SetLightMode(int mode) {
  return UpdateRegister(MRP::kLightMode, 0x1F, static_cast<uint8_t>((mode & 0x07) << 5));
}

int HidFilterControl::SetKeyTable9(int value) {
  return UpdateRegister(MRP::kKeyTable9, 0xE0, static_cast<uint8_t>(value & 0x1F));
}
int HidFilterControl::SetKeyTableA(int value) {
  return UpdateRegister(MRP::kKeyTableA, 0xE0, static_cast<uint8_t>(value & 0x1F));
}
int HidFilterControl::SetKeyTableB(int value) {
  return UpdateRegister(MRP::kKeyTableB, 0xE0, static_cast<uint8_t>(value & 0x1F));
}
int HidFilterControl::SetKeyTableC(int value) {
  return UpdateRegister(MRP::kKeyTableC, 0xE0, static_cast<uint8_t>(value & 0x1F));
}
int HidFilterControl::SetKeyTableE(int value) {
  return UpdateRegister(MRP::kKeyTableE, 0xE0, static_cast<uint8_t>(value & 0x1F));
}
int HidFilterControl::SetKeyTable11(int value) {
  return UpdateRegister(MRP::kKeyTable11, 0xE0, static_cast<uint8_t>(value & 0x1F));
}

int HidFilterControl::ReadActiveStage(uint8_t* stage) {
  std::lock_guard<std::recursive_mutex> lock(operation_lock_);
  int result = SelectRegisterBank0();
  if (result == kDeviceOk) {
    uint8_t value = 0;
    result = ReadRegister(MRP::kBank0CurrentStage, &value);
    if (result == kDeviceOk && stage) *stage = value & 0x07;
  }
  int bank0 = SelectRegisterBank0();
  return result != kDeviceOk ? result : bank0;
}

int HidFilterControl::SetReserved(int) { return 0; }

int HidFilterControl::FinishRegisters() {
  std::lock_guard<std::recursive_mutex> lock(operation_lock_);
  int result = WriteRegister(MRP::kBank0HostControl, 0);
  if (result != kDeviceOk) return result;
  SleepMs(1);
  auto finish = SetupBytes({kVendorHostToDevice, kFinishRequest, 0, 0, 0});
  uint32_t returned = 0;
  result = FilterControlTransfer(finish, {}, &returned);
  if (result == kDeviceOk) SleepMs(1);
  return result;
}

int HidFilterControl::SetKeyTable(const void* table, size_t size, std::span<const Event* const> events) {
  std::lock_guard<std::recursive_mutex> lock(operation_lock_);
  if (!device_) return static_cast<int>(os::ERROR_INVALID_HANDLE);
  uint32_t returned = 0, error = 0;
  if (!device_->IoControl(IOCTL_HIDFILTER_SET_KEY_TABLE, table, size, nullptr, 0, &returned, &error, events)) {
    return static_cast<int>(error);
  }
  return kDeviceOk;
}

}  // namespace kavulo
