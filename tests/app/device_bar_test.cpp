// The device bar against the game-mode views: what the connected models can do (from the real
// device tables), the game-mode tabs and cards each selection change sets, the bar filters,
// the removal of a device that runs a game mode, and a paired mouse moving between cable and
// receiver on the emulated bus.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/register_controls.h"
#include "device/device_tables.h"
#include "device/mouse_device.h"
#include "device/register_devices.h"
#include "main_wnd_fixture.h"
#include "sim/hot_plug.h"
#include "sim/sim_devices.h"

namespace kavulo::test {
namespace {

// Device-list rows of the interface table used here.
constexpr size_t kFixedKeyboardRow = 0, kWiredMouseRow = 1, kReceiverRow = 2, kWiredMouseNotifyRow = 7;
constexpr size_t kPadModelRow = 9, kV21Row = 11, kV22Row = 13, kV22NotifyRow = 14, kT607Row = 17, kV23Row = 23;
constexpr size_t kV25Row = 21, kV24Row = 25;
// Option rows (bar positions) of the models.
constexpr int kV21 = 6, kV22 = 7, kT607 = 9, kV25 = 11, kV23 = 12;

class DeviceBarTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    DuiLib::RegisterCustomControls();
    RegisterDeviceControls();
  }
  // The window with its detection stopped: the test sets the device list's state itself.
  CMainWnd& OpenStill() {
    CMainWnd& w = OpenBare();
    w.StopWorkerThreads();
    return w;
  }
  // The window without the skin's game-mode page: the tests that want one add stand-ins for the
  // controls the bar code looks at (AddGameModePage).
  CMainWnd& OpenBare() {
    CMainWnd& w = Open();
    w_ = &w;
    if (DuiLib::CControlUI* page = Find("game_mode_page")) {
      auto* bar = static_cast<DuiLib::CContainerUI*>(Find("krevo_bar")->GetInterface("Container"));
      bar->Remove(page);
    }
    return w;
  }
  // The table's rows, `connected` ones claimed (a path each, never opened here), `edit` applied.
  void SetRows(const std::vector<size_t>& connected,
               const std::function<void(std::vector<DeviceIdentity>&)>& edit = nullptr) {
    std::vector<DeviceIdentity> rows(HidInterfaceTable.begin(), HidInterfaceTable.end());
    for (size_t r : connected) {
      rows[r].present = 1;
      rows[r].path = "/sim/row" + std::to_string(r);
    }
    if (edit) edit(rows);
    w_->device_rows().SetRows(std::move(rows));
  }
  DuiLib::CControlUI* Find(const char* name) { return w_->GetPaintManager().FindControl(name); }
  DuiLib::CContainerUI* Root() { return static_cast<DuiLib::CContainerUI*>(w_->GetPaintManager().GetRoot()); }
  template <typename T>
  T* AddControl(const char* name) {
    auto* c = new T;
    c->SetName(name);
    Root()->Add(c);
    return c;
  }
  // The game-mode page's controls as that page will bring them.
  void AddGameModePage() {
    for (const char* name : {"Q740_gm_tab_option", "Software_gm_tab_option", "Hardware_gm_tab_option"})
      AddControl<DuiLib::COptionUI>(name)->SetGroup("gm_tabs");
    option("Hardware_gm_tab_option")->Selected(true);
    auto* pages = AddControl<DuiLib::CTabLayoutUI>("krevo_gm_page_bar_tab");
    for (int i = 0; i < 3; ++i) pages->Add(new DuiLib::CControlUI);
    for (int m = 0; m < 5; ++m) AddControl<DuiLib::CButtonUI>(("krevo_gm_button_" + std::to_string(m)).c_str());
    AddControl<DuiLib::CButtonUI>("krevo_gm_hard_add");
    auto* sync = static_cast<DuiLib::CButtonUI*>(Find("tongbu_btn"));
    if (!sync) sync = AddControl<DuiLib::CButtonUI>("tongbu_btn");
    sync->SetNormalImage("sync_normal.png");
    sync->SetDisabledImage("sync_disabled.png");
  }
  DuiLib::COptionUI* option(const char* name) { return static_cast<DuiLib::COptionUI*>(Find(name)); }
  int PageOf(const char* tab) { return static_cast<DuiLib::CTabLayoutUI*>(Find(tab))->GetCurSel(); }
  // A language key's text as the window's own label shows it.
  std::string T(const char* key) {
    DuiLib::CControlUI* probe = Find("str_test");
    probe->SetResourceText(true);
    probe->SetText(key);
    return probe->GetText().str();
  }
  DuiLib::CDeviceOptionUI* Entry(int m) { return w_->OptionEntry(static_cast<size_t>(m)); }
  // The log without the light frames and effect steps the window's timers add meanwhile.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const std::string& c : log_.calls())
      if (c.rfind("frame", 0) != 0 && c.rfind("effect", 0) != 0 && c.rfind("leds", 0) != 0) out.push_back(c);
    return out;
  }

  CMainWnd* w_ = nullptr;
};

TEST_F(DeviceBarTest, ConnectedModelQueriesFollowTheKindTableFlags) {
  OpenStill();
  struct Case {
    const char* what;
    std::vector<size_t> rows;
    bool all_hardware;
    int hardware_model;
    bool software, non_software, has_hardware;
  };
  const Case cases[] = {
      {"nothing connected", {}, false, 0, false, false, false},
      {"fixed keyboard: profiles; a game library is the mice's", {kFixedKeyboardRow}, false, 1, true, false, false},
      {"wired mouse: profiles only", {kWiredMouseRow}, false, 0, true, false, false},
      {"linked receiver counts as its wired mouse", {kReceiverRow}, false, 0, true, false, false},
      {"notification row alone has no model", {kWiredMouseNotifyRow}, false, -1, false, false, false},
      {"V21QN: game modes only", {kV21Row}, true, kV21, false, true, true},
      {"V23QN", {kV23Row}, true, kV23, false, true, true},
      {"V24QN", {kV24Row}, true, 13, false, true, true},
      {"V21QN and T607", {kV21Row, kT607Row}, false, kV21, true, true, true},
      {"V22QN: last row looked at", {kV22Row}, false, kV22, true, false, false},
      {"V22QN's notification row comes last", {kV22Row, kV22NotifyRow}, false, -1, true, false, false},
      {"pad model: neither", {kPadModelRow}, false, 5, false, true, false},
      {"keyboard and V25QN", {kFixedKeyboardRow, kV25Row}, false, kV25, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRows(c.rows);
    EXPECT_EQ(w_->AllConnectedHaveHardwareGameModes(), c.all_hardware);
    EXPECT_EQ(w_->FindHardwareGameModeModel(), c.hardware_model);
    EXPECT_EQ(w_->FindSoftwareModeModel(), c.software);
    EXPECT_EQ(w_->FindNonSoftwareModeModel(), c.non_software);
    EXPECT_EQ(w_->HasHardwareGameModeDevice(), c.has_hardware);
  }
  // A present row without a path is not connected.
  SetRows({}, [](std::vector<DeviceIdentity>& rows) { rows[kV21Row].present = 1; });
  EXPECT_FALSE(w_->HasHardwareGameModeDevice());
}

TEST_F(DeviceBarTest, GameLibraryDeviceAloneTakesTheLibraryTabAndLeavesOneGameMode) {
  CMainWnd& w = OpenStill();
  AddGameModePage();
  auto* bar = static_cast<DuiLib::CTabLayoutUI*>(Find("krevo_bar"));
  while (bar->GetCount() < 2) bar->Add(new DuiLib::CControlUI);
  ASSERT_TRUE(bar->SelectItem(1));
  w.game_mode_state() = {
      .viewed_slot = 2, .active_slot = 1, .previous_active_slot = 1, .library_slot = 2, .hardware_count = 3};
  SetRows({kV21Row});
  ASSERT_EQ(w.DeviceEntry(kV21), Entry(kV21));
  log_.Clear();

  w.DeviceSelectChanger(kV21, true, true);
  DuiLib::COptionUI* library = option("Q740_gm_tab_option");
  EXPECT_TRUE(library->IsVisible() && library->IsEnabled());
  EXPECT_TRUE(library->IsSelected());
  EXPECT_TRUE(library->IsResourceText());
  EXPECT_EQ(library->GetText().str(), T("gm_Q740library_text"));
  EXPECT_EQ(PageOf("krevo_gm_page_bar_tab"), 2);
  EXPECT_FALSE(option("Software_gm_tab_option")->IsEnabled());
  EXPECT_FALSE(option("Hardware_gm_tab_option")->IsEnabled());
  // No device takes software game modes: the first card is all that is left.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "SaveSynchroFlags", "SetCardSwatch krevo_gm_button_0,0", "SetCardSwatch krevo_gm_button_1,0",
                         "SetCardSwatch krevo_gm_button_2,0", "SetCardSwatch krevo_gm_button_3,0",
                         "SetCardSwatch krevo_gm_button_4,0", "SelectGameModeButton 0", "RefreshAllPages",
                         "WriteActiveProfileToDevices 0", "ShowGameLibrarySettings krevo_gm_Q740_button_2,2"}));
  const GameModeSlotState& gm = w.game_mode_state();
  EXPECT_EQ(gm.viewed_slot, 0);
  EXPECT_EQ(gm.active_slot, 0);
  EXPECT_EQ(gm.previous_active_slot, 0);
  EXPECT_TRUE(Find("krevo_gm_button_0")->IsVisible());
  for (const char* hidden : {"krevo_gm_button_1", "krevo_gm_button_4", "krevo_gm_hard_add"})
    EXPECT_FALSE(Find(hidden)->IsVisible()) << hidden;
  EXPECT_EQ(static_cast<DuiLib::CButtonUI*>(Find("tongbu_btn"))->GetNormalImage().str(), "sync_disabled.png");
  // The library's device is the one shown.
  EXPECT_TRUE(Entry(kV21)->IsConnected() && Entry(kV21)->IsVisible() && Entry(kV21)->IsSelected());
}

TEST_F(DeviceBarTest, SoftwareGameModeViewHidesTheDevicesWithoutProfilesAndTellsTheSynchroWindow) {
  CMainWnd& w = OpenStill();
  AddGameModePage();
  RecordingPages::synchro_window_ = true;
  w.game_mode_state() = {.viewed_slot = 2, .active_slot = 2, .previous_active_slot = 2, .hardware_count = 3};
  SetRows({kV21Row, kT607Row});
  Entry(kV21)->SetVisible(true);  // arrived before
  log_.Clear();

  w.DeviceSelectChanger(kT607, true, true);
  DuiLib::COptionUI* library = option("Q740_gm_tab_option");
  EXPECT_TRUE(library->IsVisible() && library->IsEnabled());
  EXPECT_FALSE(library->IsSelected()) << "a device takes software game modes";
  EXPECT_EQ(library->GetText().str(), T("gm_Q740library_text"));
  EXPECT_TRUE(option("Software_gm_tab_option")->IsEnabled() && option("Hardware_gm_tab_option")->IsEnabled());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LockSynchroDeviceEntry 1", "RepaintSynchroLightWindow",
                                               "SaveSynchroFlags", "SetCardSwatch krevo_gm_button_0,1",
                                               "SetCardSwatch krevo_gm_button_1,1", "SetCardSwatch krevo_gm_button_2,1",
                                               "OnSynchroRefresh 0,0", "SaveSynchroFlags"}));
  EXPECT_TRUE(Find("krevo_gm_button_2")->IsVisible() && Find("krevo_gm_hard_add")->IsVisible());
  EXPECT_EQ(w.game_mode_state().viewed_slot, 2) << "the game mode in view stays";
  // The game-library mouse stays connected but leaves the bar; the keyboard is shown and selected.
  EXPECT_TRUE(Entry(kV21)->IsConnected());
  EXPECT_FALSE(Entry(kV21)->IsVisible());
  EXPECT_TRUE(Entry(kT607)->IsVisible() && Entry(kT607)->IsSelected());
  EXPECT_FALSE(Find("tongbu_btn")->IsVisible());
}

TEST_F(DeviceBarTest, LastGameLibraryDeviceGoneHandsTheLibraryTabBackToTheHardwareTab) {
  CMainWnd& w = OpenStill();
  AddGameModePage();
  RecordingPages::synchro_window_ = true;
  option("Q740_gm_tab_option")->Selected(true);
  SetRows({kT607Row});
  log_.Clear();

  w.DeviceSelectChanger(kT607, true, true);
  DuiLib::COptionUI* library = option("Q740_gm_tab_option");
  EXPECT_FALSE(library->IsVisible() || library->IsEnabled() || library->IsSelected());
  EXPECT_TRUE(option("Hardware_gm_tab_option")->IsSelected());
  EXPECT_TRUE(option("Software_gm_tab_option")->IsEnabled());
  EXPECT_EQ(PageOf("krevo_gm_page_bar_tab"), 0);
  EXPECT_EQ(log_.Count("LockSynchroDeviceEntry 0"), 1);
  EXPECT_EQ(log_.Count("OnSynchroRefresh 0,0"), 1) << "one device left for the synchro window";
  EXPECT_TRUE(Entry(kT607)->IsVisible() && Entry(kT607)->IsSelected());
}

TEST_F(DeviceBarTest, GameModeStepsLeaveTheBarAloneWithoutTheGameModePage) {
  CMainWnd& w = OpenStill();
  SetRows({kV21Row, kT607Row});
  Entry(kT607)->SetVisible(true);
  log_.Clear();
  // The game-library mouse keeps its place in the bar: no game-mode tabs filter it.
  w.DeviceSelectChanger(kV21, true, true);
  EXPECT_TRUE(Entry(kV21)->IsVisible() && Entry(kV21)->IsSelected());
  EXPECT_TRUE(Entry(kT607)->IsVisible());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SaveSynchroFlags"}));
}

TEST_F(DeviceBarTest, RetiredSelectionGoesToADeviceWithProfilesWhileThereIsOne) {
  CMainWnd& w = OpenStill();
  struct Case {
    const char* what;
    std::vector<size_t> rows;
    std::vector<int> shown;
    int retired, expected;
  };
  const Case cases[] = {
      {"skips the game-library mouse", {kV21Row, kT607Row, kV25Row}, {kV21, kT607, kV25}, kV25, kT607},
      {"no device with profiles: the next one", {kV21Row, kV23Row}, {kV21, kV23}, kV23, kV21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRows(c.rows);
    for (int m : c.shown) Entry(m)->SetVisible(true);
    w.DeviceSelectChanger(c.retired, true, true);
    ASSERT_TRUE(Entry(c.retired)->IsSelected());
    w.SelectDeviceByIndex(c.retired);
    EXPECT_FALSE(Entry(c.retired)->IsConnected());
    EXPECT_TRUE(Entry(c.expected)->IsSelected());
    for (int m : c.shown) Entry(m)->SetVisible(false);
  }
}

// An arrival shows its entry unselected unless nothing else is connected; a second link of a
// device already shown (its cable beside its receiver) arrives on the same entry and must not
// take its selection away, while retiring the entry does.
TEST_F(DeviceBarTest, ASecondLinkOfTheSelectedDeviceKeepsItsEntrySelected) {
  CMainWnd& w = OpenStill();
  SetRows({kReceiverRow, kWiredMouseRow, kFixedKeyboardRow});
  constexpr int kMouseEntry = 0, kKeyboardEntry = 1;
  DuiLib::CDeviceOptionUI* mouse = w.DeviceEntry(kMouseEntry);
  DuiLib::CDeviceOptionUI* keyboard = w.DeviceEntry(kKeyboardEntry);
  ASSERT_TRUE(mouse && keyboard);
  w.DeviceSelectChanger(kMouseEntry, true, true);  // the receiver, first of all
  w.DeviceSelectChanger(kKeyboardEntry, true, false);
  EXPECT_TRUE(keyboard->IsConnected());
  EXPECT_FALSE(keyboard->IsSelected());
  ASSERT_TRUE(mouse->IsSelected());

  w.DeviceSelectChanger(kMouseEntry, true, false);  // the cable
  EXPECT_TRUE(mouse->IsSelected());
  EXPECT_FALSE(keyboard->IsSelected());

  w.DeviceSelectChanger(kMouseEntry, false, false);
  EXPECT_FALSE(mouse->IsConnected());
  EXPECT_FALSE(mouse->IsSelected());
}

TEST_F(DeviceBarTest, ShowSoftwareModeDevicesCountsEachDeviceOnceAndResetsTheSlots) {
  CMainWnd& w = OpenStill();
  AddGameModePage();
  // The wired mouse on both links is one device; with the keyboard there are two.
  SetRows({kWiredMouseRow, kReceiverRow});
  Entry(0)->SetVisible(true);
  w.ShowSoftwareModeDevices(true);
  EXPECT_FALSE(Find("tongbu_btn")->IsVisible());
  SetRows({kFixedKeyboardRow, kWiredMouseRow, kReceiverRow});
  Entry(1)->SetVisible(true);
  w.ShowSoftwareModeDevices(true);
  EXPECT_TRUE(Find("tongbu_btn")->IsVisible());
  // Only game-library devices: no slot but the first is left.
  SetRows({kV21Row});
  for (int m : {0, 1}) Entry(m)->SetVisible(false);
  Entry(kV21)->SetVisible(true);
  w.game_mode_state().viewed_slot = 2;
  log_.Clear();
  w.ShowSoftwareModeDevices(false);
  EXPECT_EQ(w.game_mode_state().viewed_slot, 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SelectGameModeButton 0", "RefreshAllPages",
                                               "WriteActiveProfileToDevices 0", "SaveSynchroFlags"}));
  EXPECT_TRUE(Entry(kV21)->IsConnected());
  EXPECT_FALSE(Entry(kV21)->IsVisible());
  // Shown again when every device may be.
  w.ShowSoftwareModeDevices(true);
  EXPECT_TRUE(Entry(kV21)->IsVisible());
}

TEST_F(DeviceBarTest, ShowHardwareGameModeDevicesKeepsTheFirstLibraryDeviceOnly) {
  CMainWnd& w = OpenStill();
  AddGameModePage();
  SetRows({kV21Row, kT607Row, kV23Row});
  for (int m : {kV21, kT607, kV23}) Entry(m)->SetVisible(true);
  option("Q740_gm_tab_option")->Selected(true);
  w.ShowHardwareGameModeDevices(true);
  EXPECT_TRUE(Entry(kV21)->IsSelected() && Entry(kV21)->IsVisible() && Entry(kV21)->IsConnected());
  EXPECT_FALSE(Entry(kV23)->IsConnected() || Entry(kV23)->IsVisible());
  EXPECT_TRUE(Entry(kT607)->IsConnected());
  EXPECT_FALSE(Entry(kT607)->IsVisible());

  Entry(kV23)->SetVisible(true);
  option("Hardware_gm_tab_option")->Selected(true);
  w.ShowHardwareGameModeDevices(false);
  EXPECT_FALSE(Entry(kV21)->IsSelected());
  EXPECT_FALSE(Entry(kV21)->IsVisible() || Entry(kV23)->IsVisible());
  EXPECT_TRUE(Entry(kT607)->IsVisible() && Entry(kT607)->IsSelected()) << "the selection moved on";
}

// Removal on the emulated bus, with the real capture thread: a game mode runs on the device
// that goes only while its entry is the selected one.
TEST_F(DeviceBarTest, RemovingTheSelectedGameLibraryMouseLeavesTheGameModeAndStopsItsActions) {
  struct Case {
    const char* first;
    const char* second;
    const char* pulled;
    int leave;    // LeaveGameModeView calls
    int stopped;  // the pulled mouse's button actions and macro player: 1 stopped, 0 running
  };
  const Case cases[] = {
      {"V21QN", "T607", "V21QN", 1, 1},  // selected, on-board game modes
      {"T607", "V21QN", "V21QN", 0, 0},  // not selected
      {"V22QN", "T607", "V22QN", 0, 0},  // selected, no on-board game modes
      {"V21QN", "T607", "T607", 1, -1},  // keyboard gone: only game-library devices are left
      {"V22QN", "T607", "T607", 0, -1},  // keyboard gone, a mouse with profiles stays
  };
  CMainWnd& w = OpenBare();
  sim::HotPlug plug(bus_);
  auto entry_of = [&](const char* name) {
    const sim::DeviceModel* model = sim::FindEmulatedModel(name);
    const bool mouse = model->kind == sim::DeviceKind::kMouse;
    return Entry(CMainWnd::FindDeviceOptionRow(model->vendor_id, model->product_id,
                                               mouse ? DeviceTypeMouse : DeviceTypeKeyboard,
                                               mouse ? kSubTypeModelCommand : kSubTypeCommand));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "+" + c.second + " pulled " + c.pulled);
    for (const char* name : {c.first, c.second}) {
      ASSERT_TRUE(plug.Plug(name));
      DuiLib::CDeviceOptionUI* e = entry_of(name);
      ASSERT_TRUE(RunUntil([&] { return e->IsConnected() && e->GetDevice()->command_channel().IsOpen(); }));
    }
    ASSERT_TRUE(entry_of(c.first)->IsSelected());
    CZolvarisUSBDevice* pulled = entry_of(c.pulled)->GetDevice();
    auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(pulled);
    if (mouse) {
      // A mouse in driver mode sets its actions up when it starts: after that they are the test's.
      if (mouse->IsDriverMode()) {
        ASSERT_TRUE(RunUntil([&] { return mouse->IsStarted(); }));
      }
      mouse->StartButtonActionThread();
      mouse->StartMacroPlayback();
    }
    log_.Clear();
    ASSERT_TRUE(plug.Unplug(c.pulled));
    ASSERT_TRUE(RunUntil([&] { return !entry_of(c.pulled)->IsConnected(); }));
    EXPECT_EQ(log_.Count("LeaveGameModeView"), c.leave);
    if (mouse) {
      EXPECT_EQ(!mouse->button_actions().IsPlayerRunning(), c.stopped == 1);
      EXPECT_EQ(!mouse->button_actions().IsRunning(0), c.stopped == 1);
      mouse->StopButtonActionThread();
      mouse->StopMacroPlayback();
    }
    const char* other = std::string(c.pulled) == c.first ? c.second : c.first;
    EXPECT_TRUE(entry_of(other)->IsSelected()) << "the device left is selected";
    ASSERT_TRUE(plug.Unplug(other));
    ASSERT_TRUE(RunUntil([&] { return w.CountConnectedDevices() == 0; }));
  }
}

TEST_F(DeviceBarTest, MiceTakeTheSelectedLedOfTheirKindRow) {
  CMainWnd& w = OpenStill();
  for (size_t m = 5; m < kDeviceOptionCount; ++m)
    if (auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(w.OptionEntry(m)->GetDevice())) {
      EXPECT_EQ(mouse->GetSelectedLed(), DeviceKindTable[m].selected_led) << m;
    }
}

// A V22QN mouse paired with a receiver (rows linked both ways): its one object follows the link
// that is up, the cable first, and its notification channel moves with it.
class PairedMouseTest : public DeviceBarTest {
 protected:
  // The receiver's rows take the places of the RLM model's rows, which no object here uses.
  static constexpr size_t kReceiverCommand = 19, kReceiverNotify = 20;
  void SetUp() override {
    DeviceBarTest::SetUp();
    OpenStill();
    mouse_ = dynamic_cast<CZolvarisMouseDevice*>(Entry(kV22)->GetDevice());
    ASSERT_NE(mouse_, nullptr);
    receiver_ = sim::PlugDevices(bus_, "receiver").at(0);
    PlugWired();
    SetRows({}, [](std::vector<DeviceIdentity>& rows) {
      auto link = [&](size_t a, size_t b) {
        rows[a].link_flag = rows[b].link_flag = 1;
        rows[a].linked_row = static_cast<uint16_t>(b);
        rows[b].linked_row = static_cast<uint16_t>(a);
      };
      rows[kReceiverCommand].device_type = rows[kReceiverNotify].device_type = DeviceTypeReceiverMouse;
      link(kV22Row, kReceiverCommand);
      link(kV22NotifyRow, kReceiverNotify);
    });
  }
  void PlugWired() {
    wired_ = sim::MakeEmulatedDevice("V22QN");
    ASSERT_TRUE(bus_.Plug(wired_));
  }
  std::string PathOf(const sim::EmulatedDevice& d, bool notify) {
    return sim::FindCollectionPath(bus_, d, notify ? d.notification_collection() : d.command_collection());
  }
  // The capture thread's part: the row claimed with the collection's path, then the arrival.
  void Arrive(size_t row, const sim::EmulatedDevice& d, bool notify) {
    std::vector<DeviceIdentity> rows = w_->device_list();
    rows[row].present = 1;
    rows[row].path = PathOf(d, notify);
    w_->device_rows().SetRows(rows);
    os::SendMessage(w_->GetHWND(), WM_MAIN_DEVICE_ADDED_MSG, row, 0);
  }
  void Leave(size_t row) {
    w_->device_rows().FreeRow(row);
    os::SendMessage(w_->GetHWND(), WM_MAIN_DEVICE_REMOVED_MSG, row, 0);
  }
  // Which device a command of the mouse's command channel reaches.
  void ExpectCommandsReach(const std::shared_ptr<sim::EmulatedDevice>& to,
                           const std::shared_ptr<sim::EmulatedDevice>& not_to) {
    to->ClearRequests();
    if (not_to) not_to->ClearRequests();
    EXPECT_EQ(mouse_->command_channel().Begin(), 1);
    EXPECT_EQ(mouse_->command_channel().End(), 1);
    EXPECT_EQ(to->commands(), (std::vector<uint8_t>{1, 2}));
    if (not_to) {
      EXPECT_TRUE(not_to->commands().empty());
    }
  }
  std::string SyncPath() { return mouse_->sync_channel().access().path(); }

  CZolvarisMouseDevice* mouse_ = nullptr;
  std::shared_ptr<sim::EmulatedDevice> receiver_, wired_;
};

TEST_F(PairedMouseTest, CableAndReceiverHandTheChannelsOverBothWays) {
  // The cable first: the mouse is on it.
  Arrive(kV22Row, *wired_, false);
  Arrive(kV22NotifyRow, *wired_, true);
  ASSERT_TRUE(mouse_->command_channel().IsOpen());
  EXPECT_FALSE(mouse_->command_channel().IsSlowLink());
  EXPECT_EQ(SyncPath(), PathOf(*wired_, true));
  // The receiver comes up meanwhile: nothing moves.
  Arrive(kReceiverCommand, *receiver_, false);
  Arrive(kReceiverNotify, *receiver_, true);
  EXPECT_FALSE(mouse_->command_channel().IsSlowLink());
  EXPECT_EQ(SyncPath(), PathOf(*wired_, true));
  ExpectCommandsReach(wired_, receiver_);

  // The cable is pulled, its notification collection first: both channels go to the receiver.
  bus_.Unplug(wired_.get());
  Leave(kV22NotifyRow);
  EXPECT_EQ(SyncPath(), PathOf(*receiver_, true)) << "the receiver's notification collection";
  Leave(kV22Row);
  ASSERT_TRUE(mouse_->command_channel().IsOpen());
  EXPECT_TRUE(mouse_->command_channel().IsSlowLink());
  EXPECT_EQ(mouse_->GetIdentity().device_type, DeviceTypeReceiverMouse);
  EXPECT_EQ(SyncPath(), PathOf(*receiver_, true));
  EXPECT_TRUE(Entry(kV22)->IsConnected()) << "one device throughout";
  ExpectCommandsReach(receiver_, nullptr);

  // The cable comes back, notification collection first: the cable takes over again.
  PlugWired();
  Arrive(kV22NotifyRow, *wired_, true);
  EXPECT_EQ(SyncPath(), PathOf(*wired_, true));
  Arrive(kV22Row, *wired_, false);
  EXPECT_FALSE(mouse_->command_channel().IsSlowLink());
  EXPECT_EQ(mouse_->GetIdentity().device_type, DeviceTypeMouse);
  EXPECT_EQ(SyncPath(), PathOf(*wired_, true));
  ExpectCommandsReach(wired_, receiver_);

  // The receiver goes while the cable is up: nothing moves.
  Leave(kReceiverCommand);
  Leave(kReceiverNotify);
  EXPECT_TRUE(mouse_->command_channel().IsOpen());
  EXPECT_EQ(SyncPath(), PathOf(*wired_, true));
  ExpectCommandsReach(wired_, nullptr);
}

TEST_F(PairedMouseTest, CablePulledCommandFirstMovesTheNotificationChannelWithTheCommandChannel) {
  Arrive(kV22Row, *wired_, false);
  Arrive(kV22NotifyRow, *wired_, true);
  Arrive(kReceiverCommand, *receiver_, false);
  Arrive(kReceiverNotify, *receiver_, true);
  bus_.Unplug(wired_.get());
  Leave(kV22Row);
  EXPECT_TRUE(mouse_->command_channel().IsSlowLink());
  EXPECT_EQ(SyncPath(), PathOf(*receiver_, true));
  Leave(kV22NotifyRow);
  EXPECT_EQ(SyncPath(), PathOf(*receiver_, true)) << "the wired notification row no longer names the mouse";
  ExpectCommandsReach(receiver_, nullptr);
}

}  // namespace
}  // namespace kavulo::test
