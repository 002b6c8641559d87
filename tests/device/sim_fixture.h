#pragma once
// An emulated device on a private bus with a command channel opened on it.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "device/hid_command_channel.h"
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

}  // namespace kavulo::test
