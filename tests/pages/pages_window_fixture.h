#pragma once
// The main window with the real device pages on the emulated bus, and game modes that stand in
// with fixed hardware profiles.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/register_controls.h"
#include "device/register_devices.h"
#include "pages/page_services.h"
#include "platform/ui/testing/ui_driver.h"
#include "tests/app/main_wnd_fixture.h"

namespace kavulo::test {

class HardwareModes : public RecordingGameModes {
 public:
  HardwareModes(CallLog& log, std::vector<std::string> stems) : RecordingGameModes(log), stems_(std::move(stems)) {}
  std::vector<std::string> HardwareGameModeStems() override { return stems_; }

 private:
  std::vector<std::string> stems_;
};

class PagesWindowTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    DuiLib::RegisterCustomControls();
    if (device_objects_) RegisterDeviceControls();
  }
  std::unique_ptr<DevicePageServices> MakePages() override {
    auto pages = MakePageServices();
    pages_ = dynamic_cast<PageServices*>(pages.get());
    return pages;
  }
  std::unique_ptr<GameModeServices> MakeGameModes() override {
    return std::make_unique<HardwareModes>(log_, hardware_stems_);
  }

  // What the device was sent, the window's light frames and power reads left out.
  static std::vector<uint8_t> Commands(const sim::EmulatedDevice& d) {
    std::vector<uint8_t> out;
    for (uint8_t c : d.commands())
      if (c != 18 && c != 26) out.push_back(c);
    return out;
  }

  // The text of a message box that comes up while `run` runs or soon after, answered with its
  // confirm button; empty when none came. The box runs modally, so the look at it runs from inside
  // its loop, as a user's would.
  std::string MessageDuring(const std::function<void()>& run) {
    std::string shown;
    bool looking = true;
    DuiLib::testing::RunWhenShown("MsgWnd", [&](DuiLib::WindowImplBase* box) {
      looking = false;
      if (!box) return;
      DuiLib::testing::UiDriver driver(box);
      shown = driver.Text("MessageText");
      EXPECT_TRUE(driver.Click("confirm_btn"));
    });
    run();
    // No look outlives the test: the wait ends after the last one.
    RunUntil([&] { return !looking; }, 60000);
    return shown;
  }

  // The hardware game modes' profile stems.
  std::vector<std::string> hardware_stems_ = {"gm_a", "gm_b"};
  // The skin's device objects are built (else the window's own channels serve alone).
  bool device_objects_ = true;
  PageServices* pages_ = nullptr;
};

}  // namespace kavulo::test
