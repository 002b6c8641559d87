#include "device/hid_filter_control.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>

#include "platform/core/clock.h"
#include "platform/outside/filter_stand_ins.h"
#include "tests/device/direct_device_file.h"

namespace kavulo {
namespace {

using outside::HidFilterStandIn;
using outside::MouseRegisterFile;
using Packet8 = std::array<uint8_t, 8>;

class HidFilterControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    host_ = std::make_shared<HidFilterStandIn>();
    mouse_ = std::make_shared<MouseRegisterFile>();
    host_->Attach(mouse_);
    control_.SetDevice(std::make_unique<test::DirectDeviceFile>(host_));
  }
  void TearDown() override { SetClock(nullptr); }

  ManualClock clock_;
  std::shared_ptr<HidFilterStandIn> host_;
  std::shared_ptr<MouseRegisterFile> mouse_;
  HidFilterControl control_;
};

struct RegisterCase {
  const char* what;
  std::function<int(HidFilterControl&)> op;
  std::vector<std::pair<uint8_t, uint8_t>> before;  // bank 1
  std::vector<std::pair<uint8_t, uint8_t>> after;   // bank 1 registers that change
};

TEST_F(HidFilterControlTest, RegisterOperationsChangeOnlyTheirField) {
  const std::vector<RegisterCase> cases = {
      {"dpi stage 0 level 20",
       [](auto& c) { return c.SetStageDpi(0, 20); },
       {{0x02, 0xA5}, {0x08, 0x00}},
       {{0x02, 0xA4}, {0x08, 0x20}}},
      {"dpi stage 4 level 20",
       [](auto& c) { return c.SetStageDpi(4, 20); },
       {{0x06, 0xA5}, {0x08, 0x00}},
       {{0x06, 0xA4}, {0x08, 0x02}}},
      {"dpi stage 2 level 15 clears bit 3",
       [](auto& c) { return c.SetStageDpi(2, 15); },
       {{0x04, 0xA5}, {0x08, 0xFF}},
       {{0x04, 0xAF}, {0x08, 0xF7}}},
      {"dpi level above 31 masked",
       [](auto& c) { return c.SetStageDpi(1, 0x33); },
       {{0x03, 0x50}, {0x08, 0x00}},
       {{0x03, 0x53}, {0x08, 0x10}}},
      {"colour", [](auto& c) { return c.SetStageColor(1, 3); }, {{0x03, 0xA5}}, {{0x03, 0x35}}},
      {"colour masked", [](auto& c) { return c.SetStageColor(1, 0x13); }, {{0x03, 0xA5}}, {{0x03, 0x35}}},
      {"stage count", [](auto& c) { return c.SetStageCount(2); }, {{0x08, 0x2A}}, {{0x08, 0xAA}}},
      {"stage count masked", [](auto& c) { return c.SetStageCount(6); }, {{0x08, 0xFF}}, {{0x08, 0xBF}}},
      {"active stage", [](auto& c) { return c.SetActiveStage(3); }, {{0x09, 0x1F}}, {{0x09, 0x7F}}},
      {"light mode", [](auto& c) { return c.SetLightMode(5); }, {{0x0A, 0xFF}}, {{0x0A, 0xBF}}},
      {"key table 9 keeps the active stage", [](auto& c) { return c.SetKeyTable9(0); }, {{0x09, 0xBF}}, {{0x09, 0xA0}}},
      {"key table A keeps the light mode",
       [](auto& c) { return c.SetKeyTableA(0x21); },
       {{0x0A, 0x4E}},
       {{0x0A, 0x41}}},
      {"key table B masked", [](auto& c) { return c.SetKeyTableB(0x20); }, {{0x0B, 0xE5}}, {{0x0B, 0xE0}}},
      {"key table C", [](auto& c) { return c.SetKeyTableC(7); }, {{0x0C, 0xFF}}, {{0x0C, 0xE7}}},
      {"key table E", [](auto& c) { return c.SetKeyTableE(0x11); }, {{0x0E, 0x00}}, {{0x0E, 0x11}}},
      {"key table 11", [](auto& c) { return c.SetKeyTable11(3); }, {{0x11, 0x55}}, {{0x11, 0x43}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto mouse = std::make_shared<MouseRegisterFile>();
    for (int r = 0; r < 256; ++r) mouse->Set(0, static_cast<uint8_t>(r), 0x33);
    for (auto [reg, value] : c.before) mouse->Set(1, reg, value);
    auto host = std::make_shared<HidFilterStandIn>();
    host->Attach(mouse);
    HidFilterControl control;
    control.SetDevice(std::make_unique<test::DirectDeviceFile>(host));
    ASSERT_EQ(c.op(control), 1);
    for (int r = 0; r < 256; ++r) {
      auto reg = static_cast<uint8_t>(r);
      uint8_t expected = 0;
      for (auto [br, bv] : c.before)
        if (br == reg) expected = bv;
      for (auto [ar, av] : c.after)
        if (ar == reg) expected = av;
      EXPECT_EQ(mouse->Get(1, reg), expected) << "bank 1 register " << r;
      EXPECT_EQ(mouse->Get(0, reg), 0x33) << "bank 0 register " << r;
    }
    EXPECT_EQ(mouse->selected_bank(), 0);
  }
}

TEST_F(HidFilterControlTest, StageAboveFourIsRefusedWithoutIo) {
  EXPECT_EQ(control_.SetStageDpi(5, 1), -201);
  EXPECT_EQ(control_.SetStageColor(5, 1), -201);
  EXPECT_EQ(control_.SetStageDpi(-1, 1), -201);
  EXPECT_EQ(mouse_->transfer_count(), 0);
}

TEST_F(HidFilterControlTest, FailureAtAnyStepEndsInBankZeroWithThatResult) {
  struct Op {
    const char* what;
    std::function<int(HidFilterControl&)> run;
    int steps;  // transfers before the final bank-0 selection
  } ops[] = {
      {"SetStageDpi", [](auto& c) { return c.SetStageDpi(1, 9); }, 5},
      {"SetStageColor", [](auto& c) { return c.SetStageColor(2, 9); }, 3},
      {"SetKeyTable11", [](auto& c) { return c.SetKeyTable11(9); }, 3},
      {"SetKeyTable9", [](auto& c) { return c.SetKeyTable9(9); }, 3},
      {"SetKeyTableA", [](auto& c) { return c.SetKeyTableA(9); }, 3},
      {"ReadActiveStage",
       [](auto& c) {
         uint8_t s = 0;
         return c.ReadActiveStage(&s);
       },
       2},
  };
  for (const auto& op : ops) {
    for (int step = 1; step <= op.steps; ++step) {
      SCOPED_TRACE(std::string(op.what) + " failing at transfer " + std::to_string(step));
      mouse_->Set(1, 0x03, 0x77);
      mouse_->Set(1, 0x04, 0x77);
      mouse_->Set(1, 0x11, 0x77);
      mouse_->FailTransfer(step, os::ERROR_GEN_FAILURE);
      int before = mouse_->transfer_count();
      EXPECT_EQ(op.run(control_), static_cast<int>(os::ERROR_GEN_FAILURE));
      EXPECT_EQ(mouse_->selected_bank(), 0);
      auto log = mouse_->setup_log();
      EXPECT_EQ(log.back(), (Packet8{0x40, 1, 0, 1, 0x7F, 0, 0, 0})) << "ends selecting bank 0";
      // Nothing is sent after the failure but the bank-0 selection.
      EXPECT_EQ(mouse_->transfer_count() - before, step + 1);
    }
  }
}

TEST_F(HidFilterControlTest, ShortReadGivesMinus101AndLeavesEverythingAsItWas) {
  mouse_->Set(1, 0x03, 0x5C);
  mouse_->AnswerReadWith(2, 0);  // the read after the bank selection
  EXPECT_EQ(control_.SetStageColor(1, 2), -101);
  EXPECT_EQ(mouse_->Get(1, 0x03), 0x5C);
  EXPECT_EQ(mouse_->selected_bank(), 0);

  mouse_->Set(0, 0x02, 0xFD);
  uint8_t stage = 0xEE;
  mouse_->AnswerReadWith(2, 2);
  EXPECT_EQ(control_.ReadActiveStage(&stage), -101);
  EXPECT_EQ(stage, 0xEE);
  EXPECT_EQ(control_.ReadActiveStage(&stage), 1);
  EXPECT_EQ(stage, 5);
}

TEST_F(HidFilterControlTest, InitRegistersSendsTheTakeOverSequence) {
  ASSERT_EQ(control_.InitRegisters(), 1);
  auto log = mouse_->setup_log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], (Packet8{0x40, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(log[1], (Packet8{0x40, 0x01, 0x00, 0x01, 0x09, 0x5A, 0x00, 0x00}));
  EXPECT_EQ(log[2], (Packet8{0xC0, 0x01, 0x00, 0x01, 0x10, 0x00, 0x01, 0x00}));
  EXPECT_EQ(log[3], (Packet8{0xC0, 0x01, 0x00, 0x01, 0x11, 0x00, 0x01, 0x00}));
  EXPECT_EQ(mouse_->Get(0, 0x09), 0x5A);
  EXPECT_EQ(clock_.NowMs(), 4u);

  mouse_->FailTransfer(2);
  EXPECT_EQ(control_.InitRegisters(), static_cast<int>(os::ERROR_GEN_FAILURE));
  EXPECT_EQ(mouse_->setup_log().size(), 6u) << "stops at the first failure";
}

TEST_F(HidFilterControlTest, FinishRegistersGivesHostControlBackThenEndsTheSession) {
  mouse_->Set(0, 0x09, 0x5A);
  mouse_->Set(1, 0x09, 0x77);
  ASSERT_EQ(control_.FinishRegisters(), 1);
  auto log = mouse_->setup_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (Packet8{0x40, 0x01, 0x00, 0x01, 0x09, 0x00, 0x00, 0x00})) << "no bank selection first";
  EXPECT_EQ(log[1], (Packet8{0x40, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(mouse_->Get(0, 0x09), 0x00);
  EXPECT_EQ(mouse_->Get(1, 0x09), 0x77);
  EXPECT_EQ(clock_.NowMs(), 2u);

  // A failed write is returned at once; a failed finish request is returned as it is.
  mouse_->FailTransfer(1, os::ERROR_GEN_FAILURE);
  EXPECT_EQ(control_.FinishRegisters(), static_cast<int>(os::ERROR_GEN_FAILURE));
  EXPECT_EQ(mouse_->setup_log().size(), 3u);
  mouse_->FailTransfer(2, os::ERROR_ACCESS_DENIED);
  EXPECT_EQ(control_.FinishRegisters(), static_cast<int>(os::ERROR_ACCESS_DENIED));
  EXPECT_EQ(mouse_->setup_log().size(), 5u);
  EXPECT_EQ(clock_.NowMs(), 3u) << "no pause after a failure";
}

TEST_F(HidFilterControlTest, TransferChecksLengthsAndCopiesAtMostTheCallersBuffer) {
  uint32_t returned = 0;
  std::array<uint8_t, 7> seven{0xC0, 1, 0, 1, 2, 0, 0};
  EXPECT_EQ(control_.FilterControlTransfer(seven, {}, &returned), 24);
  std::array<uint8_t, 8 + 249> long_packet{0x40, 1, 0, 1, 2, 0, 249, 0};
  EXPECT_EQ(control_.FilterControlTransfer(long_packet, {}, &returned), 24);
  std::array<uint8_t, 8 + 3> short_data{0x40, 1, 0, 1, 2, 0, 4, 0};  // wLength 4, 3 data bytes
  EXPECT_EQ(control_.FilterControlTransfer(short_data, {}, &returned), 24);
  EXPECT_EQ(mouse_->transfer_count(), 0);

  mouse_->Set(0, 0x05, 0x99);
  std::array<uint8_t, 8 + 4> read4{0xC0, 1, 0, 1, 5, 0, 4, 0};
  std::array<uint8_t, 4> out{0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(control_.FilterControlTransfer(read4, std::span<uint8_t>(out.data(), 1), &returned), 1);
  EXPECT_EQ(returned, 4u);
  EXPECT_EQ(out, (std::array<uint8_t, 4>{0x99, 0xEE, 0xEE, 0xEE}));
}

TEST_F(HidFilterControlTest, WithoutDeviceEveryOperationGivesTheSystemError) {
  HidFilterControl closed;
  EXPECT_EQ(closed.SetStageColor(0, 1), static_cast<int>(os::ERROR_INVALID_HANDLE));
  EXPECT_EQ(closed.InitRegisters(), static_cast<int>(os::ERROR_INVALID_HANDLE));
  uint8_t stage = 0;
  EXPECT_EQ(closed.ReadActiveStage(&stage), static_cast<int>(os::ERROR_INVALID_HANDLE));
  host_->Detach(mouse_);
  EXPECT_EQ(control_.SetLightMode(1), static_cast<int>(os::ERROR_DEVICE_NOT_CONNECTED));
}

TEST(HidFilterControlThreads, OperationsFromTwoThreadsNeverInterleaveBankSelections) {
  auto host = std::make_shared<HidFilterStandIn>();
  auto mouse = std::make_shared<MouseRegisterFile>();
  host->Attach(mouse);
  HidFilterControl control;
  control.SetDevice(std::make_unique<test::DirectDeviceFile>(host));
  std::thread a([&] {
    for (int i = 0; i < 100; ++i) control.SetStageColor(0, i & 0x0F);
  });
  std::thread b([&] {
    for (int i = 0; i < 100; ++i) control.SetLightMode(i & 7);
  });
  a.join();
  b.join();
  for (int r = 0; r < 256; ++r) EXPECT_EQ(mouse->Get(0, static_cast<uint8_t>(r)), 0) << "bank 0 register " << r;
  EXPECT_EQ(mouse->Get(1, 0x02), (99 & 0x0F) << 4);
  EXPECT_EQ(mouse->Get(1, 0x0A), (99 & 7) << 5);
  EXPECT_EQ(mouse->selected_bank(), 0);
}

}  // namespace
}  // namespace kavulo
