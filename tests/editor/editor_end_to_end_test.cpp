// The program's own path for a key: a click on a key of a device page opens the function editor,
// the user picks a function and saves, and the key's code reaches the emulated device's key table.
#include <gtest/gtest.h>

#include "device/device_tables.h"
#include "device/json_file.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "device/mouse_records.h"
#include "device/usb_ids.h"
#include "editor/editor_services.h"
#include "sim/hot_plug.h"
#include "tests/pages/pages_window_fixture.h"

namespace kavulo::test {
namespace {

using DuiLib::testing::RunSoon;
using DuiLib::testing::UiDriver;

// One hardware game mode, "gm_a", in view and in use.
class EditorEndToEndTest : public PagesWindowTest {
 protected:
  EditorEndToEndTest() { hardware_stems_ = {"gm_a"}; }
  std::unique_ptr<FunctionEditorServices> MakeEditors() override { return MakeEditorServices(); }

  // The model plugged, started and selected, showing game mode "gm_a" whose document gives each of
  // its keys `code`, key 0 the left button.
  CZolvarisUSBDevice* Start(const char* model_name, int device_type) {
    CMainWnd& w = *wnd_;
    const sim::DeviceModel* model = sim::FindEmulatedModel(model_name);
    const int m =
        CMainWnd::FindDeviceOptionRow(model->vendor_id, model->product_id, device_type,
                                      device_type == DeviceTypeMouse ? kSubTypeModelCommand : kSubTypeCommand);
    if (m < 0) return nullptr;
    CZolvarisUSBDevice* device = w.OptionEntry(static_cast<size_t>(m))->GetDevice();
    Json::Value doc;
    Json::Value& keys = doc["Device"][DeviceOptionTable[static_cast<size_t>(m)].profile_section]["KeyList"];
    for (int k = 0; k < device->GetKeyCount(); ++k) {
      keys[k]["Assignment"] = k == 0 ? 0x100100 : 0x20003A;
      keys[k]["DefaultAssignment"] = k == 0 ? 0x100100 : 0x20003A;
    }
    WriteJsonFile(GetUserDataFolder() + "gm_a.json", doc);
    ShowDevicePages(w);
    GameModeSlotState& gm = w.game_mode_state();
    gm.game_mode_view = true;
    gm.hardware_count = 1;
    gm.viewed_slot = gm.active_slot = 0;
    w.SetShownProfileStem("gm_a");
    w.SetLibraryProfileStem("gm_a");
    if (!plug_.Plug(model_name)) return nullptr;
    emulated_ = plug_.Find(model_name);
    // A mouse's factory functions at its first key positions, so that every button has its place
    // (read when the device starts, half a second after it is shown).
    if (device_type == DeviceTypeMouse) {
      std::vector<uint8_t> factory;
      for (const auto& code : MouseButtonDefaults) factory.insert(factory.end(), code.begin(), code.end());
      for (size_t profile = 0; profile < 10; ++profile) emulated_->set_key_memory(profile * 512, factory);
    }
    // Started: the device reported ready and took the profile.
    if (!RunUntil([&] { return w.OptionEntry(static_cast<size_t>(m))->IsSelected() && device->IsConnected(); }))
      return nullptr;
    const auto started = [device] {
      if (auto* k = dynamic_cast<CZolvarisKeyboardDevice*>(device)) return k->protocol().tables_read();
      if (auto* m = dynamic_cast<CZolvarisMouseDevice*>(device)) return m->protocol().tables_read();
      return false;
    };
    if (!RunUntil(started)) return nullptr;
    os::RunMessagesFor(50);
    w.services().pages->PushProfileNameToDevices();
    return device;
  }
  // A click on the page's key button, and in the editor that opens the clicks of `choose` and "Okbtn".
  bool EditKey(CZolvarisUSBDevice* device, int key, std::vector<const char*> choose) {
    DuiLib::CControlUI* button = device->GetKeyButton(key);
    if (!button || !button->IsVisible()) return false;
    wnd_->GetPaintManager().UpdateLayout();
    const DuiLib::RECT rc = button->GetPos();
    // The button itself is under the pointer, not another page's of the same name.
    if (wnd_->GetPaintManager().FindControl(DuiLib::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}) !=
        button)
      return false;
    bool edited = false;
    RunSoon(
        [&edited, choose] {
          DuiLib::WindowImplBase* editor = DuiLib::testing::FindWindowByClass("DeviceSetWnd");
          if (!editor) return;
          UiDriver d(editor);
          for (const char* name : choose) EXPECT_TRUE(d.Click(name)) << name;
          edited = d.Click("Okbtn");
        },
        20);
    UiDriver(wnd_.get()).ClickAt({(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    return edited;
  }

  sim::HotPlug plug_{bus_};
  std::shared_ptr<sim::EmulatedDevice> emulated_;
};

TEST_F(EditorEndToEndTest, AKeyboardKeyGivenPlayPauseReachesTheKeyboard) {
  Open();
  auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(Start("T607", DeviceTypeKeyboard));
  ASSERT_NE(keyboard, nullptr);
  ASSERT_TRUE(EditKey(keyboard, 3, {"key_multimedia_select", "check_function_16"}));
  const Json::Value doc = ReadJsonFile(GetUserDataFolder() + "gm_a.json");
  const int section = keyboard->profile_data().GetDeviceIndex();
  EXPECT_EQ(doc["Device"][section]["KeyList"][3]["Assignment"].asUInt(), 0x30CD00u);
  const size_t at = 3 * static_cast<size_t>(keyboard->protocol().maps().key_position[3]);
  EXPECT_TRUE(RunUntil([&] {
    return emulated_->key_memory(at, 3) == std::vector<uint8_t>{0x30, 0xCD, 0x00};
  })) << "slot 0's key map holds the new code";
}

TEST_F(EditorEndToEndTest, AMouseButtonGivenDpiUpReachesTheMouse) {
  Open();
  auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(Start("V22QN", DeviceTypeMouse));
  ASSERT_NE(mouse, nullptr);
  ASSERT_FALSE(mouse->IsDriverMode());
  ASSERT_TRUE(EditKey(mouse, 4, {"check_function_11"}));
  const KeyTablePlace place = MouseKeyTablePlace(mouse->HasOnboardProfiles(), mouse->GetIdentity().product_id, 0);
  const size_t at = place.profile_index * place.stride + 3 * static_cast<size_t>(mouse->button_positions()[4]);
  EXPECT_TRUE(RunUntil([&] { return emulated_->key_memory(at, 3) == std::vector<uint8_t>{0x13, 0x01, 0x00}; }));
}

// The lighting editor of the keyboard: a built-in effect, a swatch and a brightness chosen and
// saved reach the keyboard's profile block, and come back from the profile when it is plugged in
// again.
TEST_F(EditorEndToEndTest, AKeyboardsLightingChosenInTheEditorReachesTheKeyboard) {
  Open();
  auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(Start("T607", DeviceTypeKeyboard));
  ASSERT_NE(keyboard, nullptr);
  bool saved = false;
  RunSoon(
      [&saved] {
        DuiLib::WindowImplBase* editor = DuiLib::testing::FindWindowByClass("DeviceSetWnd");
        if (!editor) return;
        UiDriver d(editor);
        DuiLib::CControlUI* row = editor->GetPaintManager().FindControl("light_name_check_1");
        ASSERT_NE(row, nullptr);
        static_cast<DuiLib::COptionUI*>(row->GetInterface("Option"))->Selected(true, true);
        EXPECT_TRUE(d.Click("default_color_option_1"));
        EXPECT_TRUE(d.DragSlider("default_light_slider", 22));
        saved = d.Click("Okbtn");
      },
      20);
  wnd_->services().pages->OpenDeviceEditor(0);
  ASSERT_TRUE(saved);
  const int section = keyboard->profile_data().GetDeviceIndex();
  const Json::Value info = ReadJsonFile(GetUserDataFolder() + "gm_a.json")["Device"][section]["LightInfo"];
  EXPECT_EQ(info["SelectItem"].asInt(), 1);
  // Static mode, brightness 2, speed 0 (stored as 2), no direction, no cycle, 255 114 0.
  const std::vector<uint8_t> block = {1, 2, 2, 0, 0, 255, 114, 0};
  EXPECT_TRUE(RunUntil([&] { return emulated_->memory(1, block.size()) == block; }))
      << "slot 0's profile block holds the lighting";

  ASSERT_TRUE(plug_.Unplug("T607"));
  ASSERT_TRUE(RunUntil([&] { return !keyboard->IsConnected(); }));
  ASSERT_TRUE(plug_.Plug("T607"));
  emulated_ = plug_.Find("T607");
  EXPECT_TRUE(RunUntil([&] { return emulated_->memory(1, block.size()) == block; }))
      << "the keyboard plugged in again takes the saved lighting";
}

}  // namespace
}  // namespace kavulo::test
