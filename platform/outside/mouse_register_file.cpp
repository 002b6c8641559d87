#include "platform/outside/mouse_register_file.h"

#include <algorithm>
#include <cstring>

#include "platform/outside/filter_driver_interface.h"

namespace kavulo::outside {

uint8_t MouseRegisterFile::Get(int bank, uint8_t reg) const {
  std::lock_guard<std::mutex> lock(mu_);
  return banks_[bank & 1][reg];
}

void MouseRegisterFile::Set(int bank, uint8_t reg, uint8_t value) {
  std::lock_guard<std::mutex> lock(mu_);
  banks_[bank & 1][reg] = value;
}

int MouseRegisterFile::selected_bank() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bank_;
}

void MouseRegisterFile::FailTransfer(int nth, uint32_t status) {
  std::lock_guard<std::mutex> lock(mu_);
  fail_at_ = nth > 0 ? transfers_ + nth : 0;
  fail_status_ = status;
}

void MouseRegisterFile::AnswerReadWith(int nth, uint32_t count) {
  std::lock_guard<std::mutex> lock(mu_);
  odd_read_at_ = nth > 0 ? transfers_ + nth : 0;
  odd_read_count_ = count;
}

int MouseRegisterFile::transfer_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return transfers_;
}

std::vector<std::array<uint8_t, 8>> MouseRegisterFile::setup_log() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

os::ControlResult MouseRegisterFile::Transfer(std::span<const uint8_t> input, std::span<uint8_t> output) {
  if (input.size() < kSetupPacketSize) return {os::ERROR_INVALID_PARAMETER, 0};
  const uint8_t request_type = input[0];
  const uint8_t request = input[1];
  const uint16_t value = static_cast<uint16_t>(input[2] | input[3] << 8);
  const uint8_t reg = input[4];
  const uint8_t data = input[5];
  const uint16_t length = static_cast<uint16_t>(input[6] | input[7] << 8);
  if (input.size() < kSetupPacketSize + length) return {os::ERROR_INVALID_PARAMETER, 0};

  std::lock_guard<std::mutex> lock(mu_);
  ++transfers_;
  std::array<uint8_t, 8> setup;
  std::copy_n(input.begin(), 8, setup.begin());
  log_.push_back(setup);
  if (fail_at_ == transfers_) return {fail_status_, 0};
  // The finish request ends the host's register session; the registers keep their values.
  if (request == kFinishRequest && request_type == kVendorHostToDevice && value == 0 && length == 0)
    return {os::ERROR_SUCCESS, 0};
  if (request != kRegisterRequest) return {os::ERROR_NOT_SUPPORTED, 0};

  if (request_type == kVendorHostToDevice) {
    // wValue 0 is the controller's own vendor request: nothing to keep here.
    if (value == kRegisterAccessValue) {
      if (reg == kBankSelectRegister)
        bank_ = data & 1;
      else
        banks_[bank_][reg] = data;
    }
    return {os::ERROR_SUCCESS, 0};
  }
  if (request_type == kVendorDeviceToHost && value == kRegisterAccessValue) {
    if (output.size() < length) return {os::ERROR_INSUFFICIENT_BUFFER, 0};
    uint32_t count = length;
    if (odd_read_at_ == transfers_) count = odd_read_count_;
    std::fill(output.begin(), output.end(), 0);
    if (!output.empty() && count > 0)
      output[0] = reg == kBankSelectRegister ? static_cast<uint8_t>(bank_) : banks_[bank_][reg];
    return {os::ERROR_SUCCESS, count};
  }
  return {os::ERROR_NOT_SUPPORTED, 0};
}

}  // namespace kavulo::outside
