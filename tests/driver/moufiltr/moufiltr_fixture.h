#pragma once
// A loaded mouse filter under the kernel stand-in, with helpers to attach mice, send control
// requests and move the mouse. Every test ends by removing its mice and unloading the driver,
// and then finds no pool block tagged "MFlt" and no event reference left.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/moufiltr/moufiltr.h"
#include "driver/moufiltr/moufiltr_standin.h"

namespace kavulo::test {

using kernel::MouseInputData;
using kernel::MouseStack;

inline MouseInputData Packet(uint16_t button_flags, int32_t x = 0, int32_t y = 0, uint16_t button_data = 0,
                             uint16_t flags = 0, uint16_t unit = 0) {
  MouseInputData p{};
  p.UnitId = unit;
  p.Flags = flags;
  p.ButtonFlags = button_flags;
  p.ButtonData = button_data;
  p.LastX = x;
  p.LastY = y;
  return p;
}

inline ButtonMapEntry Entry(uint8_t action, uint16_t mask, uint16_t keep_data = 0, uint16_t replace_flags = 0,
                            uint16_t replace_data = 0, uint8_t has_event = 0, uint64_t event = 0) {
  ButtonMapEntry e{};
  e.hasEvent = has_event;
  e.action = action;
  e.matchMask = mask;
  e.keepButtonData = keep_data;
  e.replaceFlags = replace_flags;
  e.replaceButtonData = replace_data;
  e.status = 0;
  e.event = event;
  return e;
}

inline DeviceKey Key(uint32_t bus, uint32_t vid, uint32_t pid, uint16_t rev, uint16_t range = 0) {
  return DeviceKey{bus, vid, pid, rev, range};
}

inline constexpr const char16_t* kMouseA = u"HID\\VID_1A2B&PID_3C4D&REV_0100&Col03";
inline constexpr const char16_t* kMouseB = u"HID\\VID_0E0F&PID_0001&REV_0200";

class MouFiltrTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kTag = kernel::StandInKernel::Tag("MFlt");

  void SetUp() override { ASSERT_TRUE(driver.DriverEntry()); }

  void TearDown() override {
    for (auto& s : stacks) {
      if (!s->removed() && s->filter_device() != nullptr) s->Remove();
    }
    driver.Unload();
    EXPECT_EQ(kernel.OutstandingBlocks(kTag), 0u) << "pool blocks tagged MFlt left after unload";
    EXPECT_EQ(kernel.ReferencedEvents(), 0u) << "event references left after unload";
  }

  // A mouse whose stack has the filter added, started and connected by the class driver.
  MouseStack& Attach(const char16_t* hardware_id = kMouseA) {
    stacks.push_back(std::make_unique<MouseStack>(kernel, std::vector<std::u16string>{hardware_id}, &driver));
    MouseStack& s = *stacks.back();
    EXPECT_EQ(s.Add(), moufiltr::STATUS_SUCCESS);
    EXPECT_EQ(s.Start(), moufiltr::STATUS_SUCCESS);
    EXPECT_EQ(s.ConnectClass(), moufiltr::STATUS_SUCCESS);
    return s;
  }

  struct Reply {
    int32_t status;
    uint32_t information;
    std::vector<uint8_t> output;
  };

  Reply Send(uint32_t code, const void* input, size_t input_size, size_t output_size = 0) {
    std::vector<uint8_t> in(static_cast<const uint8_t*>(input), static_cast<const uint8_t*>(input) + input_size);
    std::vector<uint8_t> out(output_size);
    auto result = driver.control_device()->Control(code, in, out, events);
    return {result.status, result.information, out};
  }
  template <typename T>
  Reply SendValue(uint32_t code, const T& value, size_t output_size = 0) {
    return Send(code, &value, sizeof value, output_size);
  }
  Reply SendMap(const std::vector<ButtonMapEntry>& map) {
    return Send(IOCTL_MOUFILTER_SET_BUTTON_MAP, map.data(), map.size() * sizeof(ButtonMapEntry));
  }
  Reply Select(const DeviceKey& key) { return SendValue(IOCTL_MOUFILTER_SELECT_DEVICE, key); }
  void SetSpeed(double v) { ASSERT_EQ(SendValue(IOCTL_MOUFILTER_SET_SPEED_FACTOR, v).status, 0); }
  void SetRate(double v) { ASSERT_EQ(SendValue(IOCTL_MOUFILTER_SET_RATE_FACTOR, v).status, 0); }

  // An event the next control requests carry under `handle`.
  std::shared_ptr<kavulo::Event> AddEvent(uint64_t handle) {
    auto e = std::make_shared<kavulo::Event>(kavulo::Event::Reset::Manual);
    events.events.push_back({handle, e});
    return e;
  }

  // What the class driver receives for these packets, produced by `stack` (the one connected
  // mouse by default), and the consumed count the port was told.
  std::vector<MouseInputData> Produce(std::vector<MouseInputData> packets, MouseStack* stack = nullptr,
                                      uint32_t* consumed = nullptr) {
    MouseStack& s = stack != nullptr ? *stack : *stacks.front();
    size_t before = s.received().size();
    uint32_t c = s.Produce(packets);
    if (consumed != nullptr) *consumed = c;
    auto all = s.received();
    return {all.begin() + static_cast<ptrdiff_t>(before), all.end()};
  }

  kernel::StandInKernel kernel;
  MouFiltrDriver driver{kernel};
  std::vector<std::unique_ptr<MouseStack>> stacks;
  kernel::RequestEvents events;
};

}  // namespace kavulo::test
