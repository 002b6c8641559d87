#pragma once
// What the programs and the outside HID filter and keyboard filter drivers agree on: the control
// device names, the I/O control codes and the sizes of the records they exchange.
#include <cstddef>
#include <cstdint>

namespace kavulo::outside {

inline constexpr const char kHidFilterDeviceName[] = "\\\\.\\HidFiltr_Zol";
inline constexpr const char kKeyboardFilterDeviceName[] = "\\\\.\\KbFiltr_Zol";

inline constexpr uint32_t IOCTL_HIDFILTER_CONTROL_TRANSFER = 0x222288;
inline constexpr uint32_t IOCTL_HIDFILTER_SET_KEY_TABLE = 0x222118;
inline constexpr uint32_t IOCTL_KBDFILTER_SET_KEY_MAP = 0x22210C;

inline constexpr size_t kSetupPacketSize = 8;
inline constexpr size_t kMaxControlTransferData = 248;
inline constexpr size_t kHidFilterKeyTableSize = 160;
inline constexpr size_t kKeyMapEntrySize = 24;

// Setup-packet values of the sensor controller's register protocol.
inline constexpr uint8_t kVendorHostToDevice = 0x40;
inline constexpr uint8_t kVendorDeviceToHost = 0xC0;
inline constexpr uint8_t kRegisterRequest = 1;
inline constexpr uint8_t kFinishRequest = 6;
inline constexpr uint16_t kRegisterAccessValue = 0x0100;
inline constexpr uint8_t kBankSelectRegister = 0x7F;

}  // namespace kavulo::outside
