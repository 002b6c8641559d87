// A mouse in driver mode against the emulated sensor registers behind the HID filter stand-in,
// the keyboard filter stand-in, and the mouse filter driver on the kernel stand-in, with the
// button-action threads injecting through the recording injection stand-in.
#include "device/mouse_driver_mode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "device/usb_ids.h"
#include "driver/moufiltr/moufiltr_standin.h"
#include "platform/core/files.h"
#include "platform/kernel/mouse_stack.h"
#include "platform/outside/filter_driver_interface.h"
#include "platform/outside/filter_stand_ins.h"
#include "platform/outside/outside_library.h"
#include "sim/sim_devices.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using Lines = std::vector<std::string>;
using kernel::MouseInputData;

KeyListRecord Assign(uint8_t type, uint8_t b1, uint8_t b2) {
  KeyListRecord r;
  r.assignment[0] = type;
  r.assignment[1] = b1;
  r.assignment[2] = b2;
  return r;
}

DpiStageRecord Stage(uint8_t colour, uint16_t level) {
  DpiStageRecord s;
  s.active = 1;
  s.xy = colour;
  s.SetDpiX(level);
  return s;
}

// Records what the mouse filter is sent.
class RecordingMouseFilter : public os::ControlDeviceHost {
 public:
  os::ControlResult OnControl(os::ControlRequest& request) override {
    std::lock_guard<std::mutex> lock(mu);
    calls.emplace_back(request.code, std::vector<uint8_t>(request.input.begin(), request.input.end()));
    return {os::ERROR_SUCCESS, 0};
  }
  std::mutex mu;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> calls;
};

class MouseDriverModeTest : public ::testing::Test {
 protected:
  void SetUp() override { Plug("V23QN"); }
  void Plug(const std::string& model, bool real_mouse_filter = false) {
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    log_ = std::make_unique<outside::StandInLog>(outside::kFeedlibFile, "Feedlib");
    hid_host_ = outside::InstallHidFilterStandIn();
    keyboard_host_ = outside::InstallKeyboardFilterStandIn();
    if (real_mouse_filter) {
      ASSERT_TRUE(driver_.DriverEntry());
      ASSERT_TRUE(os::RegisterControlDevice(kMouseFilterDeviceName, driver_.control_device()));
      stack_ = std::make_unique<kernel::MouseStack>(kernel_, std::vector<std::u16string>{u"HID\\VID_DC5A&PID_2301"},
                                                    &driver_);
      ASSERT_EQ(stack_->Add(), 0);
      ASSERT_EQ(stack_->Start(), 0);
      ASSERT_EQ(stack_->ConnectClass(), 0);
    } else {
      recording_ = std::make_shared<RecordingMouseFilter>();
      ASSERT_TRUE(os::RegisterControlDevice(kMouseFilterDeviceName, recording_));
    }
    plugged_ = sim::PlugDevices(bus_, model);
    ASSERT_EQ(plugged_.size(), 1u);
    regs_ = plugged_[0]->registers();
    product_id_ = plugged_[0]->model().product_id;
    input_.BindInjectionLibrary();
    ASSERT_TRUE(input_.HasEvents());
    folder_ = dir_.path().string() + "/";
    actions_ = std::make_unique<MouseButtonActions>(input_, folder_);
    mode_ = std::make_unique<MouseDriverMode>(hid_, input_, *actions_);
    log_->Clear();
  }
  void TearDown() override {
    actions_.reset();
    os::UnregisterControlDevice(kMouseFilterDeviceName);
    outside::RemoveFilterStandIns();
    if (stack_) {
      stack_->Remove();
      driver_.Unload();
    }
    bus_.UnplugAll();
    SetProgramFolderForTest("");
  }
  uint8_t Reg(uint8_t reg, int bank = 1) { return regs_->Get(bank, reg); }
  // Register writes (setup packets with a register number) to `reg` since the log's start.
  int WritesTo(uint8_t reg) {
    int n = 0;
    for (const auto& s : regs_->setup_log()) {
      if (s[0] == outside::kVendorHostToDevice && s[1] == outside::kRegisterRequest && s[4] == reg) ++n;
    }
    return n;
  }
  Lines WaitForLines(size_t n) {
    Lines lines;
    for (int waited = 0; waited < 2000; waited += 2) {
      lines = log_->Lines();
      if (lines.size() >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return lines;
  }

  test::TempDir dir_;
  std::string folder_;
  hid::SimBus bus_;
  std::vector<std::shared_ptr<sim::EmulatedDevice>> plugged_;
  std::shared_ptr<outside::MouseRegisterFile> regs_;
  uint16_t product_id_ = 0;
  std::shared_ptr<outside::HidFilterStandIn> hid_host_;
  std::shared_ptr<outside::KeyboardFilterStandIn> keyboard_host_;
  std::shared_ptr<RecordingMouseFilter> recording_;
  kernel::StandInKernel kernel_;
  MouFiltrDriver driver_{kernel_};
  std::unique_ptr<kernel::MouseStack> stack_;
  std::unique_ptr<outside::StandInLog> log_;
  HidFilterControl hid_;
  InputFilterControl input_;
  std::unique_ptr<MouseButtonActions> actions_;
  std::unique_ptr<MouseDriverMode> mode_;
};

TEST_F(MouseDriverModeTest, AttachOpensTheDriversOnceAndSetsTheSensorUp) {
  mode_->PrepareAttach(product_id_, folder_);
  EXPECT_TRUE(hid_.IsOpen() && input_.HasMouseFilter() && input_.HasKeyboardFilter());
  EXPECT_EQ(ReadWholeFile(dir_ / "Q740device.config"), std::optional<std::string>("8961\n"));
  EXPECT_TRUE(actions_->IsPlayerRunning());
  EXPECT_EQ(Reg(0x09, 0), 0x5A);
  EXPECT_EQ(Reg(0x08) >> 6, 2) << "five stages";

  // The mouse arrives again while the drivers are gone: the handles it holds stay.
  os::UnregisterControlDevice(kMouseFilterDeviceName);
  outside::RemoveFilterStandIns();
  mode_->PrepareAttach(product_id_, folder_);
  EXPECT_TRUE(hid_.IsOpen() && input_.HasMouseFilter() && input_.HasKeyboardFilter());
}

TEST_F(MouseDriverModeTest, SettingsGoToTheSensorAndTheFilter) {
  mode_->PrepareAttach(product_id_, folder_);
  const std::vector<DpiStageRecord> stages = {Stage(12, 3), Stage(1, 20), Stage(15, 25),
                                              Stage(2, 0),  Stage(3, 17), Stage(9, 9)};
  regs_->Set(1, 0x07, 0x33);
  mode_->PushSettings(stages, 2, 5, 3);
  EXPECT_EQ(Reg(0x02), 0xC3);
  EXPECT_EQ(Reg(0x03), 0x14);
  EXPECT_EQ(Reg(0x04), 0xF4) << "level 25 is written as 20";
  EXPECT_EQ(Reg(0x05), 0x20);
  EXPECT_EQ(Reg(0x06), 0x31);
  EXPECT_EQ(Reg(0x08) & 0x3F, 0b011010) << "bit 4 of the levels of stages 1, 2 and 4";
  EXPECT_EQ(Reg(0x07), 0x33) << "a sixth stage is not the sensor's";
  EXPECT_EQ(Reg(0x0A) >> 5, 5);
  EXPECT_EQ(mode_->last_stage(), 3);
  double factor = 0;
  {
    std::lock_guard<std::mutex> lock(recording_->mu);
    ASSERT_FALSE(recording_->calls.empty());
    ASSERT_EQ(recording_->calls.back().second.size(), sizeof factor);
    std::memcpy(&factor, recording_->calls.back().second.data(), sizeof factor);
  }
  EXPECT_EQ(factor, 0.25);

  // The stage poll reports a stage other than the last taken over.
  uint8_t stage = 9;
  regs_->Set(0, 0x02, 3);
  EXPECT_EQ(mode_->PollActiveStage(&stage), 0);
  regs_->Set(0, 0x02, 1);
  EXPECT_EQ(mode_->PollActiveStage(&stage), 1);
  EXPECT_EQ(stage, 1);
  regs_->FailTransfer(1);
  EXPECT_EQ(mode_->PollActiveStage(&stage), 0);
}

TEST_F(MouseDriverModeTest, ProfileBlockSetsLightModeAndKnownStageColours) {
  mode_->PrepareAttach(product_id_, folder_);
  MouseProfileBlock block;
  block.bytes[1] = 4;
  const uint8_t colours[5][3] = {{255, 128, 128}, {10, 20, 30}, {0, 0, 255}, {255, 255, 255}, {255, 0, 0}};
  for (int s = 0; s < 5; ++s) std::copy_n(colours[s], 3, block.bytes.begin() + 20 + 9 * s);
  regs_->Set(1, 0x03, 0x75);
  EXPECT_EQ(mode_->WriteProfileBlock(block), 1);
  EXPECT_EQ(Reg(0x0A) >> 5, 4);
  EXPECT_EQ(Reg(0x02) >> 4, 12);
  EXPECT_EQ(Reg(0x03), 0x75) << "a colour the sensor cannot show leaves the stage as it was";
  EXPECT_EQ(Reg(0x04) >> 4, 8);
  EXPECT_EQ(Reg(0x05) >> 4, 15);
  EXPECT_EQ(Reg(0x06) >> 4, 0);
}

TEST_F(MouseDriverModeTest, SensorKeysFromTheGameModeInForce) {
  mode_->PrepareAttach(product_id_, folder_);
  const int tables_before = keyboard_host_->key_map_count() + hid_host_->key_table_count();
  regs_->Set(1, 0x0B, 0x1F);
  regs_->Set(1, 0x0E, 0x1F);
  std::vector<KeyListRecord> list(16, Assign(0x10, 1, 0));
  // No game file: 0 and 0.
  mode_->WriteKeyAssignments(kPathSensorKeys, product_id_, folder_, list);
  EXPECT_EQ(Reg(0x0B) & 0x1F, 0);
  EXPECT_EQ(Reg(0x0E) & 0x1F, 0);
  dir_.Write("krevo_gm_Q740.config",
             R"({"GmHardwareSelectIndex":1,"gamemodeinfo":[{"game_uuid":"a"},{"game_uuid":"b"}]})");
  dir_.Write("b.json", R"({"KeyValueList1":[{"value":0},{"value":5},{"value":0}]})");
  EXPECT_EQ(MouseDriverMode::ReadSensorKeyValues(product_id_, folder_), (std::array<int, 3>{9, 5, 7}));
  EXPECT_EQ(mode_->WriteKeyAssignments(kPathSensorKeys, product_id_, folder_, list), 0) << "path 3 has no table";
  EXPECT_EQ(Reg(0x0B) & 0x1F, 9);
  EXPECT_EQ(Reg(0x0E) & 0x1F, 5);
  EXPECT_EQ(keyboard_host_->key_map_count() + hid_host_->key_table_count(), tables_before);
  // A game_uuid that is no file name reads as no game file.
  dir_.Write("krevo_gm_Q740.config", R"({"GmHardwareSelectIndex":0,"gamemodeinfo":[{"game_uuid":"../b"}]})");
  EXPECT_EQ(MouseDriverMode::ReadSensorKeyValues(product_id_, folder_), (std::array<int, 3>{0, 0, 0}));

  mode_->SelectDriverKeyTable(product_id_, 1, 29);
  EXPECT_EQ(Reg(0x0E) & 0x1F, 5) << "29 is out of range";
  mode_->SelectDriverKeyTable(product_id_, 1, 11);
  EXPECT_EQ(Reg(0x0E) & 0x1F, 11);
  const int c_writes = WritesTo(0x0C);
  mode_->SelectDriverKeyTable(product_id_, 2, 3);
  EXPECT_EQ(WritesTo(0x0C) + WritesTo(0x11), c_writes) << "V23QN has two sensor keys";
}

TEST_F(MouseDriverModeTest, RestoreOfDefaults) {
  mode_->PrepareAttach(product_id_, folder_);
  input_.MouseButtonRecord(1) = {2, 0, 0, 0, 30};
  input_.KeyboardKeyRecord(0) = {1, 0, 0, 0, 0};
  const int hid_tables = hid_host_->key_table_count(), key_maps = keyboard_host_->key_map_count();
  mode_->RestoreDefaultDriverKeys(product_id_);
  EXPECT_EQ(input_.MouseButtonRecord(1).code, 0);
  EXPECT_EQ(input_.KeyboardKeyRecord(0).code, 0);
  EXPECT_EQ(keyboard_host_->key_map_count(), key_maps + 1);
  EXPECT_EQ(hid_host_->key_table_count(), hid_tables + 1);
  EXPECT_EQ(Reg(0x0B) & 0x1F, 9);
  EXPECT_EQ(Reg(0x0E) & 0x1F, 10);
  EXPECT_EQ(Reg(0x0A) >> 5, 1);
  EXPECT_EQ(Reg(0x09) >> 5, 1);
  EXPECT_TRUE(actions_->IsRunning(0) && actions_->IsRunning(1) && actions_->IsRunning(2));
}

class MouseDriverModeV22 : public MouseDriverModeTest {
 protected:
  void SetUp() override { Plug("V22QN"); }
};

TEST_F(MouseDriverModeV22, AMouseWithoutSensorKeysWritesNone) {
  mode_->PrepareAttach(product_id_, folder_);
  mode_->WriteKeyAssignments(kPathMouseFilter, product_id_, folder_, std::vector<KeyListRecord>(16));
  mode_->RestoreDefaultDriverKeys(product_id_);
  mode_->SelectDriverKeyTable(product_id_, 0, 3);
  for (uint8_t reg : {0x0B, 0x0C, 0x0E, 0x11}) EXPECT_EQ(WritesTo(reg), 0) << int(reg);
  EXPECT_EQ(Reg(0x0A) >> 5, 1);
}

class MouseDriverModeEndToEnd : public MouseDriverModeTest {
 protected:
  void SetUp() override { Plug("V23QN", true); }
  MouseInputData Produce(uint16_t flags) {
    MouseInputData p{};
    p.ButtonFlags = flags;
    const size_t before = stack_->received().size();
    stack_->Produce(std::span<const MouseInputData>(&p, 1));
    auto all = stack_->received();
    return all.size() > before ? all.back() : MouseInputData{};
  }
};

TEST_F(MouseDriverModeEndToEnd, AButtonPressTravelsThroughTheFilterToTheInjection) {
  mode_->PrepareAttach(product_id_, folder_);
  std::vector<KeyListRecord> list(16, Assign(0x10, 1, 0));
  list[1] = Assign(0x10, 4, 0);   // right acts as middle: the filter does it
  list[2] = Assign(0x20, 1, 4);   // middle types Ctrl+A in software
  list[10] = Assign(0xA0, 0, 0);  // left Ctrl disabled
  ASSERT_EQ(mode_->WriteKeyAssignments(kPathMouseFilter, product_id_, folder_, list), 1);
  EXPECT_TRUE(actions_->IsRunning(0));
  EXPECT_EQ(Produce(0x0004).ButtonFlags, 0x0010);
  EXPECT_EQ(Produce(0x0010).ButtonFlags, 0) << "the middle button is taken by the program";
  WaitForLines(2);
  EXPECT_EQ(Produce(0x0020).ButtonFlags, 0);
  EXPECT_EQ(WaitForLines(4), (Lines{"KbdWinMakeCodeSingle 29 0", "KbdWinMakeCodeSingle 30 0",
                                    "KbdWinMakeCodeSingle 30 1", "KbdWinMakeCodeSingle 29 1"}));

  ASSERT_EQ(mode_->WriteKeyAssignments(kPathKeyboardFilter, product_id_, folder_, list), 1);
  EXPECT_EQ(keyboard_host_->RaiseKey(0x1D, 0), outside::KeyOutcome::Dropped);
  EXPECT_EQ(log_->Lines().size(), 4u) << "a disabled key signals nothing";
}

}  // namespace
}  // namespace kavulo
