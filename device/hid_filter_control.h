#pragma once
// Sensor-controller registers of a mouse in driver mode, reached through the HID filter driver's
// control device with USB vendor control transfers.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "device/device_result.h"
#include "platform/os/device_control.h"

namespace kavulo {

// USB control setup packet, followed in the transfer input by wLength data bytes.
struct UsbSetupPacket {
  uint8_t bmRequestType = 0;
  uint8_t bRequest = 0;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
  uint16_t wLength = 0;
};
static_assert(sizeof(UsbSetupPacket) == 8);

// Register map of the sensor controller (bank 1 unless named otherwise).
namespace MouseRegisterProtocol {
inline constexpr uint8_t kBankSelect = 0x7F;
inline constexpr uint8_t kStageBase = 0x02;                     // 0x02..0x06: colour << 4 | DPI level bits 0..3
inline constexpr uint8_t kStageHighBits = 0x08;                 // bit 5 - s: level bit 4 of stage s; 7..6: count - 3
inline constexpr uint8_t kActiveStage = 0x09;                   // bits 7..5
inline constexpr uint8_t kLightMode = 0x0A;                     // bits 7..5
inline constexpr uint8_t kKeyTable9 = 0x09, kKeyTableA = 0x0A;  // bits 4..0, beside the two above
inline constexpr uint8_t kKeyTableB = 0x0B, kKeyTableC = 0x0C, kKeyTableE = 0x0E, kKeyTable11 = 0x11;  // bits 4..0
inline constexpr uint8_t kBank0CurrentStage = 0x02;                                                    // bits 2..0
inline constexpr uint8_t kBank0HostControl = 0x09;
inline constexpr uint8_t kHostControlValue = 0x5A;
inline constexpr uint8_t kBank0Probe1 = 0x10, kBank0Probe2 = 0x11;
inline constexpr int kMaxStage = 4;
}  // namespace MouseRegisterProtocol

class HidFilterControl {
 public:
  HidFilterControl() = default;
  virtual ~HidFilterControl() = default;
  HidFilterControl(const HidFilterControl&) = delete;
  HidFilterControl& operator=(const HidFilterControl&) = delete;

  // Opens "\\.\HidFiltr_Zol" (read/write, no sharing); false when nobody hosts it.
  bool OpenDevice();
  void SetDevice(std::unique_ptr<os::DeviceFile> device);
  bool IsOpen() const { return device_ != nullptr; }

  // `packet` is the setup packet and its data; it must hold 8 + wLength bytes and wLength is at
  // most 248, else 24 without I/O. At most `out.size()` returned bytes are copied; `*returned`
  // is the count the driver reported.
  int FilterControlTransfer(std::span<const uint8_t> packet, std::span<uint8_t> out, uint32_t* returned);

  int InitRegisters();
  int SelectRegisterBank1();
  int SelectRegisterBank0();
  int SetStageDpi(int stage, int level);
  int SetStageColor(int stage, int colour);
  int SetStageCount(int value);
  int SetActiveStage(int stage);
  int SetLightMode(int mode);
  int SetKeyTable9(int value);
  int SetKeyTableA(int value);
  int SetKeyTableB(int value);
  int SetKeyTableC(int value);
  int SetKeyTableE(int value);
  int SetKeyTable11(int value);
  int ReadActiveStage(uint8_t* stage);
  int SetReserved(int value);
  // Gives the registers back to the controller: bank-0 register 0x09 := 0 (no bank selection),
  // then the finish request. The counterpart of InitRegisters.
  int FinishRegisters();

  // Sends the consumer-key table; `events` are the events whose handles it carries.
  int SetKeyTable(const void* table, size_t size, std::span<const Event* const> events);

 protected:
  // One register access each; the caller holds the operation lock.
  int WriteRegister(uint8_t reg, uint8_t value);
  int ReadRegister(uint8_t reg, uint8_t* value);
  // Bank 1, read, keep the bits of `keep_mask`, or in `bits`, write; always back to bank 0.
  int UpdateRegister(uint8_t reg, uint8_t keep_mask, uint8_t bits);
  // Held around every whole register operation so that two threads never interleave their
  // bank selections.
  std::recursive_mutex operation_lock_;

 private:
  std::unique_ptr<os::DeviceFile> device_;
};

}  // namespace kavulo
