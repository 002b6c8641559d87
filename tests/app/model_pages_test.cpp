// The main window with the device classes registered, as the program runs it: every model row
// gets its device object, page, bar entry and power row at start-up, and a model plugged on the
// emulated bus is shown, opened, started and filled from the device, then pulled again.
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/device_detection.h"
#include "controls/register_controls.h"
#include "device/device_records.h"
#include "device/device_tables.h"
#include "device/headset_audio.h"
#include "device/input_settings.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "device/mouse_records.h"
#include "device/register_devices.h"
#include "device/usb_ids.h"
#include "main_wnd_fixture.h"
#include "platform/core/files.h"
#include "platform/outside/outside_library.h"
#include "platform/outside/system_input_settings.h"
#include "sim/hot_plug.h"

namespace kavulo::test {
namespace {

class ModelPagesTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    DuiLib::RegisterCustomControls();
    RegisterDeviceControls();
  }
  DuiLib::CContainerUI* Container(CMainWnd& w, const char* name) {
    return static_cast<DuiLib::CContainerUI*>(w.GetPaintManager().FindControl(name));
  }
};

TEST_F(ModelPagesTest, EveryModelRowGetsItsObjectPageEntryAndPowerRowInTableOrder) {
  CMainWnd& w = Open();
  auto* bar = Container(w, "device_select_layout");
  auto* pages = Container(w, "krevo_device_switch");
  auto* powers = Container(w, "krevo_device_power_switch");
  ASSERT_TRUE(bar && pages && powers);
  ASSERT_EQ(bar->GetCount(), static_cast<int>(kDeviceOptionCount));
  ASSERT_EQ(pages->GetCount(), static_cast<int>(kDeviceOptionCount));
  int power_rows_seen = 0;
  for (size_t m = 5; m < kDeviceOptionCount; ++m) {
    SCOPED_TRACE(m);
    const DeviceOptionRow& o = DeviceOptionTable[m];
    DuiLib::CDeviceOptionUI* entry = w.OptionEntry(m);
    ASSERT_NE(entry, nullptr);
    // Entry and page of option row m sit at position m of the bar and the page layout.
    EXPECT_EQ(w.DeviceEntry(static_cast<int>(m)), entry);
    EXPECT_EQ(entry->GetBoundTabIndex(), static_cast<int>(m));
    auto* device = dynamic_cast<CZolvarisUSBDevice*>(entry->GetDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(pages->GetItemAt(static_cast<int>(m)), device);
    EXPECT_EQ(device->GetName().str(), DeviceKindTable[m].page_layout);
    EXPECT_EQ(device->GetKeyCount(), DeviceKindTable[m].key_count);
    EXPECT_EQ(device->GetLedCount(), DeviceKindTable[m].led_count);
    // The device carries its model's own device-list row as identity, never a fixed channel's,
    // also for the models whose ids are zero as the fixed rows' are.
    const int row = FindHidInterfaceRow(o.vendor_id, o.product_id, o.device_type, o.sub_type, 9);
    ASSERT_GT(row, 8);
    EXPECT_TRUE(DeviceIdentityEquals(device->GetIdentity(), w.device_list()[static_cast<size_t>(row)]));
    // Its power row follows the fixed ones, in creation order.
    ASSERT_NE(device->GetPowerIndicator(), nullptr);
    const int p = entry->GetPageIndex();
    ASSERT_GE(p, 0);
    EXPECT_EQ(powers->GetItemAt(p)->GetInterface("MpDevicePower"),
              static_cast<DuiLib::CMpDevicePowerUI*>(device->GetPowerIndicator()));
    EXPECT_EQ(entry->GetDeviceType(), o.device_type);
    EXPECT_EQ(entry->GetSubType(), o.sub_type);
    EXPECT_FALSE(entry->IsConnected()) << "nothing is plugged";
    ++power_rows_seen;
  }
  EXPECT_EQ(power_rows_seen, static_cast<int>(kDeviceOptionCount) - 5);
  // Each kind's list holds its models: keyboards T52, T607, V25QN; the pad EZ9; five mice.
  EXPECT_EQ(w.keyboards().size(), 3u);
  EXPECT_EQ(w.mice().size(), 5u);
}

TEST_F(ModelPagesTest, PluggedKeyboardModelIsShownOpenedStartedHalfASecondLaterAndPulledAgain) {
  CMainWnd& w = Open();
  const int m = CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdT607, DeviceTypeKeyboard, kSubTypeCommand);
  ASSERT_GE(m, 0);
  DuiLib::CDeviceOptionUI* entry = w.OptionEntry(static_cast<size_t>(m));
  ASSERT_NE(entry, nullptr);
  auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(entry->GetDevice());
  ASSERT_NE(keyboard, nullptr);
  sim::HotPlug plug(bus_);
  ASSERT_TRUE(plug.Plug("T607"));
  std::shared_ptr<sim::EmulatedDevice> device = plug.Find("T607");
  ASSERT_NE(device, nullptr);

  ASSERT_TRUE(RunUntil([&] { return entry->IsConnected() && keyboard->command_channel().IsOpen(); }));
  const auto shown = std::chrono::steady_clock::now();
  EXPECT_TRUE(entry->IsSelected()) << "the only connected entry is selected";
  EXPECT_TRUE(RunUntil([&] { return keyboard->sync_channel().IsOpen(); }));
  EXPECT_FALSE(keyboard->protocol().tables_read()) << "the device starts half a second after it arrived";
  // Started: the key tables come from what the device holds.
  ASSERT_TRUE(RunUntil([&] { return keyboard->protocol().tables_read(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(400));
  EXPECT_FALSE(device->commands().empty());
  EXPECT_EQ(keyboard->protocol().table_positions(), device->config_block()[5]);
  EXPECT_EQ(keyboard->protocol().table_positions(), 126);

  ASSERT_TRUE(plug.Unplug("T607"));
  ASSERT_TRUE(RunUntil([&] { return !entry->IsConnected() && !keyboard->command_channel().IsOpen(); }));
  EXPECT_TRUE(RunUntil([&] { return !keyboard->sync_channel().IsOpen(); }));
  EXPECT_FALSE(entry->IsVisible());
  EXPECT_TRUE(w.GetPaintManager().FindControl("No_device_Link")->IsVisible());

  // Plugged again: the same object takes it up.
  ASSERT_TRUE(plug.Plug("T607"));
  EXPECT_TRUE(RunUntil([&] { return entry->IsConnected() && keyboard->command_channel().IsOpen(); }));
}

TEST_F(ModelPagesTest, AMouseWhoseCommandCollectionDoesNotOpenIsShownButKeepsItsProfileName) {
  CMainWnd& w = Open();
  size_t m = 5;
  while (m < kDeviceOptionCount &&
         !(DeviceOptionTable[m].device_type == DeviceTypeMouse &&
           DeviceOptionTable[m].sub_type == kSubTypeModelCommand && !DeviceKindTable[m].onboard_game_modes))
    ++m;
  ASSERT_LT(m, kDeviceOptionCount);
  const DeviceOptionRow& o = DeviceOptionTable[m];
  const int row = FindHidInterfaceRow(o.vendor_id, o.product_id, o.device_type, o.sub_type, 9);
  ASSERT_GT(row, 8);
  DuiLib::CDeviceOptionUI* entry = w.OptionEntry(m);
  ASSERT_NE(entry, nullptr);
  CZolvarisUSBDevice* mouse = entry->GetDevice();
  const std::string before = mouse->GetProfileName();
  w.SetShownProfileStem(before + "-shown-later");
  // The row claimed by a collection that is gone before the window opens it.
  std::vector<DeviceIdentity> rows = w.device_rows().Rows();
  rows[static_cast<size_t>(row)].present = 1;
  rows[static_cast<size_t>(row)].path = "/sim/no-such-collection";
  w.device_rows().SetRows(rows);
  os::SendMessage(w.GetHWND(), WM_MAIN_DEVICE_ADDED_MSG, static_cast<WPARAM>(row), 0);
  EXPECT_FALSE(mouse->command_channel().IsOpen());
  EXPECT_TRUE(entry->IsConnected()) << "shown all the same";
  EXPECT_EQ(mouse->GetProfileName(), before) << "only an opened mouse takes the profile of its mode";
}

TEST_F(ModelPagesTest, EachModelWithIdsOpensBothChannelsOfItsOwnObjectAndClosesThemWhenPulled) {
  CMainWnd& w = Open();
  sim::HotPlug plug(bus_);
  for (const char* name : {"V25QN", "V21QN", "V22QN", "V23QN", "V24QN"}) {
    SCOPED_TRACE(name);
    const sim::DeviceModel* model = sim::FindEmulatedModel(name);
    ASSERT_NE(model, nullptr);
    const bool mouse = model->kind == sim::DeviceKind::kMouse;
    const int m =
        CMainWnd::FindDeviceOptionRow(model->vendor_id, model->product_id, mouse ? DeviceTypeMouse : DeviceTypeKeyboard,
                                      mouse ? kSubTypeModelCommand : kSubTypeCommand);
    ASSERT_GE(m, 5);
    DuiLib::CDeviceOptionUI* entry = w.OptionEntry(static_cast<size_t>(m));
    ASSERT_NE(entry, nullptr);
    CZolvarisUSBDevice* device = entry->GetDevice();
    ASSERT_TRUE(plug.Plug(name));
    ASSERT_TRUE(RunUntil([&] { return entry->IsConnected() && device->command_channel().IsOpen(); }));
    EXPECT_TRUE(RunUntil([&] { return device->sync_channel().IsOpen(); }));
    EXPECT_EQ(w.CountConnectedDevices(), 1);
    // No other model's object took the collections.
    for (size_t other = 5; other < kDeviceOptionCount; ++other)
      if (other != static_cast<size_t>(m) && w.OptionEntry(other)) {
        EXPECT_FALSE(w.OptionEntry(other)->GetDevice()->command_channel().IsOpen()) << other;
      }
    ASSERT_TRUE(plug.Unplug(name));
    EXPECT_TRUE(RunUntil([&] { return !entry->IsConnected() && !device->command_channel().IsOpen(); }));
    EXPECT_TRUE(RunUntil([&] { return !device->sync_channel().IsOpen(); }));
  }
}

// The emulated kinds carry no ids: they take the fixed rows only. Nine of them on the bus leave
// the models whose ids the table leaves 0 (the EZ9 pad, the T52 keyboard, the RLM mouse) with
// their channels closed and their entries hidden; the bar shows the keyboard, the mouse (wired
// and receiver) and the pad (the headset's entry comes from its library, the hub has none).
TEST_F(ModelPagesTest, DevicesWithoutIdsLeaveEveryModelAlone) {
  PlugAll();
  auto more = sim::PlugDevices(bus_, "keyboard,mouse,pad");
  CMainWnd& w = Open();
  ASSERT_TRUE(RunUntil([&] {
    for (size_t row = 0; row <= kLastFixedRow; ++row)
      if (!w.device_list()[row].present) return false;
    return true;
  }));
  // Open waited for the first full scan: every collection was looked at.
  std::vector<int> connected;
  for (int e = 0; e < static_cast<int>(kDeviceOptionCount); ++e)
    if (w.DeviceEntry(e)->IsConnected()) connected.push_back(e);
  EXPECT_EQ(connected, (std::vector<int>{0, 1, 2}));
  for (size_t m = 5; m < kDeviceOptionCount; ++m) {
    CZolvarisUSBDevice* device = w.OptionEntry(m)->GetDevice();
    EXPECT_FALSE(device->command_channel().IsOpen()) << m;
    EXPECT_FALSE(device->sync_channel().IsOpen()) << m;
  }
  for (size_t row = kLastFixedRow + 1; row < w.device_list().size(); ++row)
    EXPECT_EQ(w.device_list()[row].present, 0) << row;
}

// The recording pages with the device lists' own lighting and redraw switches, as the program
// has them.
class DeviceListPages : public RecordingPages {
 public:
  using RecordingPages::RecordingPages;
  void SetDevicesRedrawPanel(int f) override { DevicePageServices::SetDevicesRedrawPanel(f); }
  void SetDevicesLightsOn(int f) override { DevicePageServices::SetDevicesLightsOn(f); }
};

class DeviceListSwitchTest : public ModelPagesTest {
 protected:
  std::unique_ptr<DevicePageServices> MakePages() override { return std::make_unique<DeviceListPages>(log_); }
  // Every device object of the mouse, pad and keyboard lists.
  static std::vector<CZolvarisUSBDevice*> Objects(const CMainWnd& w) {
    std::vector<CZolvarisUSBDevice*> all;
    for (const auto* list : {&w.mice(), &w.pads(), &w.keyboards()}) all.insert(all.end(), list->begin(), list->end());
    return all;
  }
  static int Count(const std::vector<sim::RecordedRequest>& requests, uint8_t command) {
    return static_cast<int>(
        std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.command() == command; }));
  }
  static constexpr uint8_t kFrame = 18, kPrepare = 28;
};

TEST_F(DeviceListSwitchTest, TheLightingSwitchStopsAKeyboardModelsFramesAndPreparesItWhenBack) {
  CMainWnd& w = Open();
  const int m = CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdT607, DeviceTypeKeyboard, kSubTypeCommand);
  ASSERT_GE(m, 0);
  auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(w.OptionEntry(static_cast<size_t>(m))->GetDevice());
  ASSERT_NE(keyboard, nullptr);
  const auto objects = Objects(w);
  ASSERT_EQ(objects.size(), 9u);
  sim::HotPlug plug(bus_);
  ASSERT_TRUE(plug.Plug("T607"));
  std::shared_ptr<sim::EmulatedDevice> device = plug.Find("T607");
  ASSERT_TRUE(RunUntil([&] { return keyboard->protocol().tables_read(); }));
  ASSERT_TRUE(RunUntil([&] { return Count(device->requests(), kFrame) > 0; })) << "a started keyboard takes frames";
  DuiLib::testing::UiDriver ui(&w);

  // Off: every object has its lights off, and the keyboard gets no frame and nothing to prepare.
  ASSERT_TRUE(ui.Click("control_light_status"));
  ASSERT_EQ(w.lighting_control(), 0);
  for (CZolvarisUSBDevice* d : objects) EXPECT_FALSE(d->AreLightsOn()) << d->GetName().str();
  device->ClearRequests();
  os::RunMessagesFor(200);  // forty frame periods
  EXPECT_EQ(Count(device->requests(), kFrame), 0);
  EXPECT_EQ(Count(device->requests(), kPrepare), 0);

  // On again: the keyboard is told to take frames before the first of them comes.
  device->ClearRequests();
  ASSERT_TRUE(ui.Click("control_light_status"));
  ASSERT_EQ(w.lighting_control(), 1);
  for (CZolvarisUSBDevice* d : objects) EXPECT_TRUE(d->AreLightsOn()) << d->GetName().str();
  ASSERT_TRUE(RunUntil([&] { return Count(device->requests(), kFrame) > 0; }));
  const auto requests = device->requests();
  ASSERT_EQ(Count(requests, kPrepare), 1) << "the plugged keyboard alone; the others are not open";
  const auto prepare =
      std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.command() == kPrepare; });
  const auto frame =
      std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.command() == kFrame; });
  EXPECT_LT(prepare, frame);
  std::array<uint8_t, 64> expected{};
  expected[0] = 4;   // report id
  expected[1] = 28;  // sum of bytes 3..63, low byte first
  expected[3] = 28;  // Prepare
  EXPECT_EQ(prepare->bytes, expected);
}

TEST_F(DeviceListSwitchTest, ActivationSetsTheRedrawFlagOfEveryDeviceObject) {
  CMainWnd& w = Open();
  const auto objects = Objects(w);
  ASSERT_FALSE(objects.empty());
  for (int active : {0, 1, 0}) {
    os::SendMessage(w.GetHWND(), os::WM_ACTIVATE, active, 0);
    for (CZolvarisUSBDevice* d : objects) EXPECT_EQ(d->GetRedrawPanel(), active == 1) << d->GetName().str();
  }
}

// A started keyboard model, selected, with a game mode in view (slot 1 of 3, the active one).
class KeyboardSettingsTest : public ModelPagesTest {
 protected:
  void SetUp() override {
    ModelPagesTest::SetUp();
    w_ = &Open();
    const int m = CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdT607, DeviceTypeKeyboard, kSubTypeCommand);
    entry_ = w_->OptionEntry(static_cast<size_t>(m));
    ASSERT_NE(entry_, nullptr);
    keyboard_ = dynamic_cast<CZolvarisKeyboardDevice*>(entry_->GetDevice());
    // The game mode in view names the profile document, as the game-mode page does.
    w_->SetShownProfileStem("Default_Game2");
    keyboard_->SetProfileName("Default_Game2");
    ASSERT_TRUE(plug_.Plug("T607"));
    device_ = plug_.Find("T607");
    ASSERT_TRUE(RunUntil([&] { return keyboard_->protocol().tables_read(); }));
    ASSERT_EQ(w_->GetSelectedDeviceControl(), keyboard_);
    ViewGameModeInUse(*w_);
    device_->ClearRequests();
  }
  DuiLib::CControlUI* Control(const char* name) {
    DuiLib::CControlUI* c = w_->GetPaintManager().FindSubControlByName(keyboard_, name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // The profile blocks the device was sent since the last look.
  std::vector<std::vector<uint8_t>> BlocksWritten() {
    std::vector<std::vector<uint8_t>> blocks;
    for (const auto& r : device_->requests())
      if (r.length() == KeyboardProfileBlock::kSize && r.layout_ok)
        blocks.emplace_back(r.payload(), r.payload() + r.length());
    device_->ClearRequests();
    return blocks;
  }

  sim::HotPlug plug_{bus_};
  CMainWnd* w_ = nullptr;
  DuiLib::CDeviceOptionUI* entry_ = nullptr;
  CZolvarisKeyboardDevice* keyboard_ = nullptr;
  std::shared_ptr<sim::EmulatedDevice> device_;
};

TEST_F(KeyboardSettingsTest, EachControlStoresItsValueSavesTheProfileAndWritesTheBlockWhereItSays) {
  struct Case {
    const char* control;
    const char* message;
    std::function<void(CZolvarisKeyboardDevice*)> set;
    int (*stored)(const KeyboardKeySettings&);
    int value;
    int block_byte;  // of the profile block sent; -1: nothing goes to the device
  };
  const Case cases[] = {
      {"polling_rate_option_2", DuiLib::DUI_MSGTYPE_SELECTCHANGED, [](auto* k) { k->SelectPollingRate(2); },
       [](const KeyboardKeySettings& s) { return int{s.polling_rate}; }, 2, 22},
      {"winlockflag_option", DuiLib::DUI_MSGTYPE_SELECTCHANGED, [](auto* k) { k->SetWinLockOption(1); },
       [](const KeyboardKeySettings& s) { return int{s.win_lock}; }, 1, 21},
      {"wflag_option", DuiLib::DUI_MSGTYPE_SELECTCHANGED, [](auto* k) { k->SetWFlagOption(1); },
       [](const KeyboardKeySettings& s) { return int{s.w_flag}; }, 1, 19},
      {"6flag_option", DuiLib::DUI_MSGTYPE_SELECTCHANGED, [](auto* k) { k->Set6FlagOption(1); },
       [](const KeyboardKeySettings& s) { return int{s.key6_flag}; }, 1, 20},
      {"repeat_rate_slider", DuiLib::DUI_MSGTYPE_VALUECHANGED, [](auto* k) { k->SetRepeatRate(7); },
       [](const KeyboardKeySettings& s) { return int{s.repeat_rate}; }, 7, -1},
      {"repeat_delay_check_3", DuiLib::DUI_MSGTYPE_SELECTCHANGED, [](auto* k) { k->SelectRepeatDelay(3); },
       [](const KeyboardKeySettings& s) { return int{s.repeat_delay}; }, 3, -1},
  };
  const std::string saved = keyboard_->profile_data().GetProfilePath();
  ASSERT_FALSE(saved.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    DuiLib::CControlUI* control = Control(c.control);
    ASSERT_NE(control, nullptr);
    c.set(keyboard_);
    w_->GetPaintManager().SendNotify(control, c.message);
    const KeyboardKeySettings now = KeyboardKeySettings::FromWords(keyboard_->GetKeySettings());
    EXPECT_EQ(c.stored(now), c.value);
    // Saved: the profile file holds the record's words.
    CKeyboardProfiledata reread;
    reread.SetDeviceIndex(DeviceOptionTable[static_cast<size_t>(entry_->GetBoundTabIndex())].profile_section);
    reread.LoadDeviceSection(saved);
    EXPECT_EQ(KeyboardKeySettings::FromWords(reread.ReadSystemStages()), now);
    const auto blocks = BlocksWritten();
    if (c.block_byte < 0) {
      EXPECT_TRUE(blocks.empty());
    } else {
      ASSERT_EQ(blocks.size(), 1u);
      EXPECT_EQ(blocks[0][static_cast<size_t>(c.block_byte)], c.value);
    }
  }
}

TEST_F(KeyboardSettingsTest, OutsideAGameModeViewNothingGoesToTheDevice) {
  w_->game_mode_state().game_mode_view = false;
  keyboard_->SetWinLockOption(1);
  w_->GetPaintManager().SendNotify(Control("winlockflag_option"), DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  EXPECT_EQ(KeyboardKeySettings::FromWords(keyboard_->GetKeySettings()).win_lock, 1);
  EXPECT_TRUE(BlocksWritten().empty());
  // A control of another kind's page (the mouse rows) changes nothing on the keyboard.
  const auto before = keyboard_->GetKeySettings();
  auto* foreign = w_->GetPaintManager().FindControl("pointer_precision_check");
  if (foreign) w_->GetPaintManager().SendNotify(foreign, DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  EXPECT_EQ(keyboard_->GetKeySettings(), before);
}

// The user's input settings follow the device page only while the game mode shown is the one in
// use; the device's record and profile follow it always.
TEST_F(KeyboardSettingsTest, InputSettingsChangeOnlyWhenTheShownGameModeIsInUse) {
  RecordingInputSettings input;
  SetSystemInputSettingsForTest(&input);
  struct Case {
    int active_slot;
    int delay;
    bool reaches_input;
  };
  for (const Case& c : {Case{2, 1, false}, Case{1, 2, true}}) {
    SCOPED_TRACE(c.active_slot);
    w_->game_mode_state().active_slot = c.active_slot;
    keyboard_->SelectRepeatDelay(c.delay);
    w_->GetPaintManager().SendNotify(Control(("repeat_delay_check_" + std::to_string(c.delay)).c_str()),
                                     DuiLib::DUI_MSGTYPE_SELECTCHANGED);
    WaitForInputSettingsThreads();
    EXPECT_EQ(KeyboardKeySettings::FromWords(keyboard_->GetKeySettings()).repeat_delay, c.delay);
    int seen = -1;
    for (const auto& change : input.changes())
      if (change.what == "KeyboardDelay") seen = change.value;
    EXPECT_EQ(seen == c.delay, c.reaches_input);
    EXPECT_EQ(w_->repeat_delay_index() == c.delay, c.reaches_input);
  }
  SetSystemInputSettingsForTest(nullptr);
}

TEST_F(KeyboardSettingsTest, ClicksActOnTheSelectedDeviceAndCheckTheDpiTheyAreGiven) {
  auto& pm = w_->GetPaintManager();
  auto* input = dynamic_cast<DuiLib::CRichEditUI*>(Control("repeat_input_richedit"));
  ASSERT_NE(input, nullptr);
  input->SetText("jjjj");
  pm.SendNotify(Control("reset_repeat_btn"), DuiLib::DUI_MSGTYPE_CLICK);
  EXPECT_EQ(input->GetText().str(), "");
  // The DPI test buttons carry the DPI in their names; only a usable one is taken.
  struct Case {
    const char* name;
    int ui_dpi;
  };
  for (const Case& c : {Case{"DPI_TEST_BUTTON_120", 120}, Case{"DPI_TEST_BUTTON_0", 120},
                        Case{"DPI_TEST_BUTTON_99999999", 120}, Case{"DPI_TEST_BUTTON_96", 96}}) {
    SCOPED_TRACE(c.name);
    DuiLib::CButtonUI button;
    button.SetName(c.name);
    pm.SendNotify(&button, DuiLib::DUI_MSGTYPE_CLICK);
    EXPECT_EQ(w_->ui_dpi(), c.ui_dpi);
  }
  DuiLib::CButtonUI stage;
  stage.SetName("dpi_btn_3");
  pm.SendNotify(&stage, DuiLib::DUI_MSGTYPE_CLICK);
  EXPECT_EQ(PendingDpiStage(), 3);
}

// A started mouse model outside driver mode, selected, with game mode 1 of 3 in view.
class MouseSettingsTest : public ModelPagesTest {
 protected:
  void SetUp() override {
    ModelPagesTest::SetUp();
    w_ = &Open();
    const int m = CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdV22QN, DeviceTypeMouse, kSubTypeModelCommand);
    ASSERT_GE(m, 0);
    section_ = DeviceOptionTable[static_cast<size_t>(m)].profile_section;
    mouse_ = dynamic_cast<CZolvarisMouseDevice*>(w_->OptionEntry(static_cast<size_t>(m))->GetDevice());
    ASSERT_NE(mouse_, nullptr);
    ASSERT_FALSE(mouse_->IsDriverMode());
    w_->SetShownProfileStem("Default_Game2");
    ASSERT_TRUE(plug_.Plug("V22QN"));
    device_ = plug_.Find("V22QN");
    ASSERT_TRUE(RunUntil([&] { return w_->GetSelectedDeviceControl() == mouse_; }));
    ASSERT_TRUE(RunUntil([&] { return mouse_->IsStarted(); }));
    ViewGameModeInUse(*w_);
  }
  DuiLib::CControlUI* Control(const std::string& name) {
    return w_->GetPaintManager().FindSubControlByName(mouse_, name.c_str());
  }
  // The profile block of slot 1 as the device holds it.
  std::vector<uint8_t> Block() {
    return device_->memory(ProfileBlockOffset(RecordKind::kMouse, 1, mouse_->HasOnboardProfiles()),
                           MouseProfileBlock::kSize);
  }
  std::vector<DpiStageRecord> SavedStages() {
    CMouseProfiledata reread;
    reread.SetDeviceIndex(section_);
    reread.LoadDeviceSection(mouse_->profile_data().GetProfilePath());
    return reread.ReadDpiStages();
  }

  sim::HotPlug plug_{bus_};
  CMainWnd* w_ = nullptr;
  int section_ = 0;
  CZolvarisMouseDevice* mouse_ = nullptr;
  std::shared_ptr<sim::EmulatedDevice> device_;
};

TEST_F(MouseSettingsTest, TypedDpiIsClampedStoredSavedAndWrittenToTheStageBytes) {
  struct Case {
    const char* typed;
    int stored;
  };
  const Case cases[] = {{"50", 200}, {"20000", 12800}, {"1600", 1600}};
  constexpr int kStage = 2;
  const size_t dpi_byte = MouseProfileBlock::kStageOffset + kStage * MouseProfileBlock::kStageRecordSize + 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    DuiLib::CControlUI* edit = Control("DPI_edit_2");
    ASSERT_NE(edit, nullptr);
    edit->SetText(c.typed);
    w_->GetPaintManager().SendNotify(edit, DuiLib::DUI_MSGTYPE_KILLFOCUS);
    const auto stages = mouse_->GetDpiStageList();
    ASSERT_GT(stages.size(), static_cast<size_t>(kStage));
    EXPECT_EQ(stages[kStage].DpiX(), c.stored);
    const auto saved = SavedStages();
    ASSERT_GT(saved.size(), static_cast<size_t>(kStage));
    EXPECT_EQ(saved[kStage].DpiX(), c.stored);
    const auto block = Block();
    EXPECT_EQ(block[dpi_byte] | block[dpi_byte + 1] << 8, c.stored);
  }
}

TEST_F(MouseSettingsTest, ControlsStoreTheirValueInTheRecordAndTheBlock) {
  mouse_->SelectPollingRate(3);
  w_->GetPaintManager().SendNotify(Control("polling_rate_option_3"), DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  EXPECT_EQ(MouseSystemSettings::FromWords(mouse_->GetSystemStages()).polling_rate, 3);
  EXPECT_EQ(Block()[11], 3);
  mouse_->SetPointerPrecision(1);
  w_->GetPaintManager().SendNotify(Control("pointer_precision_check"), DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  EXPECT_EQ(MouseSystemSettings::FromWords(mouse_->GetSystemStages()).pointer_precision, 1);
}

TEST_F(MouseSettingsTest, AStageIndexBeyondTheFiveFromAControlNameChangesNothing) {
  const auto before = mouse_->GetDpiStageList();
  for (const char* name : {"DPI_edit_7", "DPI_edit_99999999999", "DPI_slider_5"}) {
    DuiLib::CEditUI stray;
    stray.SetName(name);
    stray.SetText("800");
    w_->GetPaintManager().SendNotify(&stray, DuiLib::DUI_MSGTYPE_KILLFOCUS);
    w_->GetPaintManager().SendNotify(&stray, DuiLib::DUI_MSGTYPE_VALUECHANGED);
    w_->GetPaintManager().SendNotify(&stray, DuiLib::DUI_MSGTYPE_VALUECHANGED_MOVE);
  }
  EXPECT_EQ(mouse_->GetDpiStageList().size(), before.size());
}

// The main window's mouse page values follow the device page's controls; the device's record
// takes the value in the control's own field.
TEST_F(MouseSettingsTest, ControlsAlsoSetTheMainMousePageValues) {
  struct Case {
    const char* control;
    const char* message;
    std::function<void(CZolvarisMouseDevice*)> set;
    int (*field)(const MousePageValues&);
    int (*stored)(const MouseSystemSettings&);
    int value, stored_value;
  };
  const Case cases[] = {
      {"pointer_precision_check", DuiLib::DUI_MSGTYPE_SELECTCHANGED, [](auto* m) { m->SetPointerPrecision(1); },
       [](const MousePageValues& v) { return v.pointer_precision; },
       [](const MouseSystemSettings& s) { return int{s.pointer_precision}; }, 1, 1},
      {"scrolls_page_check", DuiLib::DUI_MSGTYPE_SELECTCHANGED, [](auto* m) { m->SetScrollSettings(1, 6); },
       [](const MousePageValues& v) { return v.scroll_speed * 10 + v.page_scroll; },
       [](const MouseSystemSettings& s) { return s.wheel_lines * 10 + s.scroll_page; }, 61, 61},
      {"pointer_speed_slider", DuiLib::DUI_MSGTYPE_VALUECHANGED, [](auto* m) { m->SetPointerSpeed(7); },
       [](const MousePageValues& v) { return int{v.pointer_speed}; },
       [](const MouseSystemSettings& s) { return int{s.mouse_speed}; }, 7, 7},
      {"double_click_slider", DuiLib::DUI_MSGTYPE_VALUECHANGED, [](auto* m) { m->SetDoubleClickSpeed(4); },
       [](const MousePageValues& v) { return int{v.double_click}; },
       [](const MouseSystemSettings& s) { return int{s.double_click_time}; }, 4, 4},
      {"scroll_speed_slider", DuiLib::DUI_MSGTYPE_VALUECHANGED, [](auto* m) { m->SetScrollSettings(0, 3); },
       [](const MousePageValues& v) { return int{v.scroll_speed}; },
       [](const MouseSystemSettings& s) { return s.wheel_lines * 10 + s.scroll_page; }, 3, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    DuiLib::CControlUI* control = Control(c.control);
    ASSERT_NE(control, nullptr);
    c.set(mouse_);
    w_->GetPaintManager().SendNotify(control, c.message);
    EXPECT_EQ(c.field(w_->mouse_page_values()), c.value);
    EXPECT_EQ(c.stored(MouseSystemSettings::FromWords(mouse_->GetSystemStages())), c.stored_value);
  }
  WaitForInputSettingsThreads();
}

// The light tips put the light mode's name where the logo's tooltip named it: a click on the logo
// still opens the lighting, and on another light does not.
TEST_F(MouseSettingsTest, TheLogoOpensTheLightingAfterItsTipsAreShown) {
  mouse_->ShowLightTips();
  ASSERT_NE(Control("light_0")->GetToolTip().str(), "logo");
  for (const char* light : {"light_0", "light_3"}) {
    SCOPED_TRACE(light);
    log_.Clear();
    w_->GetPaintManager().SendNotify(Control(light), DuiLib::DUI_MSGTYPE_CLICK);
    EXPECT_EQ(log_.Count("OpenDeviceEditor 0"), std::string(light) == "light_0" ? 1 : 0);
  }
}

TEST_F(MouseSettingsTest, TheSettingOptionGoesToThePagesAndAStageShowsTheSpecialGameModesCover) {
  log_.Clear();
  DuiLib::COptionUI option;
  option.SetName("mouse_device_seting_option_2");
  w_->GetPaintManager().SendNotify(&option, DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  EXPECT_EQ(log_.calls(), std::vector<std::string>{"SelectMouseSettingOption 2"});
  log_.Clear();
  GameModeSlotState& gm = w_->game_mode_state();
  gm.game_mode_view = false;
  gm.m_bSpecialGmSelected = true;
  gm.special_kind = 2;
  w_->GetPaintManager().SendNotify(Control("DPI_slider_1"), DuiLib::DUI_MSGTYPE_VALUECHANGED);
  EXPECT_EQ(log_.calls(), std::vector<std::string>{"ShowCoverInfo null,2"});
}

// A started mouse model in driver mode, selected.
class DriverModeMouseTest : public ModelPagesTest {
 protected:
  void SetUp() override {
    ModelPagesTest::SetUp();
    w_ = &Open();
    const int m = CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdV21QN, DeviceTypeMouse, kSubTypeModelCommand);
    mouse_ = dynamic_cast<CZolvarisMouseDevice*>(w_->OptionEntry(static_cast<size_t>(m))->GetDevice());
    ASSERT_NE(mouse_, nullptr);
    ASSERT_TRUE(mouse_->IsDriverMode());
    ASSERT_TRUE(plug_.Plug("V21QN"));
    ASSERT_TRUE(RunUntil([&] { return w_->GetSelectedDeviceControl() == mouse_; }));
    ASSERT_TRUE(RunUntil([&] { return mouse_->IsStarted(); }));  // the block is read
  }

  sim::HotPlug plug_{bus_};
  CMainWnd* w_ = nullptr;
  CZolvarisMouseDevice* mouse_ = nullptr;
};

// In driver mode the stage levels and the polling rate of the device page go to the mouse filter
// while a game mode is viewed; the rate only for a profile of the driver (not profile 0).
TEST_F(DriverModeMouseTest, DriverModeStagesAndPollingRateGoToTheFilterInAGameModeView) {
  CMainWnd& w = *w_;
  CZolvarisMouseDevice* mouse = mouse_;
  auto control = [&](const char* name) { return w.GetPaintManager().FindSubControlByName(mouse, name); };
  auto notify = [&](const char* name, const char* message) {
    DuiLib::CControlUI* c = control(name);
    ASSERT_NE(c, nullptr) << name;
    w.GetPaintManager().SendNotify(c, message);
  };
  ViewGameModeInUse(w);
  GameModeSlotState& gm = w.game_mode_state();
  struct Case {
    bool view;
    int profile;
    std::vector<std::string> calls;
  };
  const Case cases[] = {{false, 1, {}},
                        {true, 0, {"ApplyDpiStageValue 1,4", "ApplyDpiStageValue 1,2"}},
                        {true, 1, {"SetPollingRateScale 2", "ApplyDpiStageValue 1,4", "ApplyDpiStageValue 1,2"}}};
  const auto& b = mouse->GetConfigBlock().bytes;
  const int step = b[11], base = b[14] | b[15] << 8;
  ASSERT_GT(step, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.view) + "," + std::to_string(c.profile));
    gm.game_mode_view = c.view;
    mouse->SetCurrentProfile(c.profile);
    log_.Clear();
    mouse->SelectPollingRate(2);
    notify("polling_rate_option_2", DuiLib::DUI_MSGTYPE_SELECTCHANGED);
    auto* slider = dynamic_cast<DuiLib::CProgressUI*>(control("DPI_slider_1"));
    ASSERT_NE(slider, nullptr);
    slider->SetValue(4);
    notify("DPI_slider_1", DuiLib::DUI_MSGTYPE_VALUECHANGED);
    control("DPI_edit_1")->SetText(std::to_string(base + 2 * step).c_str());
    notify("DPI_edit_1", DuiLib::DUI_MSGTYPE_KILLFOCUS);
    EXPECT_EQ(log_.calls(), c.calls);
  }
}

// In driver mode a typed DPI becomes a level of the sensor, from the step, highest level and base
// of the configuration block the device gave.
TEST_F(DriverModeMouseTest, DriverModeTypedDpiBecomesALevelOfTheSensor) {
  CMainWnd& w = *w_;
  CZolvarisMouseDevice* mouse = mouse_;
  const auto& b = mouse->GetConfigBlock().bytes;
  const int step = b[11], highest = b[12] | b[13] << 8, base = b[14] | b[15] << 8;
  ASSERT_GT(step, 0);
  ASSERT_GT(highest, 2);
  struct Case {
    std::string typed;
    int level;
  };
  const Case cases[] = {{std::to_string(base + 2 * step + step / 2), 2},
                        {std::to_string(highest * step + base + 5000), highest},
                        {"0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    DuiLib::CControlUI* edit = w.GetPaintManager().FindSubControlByName(mouse, "DPI_edit_1");
    ASSERT_NE(edit, nullptr);
    edit->SetText(c.typed.c_str());
    w.GetPaintManager().SendNotify(edit, DuiLib::DUI_MSGTYPE_KILLFOCUS);
    ASSERT_GT(mouse->GetDpiStageList().size(), 1u);
    EXPECT_EQ(mouse->GetDpiStageList()[1].DpiX(), c.level);
  }
}

// The headset page against the headset library's stand-in, which records the calls it gets.
class HeadsetPageTest : public ModelPagesTest {
 protected:
  void SetUp() override {
    ModelPagesTest::SetUp();
    ASSERT_EQ(LoadHeadsetAudioLibrary(kHeadsetAudioLibraryFile), 0);
    calls_ = std::make_unique<outside::StandInLog>(kHeadsetAudioLibraryFile, "Headset");
    ASSERT_TRUE(calls_->available());
    // The headset page's controls are the main window's own.
    w_ = &Open();
    ViewGameModeInUse(*w_);
    log_.Clear();
    calls_->Clear();
  }
  void TearDown() override {
    ModelPagesTest::TearDown();
    calls_.reset();
    UnloadHeadsetAudioLibrary();
  }
  void Notify(const char* name, const char* message) {
    DuiLib::CControlUI* c = w_->GetPaintManager().FindControl(name);
    ASSERT_NE(c, nullptr) << name;
    w_->GetPaintManager().SendNotify(c, message);
  }
  void Slide(const char* name, int value) {
    auto* slider = dynamic_cast<DuiLib::CProgressUI*>(w_->GetPaintManager().FindControl(name));
    ASSERT_NE(slider, nullptr) << name;
    slider->SetValue(value);
    w_->GetPaintManager().SendNotify(slider, DuiLib::DUI_MSGTYPE_VALUECHANGED);
  }
  int SliderAt(const char* name) {
    auto* slider = dynamic_cast<DuiLib::CProgressUI*>(w_->GetPaintManager().FindControl(name));
    return slider ? slider->GetValue() : -1;
  }

  CMainWnd* w_ = nullptr;
  // What the headset library was asked (made once the library is loaded).
  std::unique_ptr<outside::StandInLog> calls_;
};

TEST_F(HeadsetPageTest, ASceneOfAnotherGameModeFillsTheBandsAndSavesButSendsNothing) {
  HeadsetSettings& h = w_->headset_settings();
  for (int v = 0; v < HeadsetSettings::kSceneValues; ++v) h.eq[2][static_cast<size_t>(v)] = v + 1;
  w_->game_mode_state().active_slot = 0;
  auto* scene = static_cast<DuiLib::COptionUI*>(w_->GetPaintManager().FindControl("hs_scenes_btn_2"));
  ASSERT_NE(scene, nullptr);
  scene->Selected(true, false);
  Notify("hs_scenes_btn_2", DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  EXPECT_EQ(h.eq_select, 2);
  for (int band = 0; band < 8; ++band) EXPECT_EQ(SliderAt(("HZ_Slider_" + std::to_string(band)).c_str()), band + 4);
  EXPECT_EQ(log_.Count("save headset"), 1);
  EXPECT_TRUE(calls_->Lines().empty());
  // In use, the scene goes to the headset in the documented order.
  w_->game_mode_state().active_slot = 1;
  Notify("hs_scenes_btn_2", DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  EXPECT_EQ(calls_->Lines(), (std::vector<std::string>{"HSX4Q_SetSoundField 3", "HSX4Q_SetSoundField_OnOff 2",
                                                       "HSX4Q_Config3D_ById 0", "HSX4Q_Set3D_OnOff_ById 1 0"}));
}

TEST_F(HeadsetPageTest, TheCheckedSpeakerAloneTakesTheDistanceAndBothVolumesGoLeftFirst) {
  auto* rb = static_cast<DuiLib::COptionUI*>(w_->GetPaintManager().FindControl("hs_slien_RB_check"));
  ASSERT_NE(rb, nullptr);
  rb->Selected(true, false);
  Notify("hs_slien_RB_check", DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  Slide("hs_LB_slider", 40);
  const HeadsetSettings& h = w_->headset_settings();
  for (int s = 0; s < HeadsetSettings::kSpeakerCount; ++s)
    EXPECT_EQ(h.distance[static_cast<size_t>(s)], s == 4 ? 40 : 0);
  EXPECT_EQ(calls_->Lines(), (std::vector<std::string>{"HSX4Q_SetVirtual7ch1 record", "HSX4Q_SetVirtual7ch1_OnOff 0"}));
  calls_->Clear();
  Slide("hs_right_slider", 70);
  calls_->Clear();
  Slide("hs_left_slider", 30);
  EXPECT_EQ(calls_->Lines(), std::vector<std::string>{"HSX4Q_SetSpeakerChannelVolume 30 70"});
  EXPECT_EQ(w_->GetPaintManager().FindControl("hs_left_slider_value")->GetText().str(), "30");
}

TEST_F(HeadsetPageTest, SceneAndSpeakerIndicesFromControlNamesAreChecked) {
  for (const char* name : {"hs_scenes_btn_6", "hs_scenes_btn_4000000000", "hs_slien_check_8", "hs_slien_check_-1"}) {
    DuiLib::COptionUI stray;
    stray.SetName(name);
    w_->GetPaintManager().SendNotify(&stray, DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  }
  EXPECT_EQ(w_->headset_settings().eq_select, 0);
  EXPECT_EQ(w_->headset_settings().speaker, 0);
  EXPECT_TRUE(calls_->Lines().empty());
}

// The main window's configuration copies, read through its fixed channels from an emulated
// device of those rows (opened here on the device's command collection).
class ConfigReadTest : public ModelPagesTest {
 protected:
  // Plugs `kind`, lets the window settle, opens `c` on its command collection.
  std::shared_ptr<sim::EmulatedDevice> PlugOn(const char* kind, CMainWnd::Channel c) {
    w_ = &Open();
    EXPECT_TRUE(plug_.Plug(kind));
    auto device = plug_.Find(kind);
    EXPECT_TRUE(RunUntil([&] { return w_->IsChannelStarted(CMainWnd::kKeyboard) && OpenedChannelsStarted(*w_); }));
    if (c != CMainWnd::kKeyboard) {
      EXPECT_TRUE(w_->channel(c).OpenPath(sim::FindCollectionPath(bus_, *device, device->command_collection())));
    }
    device->ClearRequests();
    return device;
  }
  // The commands the device got, without the light frames and power polls that run meanwhile.
  static std::vector<uint8_t> Commands(const sim::EmulatedDevice& d) {
    std::vector<uint8_t> out;
    for (uint8_t c : d.commands())
      if (c != 18 && c != 26) out.push_back(c);
    return out;
  }
  sim::HotPlug plug_{bus_};
  CMainWnd* w_ = nullptr;
};

TEST_F(ConfigReadTest, MouseConfigurationReadSendsItsSequenceAndKeepsBlockAndKeyMap) {
  auto device = PlugOn("mouse", CMainWnd::kWiredMouse);
  std::vector<uint8_t> keys(60);
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(i + 1);
  device->set_key_memory(0, keys);
  os::SendMessage(w_->GetHWND(), WM_MAIN_READ_MOUSE_CONFIG_MSG, 0, 0);
  // Begin, the block, the 60 bytes of 20 key positions in two reports, end.
  EXPECT_EQ(Commands(*device), (std::vector<uint8_t>{1, 3, 7, 7, 2}));
  EXPECT_EQ(w_->mouse_config().bytes, device->config_block());
  EXPECT_TRUE(std::equal(keys.begin(), keys.end(), w_->mouse_key_map().begin()));
  EXPECT_TRUE(
      std::all_of(w_->mouse_key_map().begin() + 60, w_->mouse_key_map().end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ConfigReadTest, AKeyMapReadThatFailsKeepsTheKeyMapThereWas) {
  auto device = PlugOn("mouse", CMainWnd::kWiredMouse);
  std::vector<uint8_t> keys(60, 0x21);
  device->set_key_memory(0, keys);
  os::SendMessage(w_->GetHWND(), WM_MAIN_READ_MOUSE_CONFIG_MSG, 0, 0);
  ASSERT_TRUE(std::equal(keys.begin(), keys.end(), w_->mouse_key_map().begin()));
  device->set_key_memory(0, std::vector<uint8_t>(60, 0x55));
  device->ClearRequests();
  // The second key-map report fails: begin, block, key map, key map (failed), end.
  device->InjectFault(sim::FaultKind::kStatusFF, 4);
  os::SendMessage(w_->GetHWND(), WM_MAIN_READ_MOUSE_CONFIG_MSG, 0, 0);
  EXPECT_EQ(Commands(*device), (std::vector<uint8_t>{1, 3, 7, 7, 2}));
  EXPECT_TRUE(std::equal(keys.begin(), keys.end(), w_->mouse_key_map().begin()));
}

TEST_F(ConfigReadTest, AMouseKeyMapBeyondTheReportSizeIsRefusedBeforeItIsRead) {
  auto device = PlugOn("mouse", CMainWnd::kWiredMouse);
  auto block = device->config_block();
  block[5] = 200;  // 600 bytes of key map
  device->set_config_block(block);
  // The refusal is told in the program's message box; the test closes it.
  bool shown = false;
  DuiLib::testing::RunSoon([&] {
    if (DuiLib::CWindowWnd* box = DuiLib::CWindowWnd::FindByClass("MsgWnd")) {
      shown = true;
      os::DestroyWindow(box->GetHWND());
    }
  });
  os::SendMessage(w_->GetHWND(), WM_MAIN_READ_MOUSE_CONFIG_MSG, 0, 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(Commands(*device), (std::vector<uint8_t>{1, 3}));
}

TEST_F(ConfigReadTest, PadReadsTakeTheTenProfilesAndTheActiveOnesLight) {
  auto device = PlugOn("pad", CMainWnd::kPad);
  for (uint8_t p = 0; p < 10; ++p) {
    std::vector<uint8_t> profile(56, static_cast<uint8_t>(0x10 + p));
    profile[3] = 0;  // speed
    device->set_memory(p * 64u, profile);
  }
  device->set_memory(0, std::vector<uint8_t>{3});  // the active profile byte
  os::SendMessage(w_->GetHWND(), WM_MAIN_READ_PAD_CONFIG_A_MSG, 0, 0);
  std::vector<uint8_t> expected{1, 3};
  expected.insert(expected.end(), 11, 5);
  expected.push_back(2);
  EXPECT_EQ(Commands(*device), expected);
  EXPECT_EQ(w_->pad_config().bytes, device->config_block());
  EXPECT_EQ(w_->profile_entry(10 + 5)[10], 0x15);
  const SoftLightState& light = w_->light_state(LightKind::Pad);
  EXPECT_EQ(light.bytes[0].load(), 3);
  EXPECT_EQ(light.bytes[1].load(), 0x13);
  device->ClearRequests();
  // The B read: the active profile only, without begin and end; the speed stored inverted.
  os::SendMessage(w_->GetHWND(), WM_MAIN_READ_PAD_CONFIG_B_MSG, 0, 0);
  EXPECT_EQ(Commands(*device), (std::vector<uint8_t>{5, 5}));
  EXPECT_EQ(light.bytes[3].load(), 2);
  EXPECT_EQ(w_->profile_entry(10 + 3)[0], 3);
}

TEST_F(ConfigReadTest, PadReadsKeepTheCopiesWhenThePadIsGoneOrNamesNoProfile) {
  auto device = PlugOn("pad", CMainWnd::kPad);
  for (uint8_t p = 0; p < 10; ++p)
    device->set_memory(p * 64u, std::vector<uint8_t>(56, static_cast<uint8_t>(0x10 + p)));
  device->set_memory(0, std::vector<uint8_t>{3});
  os::SendMessage(w_->GetHWND(), WM_MAIN_READ_PAD_CONFIG_A_MSG, 0, 0);
  const SoftLightState& light = w_->light_state(LightKind::Pad);
  ASSERT_EQ(light.bytes[1].load(), 0x13);
  // A profile number beyond the ten: the light state (saved into its entry first) stays.
  device->set_memory(0, std::vector<uint8_t>{12});
  os::SendMessage(w_->GetHWND(), WM_MAIN_READ_PAD_CONFIG_B_MSG, 0, 0);
  EXPECT_EQ(light.bytes[0].load(), 3);
  EXPECT_EQ(light.bytes[1].load(), 0x13);
  EXPECT_EQ(light.bytes[3].load(), 0x13);
  std::vector<std::array<uint8_t, 128>> entries;
  for (size_t e = 10; e < 20; ++e) entries.push_back(w_->profile_entry(e));
  const auto config = w_->pad_config().bytes;
  auto unchanged = [&] {
    for (size_t e = 10; e < 20; ++e) EXPECT_EQ(w_->profile_entry(e), entries[e - 10]) << "entry " << e;
    EXPECT_EQ(w_->pad_config().bytes, config);
    EXPECT_EQ(light.bytes[0].load(), 3);
    EXPECT_EQ(light.bytes[1].load(), 0x13);
  };
  // The pad's channel closed: nothing is read, nothing replaced.
  w_->channel(CMainWnd::kPad).ClosePath();
  for (UINT msg : {WM_MAIN_READ_PAD_CONFIG_A_MSG, WM_MAIN_READ_PAD_CONFIG_B_MSG}) {
    SCOPED_TRACE(msg);
    os::SendMessage(w_->GetHWND(), msg, 0, 0);
    unchanged();
  }
}

TEST_F(ConfigReadTest, MouseProfileReadTakesTheActiveProfilesBlockAndKeepsEverythingWhenNothingIsRead) {
  auto device = PlugOn("mouse", CMainWnd::kWiredMouse);
  GameModeSlotState& gm = w_->game_mode_state();
  SoftLightState& light = w_->light_state(LightKind::Mouse);
  std::vector<uint8_t> block(74);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x40 + i);
  block[3] = 0;  // device speed
  device->set_memory(2 * 128, block);
  device->set_memory(0, std::vector<uint8_t>{2});  // the active profile byte
  gm.hardware_count = 3;
  gm.viewed_slot = gm.active_slot = 0;
  os::SendMessage(w_->GetHWND(), WM_MAIN_READ_MOUSE_PROFILE_MSG, 0, 0);
  // The index and the block (two reports), no begin or end.
  EXPECT_EQ(Commands(*device), (std::vector<uint8_t>{5, 5, 5}));
  EXPECT_EQ(gm.viewed_slot, 2);
  EXPECT_EQ(gm.active_slot, 2);
  EXPECT_TRUE(gm.game_mode_view);
  EXPECT_EQ(w_->mouse_block().bytes[0], 2);
  EXPECT_EQ(w_->mouse_block().bytes[1], 0x41);
  EXPECT_EQ(w_->mouse_block().bytes[3], 2);  // speed stored inverted
  EXPECT_EQ(w_->mouse_block().bytes[9], 0);
  EXPECT_EQ(w_->mouse_block().bytes[10], 0x4A);
  EXPECT_EQ(light.bytes[0].load(), 2);
  EXPECT_EQ(light.bytes[3].load(), 2);
  EXPECT_EQ(light.bytes[8].load(), 0x48);

  // A profile number beyond the ten, and then no channel at all: the block, the light state and
  // the game-mode slots stay as they were.
  const std::array<uint8_t, 74> kept = w_->mouse_block().bytes;
  gm.viewed_slot = gm.active_slot = 1;
  gm.game_mode_view = false;
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "profile 200" : "no channel");
    device->set_memory(0, std::vector<uint8_t>{200});
    if (!open) w_->channel(CMainWnd::kWiredMouse).ClosePath();
    os::SendMessage(w_->GetHWND(), WM_MAIN_READ_MOUSE_PROFILE_MSG, 0, 0);
    EXPECT_EQ(w_->mouse_block().bytes, kept);
    EXPECT_EQ(light.bytes[0].load(), 2);
    EXPECT_EQ(gm.viewed_slot, 1);
    EXPECT_EQ(gm.active_slot, 1);
    EXPECT_FALSE(gm.game_mode_view);
  }
}

// The mouse key list and tooltips after a configuration read: one entry per key position of the
// key map the emulated mouse holds, by the key's type byte.
class KeyInfoTest : public ConfigReadTest {
 protected:
  void SetUp() override {
    ConfigReadTest::SetUp();
    device_ = PlugOn("mouse", CMainWnd::kWiredMouse);
    auto* root = dynamic_cast<DuiLib::CContainerUI*>(w_->GetPaintManager().GetRoot());
    ASSERT_NE(root, nullptr);
    // The skin carries the first three key buttons and the list; the other buttons come with the pages.
    for (int k = 3; k < 20; ++k) {
      auto* b = new DuiLib::CButtonUI;
      b->SetName(("krevoms_key_" + std::to_string(k)).c_str());
      root->Add(b);
    }
    list_ = dynamic_cast<DuiLib::CListUI*>(w_->GetPaintManager().FindControl("SetKeyinfoTitle_list"));
    if (!list_) {
      list_ = new DuiLib::CListUI;
      list_->SetName("SetKeyinfoTitle_list");
      root->Add(list_);
    }
    // The list's page in front, so that a row the window shows is seen.
    for (DuiLib::CControlUI* c = list_; c->GetParent(); c = c->GetParent())
      if (auto* tabs = static_cast<DuiLib::CTabLayoutUI*>(c->GetParent()->GetInterface("TabLayout")))
        tabs->SelectItem(tabs->GetItemIndex(c));
  }
  DuiLib::CControlUI* Key(int k) {
    return w_->GetPaintManager().FindControl(("krevoms_key_" + std::to_string(k)).c_str());
  }
  // A language key's text as the window's own label shows it.
  std::string T(const char* key) {
    DuiLib::CControlUI* probe = w_->GetPaintManager().FindControl("str_test");
    probe->SetResourceText(true);
    probe->SetText(key);
    return probe->GetText().str();
  }
  std::shared_ptr<sim::EmulatedDevice> device_;
  DuiLib::CListUI* list_ = nullptr;
};

TEST_F(KeyInfoTest, EachKeyPositionShowsWhatItsTypeByteNames) {
  struct Case {
    uint8_t type, b1, b2;
    std::optional<std::string> tip;  // nullopt: no entry, the button keeps its tooltip
  };
  const std::string combination = T("keyboard_key_LCtrl") + "+" + T("keyboard_key_A");
  const std::vector<Case> cases = {
      {16, 1, 0, T("mouse_key_left")},
      {16, 2, 0, T("mouse_key_right")},
      {16, 3, 0, std::nullopt},  // no single button bit
      {17, 0, 0x80, T("mouse_key_right_Swing")},
      {19, 3, 0, T("mouse_key_DPI_loop")},
      {20, 0, 0, T("mouse_key_fire_key")},
      {34, 0, 2, T("custem_paste")},
      {48, 0xCD, 0, T("media_play")},
      {64, 2, 0, T("system_sleep")},
      {112, 5, 0, std::nullopt},  // a macro the name list does not hold
      {32, 0x01, 0x04, combination},
      {0, 5, 5, std::string()},  // no row of its own type: an empty text
      {21, 1, 1, std::nullopt},
      {200, 0, 0, T("keyset_close_text")},
      {35, 0, 0, T("show_window")},
      {160, 2, 0, T("mouse_key_smart_key")},
      {22, 0, 0, T("mouse_key_DPI_shift")},
      {208, 0xA2, 1, T("keyset_close_text")},
      {18, 0, 0, T("mouse_key_up_Swing")},
      {160, 0x1B, 0, T("keyboard_key_GM")},
  };
  ASSERT_EQ(cases.size(), 20u);
  std::vector<uint8_t> keys;
  for (const Case& c : cases) keys.insert(keys.end(), {c.type, c.b1, c.b2});
  device_->set_key_memory(0, keys);
  for (int k = 0; k < 20; ++k) Key(k)->SetUserToolText("before");
  os::SendMessage(w_->GetHWND(), WM_MAIN_READ_MOUSE_CONFIG_MSG, 0, 0);
  w_->RefreshKeyInfoList(0);
  ASSERT_EQ(list_->GetCount(), 20);  // up to the last key with an entry
  const char* defaults[] = {"mouse_key_left",    "mouse_key_right",   "mouse_key_middle",  "mouse_key_forward",
                            "mouse_key_back",    "mouse_key_DPI_add", "mouse_key_DPI_sub", "mouse_key_DPI_loop",
                            "Lightning_Manager", "mouse_key_M8_key"};
  for (int k = 0; k < 20; ++k) {
    const Case& c = cases[static_cast<size_t>(k)];
    SCOPED_TRACE(testing::Message() << "key " << k << " type " << int(c.type));
    auto* row = dynamic_cast<DuiLib::CContainerUI*>(list_->GetItemAt(k));
    ASSERT_NE(row, nullptr);
    if (!c.tip) {
      EXPECT_EQ(Key(k)->GetUserToolText().str(), "before");
      EXPECT_FALSE(row->IsVisible());
      EXPECT_EQ(row->GetItemAt(1)->GetText().str(), "");
      continue;
    }
    const std::string title = k < 10 ? T(defaults[k]) : std::string();
    EXPECT_EQ(Key(k)->GetUserToolTitle().str(), title);
    EXPECT_EQ(Key(k)->GetUserToolText().str(), *c.tip);
    EXPECT_EQ(row->GetItemAt(0)->GetText().str(), title);
    EXPECT_EQ(row->GetItemAt(1)->GetText().str(), *c.tip);
    EXPECT_EQ(row->IsVisible(), k <= 4 || k == 7);
  }
  auto* value = dynamic_cast<DuiLib::CLabelUI*>(static_cast<DuiLib::CContainerUI*>(list_->GetItemAt(0))->GetItemAt(1));
  EXPECT_EQ(value->GetTextColor(), 0xFF00AEC7u);
  EXPECT_TRUE(value->GetTextStyle() & 0x8000);
  // A profile the window holds no key map of empties the list and touches no key.
  w_->RefreshKeyInfoList(3);
  EXPECT_EQ(list_->GetCount(), 0);
  EXPECT_EQ(Key(0)->GetUserToolText().str(), T("mouse_key_left"));
}

TEST_F(KeyInfoTest, TheLogoNamesTheMouseLightMode) {
  DuiLib::CControlUI* logo = w_->GetPaintManager().FindControl("krevoms_dkey_18");
  ASSERT_NE(logo, nullptr);
  SoftLightState& light = w_->light_state(LightKind::Mouse);
  const std::string head = T("Light_Set") + "\n" + T("Overall_Light_Set");
  light.bytes[1] = 0;
  w_->RefreshKeyInfoList(0);
  EXPECT_EQ(logo->GetUserToolTitle().str(), "Logo");
  const std::vector<std::string>& modes = w_->light_names(1);
  EXPECT_EQ(logo->GetUserToolText().str(), head + (modes.empty() ? std::string() : T(modes[0].c_str())));
  // A custom mode the user has not named shows no name.
  light.bytes[1] = 40;
  w_->RefreshKeyInfoList(0);
  EXPECT_EQ(logo->GetUserToolText().str(), head);
}

}  // namespace
}  // namespace kavulo::test
