#pragma once
// The program's one object for a HID collection: enumeration of the present collections,
// open by path, identity and capabilities, reads and writes with a time-out that another
// thread can cancel by closing, and the unpacking of input reports into usages.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/hid/hid.h"

namespace kavulo {

// One usage (or usage range) of one report type, as the last unpacked report set it.
struct HidUsageRecord {
  uint8_t is_button = 0;
  uint8_t reserved = 0;
  uint16_t usage_page = 0;
  uint32_t status = static_cast<uint32_t>(hid::Status::kSuccess);
  uint32_t report_id = 0;
  uint8_t is_set = 0;
  // Buttons.
  uint32_t usage_min = 0;
  uint32_t usage_max = 0;
  uint32_t capacity = 0;
  std::vector<uint16_t> usages;  // capacity entries
  // Values.
  uint16_t usage = 0;
  uint16_t reserved2 = 0;
  uint32_t raw_value = 0;
  int32_t scaled_value = 0;
};

class HidDeviceAccess {
 public:
  // Paths longer than this are refused, as the platform's path buffer holds no more.
  static constexpr size_t kMaxPathLength = 259;

  explicit HidDeviceAccess(hid::HidBackend* backend = nullptr);
  ~HidDeviceAccess();
  HidDeviceAccess(const HidDeviceAccess&) = delete;
  HidDeviceAccess& operator=(const HidDeviceAccess&) = delete;

  // Builds the list of present collection paths; NextPath walks it (null at the end).
  bool BeginEnumeration();
  const char* NextPath();
  void FreePathList();
  size_t path_count() const { return paths_.size(); }

  bool Open(const std::string& path, int read, int write, int overlapped, int exclusive);
  bool Reopen();
  bool Close();
  bool IsOpen() const;

  // One report in or out. False on failure, time-out (kInfinite waits for ever) or when Close
  // ends the wait from another thread. Nothing stays pending after the call returns.
  bool Read(uint32_t length, uint32_t* bytes_read, uint8_t* buffer, int timeout_ms, Event* abort = nullptr);
  bool Write(uint32_t length, uint32_t* bytes_written, const uint8_t* buffer, int timeout_ms);

  // Reads one input report and unpacks it into the input records while the collection is still
  // open (a Close on another thread cannot free the records under it); `first_usage` is the
  // first usage of the first input record, 0 when it has none. A set `abort` ends the wait too.
  bool ReadInputUsage(int timeout_ms, uint16_t* first_usage, uint32_t* bytes_read, Event* abort = nullptr);

  // Fills the records whose report id is byte 0 of the report; false when a value cannot be read.
  static bool UnpackReport(HidUsageRecord* records, const uint8_t* report, uint32_t report_length, hid::ReportType type,
                           uint32_t record_count, const hid::CollectionModel* preparsed);

  // Identity and layout of the open collection (zero when closed). Other threads ask for these
  // while one opens or closes, so they are copies taken under the lock.
  hid::Attributes attributes() const;
  uint16_t usage_page() const;
  uint16_t usage() const;
  uint16_t report_length(hid::ReportType type) const;
  const hid::CollectionModel* preparsed_data() const { return preparsed_; }
  HidUsageRecord* records(hid::ReportType type) { return reports_[static_cast<int>(type)].records.data(); }
  uint32_t record_count(hid::ReportType type) const {
    return static_cast<uint32_t>(reports_[static_cast<int>(type)].records.size());
  }
  uint8_t* report_buffer(hid::ReportType type) { return reports_[static_cast<int>(type)].buffer.data(); }
  // The path of the open collection; empty while nothing is open.
  std::string path() const;
  int read_flag() const { return read_; }
  int write_flag() const { return write_; }
  int overlapped_flag() const { return overlapped_; }
  int exclusive_flag() const { return exclusive_; }

 private:
  struct ReportData {
    std::vector<uint8_t> buffer;
    std::vector<HidUsageRecord> records;
    std::vector<hid::ButtonCaps> button_caps;
    std::vector<hid::ValueCaps> value_caps;
  };
  bool ReadCapabilities();
  void FreeCapabilities();
  // Ends pending I/O (cancel signalled, callers waited for) and drops the handle.
  void CloseHandle(std::unique_lock<std::mutex>& lock);
  hid::IoStatus RunIo(bool is_read, uint8_t* in, const uint8_t* out, uint32_t length, uint32_t* done, int timeout_ms,
                      Event* abort = nullptr);

  hid::HidBackend* backend_;
  std::vector<std::string> paths_;
  size_t cursor_ = 0;
  int read_ = 0, write_ = 0, overlapped_ = 0, exclusive_ = 0;

  mutable std::mutex state_mu_;
  std::condition_variable idle_;
  std::unique_ptr<hid::HidDevice> handle_;
  int active_io_ = 0;
  bool closing_ = false;

  std::string path_;  // the one Reopen opens, kept after a close
  const hid::CollectionModel* preparsed_ = nullptr;
  hid::Attributes attributes_;
  ReportData reports_[hid::kReportTypeCount];
  Event cancel_{Event::Reset::Manual};
  std::atomic<bool> read_in_progress_{false};
  std::atomic<bool> write_in_progress_{false};
};

}  // namespace kavulo
