// The mouse device object end to end on the emulated mice, wired and behind the receiver, in
// device mode and driver mode: attach, profiles, key maps, its page and its lighting.
#include "device/mouse_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "device/json_access.h"
#include "device/json_file.h"
#include "device/usb_ids.h"
#include "platform/core/clock.h"
#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "platform/outside/filter_stand_ins.h"
#include "platform/ui/container.h"
#include "platform/ui/controls.h"
#include "platform/ui/list.h"
#include "sim/sim_devices.h"
#include "tests/device/device_object_fixture.h"

namespace kavulo {
namespace {

using test::OwnerMessage;
using test::RecordingWindow;

class Mouse : public CZolvarisMouseDevice {
 public:
  using CZolvarisMouseDevice::CZolvarisMouseDevice;
  using CZolvarisMouseDevice::light_settings_;
};

// Records what the mouse filter is sent.
class RecordingMouseFilter : public os::ControlDeviceHost {
 public:
  os::ControlResult OnControl(os::ControlRequest& request) override {
    std::lock_guard<std::mutex> lock(mu);
    calls.emplace_back(request.code, std::vector<uint8_t>(request.input.begin(), request.input.end()));
    return {os::ERROR_SUCCESS, 0};
  }
  double LastFactor(uint32_t code) {
    std::lock_guard<std::mutex> lock(mu);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      double f = 0;
      if (it->first == code && it->second.size() == sizeof f) {
        std::memcpy(&f, it->second.data(), sizeof f);
        return f;
      }
    }
    return -1;
  }
  std::mutex mu;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> calls;
};

const char kProfile[] = R"({"Device":[{},{
  "LightInfo":{"SelectItem":3,"Light":2,"Speed":1,"Direction":0,"MultiColor":0,"Red":10,"Green":20,"Blue":30},
  "DPIStages":{"StageActive":1,"StageDPIs":[
    {"StageActive":1,"StageXY":12,"StageDPIX":800,"StageDPIY":800,"StageColorR":255,"StageColorG":0,"StageColorB":0},
    {"StageActive":1,"StageXY":1,"StageDPIX":1600,"StageDPIY":1600,"StageColorR":0,"StageColorG":255,"StageColorB":0},
    {"StageActive":0,"StageXY":2,"StageDPIX":3200,"StageDPIY":3200,"StageColorR":0,"StageColorG":0,"StageColorB":255}]},
  "SystemStages":{"DoubleClickTime":500,"MouseSpeed":10,"PointerPrecision":1,"ScorllPage":0,"WheelScorlllinse":3},
  "ReportStages":{"StageActive":2},
  "KeyList":[{"Assignment":1048832,"DefaultAssignment":1048832},{"Assignment":1049088,"DefaultAssignment":1049088}]
}]})";

class MouseTest : public ::testing::Test {
 protected:
  void Make(const std::string& model, bool driver = false) {
    plugged = sim::PlugDevices(bus, model);
    ASSERT_EQ(plugged.size(), 1u);
    sim = plugged[0];
    mouse = std::make_unique<Mouse>(&bus);
    mouse->SetName("mouse.xml");
    mouse->SetOwnerWindow(window.hwnd);
    mouse->SetKeyCount(20);
    mouse->SetLedCount(sim->model().led_count);
    mouse->SetPageIndex(10);
    mouse->SetHasOnboardProfiles(1);
    mouse->SetDriverMode(driver ? 1 : 0);
    mouse->SetProfileName("mouse_profile");
    DeviceIdentity id;
    id.product_id = sim->model().product_id;
    id.device_type = sim->model().kind == sim::DeviceKind::kReceiver ? DeviceTypeReceiverMouse : DeviceTypeMouse;
    mouse->SetIdentity(id);
    mouse->profile_data().SetDeviceIndex(1);
    mouse->SetConfigName("krevo_light");
    BuildPage();
    mouse->BindPageControls();
    std::ofstream(GetUserDataFolder() + "mouse_profile.json") << kProfile;
    ASSERT_TRUE(mouse->command_channel().OpenPath(sim::FindCollectionPath(bus, *sim, sim->command_collection())));
    if (sim->model().kind == sim::DeviceKind::kReceiver) {
      mouse->command_channel().SetTimeoutMode(HidCommandChannel::SlowLinkMode);
    }
  }
  void TearDown() override {
    // As the main window does on removal: the device's threads are done before it goes, so none
    // of them steps an effect of an object being destroyed.
    if (mouse) {
      mouse->StopLightThread();
      mouse->StopSyncThread();
    }
    mouse.reset();
    os::UnregisterControlDevice(kMouseFilterDeviceName);
    outside::RemoveFilterStandIns();
    bus.UnplugAll();
    SetProgramFolderForTest("");
  }
  template <class T>
  T* Add(DuiLib::CContainerUI* parent, const std::string& name) {
    auto* c = new T;
    c->SetName(name.c_str());
    parent->Add(c);
    return c;
  }
  // The page as the mouse's layout gives it.
  void BuildPage() {
    auto* tabs = Add<DuiLib::CTabLayoutUI>(mouse.get(), "mouse_device_seting_layout");
    auto* panel = Add<DuiLib::CSelectPanelUI>(tabs, "panel");
    for (int i = 0; i < 20; ++i) Add<DuiLib::CDeviceKeyButtonUI>(panel, "key_" + std::to_string(i));
    for (int i = 0; i < 3; ++i) Add<DuiLib::CDeviceKeyButtonUI>(panel, "light_0_" + std::to_string(i));
    Add<DuiLib::CDeviceKeyButtonUI>(panel, "logo_button")->SetToolTip("LOGO");
    Add<DuiLib::CVerticalLayoutUI>(tabs, "page_2");
    Add<DuiLib::CVerticalLayoutUI>(tabs, "page_3");
    for (int i = 0; i < 5; ++i) {
      auto* row = Add<DuiLib::CHorizontalLayoutUI>(mouse.get(), "DPI_layout_" + std::to_string(i));
      Add<DuiLib::COptionUI>(row, "DPI_enable_check_" + std::to_string(i));
      Add<DuiLib::CSliderUI>(row, "DPI_slider_" + std::to_string(i));
      Add<DuiLib::CEditUI>(row, "DPI_edit_" + std::to_string(i));
      Add<DuiLib::CButtonUI>(row, "dpi_btn_" + std::to_string(i));
      Add<DuiLib::COptionUI>(mouse.get(), "polling_rate_option_" + std::to_string(i));
    }
    Add<DuiLib::CSliderUI>(mouse.get(), "pointer_speed_slider")->SetMaxValue(20);
    Add<DuiLib::COptionUI>(mouse.get(), "pointer_precision_check");
    Add<DuiLib::COptionUI>(mouse.get(), "scrolls_page_check");
    Add<DuiLib::CSliderUI>(mouse.get(), "scroll_speed_slider");
    Add<DuiLib::CSliderUI>(mouse.get(), "double_click_slider")->SetMaxValue(900);
    Add<DuiLib::CListUI>(mouse.get(), "device_setkeyinfo_list");
    Add<DuiLib::CLabelUI>(mouse.get(), "text_test");
    auto* options = Add<DuiLib::CHorizontalLayoutUI>(mouse.get(), "mouse_option_layout");
    for (int i = 0; i < 3; ++i) Add<DuiLib::COptionUI>(options, "mouse_device_seting_option_" + std::to_string(i));
  }
  DuiLib::CControlUI* Find(const std::string& name) { return FindIn(mouse.get(), name); }
  static DuiLib::CControlUI* FindIn(DuiLib::CControlUI* root, const std::string& name) {
    auto* c = dynamic_cast<DuiLib::CContainerUI*>(root);
    if (!c) return nullptr;
    for (int i = 0; i < c->GetCount(); ++i) {
      if (c->GetItemAt(i)->GetName() == name.c_str()) return c->GetItemAt(i);
      if (auto* f = FindIn(c->GetItemAt(i), name)) return f;
    }
    return nullptr;
  }
  DuiLib::CSliderUI* Slider(int i) { return dynamic_cast<DuiLib::CSliderUI*>(Find("DPI_slider_" + std::to_string(i))); }
  DuiLib::COptionUI* Check(int i) {
    return dynamic_cast<DuiLib::COptionUI*>(Find("DPI_enable_check_" + std::to_string(i)));
  }
  std::vector<uint8_t> Commands() {
    auto c = sim->commands();
    sim->ClearRequests();
    return c;
  }

  hid::SimBus bus;
  std::vector<std::shared_ptr<sim::EmulatedDevice>> plugged;
  std::shared_ptr<sim::EmulatedDevice> sim;
  RecordingWindow window;
  std::unique_ptr<Mouse> mouse;
};

TEST_F(MouseTest, ConstructedAsAMouse) {
  Mouse m(&bus);
  EXPECT_EQ(m.GetDeviceType(), 2);
  EXPECT_STREQ(m.GetClass(), "ZolvarisUSBDevice");
  EXPECT_EQ(m.effect_byte(252), 1);
  EXPECT_EQ(m.GetSelectedLed(), -1);
  EXPECT_EQ(m.GetCurrentProfile(), 1);
  EXPECT_EQ(m.GetDpiStageCount(), 5);
}

TEST_F(MouseTest, WiredAttachReadsTablesAndFillsThePage) {
  Make("V21QN");
  std::vector<uint8_t> table(60, 0x77);
  std::copy_n(MouseButtonDefaults[1].begin(), 3, table.begin());
  sim->set_key_memory(0, table);
  mouse->InitialiseDevice();
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{1, 3, 7, 7, 2}));
  EXPECT_EQ(mouse->button_positions()[1], 0);
  EXPECT_EQ(Slider(0)->GetMinValue(), 200);
  EXPECT_EQ(Slider(0)->GetMaxValue(), 12800);
  EXPECT_EQ(Slider(1)->GetValue(), 1600);
  EXPECT_EQ(Find("DPI_edit_2")->GetText(), "3200");
  EXPECT_EQ(Find("dpi_btn_1")->GetBkColor(), 0xFF00FF00u);
  EXPECT_FALSE(Check(2)->IsSelected());
  EXPECT_TRUE(Check(1)->IsSelected());
  EXPECT_TRUE(dynamic_cast<DuiLib::COptionUI*>(Find("polling_rate_option_2"))->IsSelected());
  EXPECT_EQ(mouse->GetPointerSpeed(), 10);
  EXPECT_EQ(mouse->GetPointerPrecision(), 1);
  EXPECT_EQ(mouse->GetDoubleClickSpeed(), 500);
  EXPECT_TRUE(mouse->IsLightThreadRunning());
  EXPECT_EQ(window.messages.back(), (OwnerMessage{WM_DEVICE_READY, 10, 0}));
  // The key information list: bit 2 is the right button.
  auto* list = dynamic_cast<DuiLib::CListUI*>(Find("device_setkeyinfo_list"));
  ASSERT_EQ(list->GetCount(), 2);
  auto* row = dynamic_cast<DuiLib::CContainerUI*>(list->GetItemAt(1));
  EXPECT_EQ(row->GetItemAt(1)->GetText(), "mouse_key_right");
  EXPECT_EQ(row->GetItemAt(0)->GetText(), "mouse_key_right");
}

TEST_F(MouseTest, ProfileReadAndWriteOnTheDevice) {
  Make("mouse");
  MouseProfileBlock stored;
  stored.bytes = {0, 7, 3, 0, 1, 1, 9, 8, 7, 5};
  stored.bytes[12] = 2;
  sim->set_memory(0, std::vector<uint8_t>{2});
  sim->set_memory(256, stored.bytes);
  mouse->ReadActiveProfile();
  EXPECT_TRUE(mouse->IsProfileRead());
  EXPECT_EQ(window.messages.back(), (OwnerMessage{WM_DEVICE_PROFILE_READ, 2, 1}));
  EXPECT_EQ(mouse->GetLightMirror().mode(), 1);
  EXPECT_EQ(mouse->GetLightSettings().speed, 2);
  EXPECT_EQ(mouse->raw_block().bytes[9], 0);
  EXPECT_EQ(mouse->raw_block().active_stage(), 2);

  mouse->LoadProfile();
  mouse->SetIndicatorColour(0xFF123456);
  Commands();
  ASSERT_EQ(mouse->WriteProfileSettings(3, 1, 4, 1920, 1080), 1);
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{1, 6, 6, 2}));
  const auto b = sim->memory(384, 74);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 13),
            (std::vector<uint8_t>{1, 3, 2, 1, 0, 0, 10, 20, 30, 0, 0, 2, 1}));
  EXPECT_EQ(b[14 + 9], 1);
  EXPECT_EQ(b[14 + 9 + 3], 1600 >> 8);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 71, b.end()), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
}

// A changed stage is shown, kept and saved; the settings write then takes the stages from the
// profile data, which may hold more of them than the stage list.
TEST_F(MouseTest, AChangedDpiStageIsKeptSavedAndWrittenFromTheProfileData) {
  Make("mouse");
  mouse->LoadProfile();
  Slider(0)->SetMinValue(200);
  Slider(0)->SetMaxValue(12800);
  mouse->SetDpiStageList({mouse->GetDpiStageList()[0]});
  mouse->SetDpiStage(0, 900);
  EXPECT_EQ(Slider(0)->GetValue(), 900);
  EXPECT_EQ(Find("DPI_edit_0")->GetText(), "900");
  ASSERT_EQ(mouse->GetDpiStageList().size(), 1u);
  EXPECT_EQ(mouse->GetDpiStageList()[0].DpiX(), 900);
  const Json::Value saved = ReadJsonFile(GetUserDataFolder() + "mouse_profile.json");
  const Json::Value& stages = JsonArray(JsonGet(JsonAt(JsonArray(saved, "Device"), 1), "DPIStages"), "StageDPIs");
  EXPECT_EQ(JsonInt(JsonAt(stages, 0), "StageDPIX"), 900);
  EXPECT_EQ(JsonInt(JsonAt(stages, 1), "StageDPIX"), 1600);
  // The mouse writes its own section only; what it did not change stays as it was loaded.
  EXPECT_EQ(JsonAt(JsonArray(saved, "Device"), 0), Json::Value(Json::objectValue));
  EXPECT_EQ(JsonInt(JsonGet(JsonAt(JsonArray(saved, "Device"), 1), "LightInfo"), "Red"), 10);
  EXPECT_EQ(JsonInt(JsonGet(JsonAt(JsonArray(saved, "Device"), 1), "SystemStages"), "WheelScorlllinse"), 3);

  ASSERT_EQ(mouse->WriteProfileSettings(3, 1, 4, 1920, 1080), 1);
  const auto b = sim->memory(384, 74);
  const auto dpi = [&b](size_t stage) { return b[14 + 9 * stage + 2] | b[14 + 9 * stage + 3] << 8; };
  EXPECT_EQ(dpi(0), 900);
  EXPECT_EQ(dpi(1), 1600);
  EXPECT_EQ(dpi(2), 3200);
}

// A slot past the device's last profile has no place in its memory: nothing is written there.
TEST_F(MouseTest, WritesBeyondTheLastProfileSendNothing) {
  Make("mouse");
  mouse->InitialiseDevice();
  mouse->LoadProfile();
  const auto memory = sim->memory(0, 4096);
  const auto keys = sim->key_memory(0, 8192);
  Commands();
  EXPECT_EQ(mouse->WriteProfileSettings(10, 0, 1, 0, 0), kDeviceBadArgument);
  EXPECT_EQ(mouse->WriteKeyAssignments(12, mouse->key_list()), kDeviceBadArgument);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(sim->memory(0, 4096), memory);
  EXPECT_EQ(sim->key_memory(0, 8192), keys);
  // The last profile is still written.
  EXPECT_EQ(mouse->WriteProfileSettings(9, 0, 1, 0, 0), 1);
}

TEST_F(MouseTest, ReceiverWithoutLink) {
  Make("receiver");
  mouse->InitialiseDevice();
  EXPECT_EQ(Commands()[0], 0xAA);
  sim->set_linked(false);
  mouse->LoadProfile();
  EXPECT_EQ(mouse->WriteProfileSettings(1, 1, 0, 0, 0), 0);
  EXPECT_EQ(mouse->WriteKeyAssignments(1, mouse->key_list()), 0);
  window.messages.clear();
  mouse->ReadActiveProfile();
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA}));
}

TEST_F(MouseTest, DpiStageChecksKeepTheLastOneOn) {
  Make("mouse");
  for (int i = 0; i < 5; ++i) mouse->EnableDpiStage(i, i < 2);
  EXPECT_TRUE(Check(0)->IsEnabled() && Check(1)->IsEnabled());
  // Unchecking the second-last enabled stage disables the remaining one.
  mouse->EnableDpiStage(0, false);
  EXPECT_FALSE(Check(1)->IsEnabled()) << "the last enabled stage cannot be unchecked";
  EXPECT_TRUE(Check(1)->IsSelected());
  mouse->EnableDpiStage(3, true);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Check(i)->IsEnabled()) << i;

  mouse->SelectPollingRate(7);
  EXPECT_TRUE(dynamic_cast<DuiLib::COptionUI*>(Find("polling_rate_option_0"))->IsSelected());
  auto* tabs = dynamic_cast<DuiLib::CTabLayoutUI*>(Find("mouse_device_seting_layout"));
  tabs->SelectItem(2);
  mouse->SelectSettingsTab(9);
  EXPECT_EQ(tabs->GetCurSel(), 0);
  EXPECT_EQ(mouse->GetDpiEdit(9), 0);
  Find("DPI_edit_1")->SetText("1234x5");
  EXPECT_EQ(mouse->GetDpiEdit(1), 1234);
}

TEST_F(MouseTest, MacrosFitTheMacroMemory) {
  Make("mouse");
  const std::string folder = GetUserDataFolder();
  std::ofstream(folder + "krevo_macro.config")
      << R"({"MacroInfo":[{"MacroName":"a","Guid":"m10"},{"MacroName":"b","Guid":"m30"}]})";
  const auto events = [](int n) {
    std::string text = R"({"Events":[)";
    for (int i = 0; i < n; ++i)
      text += std::string(i ? "," : "") + R"({"Type":10,"Button":4,"Action":"down","Delay":"5"})";
    return text + "]}";
  };
  std::ofstream(folder + "m10.mac") << events(10);
  std::ofstream(folder + "m30.mac") << events(30);
  auto config = sim->config_block();
  config[6] = 2;  // 256 bytes; the list needs 16 + 12 + 160 = 188
  sim->set_config_block(config);
  EXPECT_EQ(mouse->MacrosFit({0, 1}), 1);
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{28, 3}));
  config[6] = 1;
  sim->set_config_block(config);
  EXPECT_EQ(mouse->MacrosFit({0, 1}), 0);
  EXPECT_EQ(mouse->MacrosFit({}), 0);
  // The upload reads the block again (no Prepare on a mouse) and sends the image.
  config[6] = 2;
  sim->set_config_block(config);
  Commands();
  EXPECT_EQ(mouse->UploadMacros({0, 1}), 0);
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{3, 1, 21, 21, 21, 21, 2}));
  EXPECT_EQ(sim->macro_image().size(), 188u);
  config[6] = 1;
  sim->set_config_block(config);
  EXPECT_EQ(mouse->UploadMacros({0, 1}), 16) << "60 bytes too large";
  EXPECT_EQ(mouse->LoadMacroEvents(1).size(), 30u);
  std::filesystem::remove(folder + "krevo_macro.config");
  EXPECT_TRUE(mouse->LoadMacroEvents(1).empty());
}

// A receiver that lost its mouse sends no macro image, and says so: 0 would read as sent.
TEST_F(MouseTest, MacroUploadWithoutLinkIsAFailure) {
  Make("receiver");
  const std::string folder = GetUserDataFolder();
  std::ofstream(folder + "krevo_macro.config") << R"({"MacroInfo":[{"MacroName":"a","Guid":"m1"}]})";
  std::ofstream(folder + "m1.mac") << R"({"Events":[{"Type":10,"Button":4,"Action":"down","Delay":"5"}]})";
  auto config = sim->config_block();
  config[6] = 2;
  sim->set_config_block(config);
  sim->set_linked(false);
  Commands();
  EXPECT_EQ(mouse->UploadMacros({0}), -1);
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{0xAA}));
  EXPECT_TRUE(sim->macro_image().empty());
  // With nothing to send there is nothing to fail.
  EXPECT_EQ(mouse->UploadMacros({}), 0);
}

TEST_F(MouseTest, TheSameMouseMovesFromTheReceiverToTheCable) {
  Make("receiver");
  mouse->InitialiseDevice();
  mouse->command_channel().ClosePath();
  // Plugged in by cable: the main window opens the wired collection in the normal mode.
  auto wired = sim::PlugDevices(bus, "mouse");
  ASSERT_EQ(wired.size(), 1u);
  ASSERT_TRUE(
      mouse->command_channel().OpenPath(sim::FindCollectionPath(bus, *wired[0], wired[0]->command_collection())));
  mouse->command_channel().SetTimeoutMode(HidCommandChannel::NormalMode);
  ASSERT_EQ(mouse->WriteProfileSettings(2, 2, 0, 0, 0), 1);
  EXPECT_EQ(wired[0]->commands(), (std::vector<uint8_t>{1, 6, 6, 6, 6, 2})) << "no link question, 24-byte chunks kept";
  EXPECT_EQ(wired[0]->memory(256, 1), std::vector<uint8_t>{2});
}

TEST_F(MouseTest, KeyInformationTexts) {
  Make("V23QN");
  const std::string folder = GetUserDataFolder();
  std::ofstream(folder + "mouse_profile.json") << R"({"Device":[{},{"KeyList":[
    {"Assignment":2097408},{"Assignment":2097412},{"Assignment":1049600},{},{},{},{},{},{},{},{},{},{},
    {"Assignment":13631744},{"Assignment":13632000},{"Assignment":13632256}]}],
    "KeyValueList1":[{"value":0},{"value":5},{"value":11}]})";
  std::ofstream(folder + "krevo_gm_Q740.config") << "{}";
  mouse->LoadProfile();
  mouse->BuildKeyInfoList();
  std::filesystem::remove(folder + "krevo_gm_Q740.config");
  auto* list = dynamic_cast<DuiLib::CListUI*>(Find("device_setkeyinfo_list"));
  ASSERT_EQ(list->GetCount(), 16);
  const auto text = [&](int row) {
    return std::string(dynamic_cast<DuiLib::CContainerUI*>(list->GetItemAt(row))->GetItemAt(1)->GetText().GetData());
  };
  EXPECT_EQ(text(0), "keyboard_key_LCtrl");
  EXPECT_EQ(text(1), "keyboard_key_LCtrl+keyboard_key_A");
  EXPECT_EQ(text(2), "mouse_key_middle") << "bit 4 is the middle button";
  EXPECT_EQ(text(13), "mouse_key_DPI_loop") << "a stored 0 is value 8";
  EXPECT_EQ(text(14), "attack_text");
  EXPECT_EQ(text(15), "mode_switch_text");
}

// The list may be filled while the page is not shown (a device starts behind another's page): a
// row follows whether its button is part of the page, so the rows show once the page does.
TEST_F(MouseTest, KeyInformationRowsFollowTheirButtonsWhetherThePageIsShownOrNot) {
  Make("V23QN");
  std::ofstream(GetUserDataFolder() + "mouse_profile.json")
      << R"({"Device":[{},{"KeyList":[{"Assignment":2097408},{"Assignment":2097412},{"Assignment":1049600}]}]})";
  mouse->LoadProfile();
  Find("key_1")->SetVisible(false);
  mouse->SetVisible(false);
  mouse->BuildKeyInfoList();
  mouse->SetVisible(true);
  auto* list = dynamic_cast<DuiLib::CListUI*>(Find("device_setkeyinfo_list"));
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_TRUE(list->GetItemAt(0)->IsVisible());
  EXPECT_FALSE(list->GetItemAt(1)->IsVisible()) << "a button the model hides has no row";
  EXPECT_TRUE(list->GetItemAt(2)->IsVisible());
}

class DriverMouseTest : public MouseTest {
 protected:
  void SetUp() override {
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    filter = std::make_shared<RecordingMouseFilter>();
    ASSERT_TRUE(os::RegisterControlDevice(kMouseFilterDeviceName, filter));
    outside::InstallHidFilterStandIn();
    outside::InstallKeyboardFilterStandIn();
    Make("V23QN", true);
    regs = sim->registers();
  }
  std::shared_ptr<RecordingMouseFilter> filter;
  std::shared_ptr<outside::MouseRegisterFile> regs;
};

TEST_F(DriverMouseTest, AttachSetsTheSensorAndThePageShowsLevels) {
  mouse->InitialiseDevice();
  EXPECT_TRUE(Commands().empty()) << "driver mode reads nothing from the channel";
  EXPECT_TRUE(mouse->button_actions().IsPlayerRunning());
  EXPECT_EQ(Slider(0)->GetMaxValue(), 20);
  EXPECT_EQ(Slider(0)->GetMinValue(), 0);
  // Stage 0 at 800 is shown at the sensor's highest level; stage colours and levels went out.
  EXPECT_EQ(Slider(0)->GetValue(), 20);
  EXPECT_EQ(regs->Get(1, 0x02), 0xC4);
  EXPECT_EQ(regs->Get(1, 0x0A) >> 5, 3);
  EXPECT_EQ(filter->LastFactor(IOCTL_MOUFILTER_SET_RATE_FACTOR), 0.25);

  // Stage 2 active: a level of 25 shows 4200 and speeds the pointer by 5200 / 4200.
  mouse->profile_data().SetActiveStage(2);
  mouse->ShowDpiStage(2, 25);
  EXPECT_EQ(Slider(2)->GetValue(), 20);
  EXPECT_EQ(Find("DPI_edit_2")->GetText(), "4200");
  EXPECT_DOUBLE_EQ(filter->LastFactor(IOCTL_MOUFILTER_SET_SPEED_FACTOR), 5200 / 4200.0);
  mouse->ShowDpiStage(2, 20);
  EXPECT_DOUBLE_EQ(filter->LastFactor(IOCTL_MOUFILTER_SET_SPEED_FACTOR), 1.0);
  mouse->ShowDpiStage(1, 30);
  EXPECT_DOUBLE_EQ(filter->LastFactor(IOCTL_MOUFILTER_SET_SPEED_FACTOR), 1.0) << "an inactive stage is not touched";

  // The stage poll reports the sensor's stage until the page takes it over.
  regs->Set(0, 0x02, 3);
  window.messages.clear();
  mouse->ReadActiveProfile();
  EXPECT_EQ(mouse->raw_block().active_stage(), 3);
  EXPECT_EQ(window.messages, (std::vector<OwnerMessage>{{WM_DEVICE_PROFILE_READ, 0, 1}}));
  mouse->profile_data().SetActiveStage(3);
  mouse->RefreshSettingsPage();
  window.messages.clear();
  mouse->ReadActiveProfile();
  EXPECT_TRUE(window.messages.empty());

  // Settings are pushed only while the page shows the active game mode.
  mouse->SetCurrentProfile(0);
  regs->Set(1, 0x0A, 0);
  mouse->RefreshSettingsPage();
  EXPECT_EQ(regs->Get(1, 0x0A), 0);
}

TEST_F(DriverMouseTest, LightModeKeysAndDefaults) {
  mouse->InitialiseDevice();
  ASSERT_EQ(mouse->SetDriverLightMode(5), 1);
  EXPECT_EQ(regs->Get(1, 0x0A) >> 5, 5);
  EXPECT_EQ(mouse->GetLightMirror().mode(), 5);
  EXPECT_EQ(ReadJsonFile(GetUserDataFolder() + "mouse_profile.json")["Device"][1]["LightInfo"]["SelectItem"], 5);
  EXPECT_EQ(mouse->UploadMacros({0}), 0);

  std::vector<KeyListRecord> list(16);
  list[2].assignment[0] = 0x14;
  mouse->SetEditedKey(2);
  mouse->SetEditedKey(7);  // a DPI button leaves the path
  EXPECT_EQ(mouse->GetEditedKeyPath(), 0);
  EXPECT_EQ(mouse->WriteKeyAssignments(0, list), 1);
  EXPECT_EQ(mouse->input_filter().MouseButtonRecord(2).code, 8);
  mouse->SetEditedKey(14);
  EXPECT_EQ(mouse->WriteKeyAssignments(0, list), 0);

  mouse->RestoreDefaultDriverKeys();
  EXPECT_EQ(mouse->input_filter().MouseButtonRecord(2).code, 0);
  EXPECT_EQ(regs->Get(1, 0x0A) >> 5, 1);
  EXPECT_EQ(regs->Get(1, 0x09) >> 5, 1);
  EXPECT_EQ(regs->Get(1, 0x0E) & 0x1F, 10);
}

TEST_F(DriverMouseTest, DefaultProfileResetsTheUsersSensorKeysOnly) {
  const std::string defaults = GetDefaultDataFolder() + "DefaultQ740Game.json";
  const std::string user = GetUserDataFolder() + "mouse_profile.json";
  const auto shipped = ReadWholeFile(defaults);
  ASSERT_TRUE(shipped.has_value());
  std::ofstream(user) << R"({"Device":[{},{}],"KeyValueList1":[{"value":3},{"value":4},{"value":5}]})";
  mouse->LoadProfileFiles();
  mouse->LoadDefaultProfile();
  EXPECT_EQ(ReadJsonFile(user)["KeyValueList1"][0]["value"], 3) << "no game-mode file: nothing is reset";
  std::ofstream(GetUserDataFolder() + "krevo_gm_Q740.config") << "{}";
  mouse->LoadDefaultProfile();
  std::filesystem::remove(GetUserDataFolder() + "krevo_gm_Q740.config");
  const Json::Value doc = ReadJsonFile(user);
  EXPECT_EQ(doc["KeyValueList1"][0]["value"], 9);
  EXPECT_EQ(doc["KeyValueList1"][1]["value"], 10);
  EXPECT_EQ(doc["KeyValueList1"][2]["value"], 7);
  EXPECT_TRUE(doc["Device"][1].isMember("DPIStages")) << "the default section became the user's";
  EXPECT_EQ(ReadWholeFile(defaults), shipped) << "the default data is never written to";
}

// ---- Lighting ----

class MouseLightTest : public MouseTest {
 protected:
  void SetUp() override {
    SetClock(&clock);
    Make("mouse");  // product id 0
    mouse->SetLedCount(12);
  }
  void TearDown() override {
    MouseTest::TearDown();
    SetClock(nullptr);
  }
  void Mode(uint8_t mode, uint8_t speed, uint8_t cycle = 1, uint8_t direction = 0) {
    const std::string doc = std::string(R"({"Device":[{},{"LightInfo":{"SelectItem":)") + std::to_string(mode) +
                            R"(,"Light":3,"Speed":)" + std::to_string(speed) + R"(,"Direction":)" +
                            std::to_string(direction) + R"(,"MultiColor":)" + std::to_string(cycle) +
                            R"(,"Red":200,"Green":100,"Blue":50}}]})";
    std::ofstream(GetUserDataFolder() + "mouse_profile.json") << doc;
    mouse->LoadProfile();
  }
  ManualClock clock;
};

TEST_F(MouseLightTest, ModeTableTiming) {
  Mode(0, 2);
  int ticks = 0, steps = 0;
  uint8_t position = mouse->effect_position();
  for (int pass = 0; pass < 8; ++pass) {
    ++ticks;
    mouse->LightPass(ticks);
    if (mouse->effect_position() != position) ++steps;
    position = mouse->effect_position();
  }
  // Threshold 2 with a restart at 1: the first step after two ticks, then one every tick.
  EXPECT_EQ(steps, 7);

  // Mode 6 breathes at the breathing row's pace (6, 4, 2 for product id 0), mode 7 blinks at
  // the blink row's (12, 8, 4).
  Mode(6, 0);
  ticks = 5;
  mouse->LightPass(ticks);
  EXPECT_EQ(ticks, 5);
  ticks = 6;
  mouse->LightPass(ticks);
  EXPECT_EQ(ticks, 0);
  Mode(7, 2);
  ticks = 4;
  mouse->LightPass(ticks);
  EXPECT_EQ(ticks, 1);
}

TEST_F(MouseLightTest, ColourWaveLagsFourteenPerLed) {
  Mode(0, 0, 0);
  mouse->ColourWaveEffect();
  const auto& leds = mouse->led_buffer();
  const int p = (mouse->effect_position() + 1) % 96;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(leds[static_cast<size_t>(i)].level,
              ScaleLevel(255, LevelWaveCurve()[static_cast<size_t>((p + 14 * i) % 96)]))
        << i;
    EXPECT_EQ(leds[static_cast<size_t>(i)].red, 200);
  }
}

TEST_F(MouseLightTest, ModeChangeOnLoadClearsTheRun) {
  Mode(4, 0);
  mouse->set_effect_byte(3, 99);
  mouse->set_effect_byte(253, 1);
  Mode(4, 1);
  EXPECT_EQ(mouse->effect_byte(3), 99) << "the same mode keeps the run";
  Mode(3, 1);
  EXPECT_EQ(mouse->effect_byte(3), 0);
  EXPECT_EQ(mouse->effect_byte(252), 1);
  EXPECT_EQ(mouse->effect_byte(253), 0);
}

TEST_F(MouseLightTest, RunningLightSkipsLedsPastTheCount) {
  Make("V22QN");  // product id not 0: the flow is the running light
  mouse->SetLedCount(8);
  Mode(4, 0, 0);
  mouse->set_effect_byte(252, 1);
  for (int i = 0; i < 3; ++i) mouse->FlowEffect();
  EXPECT_EQ(mouse->led_buffer().size(), 8u);
  EXPECT_EQ(mouse->led_buffer()[7].red, 200) << "column 4 lights LED 7";
}

TEST_F(MouseLightTest, ProductZeroShowsIndicatorAndStageColours) {
  Mode(3, 0);
  DpiStageRecord red, green;
  red.red = 255;
  green.green = 255;
  mouse->SetDpiStageList({red, green});
  mouse->SetIndicatorColour(0xFF102030);
  mouse->profile_data().SetActiveStage(1);
  mouse->StaticEffect();
  mouse->SendLightFrame();
  const auto& leds = mouse->led_buffer();
  EXPECT_EQ(leds[0], (LedColour{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(leds[1], (LedColour{0, 255, 0, 255}));
  EXPECT_EQ(leds[2], (LedColour{0, 255, 0, 255}));
  EXPECT_EQ(leds[3], (LedColour{200, 100, 50, 255}));
  // The page's indicators show the frame (red, blue, green order).
  auto* indicator = dynamic_cast<DuiLib::CDeviceKeyButtonUI*>(Find("light_0_1"));
  EXPECT_EQ(indicator->GetLightColour(), 0xFF0000u);
  // The logo follows the selected LED.
  auto* logo = dynamic_cast<DuiLib::CDeviceKeyButtonUI*>(Find("logo_button"));
  EXPECT_TRUE(logo->IsChangerColor());
  mouse->SetSelectedLed(3);
  mouse->SendLightFrame();
  EXPECT_EQ(logo->GetChangerColor(), 200u | 50u << 8 | 100u << 16);
  EXPECT_EQ(logo->GetChangerAlpha(), 255);
}

}  // namespace
}  // namespace kavulo
