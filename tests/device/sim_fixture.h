#pragma once
// An emulated device on a private bus with a command channel opened on it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/device_records.h"
#include "device/hid_command_channel.h"
#include "device/keyboard_records.h"
#include "platform/hid/sim_bus.h"
#include "sim/sim_devices.h"

namespace kavulo::test {

class SimDeviceFixture {
 public:
  explicit SimDeviceFixture(const std::string& model) : device(sim::MakeEmulatedDevice(model)), channel(&bus) {
    EXPECT_TRUE(device && bus.Plug(device));
    command_path = sim::FindCollectionPath(bus, *device, device->command_collection());
    notify_path = sim::FindCollectionPath(bus, *device, device->notification_collection());
    EXPECT_TRUE(channel.OpenPath(command_path));
    if (device->model().kind == sim::DeviceKind::kReceiver) channel.SetTimeoutMode(HidCommandChannel::SlowLinkMode);
  }
  // Every request so far kept the report layout and carried the right sum.
  void ExpectAllRequestsValid() {
    for (const auto& r : device->requests()) {
      EXPECT_TRUE(r.sum_ok) << "command " << int(r.command());
      EXPECT_TRUE(r.layout_ok) << "command " << int(r.command());
    }
  }
  hid::SimBus bus;
  std::shared_ptr<sim::EmulatedDevice> device;
  HidCommandChannel channel;
  std::string command_path, notify_path;
};

// A device object's records on an emulated device, with the messages it sent.
struct RecordsFixture : SimDeviceFixture {
  RecordsFixture(const std::string& model, RecordKind kind, bool onboard) : SimDeviceFixture(model), io(channel, kind) {
    io.SetHasOnboardProfiles(onboard);
    io.SetMessageSink([this](os::UINT m, os::WPARAM w, os::LPARAM l) { messages.push_back({m, w, l}); });
  }
  std::vector<uint8_t> Commands() {
    auto c = device->commands();
    device->ClearRequests();
    return c;
  }
  struct Message {
    os::UINT message;
    os::WPARAM wparam;
    os::LPARAM lparam;
    bool operator==(const Message&) const = default;
  };
  DeviceRecordIo io;
  std::vector<Message> messages;
};

inline std::vector<uint8_t> Repeat(uint8_t command, size_t n) { return std::vector<uint8_t>(n, command); }
inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Every logical key of a keyboard assigned its own factory function.
inline std::vector<KeyListRecord> FactoryKeyList() {
  std::vector<KeyListRecord> list(kLogicalKeyCount);
  for (int k = 0; k < kLogicalKeyCount; ++k) {
    list[k].assignment[0] = KeyboardKeyCodes[k].type;
    list[k].assignment[1] = KeyboardKeyCodes[k].b1;
    list[k].assignment[2] = KeyboardKeyCodes[k].b2;
  }
  return list;
}

}  // namespace kavulo::test
