// The program's own path: an emulated keyboard plugged into the running main window reports ready,
// and the hardware game modes' profiles reach it, request by request, off the window's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "device/device_tables.h"
#include "device/keyboard_device.h"
#include "device/usb_ids.h"
#include "pages/profile_apply_page.h"
#include "sim/hot_plug.h"
#include "tests/pages/pages_window_fixture.h"

namespace kavulo::test {
namespace {

// The game modes as the game-mode page would hold them: two hardware modes.
using ApplyWindowTest = PagesWindowTest;

std::string Section(int select_item, int key_code) {
  return R"({"LightInfo": {"SelectItem": )" + std::to_string(select_item) +
         R"(, "Light": 3, "Speed": 2, "Red": 200, "Green": 100, "Blue": 50},
     "SystemStages": {"PollingRate": 1, "Repeat": 30, "RepeatDelay": 1},
     "KeyList": [{"Assignment": )" +
         std::to_string(key_code) + R"(, "DefaultAssignment": 2097193}]})";
}

TEST_F(ApplyWindowTest, APluggedKeyboardGetsEveryHardwareGameMode) {
  CMainWnd& w = Open();
  GameModeSlotState& gm = w.game_mode_state();
  gm.hardware_count = 2;
  gm.active_slot = 1;
  const int m = CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdT607, DeviceTypeKeyboard, kSubTypeCommand);
  ASSERT_GE(m, 0);
  auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(w.OptionEntry(static_cast<size_t>(m))->GetDevice());
  ASSERT_NE(keyboard, nullptr);
  const int d = keyboard->profile_data().GetDeviceIndex();
  // The keyboard's section of each document; F5 (0x20 0x00 0x3E) and F6 on its first key.
  std::string before;
  for (int i = 0; i < d; ++i) before += "null,";
  std::ofstream(GetUserDataFolder() + "gm_a.json") << R"({"Device": [)" + before + Section(2, 0x20003E) + "]}";
  std::ofstream(GetUserDataFolder() + "gm_b.json") << R"({"Device": [)" + before + Section(5, 0x20003F) + "]}";

  sim::HotPlug plug(bus_);
  ASSERT_TRUE(plug.Plug("T607"));
  std::shared_ptr<sim::EmulatedDevice> device = plug.Find("T607");
  const std::vector<uint8_t> a = {1, 2, 3, 0, 0, 0, 200, 100, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 30, 1};
  std::vector<uint8_t> b = a;
  b[1] = 5;
  // The apply ends with the empty macro list's read of the configuration.
  ASSERT_TRUE(RunUntil([&] {
    const std::vector<uint8_t> c = Commands(*device);
    return device->memory(25, 25) == b && std::count(c.begin(), c.end(), 9) >= 14 && c.back() == 3;
  })) << "the second game mode's block and both key tables reached the keyboard";
  EXPECT_EQ(device->memory(0, 25), a);
  const int position = keyboard->protocol().maps().key_position[0];
  EXPECT_EQ(device->key_memory(3 * static_cast<size_t>(position), 3), (std::vector<uint8_t>{0x20, 0, 0x3E}));
  EXPECT_EQ(device->key_memory(512 + 3 * static_cast<size_t>(position), 3), (std::vector<uint8_t>{0x20, 0, 0x3F}));

  // The apply's requests: two blocks, two key tables of 126 positions (7 chunks each) and the
  // empty macro list.
  const std::vector<uint8_t> sent = Commands(*device);
  std::vector<uint8_t> expected = {28, 1, 6, 2, 28, 1, 6, 2};
  for (int t = 0; t < 2; ++t) {
    expected.insert(expected.end(), {28, 3, 1});
    expected.insert(expected.end(), 7, 9);
    expected.push_back(2);
  }
  expected.insert(expected.end(), {28, 3});
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(sent.end() - static_cast<std::ptrdiff_t>(expected.size()), sent.end()), expected);
}

TEST_F(ApplyWindowTest, MacrosTooLargeForTheKeyboardAreToldInAMessageBox) {
  CMainWnd& w = Open();
  GameModeSlotState& gm = w.game_mode_state();
  gm.hardware_count = 1;
  const int m = CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdT607, DeviceTypeKeyboard, kSubTypeCommand);
  auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(w.OptionEntry(static_cast<size_t>(m))->GetDevice());
  ASSERT_NE(keyboard, nullptr);
  std::string before;
  for (int i = 0; i < keyboard->profile_data().GetDeviceIndex(); ++i) before += "null,";
  // Macro 0 on the first key: 16 + 6 + 4 × 40 bytes, against 128 bytes of macro memory.
  std::ofstream(GetUserDataFolder() + "gm_a.json") << R"({"Device": [)" + before + Section(2, 0x700000) + "]}";
  std::string events;
  for (int e = 0; e < 40; ++e) events += std::string(e ? "," : "") + R"({"Action": "down", "Button": 4, "Type": 10})";
  std::ofstream(GetUserDataFolder() + "big.mac") << R"({"Events": [)" + events + "]}";
  std::ofstream(GetUserDataFolder() + "krevo_macro.config")
      << R"({"MacroInfo": [{"Guid": "big", "MacroName": "Big"}]})";

  DuiLib::testing::RunSoon(
      [] {
        // Whatever happens, no box stays open past the test.
        if (auto* box = DuiLib::CWindowWnd::FindByClass("MsgWnd")) os::DestroyWindow(box->GetHWND());
      },
      45000);
  sim::HotPlug plug(bus_);
  std::shared_ptr<sim::EmulatedDevice> device;
  const std::string shown = MessageDuring([&] {
    ASSERT_TRUE(plug.Plug("T607"));
    device = plug.Find("T607");
    auto config = device->config_block();
    config[6] = 1;
    device->set_config_block(config);
  });
  ASSERT_NE(device, nullptr);
  ASSERT_FALSE(shown.empty()) << "the box came up";
  EXPECT_EQ(shown, std::string(DeviceOptionTable[static_cast<size_t>(m)].model_name) +
                       FormatCountMessage(w.TranslateText("message_text_16"), (182 - 128) / 4 + 1));
  EXPECT_TRUE(device->macro_image().empty());
}

}  // namespace
}  // namespace kavulo::test
