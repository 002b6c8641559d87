#include <gtest/gtest.h>

#include <cstring>

#include "platform/outside/filter_driver_interface.h"
#include "platform/outside/filter_stand_ins.h"

namespace kavulo::outside {
namespace {

os::ControlResult Call(os::ControlDeviceHost& host, uint32_t code, std::vector<uint8_t> input,
                       std::vector<std::pair<uint64_t, std::shared_ptr<Event>>> events = {}) {
  os::ControlRequest request;
  request.code = code;
  request.input = input;
  request.events = std::move(events);
  return host.OnControl(request);
}

void Put64(std::vector<uint8_t>& bytes, size_t at, uint64_t v) { std::memcpy(bytes.data() + at, &v, 8); }

TEST(MouseRegisterFileTest, BankSelectAndPlantedFaults) {
  MouseRegisterFile mouse;
  uint8_t out[2] = {0, 0};
  auto write = [&](uint8_t reg, uint8_t value) {
    std::vector<uint8_t> in{0x40, 1, 0, 1, reg, value, 0, 0};
    return mouse.Transfer(in, {});
  };
  auto read = [&](uint8_t reg) {
    std::vector<uint8_t> in{0xC0, 1, 0, 1, reg, 0, 1, 0, 0};
    return mouse.Transfer(in, std::span<uint8_t>(out, 1));
  };
  EXPECT_EQ(write(0x7F, 1).status, os::ERROR_SUCCESS);
  write(0x09, 0x42);
  EXPECT_EQ(mouse.Get(1, 0x09), 0x42);
  EXPECT_EQ(mouse.Get(0, 0x09), 0);
  write(0x7F, 0);
  EXPECT_EQ(read(0x09).bytes_returned, 1u);
  EXPECT_EQ(out[0], 0);

  mouse.FailTransfer(2, os::ERROR_GEN_FAILURE);
  EXPECT_EQ(read(0x09).status, os::ERROR_SUCCESS);
  EXPECT_EQ(write(0x09, 7).status, os::ERROR_GEN_FAILURE);
  EXPECT_EQ(mouse.Get(0, 0x09), 0) << "a failed write changes nothing";
  mouse.AnswerReadWith(1, 0);
  EXPECT_EQ(read(0x09).bytes_returned, 0u);
  EXPECT_EQ(read(0x09).bytes_returned, 1u);

  std::vector<uint8_t> truncated{0x40, 1, 0, 1, 2, 0, 4, 0, 1};
  EXPECT_EQ(mouse.Transfer(truncated, {}).status, os::ERROR_INVALID_PARAMETER);
}

TEST(HidFilterStandInTest, KeyTableSignalsItsEventsByHandle) {
  HidFilterStandIn host;
  EXPECT_EQ(host.RaiseConsumerKey(true), KeyOutcome::Unmapped);
  auto press = std::make_shared<Event>(Event::Reset::Auto);
  auto release = std::make_shared<Event>(Event::Reset::Auto);
  std::vector<uint8_t> table(kHidFilterKeyTableSize, 0);
  table[0] = 1;
  table[1] = 1;
  Put64(table, 16, 11);
  Put64(table, 24, 12);
  EXPECT_EQ(Call(host, IOCTL_HIDFILTER_SET_KEY_TABLE, std::vector<uint8_t>(159)).status, os::ERROR_INVALID_PARAMETER);
  ASSERT_EQ(Call(host, IOCTL_HIDFILTER_SET_KEY_TABLE, table, {{11, press}, {12, release}}).status, os::ERROR_SUCCESS);
  EXPECT_EQ(host.key_table(), table);
  EXPECT_EQ(host.RaiseConsumerKey(true), KeyOutcome::Dropped);
  EXPECT_TRUE(press->Wait(0));
  EXPECT_FALSE(release->Wait(0));
  host.RaiseConsumerKey(false);
  EXPECT_TRUE(release->Wait(0));

  EXPECT_EQ(Call(host, IOCTL_HIDFILTER_CONTROL_TRANSFER, {0x40, 1, 0, 1, 2, 0, 0, 0}).status,
            os::ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(Call(host, 0x222000, {}).status, os::ERROR_INVALID_FUNCTION);
}

TEST(KeyboardFilterStandInTest, KeyMapKeepsDropsAndSignals) {
  KeyboardFilterStandIn host;
  auto event = std::make_shared<Event>(Event::Reset::Auto);
  std::vector<uint8_t> map(4 * kKeyMapEntrySize, 0);
  auto entry = [&](int i, uint8_t has_event, uint8_t action, uint16_t make, uint16_t flags, uint64_t handle) {
    uint8_t* p = map.data() + i * kKeyMapEntrySize;
    p[0] = has_event;
    p[1] = action;
    std::memcpy(p + 4, &make, 2);
    std::memcpy(p + 6, &flags, 2);
    std::memcpy(p + 16, &handle, 8);
  };
  entry(0, 0, 0, 0x1D, 0, 0);
  entry(1, 1, 2, 0x5B, 2, 77);
  entry(2, 0, 2, 0x1D, 1, 0);
  entry(3, 1, 2, 0x5B, 3, 99);  // a handle the caller did not pass: no event
  ASSERT_EQ(Call(host, IOCTL_KBDFILTER_SET_KEY_MAP, map, {{77, event}}).status, os::ERROR_SUCCESS);
  EXPECT_EQ(host.RaiseKey(0x1D, 0), KeyOutcome::Passed);
  EXPECT_EQ(host.RaiseKey(0x1D, 1), KeyOutcome::Dropped);
  EXPECT_FALSE(event->Wait(0));
  EXPECT_EQ(host.RaiseKey(0x5B, 2), KeyOutcome::Dropped);
  EXPECT_TRUE(event->Wait(0));
  EXPECT_EQ(host.RaiseKey(0x5B, 3), KeyOutcome::Dropped);
  EXPECT_EQ(host.RaiseKey(0x1E, 0), KeyOutcome::Unmapped);
  EXPECT_EQ(host.key_map().size(), 4u);
  EXPECT_EQ(host.key_map()[3].event, nullptr);
}

}  // namespace
}  // namespace kavulo::outside
