// The game-mode page in the running headless window: cards built from the lists, the card in force
// marked and stored, clicks on the cards' zones, the slot in force on the wire of emulated devices,
// and a restart that keeps it.
#include "gamemode/game_mode_page.h"

#include "tests/gamemode/game_mode_fixture.h"

namespace kavulo::test {
namespace {

TEST_F(GameModePageTest, HardwareBarPlaces) {
  struct Case {
    const char* what;
    const char* devices;
    int hardware;
    const char* places;
  };
  const Case cases[] = {
      {"five, with on-board profiles", "T607", 5, "H0 H1 H2 H3 H4 s a"},
      {"two, with on-board profiles", "T607", 2, "H0 H1 s A . . ."},
      {"three, only a model keeping one profile", "V21QN", 3, "H0 h1 h2 s a . ."},
  };
  for (const Case& c : cases) {
    auto plugged = sim::PlugDevices(bus_, c.devices);
    OpenWith(List(c.hardware, 0));
    EXPECT_EQ(Places("krevo_Hardware_gm_bar"), c.places) << c.what;
    if (CWPButton* first = Card("krevo_gm_button_0")) {
      EXPECT_EQ(first->IsSwatchShown(), std::string(c.devices) != "V21QN") << c.what;
    }
    Destroy();
    for (auto& d : plugged) bus_.Unplug(d.get());
    plugged_.clear();
  }
}

TEST_F(GameModePageTest, SoftwarePagesEndWithTheAddCard) {
  struct Case {
    int software;
    std::vector<std::string> rows;  // page by page, row by row
  };
  const Case cases[] = {
      {0, {"A . . . . .", ". . . . . ."}},
      {6, {"H2 H3 H4 H5 H6 H7", "A . . . . ."}},
      {7, {"H2 H3 H4 H5 H6 H7", "H8 A . . . ."}},
      {12, {"H2 H3 H4 H5 H6 H7", "H8 H9 H10 H11 H12 H13", "A . . . . .", ". . . . . ."}},
  };
  plugged_ = sim::PlugDevices(bus_, "T607");
  OpenWith(List(2, 0));
  for (const Case& c : cases) {
    PutList(List(2, c.software));
    Rebuild();
    std::vector<std::string> rows;
    for (size_t l = 0; l * 2 < c.rows.size(); ++l)
      for (int m = 0; m < 2; ++m)
        rows.push_back(Places(("krevo_gm_page_layout_" + std::to_string(l) + "_" + std::to_string(m)).c_str()));
    EXPECT_EQ(rows, c.rows) << c.software << " software entries";
    auto* tabs = static_cast<DuiLib::CContainerUI*>(wnd_->FindControl("krevo_gm_page_bar")->GetInterface("Container"));
    EXPECT_EQ(tabs->GetCount(), static_cast<int>(c.rows.size() / 2));
  }
  // Two tabs of 16 with a gap of 10, centred in the window's width.
  auto* tabs = static_cast<DuiLib::CContainerUI*>(wnd_->FindControl("krevo_gm_page_bar")->GetInterface("Container"));
  EXPECT_EQ(tabs->GetInset().left, (800 - 42) / 2);
  EXPECT_EQ(static_cast<DuiLib::COptionUI*>(tabs->GetItemAt(0)->GetInterface("Option"))->IsSelected(), true);
}

TEST_F(GameModePageTest, ASelectionOutsideTheHardwareBlockMarksTheFirstCardAndIsStored) {
  plugged_ = sim::PlugDevices(bus_, "T607");
  for (int stored : {4, 7, -2}) {
    CMainWnd& w = OpenWith(List(3, 2, stored));
    EXPECT_EQ(w.game_mode_state().active_slot, 0);
    EXPECT_TRUE(Card("krevo_gm_button_0")->IsChecked());
    EXPECT_FALSE(Card("krevo_gm_button_1")->IsChecked());
    EXPECT_EQ(ReadJsonFile(ListPath())["GmHardwareSelectIndex"].asInt(), 0) << stored;
    EXPECT_EQ(w.shown_profile_stem(), "hw0");
    Destroy();
  }
}

TEST_F(GameModePageTest, ACardsSettingsAndBackToTheOverview) {
  plugged_ = sim::PlugDevices(bus_, "T607");
  CMainWnd& w = OpenWith(List(3, 2, 2));
  GameModeSlotState& gm = w.game_mode_state();
  DuiLib::testing::UiDriver d(&w);
  EXPECT_EQ(BarPage(), 0);
  EXPECT_FALSE(d.IsVisible("gamemodebtn"));

  // The select zone of a hardware card shows its settings; the slot in force stays.
  ASSERT_TRUE(ClickZone("krevo_gm_button_1", &CWPButton::SelectZone));
  EXPECT_EQ(BarPage(), 1);
  EXPECT_EQ(w.shown_profile_stem(), "hw1");
  EXPECT_EQ(gm.viewed_slot, 1);
  EXPECT_EQ(gm.active_slot, 2);
  EXPECT_TRUE(gm.game_mode_view);
  EXPECT_EQ(w.indicator_colour(), 0xFF0A00FFu);
  EXPECT_TRUE(d.IsVisible("gamemodebtn"));
  EXPECT_EQ(d.Text("gm_name_label"), "Mode hw1");
  EXPECT_FALSE(w.IsViewedSlotActive());
  EXPECT_FALSE(d.IsEnabled("krevo_kb_Repeat_input"));

  // Back: the game mode in force is shown again.
  ASSERT_TRUE(d.Click("gamemodebtn"));
  EXPECT_EQ(BarPage(), 0);
  EXPECT_EQ(w.shown_profile_stem(), "hw2");
  EXPECT_EQ(gm.viewed_slot, 2);
  EXPECT_FALSE(d.IsVisible("gamemodebtn"));
  EXPECT_FALSE(d.IsVisible("gm_name_label"));
  EXPECT_TRUE(Card("krevo_gm_button_2")->IsChecked());

  // A software card: no game mode in view, so nothing reaches a device from its pages.
  wnd_->services().game_modes->ShowGameModeSettings("krevo_gm_button_4", 4);
  EXPECT_FALSE(gm.game_mode_view);
  EXPECT_EQ(w.GetViewedGameModeSlot(), -1);
  EXPECT_EQ(w.shown_profile_stem(), "sw1");
}

// The shown controls under `c` that stick out of their parent or of the window.
void CollectClipped(DuiLib::CControlUI* c, const DuiLib::RECT& window, std::vector<std::string>* out) {
  if (!c->IsVisible()) return;
  const DuiLib::RECT rc = c->GetPos();
  auto inside = [&rc](const DuiLib::RECT& outer) {
    return rc.left >= outer.left && rc.top >= outer.top && rc.right <= outer.right && rc.bottom <= outer.bottom;
  };
  DuiLib::CControlUI* parent = c->GetParent();
  if (rc.right > rc.left && rc.bottom > rc.top && (!inside(window) || (parent && !inside(parent->GetPos()))))
    out->push_back((c->GetName().IsEmpty() ? std::string(c->GetClass()) : c->GetName().str()) + " at " +
                   std::to_string(rc.left) + "," + std::to_string(rc.top) + "-" + std::to_string(rc.right) + "," +
                   std::to_string(rc.bottom));
  if (auto* box = static_cast<DuiLib::CContainerUI*>(c->GetInterface("Container")))
    for (int i = 0; i < box->GetCount(); ++i) CollectClipped(box->GetItemAt(i), window, out);
}

// Every card of each view and every device's bar entry is drawn whole, with more devices than
// the bar holds at full width.
TEST_F(GameModePageTest, EveryViewShowsItsCardsAndDeviceEntriesWhole) {
  plugged_ = sim::PlugDevices(bus_, "keyboard,mouse,T607,V22QN,V25QN,pad,headset");
  CMainWnd& w = OpenWith(List(4, 11));
  ASSERT_TRUE(RunUntil([&] {
    int connected = 0;
    auto* bar = static_cast<DuiLib::CContainerUI*>(w.FindControl("device_select_layout")->GetInterface("Container"));
    for (int i = 0; i < bar->GetCount(); ++i) {
      auto* e = static_cast<DuiLib::CDeviceOptionUI*>(bar->GetItemAt(i)->GetInterface("DeviceOption"));
      connected += e && e->IsConnected();
    }
    return connected == 7;
  })) << "the seven devices were never all in the bar";
  auto check = [&](const char* view) {
    auto& pm = w.GetPaintManager();
    pm.UpdateLayout();
    const DuiLib::SIZE size = pm.GetClientSize();
    const DuiLib::RECT window{0, 0, size.cx, size.cy};
    std::vector<std::string> clipped;
    for (const char* part : {"device_select_layout", "krevo_bar"})
      CollectClipped(w.FindControl(part), window, &clipped);
    EXPECT_EQ(clipped, std::vector<std::string>{}) << view;
    auto* bar = static_cast<DuiLib::CContainerUI*>(w.FindControl("device_select_layout")->GetInterface("Container"));
    int shown = 0;
    for (int i = 0; i < bar->GetCount(); ++i) shown += bar->GetItemAt(i)->IsVisible();
    EXPECT_EQ(shown, 7) << view << ": every device has its entry";
  };
  DuiLib::testing::UiDriver d(&w);
  check("hardware game modes");
  ASSERT_TRUE(d.Click("Software_gm_tab_option"));
  check("software game modes");
  EXPECT_EQ(Places("krevo_gm_page_layout_0_1"), "H10 H11 H12 H13 H14 A");
  ASSERT_TRUE(d.Click("Hardware_gm_tab_option"));
  ASSERT_TRUE(ClickZone("krevo_gm_button_0", &CWPButton::SelectZone));
  check("settings of the first game mode");
}

// The bar offers the devices of the view: a mouse with a game library in the library view, the
// other devices in the two others, whichever tab the user picks.
TEST_F(GameModePageTest, TheViewTabsOfferTheirOwnDevicesInTheBar) {
  plugged_ = sim::PlugDevices(bus_, "keyboard,V21QN");
  CMainWnd& w = OpenWith(List(2, 0));
  ASSERT_NE(V21QN(), nullptr);
  const int model =
      CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdV21QN, DeviceTypeMouse, kSubTypeModelCommand);
  DuiLib::CDeviceOptionUI* library_mouse = w.OptionEntry(static_cast<size_t>(model));
  DuiLib::CDeviceOptionUI* keyboard = w.DeviceEntry(1);
  ASSERT_TRUE(library_mouse && keyboard);
  ASSERT_TRUE(RunUntil([&] { return keyboard->IsConnected(); }));
  DuiLib::testing::UiDriver d(&w);
  ASSERT_TRUE(d.IsVisible("Q740_gm_tab_option"));
  for (const char* tab :
       {"Q740_gm_tab_option", "Software_gm_tab_option", "Q740_gm_tab_option", "Hardware_gm_tab_option"}) {
    ASSERT_TRUE(d.Click(tab));
    const bool library = std::string(tab) == "Q740_gm_tab_option";
    EXPECT_EQ(library_mouse->IsVisible(), library) << tab;
    EXPECT_EQ(library_mouse->IsSelected(), library) << tab;
    EXPECT_EQ(keyboard->IsVisible(), !library) << tab;
    EXPECT_TRUE(keyboard->IsConnected()) << tab;
  }
}

TEST_F(GameModePageTest, LeavingWithTheAdvisorsGameModeInForceKeepsItShown) {
  plugged_ = sim::PlugDevices(bus_, "T607");
  CMainWnd& w = OpenWith(List(2, 0));
  GameModeSlotState& gm = w.game_mode_state();
  gm.m_bSpecialGm = true;
  gm.special_kind = 0;
  gm.active_slot = 5;
  wnd_->services().game_modes->LeaveGameModeView();
  EXPECT_EQ(gm.viewed_slot, -1);
  EXPECT_TRUE(gm.game_mode_view);
  EXPECT_TRUE(gm.m_bSpecialGmSelected);
  EXPECT_TRUE(Card("krevo_gm_special")->IsChecked());
  EXPECT_FALSE(Card("krevo_gm_button_0")->IsChecked());
}

// A card's picture zone puts its slot in force: written to every device, the fixed rows included.
TEST_F(GameModePageTest, TheSlotInForceIsOnTheWireOfEveryDevice) {
  plugged_ = sim::PlugDevices(bus_, "pad,T607,V22QN");
  ASSERT_EQ(plugged_.size(), 3u);
  CMainWnd& w = OpenWith(List(4, 1));
  ASSERT_TRUE(T607() && V22QN());
  // The pad's fixed rows show the game library first; the user turns to the hardware game modes.
  DuiLib::testing::UiDriver driver(&w);
  ASSERT_TRUE(driver.Click("Hardware_gm_tab_option"));
  for (auto& d : plugged_) d->ClearRequests();
  ASSERT_TRUE(ClickZone("krevo_gm_button_2", &CWPButton::SwatchZone));
  EXPECT_EQ(w.game_mode_state().active_slot, 2);
  EXPECT_TRUE(Card("krevo_gm_button_2")->IsChecked());
  EXPECT_EQ(ReadJsonFile(ListPath())["GmHardwareSelectIndex"].asInt(), 2);
  for (auto& d : plugged_) EXPECT_EQ(ProfileWrites(*d), std::vector<int>{2}) << d->model().name;
  // The card in force again: nothing is sent.
  for (auto& d : plugged_) d->ClearRequests();
  ASSERT_TRUE(ClickZone("krevo_gm_button_2", &CWPButton::SwatchZone));
  for (auto& d : plugged_) EXPECT_TRUE(ProfileWrites(*d).empty()) << d->model().name;
  // A software card has no slot: the editor offers one, and cancelled, nothing changes.
  bool offered = false;
  WhenShown("GMEditWnd", [&](DuiLib::WindowImplBase* editor) {
    offered = true;
    EXPECT_TRUE(DuiLib::testing::UiDriver(editor).Click("cancel_btn"));
  });
  wnd_->services().game_modes->SelectGameMode(Card("krevo_gm_button_4"));
  EXPECT_TRUE(offered);
  EXPECT_EQ(w.game_mode_state().active_slot, 2);
  for (auto& d : plugged_) EXPECT_TRUE(ProfileWrites(*d).empty()) << d->model().name;
}

// A mouse that switched its own profile (its profile button) takes the other devices along.
TEST_F(GameModePageTest, AProfileAMouseReportsIsAdoptedAndWrittenToTheOthers) {
  plugged_ = sim::PlugDevices(bus_, "T607,V22QN");
  CMainWnd& w = OpenWith(List(4, 0));
  CZolvarisUSBDevice* keyboard_object = T607();
  CZolvarisUSBDevice* mouse_object = V22QN();
  ASSERT_TRUE(keyboard_object && mouse_object);
  for (auto& d : plugged_) d->ClearRequests();
  plugged_[1]->ChangeProfile(3);
  ASSERT_TRUE(RunUntil([&] { return w.game_mode_state().active_slot == 3; }));
  EXPECT_TRUE(Card("krevo_gm_button_3")->IsChecked());
  EXPECT_EQ(w.shown_profile_stem(), "hw3");
  EXPECT_EQ(w.game_mode_state().previous_active_slot, 3);
  EXPECT_EQ(keyboard_object->GetProfileName(), "hw3");
  EXPECT_EQ(mouse_object->GetProfileName(), "hw3");
  ASSERT_TRUE(RunUntil([&] { return !ProfileWrites(*plugged_[0]).empty(); }));
  EXPECT_EQ(ProfileWrites(*plugged_[0]), std::vector<int>{3});
  EXPECT_EQ(ReadJsonFile(ListPath())["GmHardwareSelectIndex"].asInt(), 3);
  // A profile number no hardware game mode has changes nothing.
  wnd_->services().game_modes->ApplyGameModeSlot(6, 1);
  EXPECT_EQ(w.game_mode_state().active_slot, 3);
}

TEST_F(GameModePageTest, ARestartKeepsTheCardAndItsProfile) {
  plugged_ = sim::PlugDevices(bus_, "T607");
  {
    OpenWith(List(3, 0));
    ASSERT_NE(T607(), nullptr);
    ASSERT_TRUE(ClickZone("krevo_gm_button_1", &CWPButton::SwatchZone));
    Destroy();
  }
  CMainWnd& w = Open();
  CZolvarisUSBDevice* keyboard_object = T607();
  ASSERT_NE(keyboard_object, nullptr);
  EXPECT_EQ(w.game_mode_state().active_slot, 1);
  EXPECT_TRUE(Card("krevo_gm_button_1")->IsChecked());
  EXPECT_EQ(w.shown_profile_stem(), "hw1");
  EXPECT_EQ(keyboard_object->GetProfileName(), "hw1");
}

// A profile read while a game-library card is shown: the mice in driver mode take the selected
// library entry's profile and keep what they read in it; the hardware game modes stay as they are.
TEST_F(GameModePageTest, AProfileReadInTheLibraryViewGoesToTheLibraryEntry) {
  Json::Value library = List(0, 2, 1);
  ASSERT_TRUE(WriteJsonFile(GetUserDataFolder() + "krevo_gm_Q740.config", library));
  for (const char* stem : {"sw0", "sw1"})
    ASSERT_TRUE(WriteJsonFile(GetUserDataFolder() + stem + ".json",
                              ReadJsonFile(GetDefaultDataFolder() + "DefaultQ740Game.json")));
  plugged_ = sim::PlugDevices(bus_, "V21QN");
  CMainWnd& w = OpenWith(List(3, 0, 2));
  auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(V21QN());
  ASSERT_NE(mouse, nullptr);
  ASSERT_TRUE(mouse->IsDriverMode());
  wnd_->services().game_modes->ShowGameLibrarySettings("krevo_gm_Q740_button_0", 0);
  ASSERT_TRUE(w.library_view());
  EXPECT_EQ(w.library_profile_stem(), "sw0");
  EXPECT_EQ(mouse->GetCurrentProfile(), 0) << "the entry shown is not the selected one";

  const int active = w.game_mode_state().active_slot;
  mouse->SetProfileRead(1);
  os::SendMessage(w.GetHWND(), WM_DEVICE_PROFILE_READ, 0, 0);
  EXPECT_EQ(mouse->GetProfileName(), "sw1") << "the selected entry's";
  EXPECT_EQ(w.library_profile_stem(), "sw1");
  EXPECT_EQ(mouse->GetCurrentProfile(), 1);
  EXPECT_FALSE(mouse->IsProfileRead());
  EXPECT_TRUE(Card("krevo_gm_Q740_button_1")->IsChecked());
  EXPECT_EQ(ReadJsonFile(GetUserDataFolder() + "sw1.json")["Device"][6]["DPIStages"]["StageActive"].asInt(),
            mouse->GetCurrentDpiStage());
  EXPECT_EQ(w.game_mode_state().active_slot, active) << "no hardware game mode adopted";
}

}  // namespace
}  // namespace kavulo::test
