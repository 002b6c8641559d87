// The emulated mice own the registers that the HID filter reaches.
#include <gtest/gtest.h>

#include "device/hid_filter_control.h"
#include "platform/hid/sim_bus.h"
#include "platform/outside/filter_stand_ins.h"
#include "sim/sim_devices.h"
#include "tests/device/direct_device_file.h"

namespace kavulo {
namespace {

TEST(SimMouseRegistersTest, PluggedMouseAnswersRegisterOperationsUntilItIsGone) {
  hid::SimBus bus;
  auto plugged = sim::PlugDevices(bus, "keyboard,mouse");
  ASSERT_EQ(plugged.size(), 2u);
  EXPECT_EQ(plugged[0]->registers(), nullptr);
  auto registers = plugged[1]->registers();
  ASSERT_NE(registers, nullptr);
  auto filter = outside::GetHidFilterStandIn();
  EXPECT_EQ(filter->attached(), registers);

  HidFilterControl control;
  control.SetDevice(std::make_unique<test::DirectDeviceFile>(filter));
  ASSERT_EQ(control.SetStageColor(0, 9), 1);
  EXPECT_EQ(registers->Get(1, 0x02), 0x90);

  bus.UnplugAll();
  plugged.clear();
  registers.reset();
  EXPECT_EQ(filter->attached(), nullptr);
  EXPECT_EQ(control.SetStageColor(0, 1), static_cast<int>(os::ERROR_DEVICE_NOT_CONNECTED));
}

}  // namespace
}  // namespace kavulo
