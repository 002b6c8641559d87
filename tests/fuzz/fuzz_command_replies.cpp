// The command channel and the device transactions on replies a device might send: every read of
// a reply takes the next 64 bytes of the input (fewer at its end), whatever was asked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/device_records.h"
#include "device/hid_command_channel.h"
#include "platform/core/clock.h"
#include "platform/hid/hid.h"

using namespace kavulo;

namespace {

class ScriptedDevice : public hid::HidDevice {
 public:
  ScriptedDevice(const uint8_t* data, size_t size) : data_(data), size_(size) {
    model_.report_length[0] = model_.report_length[1] = 65;
  }
  const hid::Attributes& attributes() const override { return attributes_; }
  const hid::CollectionModel& model() const override { return model_; }
  hid::IoStatus Read(uint8_t* buffer, size_t length, size_t* bytes_read, int timeout_ms, Event*) override {
    *bytes_read = 0;
    // A look for stale replies finds none, so that replies line up with requests.
    if (timeout_ms == 0 || pos_ >= size_) return hid::IoStatus::kTimedOut;
    size_t n = std::min({length, size_ - pos_, size_t{64}});
    std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    *bytes_read = n;
    return hid::IoStatus::kOk;
  }
  hid::IoStatus Write(const uint8_t*, size_t length, size_t* bytes_written, int, Event*) override {
    *bytes_written = length;
    return hid::IoStatus::kOk;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  hid::Attributes attributes_{0xDC5A, 0x6070, 0x100};
  hid::CollectionModel model_;
};

class ScriptedBackend : public hid::HidBackend {
 public:
  ScriptedBackend(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Enumerate(std::vector<std::string>* paths) override {
    paths->push_back(kPath);
    return true;
  }
  std::unique_ptr<hid::HidDevice> Open(const std::string&, const hid::OpenMode&) override {
    return std::make_unique<ScriptedDevice>(data_, size_);
  }
  static constexpr const char* kPath = "sim#vid_dc5a&pid_6070&mi_01&col04#1";

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManualClock clock;  // the waits of a transaction pass at once
  SetClock(&clock);
  if (size < 1) return 0;
  ScriptedBackend backend(data + 1, size - 1);
  HidCommandChannel channel(&backend);
  if (!channel.OpenPath(ScriptedBackend::kPath)) return 0;
  if (data[0] & 1) channel.SetTimeoutMode(HidCommandChannel::SlowLinkMode);
  const auto kind = static_cast<RecordKind>(data[0] / 2 % 3);
  DeviceRecordIo io(channel, kind);
  io.SetHasOnboardProfiles(data[0] & 0x40);
  std::vector<uint8_t> keys, leds, block;
  uint8_t profile = 0;
  io.ReadKeyboardTables(&keys, &leds);
  io.ReadMouseTables(&keys, false);
  io.ReadPadTables();
  io.ReadActiveProfile(&block, &profile);
  std::vector<uint8_t> table(512, 0x11);
  io.WriteKeyTable(profile, table, 128);
  io.WriteProfileBlock(profile, std::vector<uint8_t>(74, 0));
  io.UploadMacroImage(std::vector<uint8_t>(300, 0x22));
  PowerStatus power;
  io.RefreshPowerStatus(&power);
  uint8_t memory[200];
  channel.ReadMemory(memory, sizeof memory, 5);
  channel.QueryLink();
  // A length past the payload is clamped by the channel; the buffer must hold what it may copy.
  uint8_t status[HidCommandReport::kMaxPayload];
  channel.ReadPowerStatus(status, 200, 0);
  channel.StartCalibration();
  return 0;
}
