// Devices plugged and pulled while the main window runs: the real capture thread finds them on
// the emulated bus, the window opens their channels and shows their entries, and starts them.
#include <atomic>
#include <chrono>

#include "device/headset_audio.h"
#include "device/usb_ids.h"
#include "main_wnd_fixture.h"
#include "platform/core/trace.h"
#include "sim/hot_plug.h"

namespace kavulo::test {
namespace {

// The test's bus, its enumerations counted; with or without its notice of changes.
class CountingBus : public hid::HidBackend {
 public:
  explicit CountingBus(hid::SimBus& bus) : bus_(bus) {}
  bool Enumerate(std::vector<std::string>* paths) override {
    ++enumerations;
    return bus_.Enumerate(paths);
  }
  std::unique_ptr<hid::HidDevice> Open(const std::string& path, const hid::OpenMode& mode) override {
    return bus_.Open(path, mode);
  }
  std::unique_ptr<hid::HidChangeWatch> WatchChanges() override { return notices ? bus_.WatchChanges() : nullptr; }
  std::atomic<int> enumerations{0};
  bool notices = true;

 private:
  hid::SimBus& bus_;
};

// The window on the counting bus (which outlives the window's threads).
class DetectionPaceTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    hid::SetHidBackendForTest(&counting_);
    ASSERT_EQ(LoadHeadsetAudioLibrary(kHeadsetAudioLibraryFile), 0);
  }
  void TearDown() override {
    MainWndTest::TearDown();
    UnloadHeadsetAudioLibrary();
  }
  CountingBus counting_{bus_};
};

// At rest the detection sleeps: it looks again only when a device comes or goes. (A poll would
// show here at almost any load; a sleeping detection shows nothing at every load.)
TEST_F(DetectionPaceTest, TheDetectionLooksOnlyWhenADeviceComesOrGoes) {
  CMainWnd& w = Open();
  const int at_rest = counting_.enumerations.load();
  EXPECT_GE(at_rest, 1);
  os::RunMessagesFor(400);
  EXPECT_EQ(counting_.enumerations.load(), at_rest);

  sim::HotPlug plug(bus_);
  ASSERT_TRUE(plug.Plug("keyboard"));
  EXPECT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kKeyboard).IsOpen(); }));
  ASSERT_TRUE(plug.Unplug("keyboard"));
  EXPECT_TRUE(RunUntil([&] { return !w.channel(CMainWnd::kKeyboard).IsOpen(); }));
  // The headset lives in its library, not on the bus: its plug is noticed all the same.
  ASSERT_TRUE(plug.Plug("headset"));
  EXPECT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kHeadsetLight).IsOpen(); }));
  ASSERT_TRUE(plug.Unplug("headset"));
  EXPECT_TRUE(RunUntil([&] { return !w.channel(CMainWnd::kHeadsetLight).IsOpen(); }));
}

// A backend that cannot tell of changes is looked at on a slow pace, said once.
TEST_F(DetectionPaceTest, WithoutNoticeTheDetectionStillFindsDevicesAndSaysWhy) {
  counting_.notices = false;
  TraceCapture trace;
  CMainWnd& w = Open();
  sim::HotPlug plug(bus_);
  ASSERT_TRUE(plug.Plug("keyboard"));
  EXPECT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kKeyboard).IsOpen(); }));
  int said = 0;
  for (const std::string& line : trace.lines())
    said += line.find("no notice of devices coming and going") != std::string::npos;
  EXPECT_EQ(said, 1);
}

TEST_F(MainWndTest, HotPlugShowsTheEntryOpensTheChannelStartsTheDeviceAndUndoesItOnRemoval) {
  CMainWnd& w = Open();
  sim::HotPlug plug(bus_);
  ASSERT_TRUE(plug.Listen());
  DuiLib::CDeviceOptionUI* entry = w.DeviceEntry(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->IsConnected());
  EXPECT_EQ(w.CountConnectedDevices(), 0);
  log_.Clear();

  // Plugged through the control message, as the sim-plug tool sends it.
  ASSERT_TRUE(sim::SendHotPlugRequest("keyboard", true));
  ASSERT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kKeyboard).IsOpen() && entry->IsConnected(); }));
  EXPECT_TRUE(entry->IsSelected()) << "the only connected entry is selected";
  EXPECT_FALSE(w.GetPaintManager().FindControl("No_device_Link")->IsVisible());
  EXPECT_FALSE(w.GetPaintManager().FindControl("nodevice_ok_btn")->IsVisible()) << "its button goes with the notice";
  EXPECT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kKeyboardNotify).IsOpen(); }));
  // The keyboard starts 500 ms after its channel opened: its pages are then filled.
  EXPECT_EQ(log_.Count("pages"), 0);
  EXPECT_FALSE(w.IsChannelStarted(CMainWnd::kKeyboard));
  EXPECT_TRUE(RunUntil([&] { return w.IsChannelStarted(CMainWnd::kKeyboard); }));
  EXPECT_EQ(log_.Count("pages"), 1);
  EXPECT_EQ(w.CountConnectedDevices(), 1);

  ASSERT_TRUE(sim::SendHotPlugRequest("keyboard", false));
  ASSERT_TRUE(RunUntil([&] { return !w.channel(CMainWnd::kKeyboard).IsOpen() && !entry->IsConnected(); }));
  EXPECT_TRUE(RunUntil([&] { return !w.channel(CMainWnd::kKeyboardNotify).IsOpen(); }));
  EXPECT_FALSE(w.channel(CMainWnd::kKeyboard).access().IsOpen());
  EXPECT_FALSE(entry->IsVisible());
  EXPECT_TRUE(w.GetPaintManager().FindControl("No_device_Link")->IsVisible());
  EXPECT_TRUE(w.GetPaintManager().FindControl("nodevice_ok_btn")->IsVisible());
  EXPECT_EQ(plug.plugged_count(), 0u);

  // It comes back: found again by the next enumeration.
  ASSERT_TRUE(plug.Plug("keyboard"));
  EXPECT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kKeyboard).IsOpen() && entry->IsConnected(); }));
}

TEST_F(MainWndTest, ASecondArrivalOfAnOpenFixedRowOpensNothingAndStartsNoTimer) {
  CMainWnd& w = Open();
  sim::HotPlug plug(bus_);
  log_.Clear();
  ASSERT_TRUE(plug.Plug("keyboard"));
  ASSERT_TRUE(RunUntil([&] { return log_.Count("pages") == 1; }));
  size_t row = 0;
  while (row < w.device_list().size() &&
         !(w.device_list()[row].device_type == 1 && w.device_list()[row].sub_type == 0 && w.device_list()[row].present))
    ++row;
  ASSERT_LE(row, 8u);
  os::SendMessage(w.GetHWND(), WM_MAIN_DEVICE_ADDED_MSG, row, 0);
  EXPECT_TRUE(w.IsChannelStarted(CMainWnd::kKeyboard)) << "no start is pending again";
  os::RunMessagesFor(700);
  EXPECT_EQ(log_.Count("pages"), 1) << "the channel was open: its opened timer is not started again";
  EXPECT_TRUE(w.channel(CMainWnd::kKeyboard).IsOpen());
}

// The fixed keyboard rows 0, 4 and 5 share the keyboard's channel, and devices without ids take
// them whatever they are: a headset or hub there comes and goes without touching the channel
// the keyboard opened on row 0, and only the keyboard itself going closes it.
TEST_F(MainWndTest, DevicesOnTheOtherKeyboardRowsLeaveTheKeyboardsChannelAlone) {
  CMainWnd& w = Open();
  sim::HotPlug plug(bus_);
  HidCommandChannel& keyboard = w.channel(CMainWnd::kKeyboard);
  DuiLib::CDeviceOptionUI* entry = w.DeviceEntry(1);
  for (const char* name : {"keyboard", "mouse", "receiver", "pad", "headset", "hub"}) ASSERT_TRUE(plug.Plug(name));
  auto rows_taken = [&] {
    for (size_t row : {0, 4, 5})
      if (!w.device_list()[row].present) return false;
    return true;
  };
  ASSERT_TRUE(RunUntil([&] { return rows_taken() && keyboard.IsOpen() && entry->IsConnected(); }));
  const std::string keyboard_path = w.device_list()[0].path;
  ASSERT_EQ(keyboard.access().path(), keyboard_path);
  for (const char* other : {"headset", "hub"}) {
    SCOPED_TRACE(other);
    ASSERT_TRUE(plug.Unplug(other));
    ASSERT_TRUE(RunUntil([&] { return !rows_taken(); }));
    os::RunMessagesFor(20);
    EXPECT_TRUE(keyboard.IsOpen());
    EXPECT_TRUE(entry->IsConnected());
    ASSERT_TRUE(plug.Plug(other));
    ASSERT_TRUE(RunUntil(rows_taken));
    os::RunMessagesFor(20);
    EXPECT_TRUE(keyboard.IsOpen());
    EXPECT_EQ(keyboard.access().path(), keyboard_path) << "a later arrival opens nothing on its own path";
  }
  ASSERT_TRUE(plug.Unplug("keyboard"));
  EXPECT_TRUE(RunUntil([&] { return !keyboard.IsOpen() && !entry->IsConnected(); }));
}

TEST_F(MainWndTest, SecondDeviceKeepsTheFirstSelectedAndTakesOverWhenTheFirstGoes) {
  CMainWnd& w = Open();
  sim::HotPlug plug(bus_);
  ASSERT_TRUE(plug.Plug("keyboard"));
  ASSERT_TRUE(RunUntil([&] { return w.DeviceEntry(1)->IsConnected(); }));
  // The fixed rows share their ids, so the second device of the zero ids is the wired mouse.
  ASSERT_TRUE(plug.Plug("mouse"));
  ASSERT_TRUE(RunUntil([&] { return w.DeviceEntry(0)->IsConnected(); }));
  EXPECT_TRUE(w.DeviceEntry(1)->IsSelected());
  EXPECT_FALSE(w.DeviceEntry(0)->IsSelected()) << "a second arrival does not take the selection";
  // Pulling the keyboard (the first device on the bus) moves the selection to the mouse's entry.
  bus_.Unplug(const_cast<hid::SimEndpoint*>(bus_.OwnerOf(w.device_list()[0].path)));
  ASSERT_TRUE(RunUntil([&] { return !w.DeviceEntry(1)->IsConnected(); }));
  EXPECT_TRUE(w.DeviceEntry(0)->IsSelected());
  EXPECT_EQ(w.CountConnectedDevices(), 1);
}

TEST_F(MainWndTest, AModelWithoutItsItemIsIgnoredAndShiftsNoEntry) {
  CMainWnd& w = Open();
  // The skin here carries no model pages: no model item is built, the fixed entries keep their
  // positions and a model that arrives changes nothing in the bar.
  for (size_t m = 5; m < kDeviceOptionCount; ++m) EXPECT_EQ(w.OptionEntry(m), nullptr) << m;
  auto* bar = static_cast<DuiLib::CContainerUI*>(w.GetPaintManager().FindControl("device_select_layout"));
  ASSERT_EQ(bar->GetCount(), 5);
  sim::HotPlug plug(bus_);
  ASSERT_TRUE(plug.Plug("T607"));
  const int row = FindHidInterfaceRow(kBrandVendorId, kProductIdT607, 1, 0);
  ASSERT_TRUE(RunUntil([&] { return w.device_list()[static_cast<size_t>(row)].present != 0; }));
  os::RunMessagesFor(20);
  EXPECT_EQ(w.CountConnectedDevices(), 0);
  EXPECT_EQ(bar->GetCount(), 5);
  ASSERT_TRUE(plug.Unplug("T607"));
  EXPECT_TRUE(RunUntil([&] { return w.device_list()[static_cast<size_t>(row)].present == 0; }));
}

TEST_F(MainWndTest, LightingSwitchBroadcastsAndHandsTheLightsOver) {
  CMainWnd& w = Open();
  std::vector<LPARAM> broadcast;
  const UINT owner = ProgramMessages().lighting_owner.load();
  ASSERT_NE(owner, 0u);
  HWND listener = os::CreateWindowObject({}, [&](HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == owner && wp == 1) broadcast.push_back(lp);
    return os::DefWindowProc(h, m, wp, lp);
  });
  DuiLib::testing::UiDriver ui(&w);
  auto* box =
      static_cast<DuiLib::COptionUI*>(w.GetPaintManager().FindControl("control_light_status")->GetInterface("Option"));
  ASSERT_NE(box, nullptr);
  log_.Clear();
  EXPECT_EQ(w.lighting_control(), 1);
  ASSERT_TRUE(ui.Click("control_light_status"));
  os::RunMessagesFor(20);
  EXPECT_EQ(w.lighting_control(), 0);
  EXPECT_TRUE(box->IsSelected()) << "selected while other programs drive the lights";
  EXPECT_EQ(box->GetToolTip().str(), "Another program drives the device lighting");
  ASSERT_TRUE(ui.Click("control_light_status"));
  os::RunMessagesFor(20);
  EXPECT_EQ(w.lighting_control(), 1);
  EXPECT_FALSE(box->IsSelected());
  EXPECT_EQ(box->GetToolTip().str(), "This program drives the device lighting");
  EXPECT_EQ(broadcast, (std::vector<LPARAM>{0, 1}));
  EXPECT_EQ(log_.Count("lights 0"), 1);
  EXPECT_EQ(log_.Count("lights 1"), 1);
  os::DestroyWindow(listener);
}

TEST_F(MainWndTest, TheLightingSwitchAndTheDeviceOptionAnswerTheirNamesInAnyCase) {
  CMainWnd& w = Open();
  auto& pm = w.GetPaintManager();
  auto* root = static_cast<DuiLib::CContainerUI*>(pm.FindControl("root"));
  log_.Clear();
  DuiLib::COptionUI light;
  light.SetName("Control_Light_Status");
  root->Add(&light);
  light.Selected(true, false);  // as the click left it
  pm.SendNotify(&light, DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  EXPECT_EQ(w.lighting_control(), 0);
  EXPECT_EQ(log_.Count("lights 0"), 1);
  root->Remove(&light, true);

  // The keyboard's entry selected: the option's change names it whatever the case of its name.
  DuiLib::CDeviceOptionUI* entry = w.DeviceEntry(1);
  ASSERT_NE(entry, nullptr);
  auto* option =
      static_cast<DuiLib::COptionUI*>(pm.FindSubControlByName(entry, "device_select")->GetInterface("Option"));
  option->Selected(true, false);
  ASSERT_EQ(w.selected_entry(), -1);
  DuiLib::COptionUI select;
  select.SetName("Device_Select");
  root->Add(&select);
  pm.SendNotify(&select, DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  EXPECT_EQ(w.selected_entry(), 1);
  root->Remove(&select, true);
}

TEST_F(MainWndTest, ALightingSwitchStandingAgainstTheFlagIsSetOnceAndNotifiesNoMore) {
  CMainWnd& w = Open();
  auto& pm = w.GetPaintManager();
  auto* box = static_cast<DuiLib::COptionUI*>(pm.FindControl("control_light_status")->GetInterface("Option"));
  ASSERT_NE(box, nullptr);
  // A change reported while the switch stands unselected with the flag at 1 (not as a click
  // leaves it): the flag turns, the switch follows it, and no notification comes back.
  log_.Clear();
  ASSERT_EQ(w.lighting_control(), 1);
  ASSERT_FALSE(box->IsSelected());
  pm.SendNotify(box, DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  EXPECT_EQ(w.lighting_control(), 0);
  EXPECT_TRUE(box->IsSelected());
  EXPECT_EQ(log_.Count("lights 0"), 1);
  EXPECT_EQ(log_.Count("lights 1"), 0);
}

TEST_F(MainWndTest, DeviceTabsSwitchThePageAndThePowerRow) {
  CMainWnd& w = Open();
  auto& pm = w.GetPaintManager();
  auto* root = static_cast<DuiLib::CContainerUI*>(pm.FindControl("root"));
  auto* power = static_cast<DuiLib::CTabLayoutUI*>(pm.FindControl("krevo_device_power_switch"));
  auto* pages = static_cast<DuiLib::CTabLayoutUI*>(pm.FindControl("krevo_device_switch"));
  ASSERT_TRUE(power && pages);
  struct Case {
    const char* tab;
    bool power_shown;
    int power_page, device_page;
  };
  for (const Case& c : {Case{"mp_tab", true, 1, 2}, Case{"kb_tab", false, 1, 1}, Case{"ms_tab", true, 0, 0},
                        Case{"hd_tab", false, 0, 3}, Case{"hub_tab", false, 0, 4},
                        // Names match whatever their case.
                        Case{"MP_Tab", true, 1, 2}, Case{"Kb_TAB", false, 1, 1}}) {
    SCOPED_TRACE(c.tab);
    auto* tab = new DuiLib::COptionUI;
    tab->SetName(c.tab);
    root->Add(tab);
    pm.SendNotify(tab, DuiLib::DUI_MSGTYPE_SELECTCHANGED);
    EXPECT_EQ(power->IsVisible(), c.power_shown);
    EXPECT_EQ(power->GetCurSel(), c.power_page);
    EXPECT_EQ(pages->GetCurSel(), c.device_page);
    root->Remove(tab);
  }
}

}  // namespace
}  // namespace kavulo::test
