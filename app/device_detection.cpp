#include "app/device_detection.h"

#include "device/device_identity.h"
#include "device/device_path.h"
#include "device/device_tables.h"
#include "platform/core/trace.h"

namespace kavulo {

namespace {

bool SameCollection(const DeviceIdentity& a, const DeviceIdentity& b) {
  return a.vendor_id == b.vendor_id && a.product_id == b.product_id && a.collection == b.collection &&
         a.interface == b.interface;
}

bool SameOpenedCollection(const DeviceIdentity& a, const DeviceIdentity& b) {
  return SameCollection(a, b) && a.usage_page == b.usage_page && a.usage == b.usage;
}

}  // namespace

DeviceList::DeviceList() : rows_(HidInterfaceTable.begin(), HidInterfaceTable.end()) {}

DeviceList::DeviceList(std::vector<DeviceIdentity> rows) : rows_(std::move(rows)) {}

size_t DeviceList::size() const {
  std::lock_guard lock(mu_);
  return rows_.size();
}

DeviceIdentity DeviceList::Row(size_t row) const {
  std::lock_guard lock(mu_);
  return row < rows_.size() ? rows_[row] : DeviceIdentity{};
}

std::vector<DeviceIdentity> DeviceList::Rows() const {
  std::lock_guard lock(mu_);
  return rows_;
}

bool DeviceList::IsConnected(size_t row) const {
  std::lock_guard lock(mu_);
  return row < rows_.size() && rows_[row].present != 0 && !rows_[row].path.empty();
}

bool DeviceList::IsDeviceListComplete() const {
  std::lock_guard lock(mu_);
  for (const auto& r : rows_)
    if (IsFree(r)) return false;
  return true;
}

bool DeviceList::IsClaimable(size_t index, const DeviceIdentity& probe) const {
  const bool carries_ids = probe.vendor_id != 0 || probe.product_id != 0;
  return IsFree(rows_[index]) && (index <= kLastFixedRow || carries_ids);
}

bool DeviceList::FindSupportedInterface(const DeviceIdentity& probe) const {
  bool supported = false;
  for (const auto& t : HidInterfaceTable)
    if (SameCollection(t, probe)) {
      supported = true;
      break;
    }
  if (!supported) return false;
  std::lock_guard lock(mu_);
  bool free_row = false;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const DeviceIdentity& r = rows_[i];
    // A collection already held by a row is not claimed a second time by an identical row.
    if (!probe.path.empty() && r.path == probe.path) return false;
    if (SameCollection(r, probe) && IsClaimable(i, probe)) free_row = true;
  }
  return free_row;
}

bool DeviceList::StoreOpenedInterface(DeviceIdentity& probe, unsigned& row) {
  const DeviceIdentity* table_row = nullptr;
  for (const auto& t : HidInterfaceTable)
    if (SameOpenedCollection(t, probe)) {
      table_row = &t;
      break;
    }
  if (!table_row) return false;
  probe.device_type = table_row->device_type;
  probe.sub_type = table_row->sub_type;
  std::lock_guard lock(mu_);
  for (size_t i = 0; i < rows_.size(); ++i) {
    DeviceIdentity& r = rows_[i];
    if (SameOpenedCollection(r, probe) && IsClaimable(i, probe)) {
      r.present = 1;
      r.path = probe.path;
      row = static_cast<unsigned>(i);
      return true;
    }
  }
  return false;
}

bool DeviceList::FreeRow(size_t row) {
  std::lock_guard lock(mu_);
  if (row >= rows_.size() || rows_[row].present == 0) return false;
  rows_[row].present = 0;
  rows_[row].path.clear();
  return true;
}

void DeviceList::SetRows(std::vector<DeviceIdentity> rows) {
  std::lock_guard lock(mu_);
  rows_ = std::move(rows);
}

int FindHidInterfaceRow(int vendor_id, int product_id, int device_type, int sub_type, size_t first_row) {
  for (size_t i = first_row; i < HidInterfaceTable.size(); ++i) {
    const DeviceIdentity& t = HidInterfaceTable[i];
    if (t.vendor_id == vendor_id && t.product_id == product_id && t.device_type == device_type &&
        t.sub_type == sub_type)
      return static_cast<int>(i);
  }
  return -1;
}

bool HeadsetPresent(const HeadsetPresenceRecord& record) {
  for (size_t i = 0; i < record.count && i < std::size(record.a); ++i)
    if (record.a[i] == 0 && record.b[i] == 0) return true;
  return false;
}

DeviceCapturePass::DeviceCapturePass(DeviceList& list, DeviceCaptureSink& sink, hid::HidBackend* backend)
    : list_(list), sink_(sink), backend_(backend), probe_(backend) {}

void DeviceCapturePass::Run() {
  another_look_ = false;
  if (!list_.IsDeviceListComplete()) Enumerate();
  CheckHeadset();
  ProbeRemovals();
}

void DeviceCapturePass::Enumerate() {
  // A failed enumeration is tried again on the next pass, so devices keep coming and going.
  if (!probe_.BeginEnumeration()) {
    ++failed_enumerations_;
    another_look_ = true;
    DebugTrace("device enumeration failed; retried on the next pass");
    probe_.FreePathList();
    return;
  }
  while (const char* path = probe_.NextPath()) {
    DeviceIdentity probe;
    probe.vendor_id = ParseVid(path);
    probe.product_id = ParsePid(path);
    probe.interface = ParseInterface(path);
    probe.collection = ParseCollection(path);
    probe.path = path;
    if (!list_.FindSupportedInterface(probe)) continue;
    if (!probe_.Open(probe.path, 1, 0, 1, 0)) {
      another_look_ = true;
      continue;
    }
    probe.vendor_id = probe_.attributes().vendor_id;
    probe.product_id = probe_.attributes().product_id;
    probe.usage_page = probe_.usage_page();
    probe.usage = probe_.usage();
    probe_.Close();
    unsigned row = 0;
    if (list_.StoreOpenedInterface(probe, row)) sink_.DeviceAdded(row);
  }
  if (first_scan_pending_) {
    first_scan_pending_ = false;
    sink_.FirstScanDone();
  }
  probe_.FreePathList();
}

void DeviceCapturePass::CheckHeadset() {
  HeadsetPresenceRecord presence{};
  const bool present = sink_.SearchHeadset(&presence) && HeadsetPresent(presence);
  const bool open = sink_.IsHeadsetOpen();
  if (!open && present)
    sink_.HeadsetArrived();
  else if (open && !present)
    sink_.HeadsetLeft();
}

void DeviceCapturePass::ProbeRemovals() {
  hid::HidBackend& backend = backend_ ? *backend_ : hid::GetHidBackend();
  const hid::OpenMode query{false, false, false};
  for (size_t row = 0; row < list_.size(); ++row) {
    const DeviceIdentity r = list_.Row(row);
    if (r.present == 0) continue;
    // A query open touches no device I/O; it fails once the collection is gone.
    if (!r.path.empty() && backend.Open(r.path, query)) continue;
    list_.FreeRow(row);
    sink_.DeviceRemoved(static_cast<unsigned>(row));
  }
}

}  // namespace kavulo
