#include "platform/kernel/mouse_stack.h"

#include <gtest/gtest.h>

namespace kavulo::kernel {
namespace {

MouseInputData Move(int32_t x) {
  MouseInputData p{};
  p.LastX = x;
  return p;
}

TEST(KernelMouseStack, WithoutFilterPacketsReachTheClassAndUnconsumedOnesComeBack) {
  StandInKernel k;
  MouseStack stack(k, {u"HID\\VID_1234&PID_5678&REV_0100"}, nullptr);
  ASSERT_EQ(stack.Add(), STATUS_SUCCESS);
  ASSERT_EQ(stack.Start(), STATUS_SUCCESS);
  MouseInputData early = Move(9);
  EXPECT_EQ(stack.Produce({&early, 1}), 0u);  // not connected yet: kept
  ASSERT_EQ(stack.ConnectClass(), STATUS_SUCCESS);
  stack.set_class_capacity(2);
  MouseInputData more[] = {Move(1), Move(2)};
  EXPECT_EQ(stack.Produce(more), 2u);
  EXPECT_EQ(stack.KeptPackets(), 1u);
  stack.set_class_capacity(-1);
  EXPECT_EQ(stack.Produce({}), 1u);
  auto got = stack.received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].LastX, 9);
  EXPECT_EQ(got[1].LastX, 1);
  EXPECT_EQ(got[2].LastX, 2);
  EXPECT_EQ(stack.Remove(), STATUS_SUCCESS);
  EXPECT_TRUE(stack.removed());
}

TEST(KernelMouseStack, PendedStartWithoutFilterEndsWithTheFinalStatus) {
  const int32_t failure = static_cast<int32_t>(0xC0000182);
  for (int32_t final_status : {STATUS_SUCCESS, failure}) {
    StandInKernel k;
    MouseStack stack(k, {u"HID\\VID_1234&PID_5678&REV_0100"}, nullptr);
    stack.set_start_status(final_status, true);
    EXPECT_EQ(stack.Start(), final_status);
  }
}

TEST(KernelMouseStack, HardwareIdListIsZeroSeparatedAndBounded) {
  StandInKernel k;
  MouseStack stack(k, {u"HID\\A", u"HID\\B"}, nullptr);
  char16_t buffer[32] = {};
  uint32_t length = 0;
  ASSERT_EQ(stack.QueryHardwareId(buffer, sizeof buffer, &length), STATUS_SUCCESS);
  EXPECT_EQ(length, 13u * 2);
  EXPECT_EQ(std::u16string(buffer + 6), u"HID\\B");
  EXPECT_EQ(stack.QueryHardwareId(buffer, 10, &length), STATUS_BUFFER_TOO_SMALL);
}

}  // namespace
}  // namespace kavulo::kernel
