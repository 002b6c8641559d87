// The filter control against the mouse filter driver as the stand-in kernel loads it: the tables
// the device layer builds act on the buttons and wake the action threads' events.
#include <gtest/gtest.h>

#include "device/input_filter_control.h"
#include "driver/moufiltr/moufiltr_standin.h"
#include "platform/core/files.h"
#include "platform/kernel/mouse_stack.h"

namespace kavulo {
namespace {

using kernel::MouseInputData;

MouseInputData Buttons(uint16_t flags, int32_t x = 0, int32_t y = 0) {
  MouseInputData p{};
  p.ButtonFlags = flags;
  p.LastX = x;
  p.LastY = y;
  return p;
}

class DriverModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    ASSERT_TRUE(driver_.DriverEntry());
    ASSERT_TRUE(os::RegisterControlDevice(kMouseFilterDeviceName, driver_.control_device()));
    stack_ =
        std::make_unique<kernel::MouseStack>(kernel_, std::vector<std::u16string>{u"HID\\VID_1A2B&PID_3C4D"}, &driver_);
    ASSERT_EQ(stack_->Add(), 0);
    ASSERT_EQ(stack_->Start(), 0);
    ASSERT_EQ(stack_->ConnectClass(), 0);
    control_.BindInjectionLibrary();
    ASSERT_TRUE(control_.HasEvents());
    ASSERT_TRUE(control_.OpenMouseFilter());
  }
  void TearDown() override {
    os::UnregisterControlDevice(kMouseFilterDeviceName);
    stack_->Remove();
    driver_.Unload();
    SetProgramFolderForTest("");
  }
  MouseInputData Produce(const MouseInputData& packet) {
    size_t before = stack_->received().size();
    stack_->Produce(std::span<const MouseInputData>(&packet, 1));
    auto all = stack_->received();
    return all.size() > before ? all.back() : MouseInputData{};
  }

  kernel::StandInKernel kernel_;
  MouFiltrDriver driver_{kernel_};
  std::unique_ptr<kernel::MouseStack> stack_;
  InputFilterControl control_;
};

TEST_F(DriverModeTest, ButtonMapRemapsDropsAndSignals) {
  control_.MouseButtonRecord(0) = {9, 0, 0, 0, 1};     // left acts as right
  control_.MouseButtonRecord(2) = {1, 0, 0, 0, 0};     // middle disabled
  control_.MouseButtonRecord(3) = {2, 0, 0, 0, 0x1E};  // button 4 types a key in software
  control_.BuildButtonMapTable();
  ASSERT_EQ(control_.SendButtonMapTable(), 1);

  EXPECT_EQ(Produce(Buttons(0x0001)).ButtonFlags, 0x0004);
  EXPECT_EQ(Produce(Buttons(0x0002)).ButtonFlags, 0x0008);
  EXPECT_EQ(Produce(Buttons(0x0004)).ButtonFlags, 0x0004) << "right keeps";
  EXPECT_EQ(Produce(Buttons(0x0010)).ButtonFlags, 0);
  EXPECT_EQ(Produce(Buttons(0x0040)).ButtonFlags, 0);
  EXPECT_TRUE(control_.TertiaryEvent(4)->Wait(1000));
  EXPECT_FALSE(control_.TertiaryEvent(9)->Wait(0));
  EXPECT_EQ(Produce(Buttons(0x0080)).ButtonFlags, 0);
  EXPECT_TRUE(control_.TertiaryEvent(9)->Wait(1000));
  EXPECT_FALSE(control_.TertiaryEvent(3)->Wait(0)) << "a disabled button signals nothing";
}

TEST_F(DriverModeTest, SpeedFactorScalesMotion) {
  EXPECT_EQ(control_.SetSpeedFactor(2.0), 0);
  MouseInputData out = Produce(Buttons(0, 3, -4));
  EXPECT_EQ(out.LastX, 6);
  EXPECT_EQ(out.LastY, -8);
  EXPECT_EQ(control_.SetSpeedFactor(1.0), 0);
  EXPECT_EQ(Produce(Buttons(0, 3, -4)).LastX, 3);
  EXPECT_EQ(control_.SetRateFactor(0), 0);
}

}  // namespace
}  // namespace kavulo
