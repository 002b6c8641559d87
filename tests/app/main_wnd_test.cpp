// The main window built from the real skin: controls it keeps, dispatch of notifications and
// messages, the power gate, timers, tray, language and placement.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/data_folders.h"
#include "device/json_file.h"
#include "main_wnd_fixture.h"
#include "platform/core/trace.h"
#include "platform/os/process.h"
#include "platform/ui/icons.h"
#include "platform/ui/status_notifier.h"
#include "platform/ui/testing/panel.h"
#include "platform/ui/testing/session_bus.h"
#include "tests/support/fake_logind.h"

namespace kavulo::test {
namespace {

using DuiLib::CControlUI;

TEST_F(MainWndTest, SkinHoldsEveryControlTheWindowKeeps) {
  CMainWnd& w = Open();
  for (int i = 0; i < 9; ++i) EXPECT_NE(w.title_button(i), nullptr) << i;
  EXPECT_EQ(w.keyboard_led_count(), 126u);
  EXPECT_EQ(w.mouse_led_count(), 26u);
  EXPECT_EQ(w.pad_led_count(), 15u);
  EXPECT_EQ(w.hub_led_count(), 12u);
  EXPECT_EQ(w.headset_led_count(), 1u);
  for (const char* name :
       {"control_light_status", "setting_progress", "No_device_Link", "special_gm_top", "str_test",
        "krevo_kb_Repeat_input", "repeat_delay_time_label", "device_select_layout", "krevo_device_switch", "krevo_bar",
        "gm_name_label", "root", "krevo_mouse_correct_btn", "Krevomp_dkey_3_7", "krevoms_dkey_0_7", "krevoms_key_2"})
    EXPECT_NE(w.GetPaintManager().FindControl(name), nullptr) << name;
  CControlUI* key = w.GetPaintManager().FindControl("krevoms_dkey_25");
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->IsChangerColor());
  EXPECT_EQ(g_MainWindowHandle.load(), w.GetHWND());
  EXPECT_TRUE(w.tray().IsVisible());
  EXPECT_EQ(w.tray().GetTooltipText(), "Dovra");
  // The window's and the tray's icon: the skin's own pictures, in each size offered.
  EXPECT_EQ(w.GetIcon(), CMainWnd::kIconId);
  EXPECT_EQ(w.tray().GetIconId(), CMainWnd::kIconId);
  const std::vector<DuiLib::UiImage> icon = DuiLib::IconPictures(CMainWnd::kIconId);
  ASSERT_EQ(icon.size(), std::size(kProgramIconSizes));
  for (size_t i = 0; i < icon.size(); ++i) {
    EXPECT_EQ(icon[i].width, kProgramIconSizes[i]);
    EXPECT_EQ(icon[i].height, kProgramIconSizes[i]);
  }
  EXPECT_TRUE(w.init_done());
  EXPECT_EQ(log_.Count("gm page"), 1);
  EXPECT_EQ(log_.Count("pages"), 1);
  // The whole window paints.
  DuiLib::testing::UiDriver ui(&w);
  EXPECT_TRUE(ui.RenderPng((dir_ / "main.png").string()));
}

TEST_F(MainWndTest, BuilderCallbackMatchesNamesWithoutCase) {
  CMainWnd& w = Open();
  CControlUI* hub = w.CreateControl("KREVO_HUB_ui");
  ASSERT_NE(hub, nullptr);
  EXPECT_NE(w.GetPaintManager().FindSubControlByName(hub, "krevohub_key_11"), nullptr);
  delete hub;
  EXPECT_EQ(w.CreateControl("Button"), nullptr);          // the library's own classes
  EXPECT_EQ(w.CreateControl("CircleProgress"), nullptr);  // not registered here
  CControlUI* key = w.CreateControl("devicekeybutton");   // registered by its class name
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key->GetClass(), "DeviceKeyButton");
  delete key;
}

TEST_F(MainWndTest, NotificationsReachTheirHandlersOnce) {
  CMainWnd& w = Open();
  log_.Clear();
  CControlUI* any = w.GetPaintManager().FindControl("root");
  for (const char* type : {"click_wpremove", "click_wpadd", "click_wpedit", "click_wpselect", "unknowntype"})
    w.GetPaintManager().SendNotify(any, type);
  EXPECT_EQ(log_.calls(), (std::vector<std::string>{"wpremove", "wpadd", "wpedit", "wpselect"}));
  // The close button hides the window (the program lives in the tray); it runs once.
  os::ShowWindow(w.GetHWND(), os::ShowCommand::Show);
  DuiLib::testing::UiDriver ui(&w);
  ASSERT_TRUE(ui.Click("closebtn"));
  ui.Pump(50);
  EXPECT_TRUE(os::IsWindow(w.GetHWND()));
  EXPECT_FALSE(os::IsWindowVisible(w.GetHWND()));
}

TEST_F(MainWndTest, CaptionDragsButItsButtonsStayButtons) {
  CMainWnd& w = Open();
  w.GetPaintManager().UpdateLayout();
  os::Rect rc;
  ASSERT_TRUE(os::GetWindowRect(w.GetHWND(), &rc));
  auto hit = [&](int x, int y) {
    return os::SendMessage(w.GetHWND(), DuiLib::WM_NCHITTEST, 0,
                           static_cast<LPARAM>(((rc.top + y) & 0xFFFF) << 16 | ((rc.left + x) & 0xFFFF)));
  };
  EXPECT_EQ(hit(100, 20), DuiLib::HTCAPTION);
  const DuiLib::RECT close = w.GetPaintManager().FindControl("closebtn")->GetPos();
  EXPECT_EQ(hit((close.left + close.right) / 2, (close.top + close.bottom) / 2), DuiLib::HTCLIENT);
  EXPECT_EQ(hit(100, 200), DuiLib::HTCLIENT);
}

TEST_F(MainWndTest, LightingHandOverFollowsTheOtherProgram) {
  CMainWnd& w = Open();
  UINT handover = ProgramMessages().lighting_handover.load();
  auto* box = static_cast<DuiLib::CCheckBoxUI*>(
      w.GetPaintManager().FindControl("control_light_status")->GetInterface("CheckBox"));
  struct Case {
    WPARAM w;
    LPARAM l;
    int flag;
    bool checked;
    const char* pushed;
  };
  for (const Case& c : {Case{1, 0, 0, true, "lights 0"}, Case{1, 2, 0, true, "lights 0"},
                        Case{1, 1, 1, false, "lights 1"}, Case{0, 0, 1, false, nullptr}}) {
    log_.Clear();
    os::SendMessage(w.GetHWND(), handover, c.w, c.l);
    EXPECT_EQ(w.lighting_control(), c.flag);
    EXPECT_EQ(box->IsSelected(), c.checked);
    if (c.pushed)
      EXPECT_EQ(log_.Count(c.pushed), 1);
    else
      EXPECT_TRUE(log_.calls().empty());
  }
}

TEST_F(MainWndTest, ActivationAndHoverSetTheRedrawFlag) {
  CMainWnd& w = Open();
  log_.Clear();
  os::SendMessage(w.GetHWND(), os::WM_ACTIVATE, 0, 0);
  os::SendMessage(w.GetHWND(), DuiLib::WM_MOUSEHOVER, 0, 0);
  EXPECT_EQ(w.panel_redraw(), 1);
  os::SendMessage(w.GetHWND(), DuiLib::WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(w.panel_redraw(), 0);
  os::SendMessage(w.GetHWND(), os::WM_ACTIVATE, 2, 0);
  EXPECT_EQ(w.window_active(), 1);
  os::SendMessage(w.GetHWND(), DuiLib::WM_MOUSELEAVE, 0, 0);  // active: leave changes nothing
  EXPECT_EQ(w.panel_redraw(), 1);
  EXPECT_EQ(log_.calls(), (std::vector<std::string>{"redraw 0", "redraw 1", "redraw 0", "redraw 1"}));
}

TEST_F(MainWndTest, SuspendHoldsDeviceEventsUntilResume) {
  CMainWnd& w = Open();
  // Row 4 holds a keyboard's command collection (the test plays the detection's part).
  w.StopWorkerThreads();
  plugged_ = sim::PlugDevices(bus_, "keyboard");
  std::vector<DeviceIdentity> rows(HidInterfaceTable.begin(), HidInterfaceTable.end());
  rows[4].present = 1;
  rows[4].path = sim::FindCollectionPath(bus_, *plugged_[0], plugged_[0]->command_collection());
  w.device_rows().SetRows(rows);
  TraceCapture trace;
  log_.Clear();
  os::SendMessage(w.GetHWND(), os::WM_POWERBROADCAST, os::PBT_APMSUSPEND, 0);
  EXPECT_EQ(g_PowerGate.load(), 0);
  os::SendMessage(w.GetHWND(), WM_MAIN_DEVICE_ADDED_MSG, 4, 0);
  os::SendMessage(w.GetHWND(), WM_MAIN_DEVICE_REMOVED_MSG, 4, 0);
  os::SendMessage(w.GetHWND(), WM_MAIN_SCENE_ADVICE_MSG, 1, 0);  // other private messages are dropped
  EXPECT_EQ(w.pending_device_events(), 2u);
  EXPECT_FALSE(trace.Contains("device row 4 arrived"));
  os::SendMessage(w.GetHWND(), os::WM_POWERBROADCAST, os::PBT_APMRESUMEAUTOMATIC, 0);
  EXPECT_EQ(w.pending_device_events(), 0u);
  auto lines = trace.lines();
  size_t arrived = lines.size(), removed = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("device row 4 arrived") != std::string::npos) arrived = i;
    if (lines[i].find("device row 4 removed") != std::string::npos) removed = i;
  }
  EXPECT_LT(arrived, removed);
  EXPECT_LT(removed, lines.size());
  // The arrival replayed shows the keyboard (its synchro checks saved), its removal leaves no
  // device in the bar: the synchro checks are saved cleared and the game-mode view is left.
  std::vector<std::string> calls = log_.calls();
  std::erase_if(calls, [](const std::string& c) { return c.rfind("redraw", 0) == 0; });  // the wake-up's activation
  EXPECT_EQ(calls, (std::vector<std::string>{"lights 0", "lights 1", "SaveSynchroFlags", "SaveSynchroFlags",
                                             "LeaveGameModeView"}));
  EXPECT_FALSE(w.channel(CMainWnd::kKeyboard).IsOpen());
}

// The system's sleep, as logind announces it on the system bus, suspends the window (the lights
// handed back before the machine may sleep, device events held) and its wake-up resumes it.
TEST_F(MainWndTest, TheSystemsSleepSuspendsTheWindowUntilItWakesUp) {
  DuiLib::testing::PrivateBus system_bus(dir_.path().string(), /*system=*/true);
  ASSERT_TRUE(system_bus.ok()) << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
  FakeLogind logind(system_bus.address());
  ASSERT_TRUE(logind.ok());
  CMainWnd& w = Open();
  auto sleep = FollowSystemSleep(w.GetHWND(), system_bus.address());
  ASSERT_TRUE(RunUntil([&] { return sleep->watching() && logind.locks_held() == 1; }));
  log_.Clear();
  ASSERT_TRUE(logind.Announce(true));
  ASSERT_TRUE(RunUntil([&] { return g_PowerGate.load() == 0; }));
  // The previews the window's showing asked for may come late on a loaded machine.
  std::vector<std::string> calls = log_.calls();
  std::erase_if(calls, [](const std::string& c) { return c.rfind("previews", 0) == 0; });
  EXPECT_EQ(calls, std::vector<std::string>{"lights 0"});
  EXPECT_TRUE(RunUntil([&] { return logind.locks_held() == 0; }));
  // A device plugged while the machine sleeps waits for the wake-up.
  plugged_ = sim::PlugDevices(bus_, "keyboard");
  ASSERT_TRUE(RunUntil([&] { return w.pending_device_events() > 0; }));
  EXPECT_FALSE(w.channel(CMainWnd::kKeyboard).IsOpen());
  ASSERT_TRUE(logind.Announce(false));
  ASSERT_TRUE(RunUntil([&] { return g_PowerGate.load() == 1 && w.channel(CMainWnd::kKeyboard).IsOpen(); }));
  EXPECT_EQ(log_.Count("lights 1"), 1);
  EXPECT_EQ(w.pending_device_events(), 0u);
  EXPECT_TRUE(RunUntil([&] { return logind.locks_held() == 1; }));
}

// A device-opened timer shows the kind's previews once and asks for an update recheck; the frames
// themselves are the light loops'. The workers are stopped, so that no update pass takes the
// recheck and no loop asks for previews.
TEST_F(MainWndTest, DeviceOpenedTimerShowsThePreviewsOnceAndArmsTheRecheck) {
  CMainWnd& w = Open();
  w.StopWorkerThreads();
  UpdateRecheckEvent().ResetEvent();
  const int before = log_.Count("previews 2");
  os::SendMessage(w.GetHWND(), os::WM_TIMER, TIMER_MAIN_PAD_OPENED, 0);
  EXPECT_TRUE(UpdateRecheckEvent().IsSet());
  ASSERT_TRUE(RunUntil([&] { return log_.Count("previews 2") > before; }));
  // Many asks before the follow-up fires make one pass: the timer is armed once and not again.
  const int shown = log_.Count("previews 2");
  for (int i = 0; i < 3; ++i) w.RequestLightFrame(LightKind::Pad);
  ASSERT_TRUE(RunUntil([&] { return log_.Count("previews 2") > shown; }));
  EXPECT_FALSE(os::KillTimer(w.GetHWND(), TIMER_MAIN_PAD_LIGHT_FOLLOWUP));
  EXPECT_EQ(log_.Count("previews 2"), shown + 1);
  EXPECT_EQ(log_.Count("frame 2"), 0);
  // Without the lighting nothing is shown: the follow-up fires before a later timer that logs.
  w.SetLightingControl(0);
  w.RequestLightFrame(LightKind::Pad);
  const int polls = log_.Count("battery");
  os::SetTimer(w.GetHWND(), TIMER_MAIN_BATTERY_POLL, 50);
  ASSERT_TRUE(RunUntil([&] { return log_.Count("battery") > polls; }));
  EXPECT_EQ(log_.Count("previews 2"), shown + 1);
}

TEST_F(MainWndTest, SpecialGameModeAnimationSendsByKind) {
  CMainWnd& w = Open();
  struct Case {
    int kind;
    const char* sent;
  };
  for (const Case& c : {Case{1, "special 2,1"}, Case{2, "special 2,2"}, Case{3, "special 2,3"}, Case{4, "special 0,3"},
                        Case{0, "special 2,3"}}) {
    w.game_mode_state().special_kind = c.kind;
    log_.Clear();
    os::SendMessage(w.GetHWND(), os::WM_TIMER, TIMER_MAIN_SPECIAL_GM_ANIMATION, 0);
    EXPECT_EQ(log_.calls(), std::vector<std::string>{c.sent}) << c.kind;
  }
  EXPECT_FALSE(w.GetPaintManager().FindControl("special_gm_top")->IsVisible());
}

TEST_F(MainWndTest, BatteryPollRearmsItself) {
  CMainWnd& w = Open();
  log_.Clear();
  os::SendMessage(w.GetHWND(), os::WM_TIMER, TIMER_MAIN_BATTERY_POLL, 0);
  EXPECT_EQ(log_.Count("battery"), 1);
  // An unknown id is killed and does not come back.
  os::SetTimer(w.GetHWND(), 4242, 1);
  os::RunMessagesFor(20);
  EXPECT_EQ(log_.Count("battery"), 1);
}

TEST_F(MainWndTest, TrayMenuOpensAboveTheCursorAndExitEndsTheProgram) {
  CMainWnd& w = Open();
  os::SetCursorPosForTest({400, 500});
  ASSERT_TRUE(w.tray().RaiseMouseEvent(os::WM_RBUTTONUP));
  os::RunMessagesFor(40);
  ASSERT_NE(w.open_menu(), nullptr);
  os::Rect rc;
  ASSERT_TRUE(os::GetWindowRect(w.open_menu()->GetHWND(), &rc));
  EXPECT_EQ(rc.bottom <= 450 || rc.top == 450, true);
  DuiLib::CMenuWnd* first = w.open_menu();
  ASSERT_TRUE(w.tray().RaiseMouseEvent(os::WM_RBUTTONUP));
  os::RunMessagesFor(40);
  EXPECT_NE(w.open_menu(), nullptr);
  EXPECT_EQ(DuiLib::CMenuWnd::GetOpenMenus().size(), 1u);
  (void)first;
  // A menu the user closes goes away by itself; the next right click opens a new one.
  os::SendMessage(w.open_menu()->GetHWND(), os::WM_KEYDOWN, DuiLib::VK_ESCAPE, 0);
  os::PumpMessages(50);
  EXPECT_EQ(w.open_menu(), nullptr);
  ASSERT_TRUE(w.tray().RaiseMouseEvent(os::WM_RBUTTONUP));
  os::RunMessagesFor(40);
  ASSERT_NE(w.open_menu(), nullptr);
  ASSERT_TRUE(DuiLib::testing::UiDriver::ChooseMenuItem("exit"));
  os::PumpMessages(200);
  EXPECT_FALSE(os::IsWindow(w.GetHWND()));
  EXPECT_TRUE(os::QuitPending());
  for (int slot = 0; slot < kWorkerSlotCount; ++slot) EXPECT_FALSE(w.worker_running(slot)) << slot;
}

// A desktop panel draws the tray menu itself from what the icon offers on the session bus: the
// menu window's items in the window's language, and its "exit" ends the program the same way.
TEST_F(MainWndTest, APanelShowsTheTrayMenuInEachLanguageAndItsExitEndsTheProgram) {
  DuiLib::testing::PrivateBus session(dir_.path().string());
  ASSERT_TRUE(session.ok()) << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
  setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
  DuiLib::UseStatusNotifierTray(true);
  sd_bus* panel = nullptr;
  CMainWnd& w = Open();
  ASSERT_NE(w.tray().GetBusItem(), nullptr);
  const std::string item = w.tray().GetBusItem()->Service();
  ASSERT_GE(sd_bus_open_user(&panel), 0);
  EXPECT_EQ(DuiLib::testing::MenuPathOf(panel, item), DuiLib::StatusNotifierItem::kMenuPath);
  int32_t exit_id = -1;
  for (auto [index, label] : {std::pair{0, "退出"}, {2, "結束"}, {1, "Exit"}}) {
    os::SendMessage(w.GetHWND(), WM_MAIN_LANGUAGE_CHANGED_MSG, index, 0);
    const auto layout = DuiLib::testing::ReadMenuLayout(panel, item);
    ASSERT_TRUE(layout.ok) << index;
    ASSERT_EQ(layout.items.size(), 1u) << index;
    EXPECT_EQ(layout.items[0].props.at("label"), label) << index;
    exit_id = layout.items[0].id;
  }
  EXPECT_EQ(DuiLib::testing::SendMenuEvent(panel, item, exit_id), "");
  EXPECT_TRUE(RunUntil([&] { return !os::IsWindow(w.GetHWND()); }));
  EXPECT_TRUE(os::QuitPending());
  for (int slot = 0; slot < kWorkerSlotCount; ++slot) EXPECT_FALSE(w.worker_running(slot)) << slot;
  sd_bus_flush_close_unref(panel);
  DuiLib::UseStatusNotifierTray(false);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(MainWndTest, TrayLeftClickShowsAndHides) {
  CMainWnd& w = Open();
  ASSERT_TRUE(os::IsWindowVisible(w.GetHWND()));
  w.ShowWindow(false);
  w.tray().RaiseMouseEvent(os::WM_LBUTTONUP);
  os::PumpMessages(100);
  EXPECT_TRUE(os::IsWindowVisible(w.GetHWND()));
  w.tray().RaiseMouseEvent(os::WM_LBUTTONUP);
  os::PumpMessages(100);
  EXPECT_FALSE(os::IsWindowVisible(w.GetHWND()));
}

TEST_F(MainWndTest, LanguageSwitchChangesTextsAndIsKept) {
  CMainWnd& w = Open();
  DuiLib::testing::UiDriver ui(&w);
  os::SendMessage(w.GetHWND(), WM_MAIN_LANGUAGE_CHANGED_MSG, 1, 0);
  EXPECT_EQ(w.language_index(), 1);
  EXPECT_EQ(ui.Text("No_device_Link"), "No device connected");
  EXPECT_EQ(os::GetSettingString("SOFTWARE\\Dovra", "LANGUAGE").value_or(""), "1033");
  EXPECT_EQ(w.LoadLanguageSetting(), 1);
  EXPECT_EQ(ui.Text("repeat_delay_time_label"), "Repeat delay: 250ms");
  os::SendMessage(w.GetHWND(), WM_MAIN_LANGUAGE_CHANGED_MSG, 2, 0);
  EXPECT_EQ(ui.Text("No_device_Link"), "未連接裝置");
  EXPECT_EQ(w.LoadLanguageSetting(), 2);
  // A language the list does not offer keeps the current one.
  os::SendMessage(w.GetHWND(), WM_MAIN_LANGUAGE_CHANGED_MSG, 9, 0);
  EXPECT_EQ(w.language_index(), 2);
  EXPECT_EQ(os::GetSettingString("SOFTWARE\\Dovra", "LANGUAGE").value_or(""), "1028");
  // An id the list does not hold gives index 1.
  os::SetSettingString("SOFTWARE\\Dovra", "LANGUAGE", "4242");
  EXPECT_EQ(w.LoadLanguageSetting(), 1);
}

// A language list of the wrong shape is no list: the stored choice falls back, nothing throws.
TEST_F(MainWndTest, LanguageListOfTheWrongShapeGivesTheFallback) {
  CMainWnd& w = Open();
  os::SetSettingString("SOFTWARE\\Dovra", "LANGUAGE", "1033");
  std::filesystem::create_directories(dir_ / "DefaultData");
  SetProgramFolderForTest((dir_ / "").string());
  struct Case {
    const char* text;
    int index;
  };
  for (const Case& c : {Case{"[1, 2]", 1}, Case{"{\"Language\": 3}", 1}, Case{"{\"Language\": [7, null]}", 1},
                        Case{"{\"Language\": [{\"Language_ID\": \"1033\"}, {\"Language_ID\": 1033}]}", 1},
                        Case{"{\"Language\": [{\"Language_ID\": 1033}]}", 0}}) {
    ASSERT_TRUE(AtomicWriteFile(dir_ / "DefaultData" / "Language.config", c.text));
    int index = -1;
    EXPECT_NO_THROW(index = w.LoadLanguageSetting()) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
  }
  SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
}

TEST(LanguageFont, ChosenByIndexAndPrevious) {
  struct Case {
    int index, previous;
    const char* font;
  };
  for (const Case& c :
       {Case{1, 15, "Verdana"}, Case{3, 1, nullptr}, Case{0, 3, "汉仪菱心体简"}, Case{2, 1, "Noto Sans CJK TC Regular"},
        Case{15, 2, "Noto Sans Thai"}, Case{4, -1, "Verdana"}}) {
    const char* f = ChooseLanguageFont(c.index, c.previous);
    if (!c.font)
      EXPECT_EQ(f, nullptr) << c.index;
    else
      EXPECT_STREQ(f, c.font) << c.index;
  }
}

TEST(UiDpi, ChosenByMonitorSize) {
  EXPECT_EQ(ChooseUiDpi(2560, 1440), 144);
  EXPECT_EQ(ChooseUiDpi(2880, 1800), 144);
  EXPECT_EQ(ChooseUiDpi(3840, 2160), 192);
  EXPECT_EQ(ChooseUiDpi(1920, 1200), 96);
}

TEST_F(MainWndTest, PlacementScalesToTheMonitorAndDpiChangeRescales) {
  os::SetMonitorsForTest({{{0, 0, 2560, 1440}, {0, 0, 2560, 1400}}});
  CMainWnd& w = Open();
  os::RunMessagesFor(150);  // the placement timer, 100 ms after start-up
  EXPECT_EQ(w.ui_dpi(), 144);
  EXPECT_EQ(w.GetPaintManager().GetDPIObj()->GetDPI(), 144);
  os::Rect rc;
  ASSERT_TRUE(os::GetWindowRect(w.GetHWND(), &rc));
  EXPECT_EQ(rc.width(), 1200);  // 800 x 572 at 144 DPI
  EXPECT_EQ(rc.height(), 858);
  EXPECT_TRUE(os::IsWindowVisible(w.GetHWND()));  // shown it was, shown it stays
  os::Rect suggested{10, 10, 1210, 868};
  os::SendMessage(w.GetHWND(), os::WM_DPICHANGED, 120 | (120 << 16), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(w.GetPaintManager().GetDPIObj()->GetDPI(), 120);
  EXPECT_EQ(w.ui_dpi(), 144);
  os::SetMonitorsForTest({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
}

TEST_F(MainWndTest, StartInTheTrayNeedsTwoWakeUpsButASecondStartShows) {
  CMainWnd& w = Open(/*start_hidden=*/true);
  for (int i = 0; i < 100 && !w.first_scan_done(); ++i) os::RunMessagesFor(10);
  ASSERT_TRUE(w.first_scan_done());
  os::RunMessagesFor(20);
  EXPECT_FALSE(os::IsWindowVisible(w.GetHWND()));  // the scan did not show it
  // A device arrival's wake-up first only clears the switch, the next one shows.
  w.WakeMainWindow(0);
  EXPECT_FALSE(w.start_hidden());
  EXPECT_FALSE(os::IsWindowVisible(w.GetHWND()));
  w.WakeMainWindow(0);
  EXPECT_TRUE(os::IsWindowVisible(w.GetHWND()));
  // Brought to the front: on top for a moment only.
  EXPECT_TRUE(os::IsTopmost(w.GetHWND()));
  EXPECT_TRUE(RunUntil([&] { return !os::IsTopmost(w.GetHWND()); }));
  // Started in the tray again: a second start of the program shows the window at once.
  w.ShowWindow(false);
  w.SetStartHidden(true);
  os::SendMessage(w.GetHWND(), ProgramMessages().shell.load(), 0, 1);
  EXPECT_TRUE(os::IsWindowVisible(w.GetHWND()));
  EXPECT_FALSE(w.start_hidden());
}

// Threads of this process now.
size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST_F(MainWndTest, StartUpShowsTheWindowAfterTheFirstFullScan) {
  PlugAll();
  TraceCapture trace;
  const size_t threads_before = ThreadCount();
  CMainWnd& w = Open();
  EXPECT_TRUE(w.first_scan_done());
  EXPECT_TRUE(os::IsWindowVisible(w.GetHWND()));
  EXPECT_GT(w.CountConnectedDevices(), 0);
  EXPECT_TRUE(trace.Contains("arrived"));
  // One light clock (slot 5) serves the light loops of every kind and the synchronised one.
  for (int slot : {0, 1, 2, 3, 4, 5, 12}) EXPECT_TRUE(w.worker_running(slot)) << slot;
  for (int slot : {6, 7, 8, 9, 10, 11, 13, 19}) EXPECT_FALSE(w.worker_running(slot)) << slot;
  os::DestroyWindow(w.GetHWND());
  for (int slot = 0; slot < kWorkerSlotCount; ++slot) EXPECT_FALSE(w.worker_running(slot)) << slot;
  EXPECT_EQ(ThreadCount(), threads_before);  // the shut-down leaves no thread behind
}

// A stand-in calibration window that records what the main window sends it.
struct RecordingWindow {
  std::vector<UINT> received;
  HWND hwnd = os::CreateWindowObject({}, [this](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= 0xC00 && m < 0xD00) received.push_back(m);
    return os::DefWindowProc(h, m, w, l);
  });
  ~RecordingWindow() { os::DestroyWindow(hwnd); }
};

TEST_F(MainWndTest, CalibrationWithoutMouseReportsFailureAndSuspendsNothing) {
  CMainWnd& w = Open();
  RecordingWindow calib;
  w.SetChildWindows(nullptr, nullptr, calib.hwnd, nullptr);
  os::SendMessage(w.GetHWND(), WM_CORRECT_START_MSG, 0, 0);
  EXPECT_FALSE(w.calibrating());
  EXPECT_FALSE(w.channel(CMainWnd::kWiredMouse).IsSuspended());
  EXPECT_EQ(calib.received, std::vector<UINT>{WM_CORRECT_FAIL_MSG});
  w.SetChildWindows(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(MainWndTest, CalibrationRunsOnTheWiredMouse) {
  PlugAll();
  CMainWnd& w = Open();
  std::string path = sim::FindCollectionPath(bus_, *plugged_[1], plugged_[1]->command_collection());
  ASSERT_TRUE(w.channel(CMainWnd::kWiredMouse).OpenPath(path));
  RecordingWindow calib;
  w.SetChildWindows(nullptr, nullptr, calib.hwnd, nullptr);
  os::SendMessage(w.GetHWND(), WM_CORRECT_START_MSG, 0, 0);
  EXPECT_TRUE(w.calibrating());
  EXPECT_TRUE(w.channel(CMainWnd::kWiredMouse).IsSuspended());
  EXPECT_EQ(plugged_[1]->calibrations(), 1);
  os::SendMessage(w.GetHWND(), WM_CORRECT_DONE_MSG, 0, 0);
  EXPECT_FALSE(w.calibrating());
  EXPECT_FALSE(w.channel(CMainWnd::kWiredMouse).IsSuspended());
  EXPECT_EQ(calib.received, std::vector<UINT>{WM_CORRECT_DONE_MSG});
  EXPECT_FALSE(os::KillTimer(w.GetHWND(), TIMER_MAIN_CALIBRATION_TIMEOUT)) << "its time-out ends with it";
  // The two bytes go to the active slot's record.
  w.game_mode_state().active_slot = 1;
  os::SendMessage(w.GetHWND(), WM_CORRECT_APPLY_MSG, 0x1234, 0x56);
  EXPECT_EQ(plugged_[1]->memory(128 + 66, 2), (std::vector<uint8_t>{0x34, 0x56}));
  w.SetChildWindows(nullptr, nullptr, nullptr, nullptr);
}

// The capture messages carry a pointer to a key record in lParam inside the program: another
// program of the user cannot deliver one, whatever its lParam.
TEST_F(MainWndTest, AnotherProgramCannotSendACaptureMessage) {
  Open();
  std::vector<std::pair<UINT, LPARAM>> received;
  HWND other = os::CreateWindowObject({}, [&](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= os::kFirstRegisteredMessage) received.emplace_back(m, l);
    return os::DefWindowProc(h, m, w, l);
  });
  TraceCapture trace;
  for (const char* name : {"WM_HOOK_KEY_SINGLEKEY_MSG", "UWM_MOUSEMOVE_USER_MSG"}) {
    SCOPED_TRACE(name);
    const UINT id = os::RegisterWindowMessage(name);
    ASSERT_NE(id, 0u);
    os::StartedProcess sender;
    ASSERT_TRUE(os::StartProcess(std::string(KAVULO_TEST_BIN_DIR) + "tests/os_helper",
                                 {"broadcast", name, "0", std::to_string(0x4141414141414141)},
                                 {.wait = true, .wait_timeout_ms = 10000}, &sender));
    EXPECT_EQ(sender.exit_code, 1) << "no program took it";
    char refused[96];
    std::snprintf(refused, sizeof refused, "registered message 0x%X is not public here", id);
    EXPECT_TRUE(RunUntil([&] { return trace.Contains(refused); }));
  }
  os::RunMessagesFor(50);
  EXPECT_TRUE(received.empty());
  os::DestroyWindow(other);
}

// A calibration the mouse never reports on (pulled, asleep) ends all the same: when a mouse
// channel is closed by a removal and after its time-out. The window hears of a failure, and no
// mouse channel stays suspended, also once the mouse is back.
TEST_F(MainWndTest, AnInterruptedCalibrationEndsAndLeavesNoChannelSuspended) {
  CMainWnd& w = Open();
  // The test plays the detection's part: nobody listens to the mouse's reports.
  w.StopWorkerThreads();
  plugged_ = sim::PlugDevices(bus_, "mouse");
  const size_t kWiredRow = 1;
  auto arrive = [&] {
    std::vector<DeviceIdentity> rows = w.device_list();
    rows[kWiredRow].present = 1;
    rows[kWiredRow].path = sim::FindCollectionPath(bus_, *plugged_[0], plugged_[0]->command_collection());
    w.device_rows().SetRows(rows);
    os::SendMessage(w.GetHWND(), WM_MAIN_DEVICE_ADDED_MSG, kWiredRow, 0);
  };
  struct Case {
    const char* what;
    std::function<void()> interrupt;
  };
  const Case cases[] = {
      {"time-out",
       [&] {
         ASSERT_TRUE(os::KillTimer(w.GetHWND(), TIMER_MAIN_CALIBRATION_TIMEOUT)) << "armed by the start";
         os::SendMessage(w.GetHWND(), os::WM_TIMER, TIMER_MAIN_CALIBRATION_TIMEOUT, 0);
       }},
      {"mouse pulled",
       [&] {
         w.device_rows().FreeRow(kWiredRow);
         os::SendMessage(w.GetHWND(), WM_MAIN_DEVICE_REMOVED_MSG, kWiredRow, 0);
         arrive();
       }},
  };
  arrive();
  HidCommandChannel& wired = w.channel(CMainWnd::kWiredMouse);
  ASSERT_TRUE(wired.IsOpen());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingWindow calib;
    w.SetChildWindows(nullptr, nullptr, calib.hwnd, nullptr);
    os::SendMessage(w.GetHWND(), WM_CORRECT_START_MSG, 0, 0);
    ASSERT_TRUE(w.calibrating());
    ASSERT_TRUE(wired.IsSuspended());
    c.interrupt();
    EXPECT_FALSE(w.calibrating());
    EXPECT_FALSE(wired.IsSuspended());
    EXPECT_FALSE(w.channel(CMainWnd::kReceiver).IsSuspended());
    EXPECT_EQ(calib.received, std::vector<UINT>{WM_CORRECT_FAIL_MSG});
    EXPECT_FALSE(os::KillTimer(w.GetHWND(), TIMER_MAIN_CALIBRATION_TIMEOUT));
    ASSERT_TRUE(wired.IsOpen());
    uint8_t block[40] = {};
    EXPECT_EQ(wired.ReadConfigBlock(block), kDeviceOk) << "the mouse answers again";
    w.SetChildWindows(nullptr, nullptr, nullptr, nullptr);
  }
}

// A calibration window that starts a run and is closed before the mouse reports.
class StartAndCloseCalibrationWindow : public CalibrationWindow {
 public:
  explicit StartAndCloseCalibrationWindow(bool& started) : started_(started) {}
  void SetProfile(const Json::Value&, const std::string&, int) override {
    DuiLib::testing::RunSoon([this] {
      os::SendMessage(g_MainWindowHandle.load(), WM_CORRECT_START_MSG, 0, 0);
      started_ = true;
      Close(0);
    });
  }

 protected:
  const char* WindowClass() const override { return "KrevoMoueseCorrectWnd"; }
  DuiLib::CDuiString SkinFileName() override { return "<Window size=\"300,200\"><VerticalLayout/></Window>"; }

 private:
  bool& started_;
};

class CalibrationEditor : public FunctionEditorServices {
 public:
  std::unique_ptr<CalibrationWindow> MakeCalibrationWindow() override {
    return std::make_unique<StartAndCloseCalibrationWindow>(started);
  }
  bool started = false;
};

TEST_F(MainWndTest, ClosingTheCalibrationWindowEndsItsCalibration) {
  plugged_ = sim::PlugDevices(bus_, "keyboard,mouse");
  MainWindowServices s;
  s.pages = std::make_unique<RecordingPages>(log_);
  auto editor = std::make_unique<CalibrationEditor>();
  CalibrationEditor& calibration = *editor;
  s.editor = std::move(editor);
  wnd_ = std::make_unique<CMainWnd>(std::move(s));
  ASSERT_NE(wnd_->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572), nullptr);
  CMainWnd& w = *wnd_;
  ASSERT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kWiredMouse).IsOpen(); }));
  w.StopWorkerThreads();  // nobody hears the mouse's report
  w.SetShownProfileStem("calibrated");
  ASSERT_TRUE(WriteJsonFile(GetUserDataFolder() + "calibrated.json", Json::Value(Json::objectValue)));
  w.OpenCalibrationWindow();
  EXPECT_TRUE(calibration.started);
  EXPECT_FALSE(w.calibrating());
  EXPECT_FALSE(w.channel(CMainWnd::kWiredMouse).IsSuspended());
  EXPECT_FALSE(os::KillTimer(w.GetHWND(), TIMER_MAIN_CALIBRATION_TIMEOUT));
}

}  // namespace
}  // namespace kavulo::test
