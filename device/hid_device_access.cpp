#include "device/hid_device_access.h"

#include <algorithm>

#include "platform/core/trace.h"

namespace kavulo {

HidDeviceAccess::HidDeviceAccess(hid::HidBackend* backend) : backend_(backend) {}

HidDeviceAccess::~HidDeviceAccess() { Close(); }

bool HidDeviceAccess::BeginEnumeration() {
  cursor_ = 0;
  paths_.clear();
  paths_.reserve(8);
  hid::HidBackend& backend = backend_ ? *backend_ : hid::GetHidBackend();
  std::vector<std::string> found;
  if (!backend.Enumerate(&found)) return false;
  for (auto& p : found) paths_.push_back(std::move(p));
  return true;
}

const char* HidDeviceAccess::NextPath() {
  if (cursor_ >= paths_.size()) return nullptr;
  return paths_[cursor_++].c_str();
}

void HidDeviceAccess::FreePathList() {
  paths_.clear();
  paths_.shrink_to_fit();
  cursor_ = 0;
}

bool HidDeviceAccess::Open(const std::string& path, int read, int write, int overlapped, int exclusive) {
  if (path.size() > kMaxPathLength || path.empty()) return false;
  // The new handle comes first: a failed open keeps the handle, path and flags there were.
  hid::HidBackend& backend = backend_ ? *backend_ : hid::GetHidBackend();
  std::unique_ptr<hid::HidDevice> fresh = backend.Open(path, hid::OpenMode{read != 0, write != 0, exclusive != 0});
  std::unique_lock<std::mutex> lock(state_mu_);
  if (!fresh) {
    // An exclusive open can be refused by our own handle: try again without it.
    if (!exclusive || !handle_) return false;
    CloseHandle(lock);
    fresh = backend.Open(path, hid::OpenMode{read != 0, write != 0, true});
    if (!fresh) return false;
  }
  CloseHandle(lock);
  read_ = read;
  write_ = write;
  overlapped_ = overlapped;
  exclusive_ = exclusive;
  path_ = path;
  handle_ = std::move(fresh);
  if (!ReadCapabilities()) {
    FreeCapabilities();
    handle_.reset();
    return false;
  }
  return true;
}

bool HidDeviceAccess::Reopen() {
  std::unique_lock<std::mutex> lock(state_mu_);
  CloseHandle(lock);
  hid::HidBackend& backend = backend_ ? *backend_ : hid::GetHidBackend();
  hid::OpenMode mode{read_ != 0, write_ != 0, exclusive_ != 0};
  handle_ = path_.empty() ? nullptr : backend.Open(path_, mode);
  if (!handle_ || !ReadCapabilities()) {
    FreeCapabilities();
    handle_.reset();
    return false;
  }
  return true;
}

bool HidDeviceAccess::Close() {
  std::unique_lock<std::mutex> lock(state_mu_);
  if (!handle_) return false;
  CloseHandle(lock);
  return true;
}

bool HidDeviceAccess::IsOpen() const {
  std::lock_guard<std::mutex> lock(state_mu_);
  return handle_ != nullptr;
}

std::string HidDeviceAccess::path() const {
  std::lock_guard<std::mutex> lock(state_mu_);
  return handle_ ? path_ : std::string();
}

hid::Attributes HidDeviceAccess::attributes() const {
  std::lock_guard<std::mutex> lock(state_mu_);
  return attributes_;
}

uint16_t HidDeviceAccess::usage_page() const {
  std::lock_guard<std::mutex> lock(state_mu_);
  return preparsed_ ? preparsed_->usage_page : 0;
}

uint16_t HidDeviceAccess::usage() const {
  std::lock_guard<std::mutex> lock(state_mu_);
  return preparsed_ ? preparsed_->usage : 0;
}

uint16_t HidDeviceAccess::report_length(hid::ReportType type) const {
  std::lock_guard<std::mutex> lock(state_mu_);
  return preparsed_ ? preparsed_->report_length[static_cast<int>(type)] : 0;
}

void HidDeviceAccess::CloseHandle(std::unique_lock<std::mutex>& lock) {
  if (!handle_) return;
  closing_ = true;
  if (active_io_ > 0 || read_in_progress_ || write_in_progress_) cancel_.Set();
  idle_.wait(lock, [this] { return active_io_ == 0; });
  // Nobody is inside a transfer any more, so the signal cannot end a later one.
  cancel_.ResetEvent();
  closing_ = false;
  FreeCapabilities();
  handle_.reset();
}

bool HidDeviceAccess::ReadCapabilities() {
  const hid::CollectionModel& model = handle_->model();
  preparsed_ = &model;
  attributes_ = handle_->attributes();
  for (int t = 0; t < hid::kReportTypeCount; ++t) {
    auto type = static_cast<hid::ReportType>(t);
    ReportData& r = reports_[t];
    r.buffer.assign(model.report_length[t], 0);
    r.button_caps = model.button_caps[t];
    r.value_caps = model.value_caps[t];
    r.records.clear();
    for (const auto& b : r.button_caps) {
      HidUsageRecord rec;
      rec.is_button = 1;
      rec.usage_page = b.usage_page;
      rec.report_id = b.report_id;
      rec.usage_min = b.usage_min;
      rec.usage_max = b.usage_max;
      rec.capacity = model.MaxUsageListLength(type, b.usage_page);
      rec.usages.assign(rec.capacity, 0);
      r.records.push_back(std::move(rec));
    }
    for (const auto& v : r.value_caps) {
      for (uint32_t u = v.usage_min; u <= v.usage_max; ++u) {
        HidUsageRecord rec;
        rec.usage_page = v.usage_page;
        rec.report_id = v.report_id;
        rec.usage = static_cast<uint16_t>(u);
        r.records.push_back(std::move(rec));
      }
    }
  }
  return true;
}

void HidDeviceAccess::FreeCapabilities() {
  for (auto& r : reports_) r = ReportData();
  preparsed_ = nullptr;
  attributes_ = hid::Attributes();
}

hid::IoStatus HidDeviceAccess::RunIo(bool is_read, uint8_t* in, const uint8_t* out, uint32_t length, uint32_t* done,
                                     int timeout_ms, Event* abort) {
  *done = 0;
  hid::HidDevice* device;
  {
    std::lock_guard<std::mutex> lock(state_mu_);
    if (!handle_ || closing_) return hid::IoStatus::kFailed;
    device = handle_.get();
    ++active_io_;
  }
  std::atomic<bool>& flag = is_read ? read_in_progress_ : write_in_progress_;
  flag = true;
  size_t n = 0;
  hid::IoStatus s = is_read ? device->ReadUnlessAborted(in, length, &n, timeout_ms, &cancel_, abort)
                            : device->Write(out, length, &n, timeout_ms, &cancel_);
  flag = false;
  *done = s == hid::IoStatus::kOk ? static_cast<uint32_t>(n) : 0;
  {
    std::lock_guard<std::mutex> lock(state_mu_);
    --active_io_;
  }
  idle_.notify_all();
  return s;
}

bool HidDeviceAccess::Read(uint32_t length, uint32_t* bytes_read, uint8_t* buffer, int timeout_ms, Event* abort) {
  uint32_t n = 0;
  bool ok = RunIo(true, buffer, nullptr, length, &n, timeout_ms, abort) == hid::IoStatus::kOk;
  if (bytes_read) *bytes_read = n;
  return ok;
}

bool HidDeviceAccess::Write(uint32_t length, uint32_t* bytes_written, const uint8_t* buffer, int timeout_ms) {
  uint32_t n = 0;
  bool ok = RunIo(false, nullptr, buffer, length, &n, timeout_ms) == hid::IoStatus::kOk;
  if (bytes_written) *bytes_written = n;
  return ok;
}

bool HidDeviceAccess::ReadInputUsage(int timeout_ms, uint16_t* first_usage, uint32_t* bytes_read, Event* abort) {
  *first_usage = 0;
  uint32_t length;
  {
    std::lock_guard<std::mutex> lock(state_mu_);
    length = preparsed_ ? preparsed_->report_length[0] : 0;
  }
  if (length == 0) return false;
  std::vector<uint8_t> report(length, 0);
  uint32_t n = 0;
  bool ok = Read(length, &n, report.data(), timeout_ms, abort);
  if (bytes_read) *bytes_read = n;
  if (!ok || n == 0) return false;
  std::lock_guard<std::mutex> lock(state_mu_);
  if (!handle_ || preparsed_ == nullptr) return false;
  ReportData& in = reports_[0];
  std::copy(report.begin(), report.begin() + std::min<size_t>(n, in.buffer.size()), in.buffer.begin());
  UnpackReport(in.records.data(), report.data(), n, hid::ReportType::kInput, static_cast<uint32_t>(in.records.size()),
               preparsed_);
  if (!in.records.empty() && in.records[0].is_button && in.records[0].capacity > 0) {
    *first_usage = in.records[0].usages[0];
  }
  return true;
}

bool HidDeviceAccess::UnpackReport(HidUsageRecord* records, const uint8_t* report, uint32_t report_length,
                                   hid::ReportType type, uint32_t record_count, const hid::CollectionModel* preparsed) {
  if (records == nullptr || report == nullptr || report_length == 0 || preparsed == nullptr) return false;
  std::span<const uint8_t> r(report, report_length);
  std::vector<uint16_t> usages;
  for (uint32_t i = 0; i < record_count; ++i) {
    HidUsageRecord& rec = records[i];
    if (rec.report_id != report[0]) continue;
    if (rec.is_button) {
      rec.status = static_cast<uint32_t>(preparsed->GetUsages(type, rec.usage_page, r, &usages));
      size_t kept = 0;
      for (uint16_t u : usages) {
        if (u < rec.usage_min || u > rec.usage_max || kept >= rec.capacity) continue;
        rec.usages[kept++] = u;
      }
      if (kept < rec.capacity) rec.usages[kept] = 0;
    } else {
      hid::Status s = preparsed->GetUsageValue(type, rec.usage_page, rec.usage, r, &rec.raw_value);
      if (s != hid::Status::kSuccess) {
        rec.status = static_cast<uint32_t>(s);
        return false;
      }
      rec.status =
          static_cast<uint32_t>(preparsed->GetScaledUsageValue(type, rec.usage_page, rec.usage, r, &rec.scaled_value));
    }
    rec.is_set = 1;
  }
  return true;
}

}  // namespace kavulo
