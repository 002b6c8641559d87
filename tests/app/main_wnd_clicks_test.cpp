// Clicks on the main window's controls: which subsystem operation each control leads to, the DPI
// stage buttons' single and double clicks, and the deferred single click on an emulated mouse.
#include <set>
#include <string>
#include <vector>

#include "controls/register_controls.h"
#include "device/device_records.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "device/mouse_records.h"
#include "device/register_devices.h"
#include "device/usb_ids.h"
#include "main_wnd_fixture.h"
#include "platform/os/test_driver.h"
#include "platform/ui/screen.h"
#include "sim/hot_plug.h"

namespace kavulo::test {
namespace {

// Long enough for the deferred-click timer to have run.
void WaitPastDoubleClickTime() { os::RunMessagesFor(DuiLib::DoubleClickTime() + 150); }

class ClicksTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    DuiLib::RegisterCustomControls();
    RegisterDeviceControls();
    DpiStageMarks().fill(0);
  }
  // A control of that name (held by the test, outside the window's tree) sends `type`.
  void Send(const std::string& name, const char* type = DuiLib::DUI_MSGTYPE_CLICK, const char* tooltip = "",
            const char* user_data = "") {
    DuiLib::CButtonUI button;
    button.SetName(name.c_str());
    button.SetToolTip(tooltip);
    button.SetUserData(user_data);
    wnd_->GetPaintManager().SendNotify(&button, type);
  }
  // What the stand-ins were asked by the click handlers (the light loops' calls left out).
  std::vector<std::string> ClickCalls() const {
    static const std::set<std::string> kSeams = {
        "OpenKeyEditor",           "OpenDeviceEditor",           "ShowGameModeSettings",
        "ShowGameLibrarySettings", "LeaveGameModeView",          "OpenSynchroLightWindow",
        "RestoreDeviceDefaults",   "ResetMouseProfileToDefault", "ResetKeyboardProfileToDefault",
        "OpenDpiColourDialog",     "SelectSensorDpiStage",       "ResetHeadsetProfileToDefault",
        "RefreshAllPages"};
    std::vector<std::string> out;
    for (const std::string& c : log_.calls())
      if (kSeams.count(c.substr(0, c.find(' ')))) out.push_back(c);
    return out;
  }
};

TEST_F(ClicksTest, EachControlLeadsToItsOperation) {
  CMainWnd& w = Open();
  w.SetLibraryView(true);
  struct Case {
    const char* name;
    const char* tooltip;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"key_12", "", {"OpenKeyEditor 12"}},
      {"KEY_3", "", {"OpenKeyEditor 3"}},
      {"light_7", "logo", {"OpenDeviceEditor 7"}},
      {"light_7", "wheel", {}},
      {"krevo_gm_Q740_button_4", "", {"ShowGameLibrarySettings krevo_gm_Q740_button_4,4"}},
      {"krevo_gm_button_4", "", {"ShowGameModeSettings krevo_gm_button_4,4"}},
      {"tongbu_btn", "", {"OpenSynchroLightWindow 3"}},
      {"krevo_mouse_default_btn", "", {"ResetMouseProfileToDefault"}},
      {"default_btn", "", {"RestoreDeviceDefaults"}},
      {"krevo_keyboard_default_btn", "", {"ResetKeyboardProfileToDefault"}},
      {"hs_all_default_btn", "", {"ResetHeadsetProfileToDefault"}},
      {"Default_Btn", "", {"RestoreDeviceDefaults"}},
      {"krevo_unknown_btn", "", {}},
      {"dpi_btn_2", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.tooltip);
    log_.Clear();
    Send(c.name, DuiLib::DUI_MSGTYPE_CLICK, c.tooltip);
    EXPECT_EQ(ClickCalls(), c.calls);
    // The library's card leaves the game-library view to the game modes; a game mode's card leaves it.
    if (std::string(c.name) == "krevo_gm_Q740_button_4") {
      EXPECT_TRUE(w.library_view());
    }
  }
  EXPECT_FALSE(w.library_view());
  os::KillTimer(w.GetHWND(), TIMER_MAIN_DEFERRED_CLICK);
  // The title bar's game-mode button is known by identity.
  log_.Clear();
  ASSERT_NE(w.title_button(5), nullptr);
  w.GetPaintManager().SendNotify(w.title_button(5), DuiLib::DUI_MSGTYPE_CLICK);
  EXPECT_EQ(ClickCalls(), std::vector<std::string>{"LeaveGameModeView"});
}

TEST_F(ClicksTest, LogoLightButtonOpensTheEditorOnlyWhileTheProgramDrivesTheLighting) {
  CMainWnd& w = Open();
  // The other program takes the lighting over.
  os::SendMessage(w.GetHWND(), ProgramMessages().lighting_handover.load(), 1, 0);
  ASSERT_EQ(w.lighting_control(), 0);
  log_.Clear();
  Send("light_7", DuiLib::DUI_MSGTYPE_CLICK, "logo");
  EXPECT_TRUE(ClickCalls().empty());
}

TEST_F(ClicksTest, SpecialGameModeCardShowsItsProfileAndRefusesAnUnsafeName) {
  CMainWnd& w = Open();
  auto* bar =
      static_cast<DuiLib::CTabLayoutUI*>(w.GetPaintManager().FindControl("krevo_bar")->GetInterface("TabLayout"));
  ASSERT_NE(bar, nullptr);
  DuiLib::CControlUI* leave = w.title_button(5);
  ASSERT_NE(leave, nullptr);
  leave->SetVisible(false);
  w.SetShownProfileStem("Default_Game1");
  for (const char* unsafe : {"../secret", "", "a/b"}) {
    SCOPED_TRACE(unsafe);
    log_.Clear();
    Send("krevo_gm_special", DuiLib::DUI_MSGTYPE_CLICK, "", unsafe);
    EXPECT_EQ(w.shown_profile_stem(), "Default_Game1");
    EXPECT_FALSE(w.game_mode_state().m_bSpecialGmSelected);
    EXPECT_TRUE(ClickCalls().empty());
  }
  w.game_mode_state().viewed_slot = 2;
  Send("krevo_gm_special", DuiLib::DUI_MSGTYPE_CLICK, "", "Special_Game3");
  EXPECT_EQ(bar->GetCurSel(), 1);
  EXPECT_EQ(w.shown_profile_stem(), "Special_Game3");
  EXPECT_EQ(w.indicator_colour(), 0xFF102030u);
  const GameModeSlotState& gm = w.game_mode_state();
  EXPECT_TRUE(gm.m_bSpecialGmSelected);
  EXPECT_TRUE(gm.game_mode_view);
  EXPECT_EQ(gm.viewed_slot, -1);
  EXPECT_TRUE(leave->IsVisible());
  EXPECT_EQ(ClickCalls(), std::vector<std::string>{"RefreshAllPages"});
}

TEST_F(ClicksTest, SpecialGameModeCardDoesNothingWithoutTheTabLayout) {
  CMainWnd& w = Open();
  DuiLib::CControlUI* bar = w.GetPaintManager().FindControl("krevo_bar");
  ASSERT_NE(bar, nullptr);
  auto* parent = static_cast<DuiLib::CContainerUI*>(bar->GetParent()->GetInterface("Container"));
  ASSERT_NE(parent, nullptr);
  const int at = parent->GetItemIndex(bar);
  ASSERT_TRUE(parent->Remove(bar, true));
  ASSERT_EQ(w.GetPaintManager().FindControl("krevo_bar"), nullptr);
  w.SetShownProfileStem("Default_Game1");
  log_.Clear();
  Send("krevo_gm_special", DuiLib::DUI_MSGTYPE_CLICK, "", "Special_Game3");
  EXPECT_EQ(w.shown_profile_stem(), "Default_Game1");
  EXPECT_FALSE(w.game_mode_state().m_bSpecialGmSelected);
  EXPECT_FALSE(w.game_mode_state().game_mode_view);
  EXPECT_TRUE(ClickCalls().empty());
  parent->AddAt(bar, at);
}

TEST_F(ClicksTest, DpiTestButtonSwitchesEveryWindowAndTheDpiEditorsGet) {
  CMainWnd& w = Open();
  DuiLib::CPaintManagerUI other;
  Send("DPI_TEST_BUTTON_144");
  EXPECT_EQ(w.ui_dpi(), 144);
  EXPECT_EQ(w.GetPaintManager().GetDPIObj()->GetDPI(), 144);
  EXPECT_EQ(other.GetDPIObj()->GetDPI(), 144);
  DuiLib::CPaintManagerUI::SetAllDPI(96);
}

// "dpi_btn" carries its DPI in its user data; text that is no usable DPI changes nothing.
TEST_F(ClicksTest, DpiButtonTakesOnlyAUsableDpiFromItsUserData) {
  CMainWnd& w = Open();
  struct Case {
    const char* user_data;
    int dpi;
  };
  // 2^32 + 144 must not wrap round to 144.
  for (const Case& c :
       {Case{"120", 120}, Case{"4294967440", 120}, Case{"abc", 120}, Case{"-96", 120}, Case{"144", 144}}) {
    SCOPED_TRACE(c.user_data);
    Send("dpi_btn", DuiLib::DUI_MSGTYPE_CLICK, "", c.user_data);
    EXPECT_EQ(w.GetPaintManager().GetDPIObj()->GetDPI(), c.dpi);
  }
  w.GetPaintManager().SetDPI(96);
}

TEST_F(ClicksTest, DpiStageButtonsSingleAndDoubleClicks) {
  CMainWnd& w = Open();
  // Index 7 clicked once only records 7 (the deferred click finds no mouse and does nothing);
  // double-clicked it opens nothing.
  log_.Clear();
  Send("dpi_btn_7");
  EXPECT_EQ(PendingDpiStage(), 7);
  Send("dpi_btn_7", DuiLib::DUI_MSGTYPE_DBCLICK);
  WaitPastDoubleClickTime();
  EXPECT_TRUE(ClickCalls().empty());
  // Index 2 double-clicked opens the colour dialog of stage 2.
  Send("dpi_btn_2");
  Send("dpi_btn_2", DuiLib::DUI_MSGTYPE_DBCLICK);
  Send("dpi_btn_2");
  EXPECT_EQ(ClickCalls(), std::vector<std::string>{"OpenDpiColourDialog 2"});
  // A stage switched on by a click is marked; the mark alone opens the dialog beyond the five.
  DpiStageMarks()[5] = 1;
  log_.Clear();
  Send("dpi_btn_5", DuiLib::DUI_MSGTYPE_DBCLICK);
  EXPECT_EQ(ClickCalls(), std::vector<std::string>{"OpenDpiColourDialog 5"});
  (void)w;
}

// A started mouse model, selected, with game mode 1 of 3 in view.
class DeferredClickTest : public ClicksTest {
 protected:
  void Start(const char* model, uint16_t product_id) {
    w_ = &Open();
    const int m = CMainWnd::FindDeviceOptionRow(kBrandVendorId, product_id, DeviceTypeMouse, kSubTypeModelCommand);
    ASSERT_GE(m, 0);
    mouse_ = dynamic_cast<CZolvarisMouseDevice*>(w_->OptionEntry(static_cast<size_t>(m))->GetDevice());
    ASSERT_NE(mouse_, nullptr);
    w_->SetShownProfileStem("Default_Game2");
    ASSERT_TRUE(plug_.Plug(model));
    device_ = plug_.Find(model);
    ASSERT_TRUE(os::test::RunUntil([&] { return w_->GetSelectedDeviceControl() == mouse_; }));
    ASSERT_TRUE(os::test::RunUntil([&] { return mouse_->IsStarted(); }));
    w_->game_mode_state() =
        GameModeSlotState{.viewed_slot = 1, .active_slot = 1, .hardware_count = 3, .game_mode_view = true};
    // Three stages on, two off.
    std::vector<DpiStageRecord> stages(5);
    for (size_t s = 0; s < 3; ++s) stages[s].active = 1;
    mouse_->SetDpiStageList(stages);
    log_.Clear();
  }
  std::vector<int> Active() {
    std::vector<int> out;
    for (const DpiStageRecord& r : mouse_->GetDpiStageList()) out.push_back(r.active);
    return out;
  }
  std::vector<int> SavedActive() {
    CMouseProfiledata reread;
    reread.SetDeviceIndex(mouse_->profile_data().GetDeviceIndex());
    reread.LoadDeviceSection(mouse_->profile_data().GetProfilePath());
    std::vector<int> out;
    for (const DpiStageRecord& r : reread.ReadDpiStages()) out.push_back(r.active);
    return out;
  }
  // The active flags of the five stages in the profile block of slot 1 as the device holds it.
  std::vector<int> DeviceActive() {
    const auto block = device_->memory(ProfileBlockOffset(RecordKind::kMouse, 1, mouse_->HasOnboardProfiles()),
                                       MouseProfileBlock::kSize);
    std::vector<int> out;
    for (size_t s = 0; s < 5; ++s)
      out.push_back(block[MouseProfileBlock::kStageOffset + s * MouseProfileBlock::kStageRecordSize]);
    return out;
  }
  std::vector<int> Marks() { return {DpiStageMarks().begin(), DpiStageMarks().end()}; }
  // The deferred-click timer's tick, without waiting for it.
  void Tick() { os::SendMessage(w_->GetHWND(), os::WM_TIMER, TIMER_MAIN_DEFERRED_CLICK, 0); }

  sim::HotPlug plug_{bus_};
  CMainWnd* w_ = nullptr;
  CZolvarisMouseDevice* mouse_ = nullptr;
  std::shared_ptr<sim::EmulatedDevice> device_;
};

TEST_F(DeferredClickTest, SingleClickTogglesTheStageWithItsNeighboursAndWritesTheDevice) {
  Start("V22QN", kProductIdV22QN);
  ASSERT_FALSE(mouse_->IsDriverMode());
  struct Case {
    const char* button;
    std::vector<int> active;
    std::vector<int> marks;
  };
  const Case cases[] = {
      {"dpi_btn_4", {1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 0}},  // on: stage 3 comes on with it
      {"dpi_btn_3", {1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},  // off: stage 4 goes off with it
      {"dpi_btn_3", {1, 1, 1, 1, 0}, {0, 0, 0, 1, 0, 0}},
      {"dpi_btn_0", {1, 1, 1, 1, 0}, {0, 0, 0, 1, 0, 0}},  // not above the stage in use
      {"dpi_btn_7", {1, 1, 1, 1, 0}, {0, 0, 0, 1, 0, 0}},  // no such stage
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::vector<int> before = Active();
    Send(c.button);
    EXPECT_EQ(Active(), before) << "the single click waits for a possible double click";
    Tick();
    EXPECT_EQ(Active(), c.active);
    EXPECT_EQ(SavedActive(), c.active);
    EXPECT_EQ(DeviceActive(), c.active);
    EXPECT_EQ(Marks(), c.marks);
  }
  // A double click cancels the single click's action and opens the colour dialog.
  Send("dpi_btn_4");
  Send("dpi_btn_4", DuiLib::DUI_MSGTYPE_DBCLICK);
  Send("dpi_btn_4");
  WaitPastDoubleClickTime();
  EXPECT_EQ(Active(), (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_EQ(ClickCalls(), std::vector<std::string>{"OpenDpiColourDialog 4"});
  // The next single click acts again.
  Send("dpi_btn_4");
  WaitPastDoubleClickTime();
  EXPECT_EQ(Active(), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST_F(DeferredClickTest, OutsideAGameModeViewTheChangeIsSavedButNotWritten) {
  Start("V22QN", kProductIdV22QN);
  const std::vector<int> before = DeviceActive();
  w_->game_mode_state().game_mode_view = false;
  Send("dpi_btn_3");
  Tick();
  EXPECT_EQ(Active(), (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_EQ(SavedActive(), (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_EQ(DeviceActive(), before);
}

TEST_F(DeferredClickTest, DriverModeSelectsTheSensorStage) {
  Start("V21QN", kProductIdV21QN);
  ASSERT_TRUE(mouse_->IsDriverMode());
  Send("dpi_btn_4");
  Tick();
  Send("dpi_btn_4");
  Tick();
  EXPECT_EQ(ClickCalls(), (std::vector<std::string>{"SelectSensorDpiStage 2", "SelectSensorDpiStage 1"}));
}

TEST_F(DeferredClickTest, RepeatResetWithAMouseSelectedLeavesTheKeyboardAlone) {
  Start("V22QN", kProductIdV22QN);
  int inputs = 0;
  for (CZolvarisUSBDevice* kb : w_->keyboards()) {
    auto* input = w_->GetPaintManager().FindSubControlByName(kb, "repeat_input_richedit");
    if (input) input->SetText("jjjj");
    inputs += input != nullptr;
  }
  ASSERT_GT(inputs, 0);
  Send("reset_repeat_btn");
  for (CZolvarisUSBDevice* kb : w_->keyboards()) {
    auto* input = w_->GetPaintManager().FindSubControlByName(kb, "repeat_input_richedit");
    if (input) {
      EXPECT_EQ(input->GetText().str(), "jjjj");
    }
  }
}

}  // namespace
}  // namespace kavulo::test
