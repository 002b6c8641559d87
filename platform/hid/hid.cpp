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
