#pragma once
// Finding the devices: the device list (one row per supported HID collection, claimed while the
// collection is present) and one pass of the capture thread over the machine's collections.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_identity.h"
#include "device/hid_device_access.h"
#include "platform/hid/hid.h"
#include "platform/outside/headset_abi.h"

namespace kavulo {

// Rows 0..kLastFixedRow of the list are served by the main window's own channels; the rows after
// them belong to the models with pages of their own.
inline constexpr size_t kLastFixedRow = 8;

// The list's rows never change in number; only the present flag and the path of a row do. The
// capture thread writes them and the main window reads them, so every access is locked.
class DeviceList {
 public:
  // Copies of the interface table's rows, in table order.
  DeviceList();
  explicit DeviceList(std::vector<DeviceIdentity> rows);

  size_t size() const;
  // A copy of row `row` (a default identity when out of range).
  DeviceIdentity Row(size_t row) const;
  std::vector<DeviceIdentity> Rows() const;
  // Present flag set and a path.
  bool IsConnected(size_t row) const;

  // True when no row is free.
  bool IsDeviceListComplete() const;
  // A table row has the probe's ids, interface and collection, a list row of those is free and
  // the probe may claim it, and no row holds the probe's path already.
  bool FindSupportedInterface(const DeviceIdentity& probe) const;
  // Claims the first free row matching the probe by ids, interface, collection, usage page and
  // usage that the probe may claim; the probe takes the table row's device type and sub type.
  // A model's rows are claimed only by a collection that carries the model's USB ids: one
  // without ids matches the rows of the models whose ids the table leaves 0 as well, but nothing
  // tells that it is that model (an id-less hub would open a keyboard model's channels).
  bool StoreOpenedInterface(DeviceIdentity& probe, unsigned& row);
  // Frees a claimed row; false when it was not claimed.
  bool FreeRow(size_t row);
  // Replaces every row as given (the list's state, for tests).
  void SetRows(std::vector<DeviceIdentity> rows);

 private:
  static bool IsFree(const DeviceIdentity& r) { return r.present == 0 && r.path.empty(); }
  // Row `index` is free and `probe` may claim it.
  bool IsClaimable(size_t index, const DeviceIdentity& probe) const;
  mutable std::mutex mu_;
  std::vector<DeviceIdentity> rows_;
};

// The first interface-table row from `first_row` on with these four values; -1 when none.
int FindHidInterfaceRow(int vendor_id, int product_id, int device_type, int sub_type, size_t first_row = 0);

// What the headset audio library fills in when asked for the present headsets: an entry below
// the count with both values 0 is a headset.
bool HeadsetPresent(const HeadsetPresenceRecord& record);
static_assert(sizeof(HeadsetPresenceRecord) == 514);

// The main window's side of a pass. Every call except SearchHeadset runs the main window's work
// to its end before it returns (the window's thread handles it while the pass waits).
class DeviceCaptureSink {
 public:
  virtual ~DeviceCaptureSink() = default;
  virtual void DeviceAdded(unsigned row) = 0;
  virtual void DeviceRemoved(unsigned row) = 0;
  // After the first completed enumeration of the run.
  virtual void FirstScanDone() = 0;
  // Fills the record under the headset-library lock; false when the library cannot be asked.
  virtual bool SearchHeadset(HeadsetPresenceRecord* presence) = 0;
  virtual bool IsHeadsetOpen() = 0;
  virtual void HeadsetArrived() = 0;
  virtual void HeadsetLeft() = 0;
};

// One pass of the capture loop: enumeration while some row is free, the headset check and the
// removal probe. The probe lives as long as the pass object (the capture thread's life).
class DeviceCapturePass {
 public:
  DeviceCapturePass(DeviceList& list, DeviceCaptureSink& sink, hid::HidBackend* backend = nullptr);
  void Run();
  bool first_scan_pending() const { return first_scan_pending_; }
  // Enumerations that failed (each is retried by the next pass).
  int failed_enumerations() const { return failed_enumerations_; }
  // The last pass could not look at everything (its enumeration failed, or a supported
  // collection did not open): no notice will come for that, so the next pass must not wait for one.
  bool wants_another_look() const { return another_look_; }

 private:
  void Enumerate();
  void CheckHeadset();
  void ProbeRemovals();

  DeviceList& list_;
  DeviceCaptureSink& sink_;
  hid::HidBackend* backend_;
  HidDeviceAccess probe_;
  bool first_scan_pending_ = true;
  int failed_enumerations_ = 0;
  bool another_look_ = false;
};

}  // namespace kavulo
