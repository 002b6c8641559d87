#pragma once
// HID access for the device layer: enumerate the present top-level collections, open one by
// path, learn its identity and report layout, and move reports with a time-out and a cancel
// that works from another thread. Two backends: hidraw (the real devices) and the in-process
// bus of emulated devices (KAVULO_HID=sim:...).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/hid/report_descriptor.h"

namespace kavulo::hid {

struct Attributes {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t version = 0;
};

// Neither read nor write: a query-only open, for identity and layout; it needs no access to the
// device node, and every report transfer on it fails.
struct OpenMode {
  bool read = true;
  bool write = true;
  // Exclusive keeps others from opening the collection for writing (and fails while they have).
  bool exclusive = false;
};

enum class IoStatus {
  kOk,
  kTimedOut,
  kCancelled,
  kFailed,  // the device went away or refused the transfer
};

// One open top-level collection. Read and Write may run on two threads at once; each of them
// may be cancelled by setting `cancel` (consumed when it ends the call). No transfer is left
// pending when a call returns, so the caller's buffer is free again at once.
class HidDevice {
 public:
  virtual ~HidDevice() = default;
  virtual const Attributes& attributes() const = 0;
  // The parsed layout of this collection: usage page and usage, report lengths, caps.
  virtual const CollectionModel& model() const = 0;
  // Reads one input report of this collection; byte 0 is its report id (0 when unnumbered).
  virtual IoStatus Read(uint8_t* buffer, size_t length, size_t* bytes_read, int timeout_ms, Event* cancel) = 0;
  // Read that also ends (kCancelled) as soon as `abort` is set: a reader waits for input without
  // waking up to look at its stop event. This default looks at `abort` every 50 ms.
  virtual IoStatus ReadUnlessAborted(uint8_t* buffer, size_t length, size_t* bytes_read, int timeout_ms, Event* cancel,
                                     Event* abort);
  // Writes one output report; byte 0 is the report id (0 when unnumbered).
  virtual IoStatus Write(const uint8_t* buffer, size_t length, size_t* bytes_written, int timeout_ms,
                         Event* cancel) = 0;
};

// Notice of collections coming and going, so that a finder sleeps until there is something new
// to find instead of looking again and again.
class HidChangeWatch {
 public:
  enum class Wake { kChanged, kStopped, kTimedOut };
  virtual ~HidChangeWatch() = default;
  // Returns once a collection came or went since the watch began or the last kChanged, `stop`
  // is set (it wins over a change), or timeout_ms passed (kInfinite: never).
  virtual Wake Wait(Event& stop, int timeout_ms) = 0;
};

// Hands out watches woken by Notify: for backends that make their own changes.
class ChangeNotifier {
 public:
  ChangeNotifier();
  ~ChangeNotifier();
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;
  void Notify();
  // A watch may outlive the notifier; it then hears of nothing more.
  std::unique_ptr<HidChangeWatch> Watch();

  struct Watchers;

 private:
  std::shared_ptr<Watchers> watchers_;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // Paths of the present collections, shaped "...vid_XXXX&pid_XXXX&mi_NN&colNN#...".
  virtual bool Enumerate(std::vector<std::string>* paths) = 0;
  // Null when the path is unknown, gone or refused by the sharing rules.
  virtual std::unique_ptr<HidDevice> Open(const std::string& path, const OpenMode& mode) = 0;
  // Null when this backend cannot tell: the finder then has to look at its own pace.
  virtual std::unique_ptr<HidChangeWatch> WatchChanges() { return nullptr; }
};

// The backend of this run: the emulated bus when KAVULO_HID starts with "sim", else hidraw.
HidBackend& GetHidBackend();
// Replaces the backend for the calling test; nullptr puts the chosen one back.
void SetHidBackendForTest(HidBackend* backend);
// The text after "sim:" in KAVULO_HID (the kinds of emulated devices to plug), or empty.
std::string SimDeviceListFromEnvironment();

// "vid_1a2c&pid_0e24&mi_01&col04"; "virtual&mi_01&col04" when both ids are 0 (the virtual device
// shows no ids).
std::string FormatCollectionTag(uint16_t vendor_id, uint16_t product_id, int interface_number, int collection);

}  // namespace kavulo::hid
