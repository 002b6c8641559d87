#include "platform/hid/hid.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/hid/hidraw.h"
#include "platform/hid/sim_bus.h"

namespace kavulo::hid {

IoStatus HidDevice::ReadUnlessAborted(uint8_t* buffer, size_t length, size_t* bytes_read, int timeout_ms, Event* cancel,
                                      Event* abort) {
  constexpr int kSliceMs = 50;
  for (int left = timeout_ms;;) {
    if (abort && abort->IsSet()) return IoStatus::kCancelled;
    const int slice = left == kInfinite ? kSliceMs : std::min(left, kSliceMs);
    IoStatus s = Read(buffer, length, bytes_read, slice, cancel);
    if (s != IoStatus::kTimedOut) return s;
    if (left != kInfinite && (left -= slice) <= 0) return s;
  }
}

struct ChangeNotifier::Watchers {
  std::mutex mu;
  std::vector<Event*> events;
};

namespace {

class NotifiedWatch : public HidChangeWatch {
 public:
  explicit NotifiedWatch(std::shared_ptr<ChangeNotifier::Watchers> watchers) : watchers_(std::move(watchers)) {
    std::lock_guard lock(watchers_->mu);
    watchers_->events.push_back(&changed_);
  }
  ~NotifiedWatch() override {
    std::lock_guard lock(watchers_->mu);
    std::erase(watchers_->events, &changed_);
  }
  Wake Wait(Event& stop, int timeout_ms) override {
    switch (WaitAny({&stop, &changed_}, timeout_ms)) {
      case 0:
        return Wake::kStopped;
      case 1:
        // A stop that came with the change still wins.
        return stop.IsSet() ? Wake::kStopped : Wake::kChanged;
      default:
        return Wake::kTimedOut;
    }
  }

 private:
  std::shared_ptr<ChangeNotifier::Watchers> watchers_;
  Event changed_{Event::Reset::Auto};
};

}  // namespace

ChangeNotifier::ChangeNotifier() : watchers_(std::make_shared<Watchers>()) {}

ChangeNotifier::~ChangeNotifier() = default;

void ChangeNotifier::Notify() {
  std::lock_guard lock(watchers_->mu);
  for (Event* e : watchers_->events) e->Set();
}

std::unique_ptr<HidChangeWatch> ChangeNotifier::Watch() { return std::make_unique<NotifiedWatch>(watchers_); }

namespace {

std::mutex g_mu;
HidBackend* g_test_backend = nullptr;

bool SimSelected() {
  const char* v = std::getenv("KAVULO_HID");
  return v != nullptr && std::string(v).rfind("sim", 0) == 0;
}

}  // namespace

HidBackend& GetHidBackend() {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_test_backend != nullptr) return *g_test_backend;
  }
  if (SimSelected()) return GetSimBus();
  static HidrawBackend hidraw;
  return hidraw;
}

void SetHidBackendForTest(HidBackend* backend) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_test_backend = backend;
}

std::string SimDeviceListFromEnvironment() {
  const char* v = std::getenv("KAVULO_HID");
  if (v == nullptr) return {};
  std::string s(v);
  return s.rfind("sim:", 0) == 0 ? s.substr(4) : std::string();
}

std::string FormatCollectionTag(uint16_t vendor_id, uint16_t product_id, int interface_number, int collection) {
  char buf[64];
  if (vendor_id == 0 && product_id == 0) {
    std::snprintf(buf, sizeof buf, "virtual&mi_%02x&col%02x", interface_number & 0xFF, collection & 0xFF);
  } else {
    std::snprintf(buf, sizeof buf, "vid_%04x&pid_%04x&mi_%02x&col%02x", vendor_id, product_id, interface_number & 0xFF,
                  collection & 0xFF);
  }
  return buf;
}

}  // namespace kavulo::hid
