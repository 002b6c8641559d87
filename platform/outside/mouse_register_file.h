#pragma once
// The sensor controller's registers of one mouse as the HID filter driver reaches them: two banks
// of 256 byte registers, register 0x7F selecting the bank, and the vendor control transfers that
// read and write them. Faults can be planted on a chosen transfer.
#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/os/device_control.h"

namespace kavulo::outside {

class MouseRegisterFile {
 public:
  uint8_t Get(int bank, uint8_t reg) const;
  void Set(int bank, uint8_t reg, uint8_t value);
  int selected_bank() const;

  // The nth transfer from now (1 = the next one) fails with `status`.
  void FailTransfer(int nth, uint32_t status = os::ERROR_GEN_FAILURE);
  // The nth transfer from now, if it is a read, answers with `count` bytes instead of one.
  void AnswerReadWith(int nth, uint32_t count);

  int transfer_count() const;
  // Setup packets in the order received.
  std::vector<std::array<uint8_t, 8>> setup_log() const;

  // One control transfer: the setup packet followed by its data; `output` receives what a
  // device-to-host request returns.
  os::ControlResult Transfer(std::span<const uint8_t> input, std::span<uint8_t> output);

 private:
  mutable std::mutex mu_;
  std::array<std::array<uint8_t, 256>, 2> banks_{};
  int bank_ = 0;
  int transfers_ = 0;
  int fail_at_ = 0;
  uint32_t fail_status_ = 0;
  int odd_read_at_ = 0;
  uint32_t odd_read_count_ = 0;
  std::vector<std::array<uint8_t, 8>> log_;
};

}  // namespace kavulo::outside
