#include "installer/driver_installer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/process.h"
#include "platform/outside/device_console.h"
#include "sim/sim_devices.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using Clock = std::chrono::steady_clock;

// Only the virtual device's own vendor collection counts: not the same usages under other ids,
// not the virtual device's other collections.
TEST(CountVendorCollections, CountsTheVirtualDevicesVendorCollectionOnly) {
  struct Case {
    const char* devices;
    int count;
  } cases[] = {
      {"", 0}, {"keyboard,mouse,receiver", 0}, {"V21QN,V23QN", 0}, {"virtual", 1}, {"virtual,keyboard,virtual", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    hid::SimBus bus;
    auto plugged = sim::PlugDevices(bus, c.devices);
    hid::SetHidBackendForTest(&bus);
    EXPECT_EQ(CountVendorCollections(), c.count);
    hid::SetHidBackendForTest(nullptr);
  }
}

TEST(DeviceConsoleCommands, AreTheTwoArgumentListsInOrder) {
  EXPECT_EQ(DeviceConsoleCommands(),
            (std::vector<std::vector<std::string>>{
                {"install", "KRVHid.inf", "{C3BF46B7-AECF-4628-B748-25B93E654F32}\\HID_DEVICE"},
                {"update", "KRVHidMouFiltr.inf", "HID\\Vid_0000&Pid_0000&Col03"}}));
}

// Pellomar as a real process on emulated devices, with the recording device console stand-in.
class PellomarProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = outside::DeviceConsoleRecordPath();
    ASSERT_FALSE(record_.empty());
    std::filesystem::remove(record_);
  }
  void TearDown() override {
    unsetenv("KAVULO_HID");
    unsetenv(outside::kDeviceConsoleHoldVariable);
  }
  static os::StartedProcess Start(const std::string& devices, bool wait) {
    setenv("KAVULO_HID", ("sim:" + devices).c_str(), 1);
    os::StartedProcess started;
    EXPECT_TRUE(os::StartProcess(PELLOMAR_PATH, {}, {.wait = wait, .wait_timeout_ms = 10000}, &started));
    return started;
  }
  std::vector<std::string> Runs() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(record_).value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The record lines of both runs: the program's folder, then the arguments.
  static std::vector<std::string> BothRuns() {
    std::string folder = std::filesystem::path(PELLOMAR_PATH).parent_path().string();
    std::vector<std::string> lines;
    for (const auto& args : DeviceConsoleCommands()) {
      std::string line = folder;
      for (const auto& a : args) line += "\t" + a;
      lines.push_back(line);
    }
    return lines;
  }
  std::string record_;
};

TEST_F(PellomarProcess, VendorCollectionPresentRunsNothing) {
  auto started = Clock::now();
  auto run = Start("virtual,keyboard", true);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count(), 2000);
  EXPECT_TRUE(Runs().empty());
}

TEST_F(PellomarProcess, OnlyOtherCollectionsRunBothCommandsInOrder) {
  auto run = Start("keyboard,mouse,V21QN", true);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Runs(), BothRuns());
}

TEST_F(PellomarProcess, SecondStartWhileTheFirstWaitsEndsAtOnce) {
  test::TempDir dir;
  auto hold = dir.Write("hold", "");
  setenv(outside::kDeviceConsoleHoldVariable, hold.c_str(), 1);
  auto first = Start("keyboard", false);
  for (int i = 0; i < 1000 && Runs().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(Runs().size(), 1u) << "the first copy waits in its first tool run";

  auto started = Clock::now();
  auto second = Start("keyboard", true);
  EXPECT_TRUE(second.exited);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count(), 1000);
  EXPECT_EQ(Runs().size(), 1u) << "the second copy ran nothing";

  std::filesystem::remove(hold);
  int code = -1;
  ASSERT_TRUE(os::WaitForProcess(first.pid, 10000, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Runs(), BothRuns());
}

}  // namespace
}  // namespace kavulo
