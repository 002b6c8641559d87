#pragma once
// Emulated devices that speak the vendor protocol on their command collection and raise
// notifications on their consumer collection. They check every request as the firmware would,
// keep their memories, record what they were sent and can be told to misbehave.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "device/device_identity.h"
#include "platform/hid/sim_bus.h"
#include "platform/outside/mouse_register_file.h"

namespace kavulo::sim {

enum class DeviceKind { kKeyboard, kMouse, kReceiver, kPad, kHub, kHeadset };

struct DeviceModel {
  std::string name;  // as KAVULO_HID=sim:<name> selects it
  DeviceKind kind = DeviceKind::kKeyboard;
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t command_page = kUsagePageCommand;  // the game-mode page: command collection 1 instead of 4
  uint8_t key_positions = 0;                  // config block byte 5
  uint8_t macro_units = 16;                   // config block byte 6, in 128-byte units
  uint8_t led_count = 0;
};

// One request as it reached the device.
struct RecordedRequest {
  std::array<uint8_t, 64> bytes{};
  bool sum_ok = false;     // bytes 1..2 hold the sum of bytes 3..63 (or 0 for StartCalibration)
  bool layout_ok = false;  // id 4, status 0, length and offset within the command's memory
  uint8_t command() const { return bytes[3]; }
  uint8_t length() const { return bytes[4]; }
  uint16_t offset() const { return static_cast<uint16_t>(bytes[5] | bytes[6] << 8); }
  const uint8_t* payload() const { return bytes.data() + 8; }
};

enum class FaultKind {
  kStatusFF,    // the reply carries status 0xFF
  kStatusFE,    // the reply carries status 0xFE
  kNoReply,     // the request is taken, nothing comes back
  kWrongEcho,   // `count` stray replies of another command come first (the real one only when count < 2)
  kShortReply,  // the reply is cut to 6 bytes
  kStallWrite,  // the write never completes
  kUnplug,      // the device goes away while handling the request
  kLateReply,   // the reply is kept back until SendLateReply (after the host gave up waiting)
};

class EmulatedDevice : public hid::SimEndpoint {
 public:
  static constexpr size_t kMemorySize = 4096;
  static constexpr size_t kKeyMemorySize = 65536;  // every 16-bit offset of the key tables
  static constexpr size_t kLightMapSize = 512;
  static constexpr size_t kFrameSize = 512;

  explicit EmulatedDevice(DeviceModel model);
  ~EmulatedDevice() override = default;

  // Bus side.
  hid::Attributes attributes() const override;
  int interface_number() const override { return 1; }
  std::vector<uint8_t> report_descriptor() const override;
  WriteOutcome OnOutputReport(std::span<const uint8_t> report) override;
  // The collection numbers (1-based) of the command and notification collections.
  int command_collection() const { return model_.command_page == 0xFF00 ? 1 : 4; }
  int notification_collection() const { return 3; }
  const DeviceModel& model() const { return model_; }

  // Memories.
  std::array<uint8_t, 40> config_block() const;
  void set_config_block(const std::array<uint8_t, 40>& block);
  // The DPI range a main-window mouse reports: highest at bytes 12-13, lowest at 14-15.
  void set_dpi_range(uint16_t lowest, uint16_t highest);
  std::vector<uint8_t> memory(size_t offset, size_t length) const;
  void set_memory(size_t offset, std::span<const uint8_t> data);
  uint8_t active_profile() const;
  std::vector<uint8_t> key_memory(size_t offset, size_t length) const;
  void set_key_memory(size_t offset, std::span<const uint8_t> data);
  std::vector<uint8_t> light_map() const;
  std::vector<uint8_t> macro_image() const;
  std::vector<uint8_t> light_frame() const;
  uint64_t light_chunks() const;
  std::array<uint8_t, 6> power_status() const;
  void set_power_status(const std::array<uint8_t, 6>& status);
  // A receiver answers QueryLink with 0xFF while a mouse is linked.
  void set_linked(bool linked);
  void set_calibration_fails(bool fails);
  int calibrations() const;
  bool in_transaction() const;

  // What the device was sent: the last `history_limit()` requests, oldest first. A long run keeps
  // no more, so its memory stays flat; a test that looks further back asks for a longer history.
  static constexpr size_t kDefaultHistoryLimit = 1024;
  std::vector<RecordedRequest> requests() const;
  std::vector<uint8_t> commands() const;
  void ClearRequests();
  void set_history_limit(size_t limit);
  size_t history_limit() const;
  // Benchmarks switch the log off so that millions of requests do not pile up.
  void set_recording(bool on);
  // Also appends every request to that file, one line of hex bytes after the model name, so that
  // a test in another process can read what a running program sent (empty: no file).
  void set_record_file(const std::string& path);
  // Requests taken since the last ClearRequests, also those the history no longer holds.
  size_t request_count() const;

  // Faults, counted from the arming: nth = 1 hits the next request.
  void InjectFault(FaultKind kind, int nth, int count = 1);
  void ClearFaults();
  // Sends the reply that a kLateReply fault kept back; false when there is none.
  bool SendLateReply();

  // Notifications on the consumer collection.
  void RaiseNotification(uint16_t usage);
  void ChangeProfile(uint8_t profile);  // writes the active-profile byte, then 0x401
  void PressKey(uint8_t key) { RaiseNotification(static_cast<uint16_t>(0x500 + key)); }
  void ReleaseKey(uint8_t key) { RaiseNotification(static_cast<uint16_t>(0x600 + key)); }

  // The sensor controller's registers that the HID filter reaches (mice only; null otherwise).
  const std::shared_ptr<outside::MouseRegisterFile>& registers() const { return registers_; }

 private:
  struct Fault {
    FaultKind kind;
    size_t at;  // request number that it hits
    int count;
  };
  bool CheckLayout(const RecordedRequest& r) const;
  // Requires mu_.
  void AppendRecordLine(const RecordedRequest& r) const;
  // Serves a checked request into `reply`; returns the status byte.
  uint8_t Serve(const RecordedRequest& r, uint8_t* reply_payload);
  void SendReply(const uint8_t* reply, size_t length);

  const DeviceModel model_;
  std::shared_ptr<outside::MouseRegisterFile> registers_;
  mutable std::mutex mu_;
  std::array<uint8_t, 40> config_{};
  std::vector<uint8_t> memory_;
  std::vector<uint8_t> key_memory_;
  std::vector<uint8_t> light_map_;
  std::vector<uint8_t> macro_image_;
  std::vector<uint8_t> frame_;
  uint64_t light_chunks_ = 0;
  std::array<uint8_t, 6> power_{};
  bool linked_ = true;
  bool calibration_fails_ = false;
  int calibrations_ = 0;
  bool in_transaction_ = false;
  std::deque<RecordedRequest> requests_;
  size_t history_limit_ = kDefaultHistoryLimit;
  size_t recorded_ = 0;
  size_t request_number_ = 0;
  bool recording_ = true;
  std::string record_file_;
  std::deque<Fault> faults_;
  std::vector<uint8_t> late_reply_;
};

}  // namespace kavulo::sim
