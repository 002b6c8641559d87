// Windows of the layer on the window system: creation and "windowinit", message dispatch order,
// message maps, modal loops, timers, menus, the tray icon and destruction during notifications.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "platform/os/test_driver.h"
#include "platform/os/window.h"
#include "platform/ui/scan_codes.h"
#include "platform/ui/testing/ui_driver.h"
#include "platform/ui/tooltip.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/temp_dir.h"

using namespace DuiLib;
using DuiLib::testing::UiDriver;
using ::testing::ElementsAre;

namespace {

class TestWnd : public WindowImplBase {
 public:
  explicit TestWnd(std::string skin = "main.xml") : skin_(std::move(skin)) {}
  const char* WindowClass() const override { return "TestWnd"; }
  CDuiString SkinFileName() override { return skin_; }
  void InitWindow() override {
    init_ran = true;
    init_saw_notify = !notified.empty();
  }
  void Notify(TNotifyUI& msg) override {
    notified.push_back(msg.sType.str() + ":" + (msg.pSender ? msg.pSender->GetName().str() : ""));
    if (on_notify) on_notify(msg);
    WindowImplBase::Notify(msg);
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    bHandled = false;
    custom.push_back({uMsg, wParam, lParam});
    if (on_custom) return on_custom(uMsg, wParam, lParam, bHandled);
    return 0;
  }
  LRESULT OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) override {
    bHandled = false;
    ++syscommands;
    return 0;
  }
  void OnFinalMessage(HWND h) override {
    WindowImplBase::OnFinalMessage(h);
    ++*finals;
    if (delete_on_final) delete this;
  }
  void OnClick(TNotifyUI& msg) override {
    std::string name = msg.pSender ? msg.pSender->GetName().str() : "";
    if (name == "confirm_btn")
      Close(1);
    else if (name == "cancel_btn")
      Close(0);
    else
      WindowImplBase::OnClick(msg);
  }
  void OnOk(TNotifyUI&) { ++ok_clicks; }
  void OnSelect(TNotifyUI& msg) { selects.push_back(msg.pSender->GetName().str()); }

  struct Msg {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  std::string skin_;
  bool init_ran = false;
  bool init_saw_notify = false;
  std::vector<std::string> notified;
  std::vector<Msg> custom;
  std::function<void(TNotifyUI&)> on_notify;
  std::function<LRESULT(UINT, WPARAM, LPARAM, bool&)> on_custom;
  int syscommands = 0;
  int ok_clicks = 0;
  std::vector<std::string> selects;
  int own_finals = 0;
  int* finals = &own_finals;
  bool delete_on_final = false;

  DUI_DECLARE_MESSAGE_MAP()
};

DUI_BEGIN_MESSAGE_MAP(TestWnd, WindowImplBase)
DUI_ON_CLICK_CTRNAME("ok", OnOk)
DUI_ON_MSGTYPE(DuiLib::DUI_MSGTYPE_SELECTCHANGED, OnSelect)
DUI_END_MESSAGE_MAP()

// The slots the programs' windows override; `override` makes a missing one a build error.
class ProgramWnd : public WindowImplBase {
 public:
  const char* WindowClass() const override { return "ProgramWnd"; }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  void OnFinalMessage(HWND h) override { WindowImplBase::OnFinalMessage(h); }
  void InitWindow() override {}
  void OnClick(TNotifyUI& msg) override { WindowImplBase::OnClick(msg); }
  CDuiString SkinFileName() override { return "main.xml"; }
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) override {
    bHandled = false;
    return 0;
  }
  LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM, bool&) override { return 0; }
  LRESULT OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) override {
    bHandled = false;
    return 0;
  }
  LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, bool& bHandled) override { return bHandled = false, 0; }
  LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, bool& bHandled) override { return bHandled = false, 0; }
  LRESULT OnMouseMove(UINT, WPARAM, LPARAM, bool& bHandled) override { return bHandled = false, 0; }
  LRESULT HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) override { return bHandled = false, 0; }
  void Notify(TNotifyUI& msg) override { WindowImplBase::Notify(msg); }
  CControlUI* CreateControl(const char*) override { return nullptr; }
  const char* QueryControlText(const char*, const char*) override { return nullptr; }
  LRESULT MessageHandler(UINT m, WPARAM w, LPARAM l, bool& h) override {
    return WindowImplBase::MessageHandler(m, w, l, h);
  }
  LRESULT ResponseDefaultKeyEvent(WPARAM w) override { return WindowImplBase::ResponseDefaultKeyEvent(w); }
  DUI_DECLARE_MESSAGE_MAP()
};
DUI_BEGIN_MESSAGE_MAP(ProgramWnd, WindowImplBase)
DUI_END_MESSAGE_MAP()

class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (wnd_.GetHWND() && os::IsWindow(wnd_.GetHWND())) os::DestroyWindow(wnd_.GetHWND());
    os::PumpMessages(100);
  }
  HWND CreateMain() {
    HWND h = wnd_.Create(nullptr, "main", UI_WNDSTYLE_FRAME, 0);
    EXPECT_NE(h, nullptr);
    return h;
  }
  uitest::LayoutFolder folder_;
  TestWnd wnd_;
};

TEST_F(WindowTest, CreateBuildsTheSkinAndWindowInitFollowsCreate) {
  HWND h = CreateMain();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(wnd_.init_ran);
  EXPECT_FALSE(wnd_.init_saw_notify);
  EXPECT_TRUE(wnd_.notified.empty());  // nothing before Create returned
  EXPECT_EQ(os::GetClassName(h), "TestWnd");
  os::Rect rc;
  os::GetWindowRect(h, &rc);
  EXPECT_EQ(rc.width(), 400);  // the layout's size
  os::test::PumpUntilIdle();
  ASSERT_FALSE(wnd_.notified.empty());
  EXPECT_EQ(wnd_.notified.front(), "windowinit:root");
  EXPECT_EQ(wnd_.GetPaintManager().FindControl("closebtn")->GetPos().right, 400);
}

TEST_F(WindowTest, AWindowWithTheProgramsOverridesRunsAndCloses) {
  ProgramWnd w;
  ASSERT_NE(w.Create(nullptr, "program", UI_WNDSTYLE_FRAME, 0), nullptr);
  UiDriver d(&w);
  os::test::PumpUntilIdle();
  EXPECT_THAT(d.Log(), ElementsAre("windowinit:root"));
  EXPECT_TRUE(d.Click("closebtn"));  // the base map's click closes
  os::test::PumpUntilIdle();
  EXPECT_FALSE(os::IsWindow(w.GetHWND()));
}

TEST_F(WindowTest, ARefusedSkinGivesNoWindowAndKeepsTheObject) {
  TestWnd broken("broken.xml");
  EXPECT_EQ(broken.Create(nullptr, "x", 0, 0), nullptr);
  EXPECT_EQ(broken.own_finals, 0);
  EXPECT_EQ(broken.ShowModal(), -1);
}

TEST_F(WindowTest, DispatchOrderSpecificThenCustomThenManagerThenDefault) {
  HWND h = CreateMain();
  os::test::PumpUntilIdle();
  wnd_.custom.clear();
  // A private message reaches HandleCustomMessage.
  os::SendMessage(h, 0x901, 1, 2);
  ASSERT_EQ(wnd_.custom.size(), 1u);
  EXPECT_EQ(wnd_.custom[0].msg, 0x901u);
  // A message handled there stops: the paint manager never sees the click.
  wnd_.on_custom = [](UINT m, WPARAM, LPARAM, bool& handled) {
    if (m == os::WM_LBUTTONDOWN || m == os::WM_LBUTTONUP) handled = true;
    return 0;
  };
  UiDriver d(&wnd_);
  d.Click("ok");
  EXPECT_EQ(wnd_.ok_clicks, 0);
  wnd_.on_custom = nullptr;
  d.Click("ok");
  EXPECT_EQ(wnd_.ok_clicks, 1);
  // System commands: the specific handler first, then the default acts.
  d.Click("minbtn");
  EXPECT_EQ(wnd_.syscommands, 1);
  EXPECT_TRUE(os::IsIconic(h));
  wnd_.SendMessage(os::WM_SYSCOMMAND, os::SC_RESTORE);
  EXPECT_FALSE(os::IsIconic(h));
  wnd_.SendMessage(os::WM_SYSCOMMAND, os::SC_MAXIMIZE);
  EXPECT_TRUE(os::IsZoomed(h));
}

TEST_F(WindowTest, MessageMapsByNameThenAnyNameThenBaseMap) {
  CreateMain();
  os::test::PumpUntilIdle();
  UiDriver d(&wnd_);
  d.Click("ok");
  d.Click("opt_b");
  d.Click("check");
  EXPECT_EQ(wnd_.ok_clicks, 1);
  EXPECT_THAT(wnd_.selects, ElementsAre("opt_b", "check"));
  // "closebtn" has no entry of its own: the base map's click closes the window.
  d.Click("closebtn");
  os::test::PumpUntilIdle();
  EXPECT_FALSE(os::IsWindow(wnd_.GetHWND()));
  EXPECT_EQ(wnd_.own_finals, 1);
}

class VirtualPage : public CNotifyPump {
 public:
  void OnClick(TNotifyUI& msg) { clicks.push_back(msg.pSender->GetName().str()); }
  std::vector<std::string> clicks;
  DUI_DECLARE_MESSAGE_MAP()
};
DUI_BEGIN_MESSAGE_MAP(VirtualPage, CNotifyPump)
DUI_ON_MSGTYPE(DuiLib::DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

TEST_F(WindowTest, VirtualWindowsReceiveTheirControlsNotifications) {
  CreateMain();
  VirtualPage page;
  ASSERT_TRUE(wnd_.AddVirtualWnd("mainpage", &page));
  EXPECT_FALSE(wnd_.AddVirtualWnd("mainpage", &page));
  wnd_.GetPaintManager().FindControl("bar")->SetVirtualWnd("mainpage");
  UiDriver d(&wnd_);
  d.Click("ok");
  EXPECT_THAT(page.clicks, ElementsAre("ok"));
  EXPECT_EQ(wnd_.ok_clicks, 0);
  ASSERT_TRUE(wnd_.RemoveVirtualWnd("mainpage"));
  d.Click("ok");
  EXPECT_EQ(wnd_.ok_clicks, 1);
}

// A box run modally: the driver acts from inside the loop through a posted message.
struct ModalCase {
  const char* action;
  int expected;
};

class ModalTest : public ::testing::TestWithParam<ModalCase> {
 protected:
  uitest::LayoutFolder folder_;
};

TEST_P(ModalTest, ShowModalReturnsTheCodeGivenToClose) {
  ASSERT_TRUE(CResourceManager::GetInstance().LoadResource("res.xml"));
  TestWnd owner;
  ASSERT_NE(owner.Create(nullptr, "owner", UI_WNDSTYLE_FRAME, 0), nullptr);
  int finals = 0;
  auto* box = new TestWnd("XML_MSG");
  box->finals = &finals;
  box->delete_on_final = true;
  ASSERT_NE(box->Create(owner.GetHWND(), "msgwnd", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW), nullptr);
  box->CenterWindow();
  std::string action = GetParam().action;
  constexpr UINT kAct = os::WM_APP + 7;
  box->on_custom = [box, action](UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
    if (m != kAct) return 0;
    handled = true;
    UiDriver d(box);
    if (action == "confirm") {
      d.Click("confirm_btn");
    } else if (action == "cancel") {
      d.Click("cancel_btn");
    } else if (action == "escape") {
      d.PressEscape();
    } else if (action == "closebtn") {
      d.Click("closebtn");
    } else if (action == "destroy") {
      os::DestroyWindow(box->GetHWND());
    }
    return 0;
  };
  box->PostMessage(kAct);
  int r = box->ShowModal();  // box is deleted when this returns
  EXPECT_EQ(r, GetParam().expected);
  EXPECT_EQ(finals, 1);
  EXPECT_TRUE(os::IsWindowEnabled(owner.GetHWND()));
  os::DestroyWindow(owner.GetHWND());
  os::PumpMessages(100);
}

INSTANTIATE_TEST_SUITE_P(Ways, ModalTest,
                         ::testing::Values(ModalCase{"confirm", 1}, ModalCase{"cancel", 0}, ModalCase{"escape", 0},
                                           ModalCase{"closebtn", 0}, ModalCase{"destroy", 0}));

// ---- rule 7 of platform/ui/contract.h: control timers ----
class TimerProbe : public CControlUI {
 public:
  void DoEvent(TEventUI& event) override {
    if (event.Type == UIEVENT_TIMER) {
      ticks.push_back(static_cast<UINT>(event.wParam));
      thread = std::this_thread::get_id();
      if (rearm && m_pManager) m_pManager->SetTimer(this, static_cast<UINT>(event.wParam), 5);
      return;
    }
    CControlUI::DoEvent(event);
  }
  std::vector<UINT> ticks;
  std::thread::id thread;
  bool rearm = false;
};

TEST_F(WindowTest, Rule7ControlTimersAndWindowTimersNeverCollide) {
  HWND h = CreateMain();
  auto* host = static_cast<CContainerUI*>(wnd_.GetPaintManager().FindControl("bar")->GetInterface("Container"));
  auto* probe = new TimerProbe;
  host->Add(probe);
  CPaintManagerUI& pm = wnd_.GetPaintManager();
  // The same number as a control timer and as a window timer.
  ASSERT_TRUE(pm.SetTimer(probe, 1006, 5));
  ASSERT_TRUE(os::SetTimer(h, 1006, 5));
  ASSERT_TRUE(os::test::RunUntil([&] {
    size_t window_ticks = 0;
    for (auto& m : wnd_.custom)
      if (m.msg == os::WM_TIMER && m.w == 1006) ++window_ticks;
    return probe->ticks.size() >= 2 && window_ticks >= 2;
  }));
  for (UINT id : probe->ticks) EXPECT_EQ(id, 1006u);
  // The window's own handler sees the control timers' ticks under ids of the layer's range.
  bool saw_layer_id = false;
  for (auto& m : wnd_.custom)
    if (m.msg == os::WM_TIMER && m.w != 1006) {
      EXPECT_GE(m.w, kControlTimerFirstId);
      EXPECT_LE(m.w, kControlTimerLastId);
      saw_layer_id = true;
    }
  EXPECT_TRUE(saw_layer_id);
  os::KillTimer(h, 1006);
  ASSERT_TRUE(pm.KillTimer(probe, 1006));
  size_t after_kill = probe->ticks.size();
  os::test::RunFor(40);
  EXPECT_EQ(probe->ticks.size(), after_kill);
}

TEST_F(WindowTest, Rule7TimerArmedFromAWorkerFiresOnTheWindowThread) {
  CreateMain();
  auto* host = static_cast<CContainerUI*>(wnd_.GetPaintManager().FindControl("bar")->GetInterface("Container"));
  auto* probe = new TimerProbe;
  host->Add(probe);
  std::atomic<bool> armed{false};
  std::thread worker([&] { armed = wnd_.GetPaintManager().SetTimer(probe, 100, 5); });
  worker.join();
  ASSERT_TRUE(armed);
  ASSERT_TRUE(os::test::RunUntil([&] { return !probe->ticks.empty(); }));
  EXPECT_EQ(probe->thread, std::this_thread::get_id());
  EXPECT_EQ(probe->ticks[0], 100u);
}

// Worker threads arm and kill control timers while the window's thread runs them.
TEST_F(WindowTest, Rule7WorkerThreadsArmAndKillWhileTheWindowRuns) {
  CreateMain();
  CPaintManagerUI& pm = wnd_.GetPaintManager();
  auto* host = static_cast<CContainerUI*>(pm.FindControl("bar")->GetInterface("Container"));
  std::vector<TimerProbe*> probes;
  for (int i = 0; i < 4; ++i) {
    probes.push_back(new TimerProbe);
    host->Add(probes.back());
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&, i] {
      for (int n = 0; n < 2000 && !stop; ++n) {
        pm.SetTimer(probes[i], 1 + n % 3, 1);
        if (n % 2) pm.KillTimer(probes[i], 1 + (n + 1) % 3);
      }
    });
  std::thread::id me = std::this_thread::get_id();
  auto ticked = [&] {
    for (TimerProbe* p : probes)
      if (p->ticks.empty()) return false;
    return true;
  };
  bool all = os::test::RunUntil(ticked, 5000);
  stop = true;
  for (auto& t : workers) t.join();
  // After the storm a timer armed from a worker still arrives here.
  std::thread([&] { pm.SetTimer(probes[0], 9, 1); }).join();
  ASSERT_TRUE(os::test::RunUntil(
      [&] { return std::find(probes[0]->ticks.begin(), probes[0]->ticks.end(), 9u) != probes[0]->ticks.end(); }));
  EXPECT_TRUE(all);
  for (TimerProbe* p : probes) {
    EXPECT_EQ(p->thread, me);
    for (UINT id : p->ticks) EXPECT_TRUE(id >= 1 && id <= 9);
  }
  for (TimerProbe* p : probes) pm.KillTimer(p);
}

TEST_F(WindowTest, Rule7ControlTimerKilledByTheWindowResumesWhenTheControlRearms) {
  HWND h = CreateMain();
  auto* host = static_cast<CContainerUI*>(wnd_.GetPaintManager().FindControl("bar")->GetInterface("Container"));
  auto* probe = new TimerProbe;
  probe->rearm = true;
  host->Add(probe);
  // A window that kills every timer id it does not know, as a main window may.
  wnd_.on_custom = [h](UINT m, WPARAM w, LPARAM, bool& handled) -> LRESULT {
    if (m == os::WM_TIMER && w != 1) os::KillTimer(h, w);
    handled = false;
    return 0;
  };
  wnd_.GetPaintManager().SetTimer(probe, 7, 5);
  ASSERT_TRUE(os::test::RunUntil([&] { return probe->ticks.size() >= 3; }));
  // Removing the control ends its timers.
  host->Remove(probe);
  os::test::RunFor(30);
  EXPECT_FALSE(wnd_.GetPaintManager().HasTimer(probe, 7));
}

TEST_F(WindowTest, Rule7TimerIdsGoingRoundPassOverTheOnesStillArmed) {
  CreateMain();
  CPaintManagerUI& pm = wnd_.GetPaintManager();
  auto* host = static_cast<CContainerUI*>(pm.FindControl("bar")->GetInterface("Container"));
  auto* steady = new TimerProbe;
  auto* pulsing = new TimerProbe;
  host->Add(steady);
  host->Add(pulsing);
  // One timer armed early and kept; another killed and armed again on every step, as a
  // pulsing control does, until the ids have gone once round the range.
  ASSERT_TRUE(pm.SetTimer(steady, 1, 20));
  for (uintptr_t i = 0; i <= kControlTimerLastId - kControlTimerFirstId; ++i) {
    ASSERT_TRUE(pm.SetTimer(pulsing, 100, 60000));
    ASSERT_TRUE(pm.KillTimer(pulsing, 100));
  }
  ASSERT_TRUE(pm.SetTimer(pulsing, 100, 5));
  ASSERT_TRUE(os::test::RunUntil([&] { return !pulsing->ticks.empty(); }));
  pm.KillTimer(pulsing, 100);
  // Killing the pulsing timer leaves the steady one running.
  ASSERT_TRUE(os::test::RunUntil([&] { return !steady->ticks.empty(); }));
  EXPECT_EQ(steady->ticks[0], 1u);
  EXPECT_EQ(pulsing->ticks[0], 100u);
}

// ---- rule 8: destruction during a notification ----
TEST_F(WindowTest, Rule8WindowDestroyedWhileANotificationRunsDoesNotCrash) {
  int finals = 0;
  auto* w = new TestWnd();
  w->finals = &finals;
  w->delete_on_final = true;
  ASSERT_NE(w->Create(nullptr, "doomed", UI_WNDSTYLE_FRAME, 0), nullptr);
  HWND h = w->GetHWND();
  int after = 0;
  uitest::Recorder later;
  // Destroys its own window (and so the object, at the final message) from inside the click.
  w->on_notify = [&](TNotifyUI& msg) {
    if (msg.sType == "click") {
      os::DestroyWindow(h);
      after = finals;  // not final yet: the click is still being handled
    }
  };
  w->GetPaintManager().AddNotifier(&later);
  UiDriver d(w);
  EXPECT_TRUE(d.Click("check"));  // click, then selectchanged and checkclick after the destroy
  os::test::PumpUntilIdle();
  EXPECT_EQ(after, 0);
  EXPECT_EQ(finals, 1);
  EXPECT_FALSE(os::IsWindow(h));
  EXPECT_FALSE(d.Click("check"));  // the driver notices the window is gone
}

// The window's own code selects an option with its event, and the handler of that event
// removes the option: the option finishes its work before it is deleted.
TEST_F(WindowTest, Rule8ControlRemovedByTheEventItsOwnerSetOff) {
  HWND h = CreateMain();
  os::test::PumpUntilIdle();
  auto* bar = static_cast<CContainerUI*>(wnd_.GetPaintManager().FindControl("bar")->GetInterface("Container"));
  auto* check = static_cast<CCheckBoxUI*>(wnd_.GetPaintManager().FindControl("check")->GetInterface("CheckBox"));
  constexpr UINT kSelectMsg = os::WM_USER + 0x300;
  wnd_.on_custom = [&](UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
    if (m == kSelectMsg) {
      check->Selected(true, true);
      handled = true;
    }
    return 0;
  };
  wnd_.on_notify = [&](TNotifyUI& msg) {
    if (msg.sType == "selectchanged" && msg.pSender == check) bar->Remove(check);
  };
  wnd_.notified.clear();
  os::SendMessage(h, kSelectMsg, 0, 0);
  EXPECT_THAT(wnd_.notified, ElementsAre("selectchanged:check"));
  EXPECT_EQ(wnd_.GetPaintManager().FindControl("check"), nullptr);
  EXPECT_FALSE(wnd_.GetPaintManager().IsDispatching());
  UiDriver d(&wnd_);
  EXPECT_TRUE(d.Click("ok"));
}

TEST_F(WindowTest, Rule8CloseDuringWindowInitAndDoubleClose) {
  int finals = 0;
  auto* w = new TestWnd();
  w->finals = &finals;
  w->delete_on_final = true;
  w->on_notify = [w](TNotifyUI& msg) {
    if (msg.sType == "windowinit") {
      w->Close(0);
      w->Close(0);
    }
  };
  ASSERT_NE(w->Create(nullptr, "short", UI_WNDSTYLE_FRAME, 0), nullptr);
  os::test::PumpUntilIdle();
  EXPECT_EQ(finals, 1);
}

// ---- menus ----
TEST_F(WindowTest, MenuItemArrivesAsMessageWithARecordFreedByTheReceiver) {
  HWND h = CreateMain();
  std::vector<std::string> chosen;
  std::vector<bool> checked;
  wnd_.on_custom = [&](UINT m, WPARAM w, LPARAM, bool& handled) -> LRESULT {
    if (m == UIMSG_MENUCLICK) {
      auto* cmd = reinterpret_cast<MenuCmd*>(w);
      chosen.push_back(cmd->szName.str() + "/" + cmd->szUserData.str());
      checked.push_back(cmd->bChecked);
      CPaintManagerUI::DeletePtr(cmd);
      handled = true;
    }
    return 0;
  };
  MenuCheckInfo checks;
  CMenuWnd* menu = CMenuWnd::CreateMenu();
  ASSERT_TRUE(menu->Init(nullptr, "menu.xml", POINT{500, 400}, &wnd_.GetPaintManager(), &checks,
                         eMenuAlignment_Right | eMenuAlignment_Bottom));
  os::Rect rc;
  os::GetWindowRect(menu->GetHWND(), &rc);
  EXPECT_EQ(rc.right, 500);
  EXPECT_EQ(rc.bottom, 400);
  EXPECT_EQ(rc.height(), 72);  // three items of 24
  ASSERT_TRUE(UiDriver::ChooseMenuItem("sound"));
  os::test::PumpUntilIdle();
  EXPECT_TRUE(CMenuWnd::GetOpenMenus().empty());
  EXPECT_TRUE(checks["sound"]);
  menu = CMenuWnd::CreateMenu();
  ASSERT_TRUE(menu->Init(nullptr, "menu.xml", POINT{10, 10}, &wnd_.GetPaintManager(), &checks));
  ASSERT_TRUE(UiDriver::ChooseMenuItem("exit"));
  os::test::PumpUntilIdle();
  EXPECT_THAT(chosen, ElementsAre("sound/", "exit/bye"));
  EXPECT_THAT(checked, ElementsAre(true, false));
  // Escape closes a menu without a command.
  menu = CMenuWnd::CreateMenu();
  ASSERT_TRUE(menu->Init(nullptr, "menu.xml", POINT{10, 10}, &wnd_.GetPaintManager(), &checks));
  UiDriver md(menu);
  md.PressEscape();
  os::test::PumpUntilIdle();
  EXPECT_TRUE(CMenuWnd::GetOpenMenus().empty());
  EXPECT_EQ(chosen.size(), 2u);
  (void)h;
}

TEST_F(WindowTest, MenuMemberDestroyedByTheOwner) {
  CreateMain();
  CMenuWnd menu;
  menu.SetAutoDelete(false);  // not on the heap
  ASSERT_TRUE(menu.Init(nullptr, "menu.xml", POINT{10, 10}, &wnd_.GetPaintManager()));
  EXPECT_EQ(CMenuWnd::GetOpenMenus().size(), 1u);
  menu.DestroyMenu();
  EXPECT_TRUE(CMenuWnd::GetOpenMenus().empty());
}

// ---- tray ----
TEST_F(WindowTest, TrayEventsArriveAsTheCallbackMessage) {
  HWND h = CreateMain();
  CTrayIcon tray;
  tray.CreateTrayIcon(h, 107, "Dovra", 0);
  EXPECT_EQ(tray.GetMessage(), 0x401u);
  EXPECT_EQ(CTrayIcon::FindForWindow(h), &tray);
  wnd_.custom.clear();
  ASSERT_TRUE(tray.RaiseMouseEvent(os::WM_RBUTTONUP));
  os::test::PumpUntilIdle();
  bool seen = false;
  for (auto& m : wnd_.custom) seen = seen || (m.msg == 0x401 && m.l == os::WM_RBUTTONUP && m.w == 107);
  EXPECT_TRUE(seen);
  tray.DeleteTrayIcon();
  EXPECT_FALSE(tray.RaiseMouseEvent(os::WM_LBUTTONUP));
  EXPECT_EQ(CTrayIcon::FindForWindow(h), nullptr);
}

// ---- DPI and window state ----
TEST_F(WindowTest, SetAllDpiReachesEveryWindow) {
  CreateMain();
  TestWnd other;
  ASSERT_NE(other.Create(nullptr, "other", UI_WNDSTYLE_FRAME, 0), nullptr);
  CPaintManagerUI::SetAllDPI(144);
  EXPECT_EQ(wnd_.GetPaintManager().GetDPIObj()->GetDPI(), 144);
  EXPECT_EQ(other.GetPaintManager().GetDPIObj()->Scale(100), 150);
  CPaintManagerUI::SetAllDPI(96);
  os::DestroyWindow(other.GetHWND());
}

TEST_F(WindowTest, DriverTypesAndReadsBackThroughTheWindow) {
  CreateMain();
  os::test::PumpUntilIdle();
  UiDriver d(&wnd_);
  ASSERT_TRUE(d.Type("edit", "abc"));
  EXPECT_EQ(d.Text("edit"), "abc");
  kavulo::test::TempDir dir;
  ASSERT_TRUE(d.RenderPng((dir / "main.png").string()));
  auto png = UiImage::LoadPng((dir / "main.png").string());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width, 400);
  EXPECT_EQ(png->Pixel(200, 10), 0xFF203040u);  // the title bar
  EXPECT_EQ(png->Pixel(200, 36), 0xFFFF0000u);  // "ok" in its red style
  EXPECT_THAT(d.Log(), ::testing::Contains("textchanged:edit"));
  // Enter is no default action for the base; Escape closes.
  d.PressEnter();
  EXPECT_TRUE(os::IsWindow(wnd_.GetHWND()));
  d.PressEscape();
  EXPECT_FALSE(os::IsWindow(wnd_.GetHWND()));
}

// How a test answers a box that blocks it: a task that runs inside the modal loop.
class BoxWnd : public TestWnd {
 public:
  BoxWnd() : TestWnd("XML_MSG") {}
  const char* WindowClass() const override { return "MsgWnd"; }
};

TEST_F(WindowTest, DriverActsInsideAModalLoopStartedByTheCode) {
  ASSERT_TRUE(CResourceManager::GetInstance().LoadResource("res.xml"));
  CreateMain();
  int finals = 0;
  auto* box = new BoxWnd;
  box->finals = &finals;
  box->delete_on_final = true;
  ASSERT_NE(box->Create(wnd_.GetHWND(), "msgwnd", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
  std::string seen_text;
  HWND box_hwnd = box->GetHWND();
  // Whatever happens, the loop ends.
  DuiLib::testing::RunSoon(
      [box_hwnd] {
        if (os::IsWindow(box_hwnd)) os::DestroyWindow(box_hwnd);
      },
      5000);
  DuiLib::testing::RunSoon([&] {
    WindowImplBase* w = DuiLib::testing::FindWindowByClass("MsgWnd");
    ASSERT_NE(w, nullptr);
    UiDriver d(w);
    seen_text = d.Text("MessageText");
    EXPECT_FALSE(os::IsWindowEnabled(wnd_.GetHWND()));  // the owner waits
    d.Click("confirm_btn");
  });
  EXPECT_EQ(box->ShowModal(), 1);
  EXPECT_EQ(seen_text, "Message");
  EXPECT_EQ(finals, 1);
  EXPECT_EQ(DuiLib::testing::FindWindowByClass("MsgWnd"), nullptr);
}

TEST_F(WindowTest, AWindowGoneIsNoLongerAskedForTexts) {
  auto* w = new TestWnd();
  ASSERT_NE(w->Create(nullptr, "q", UI_WNDSTYLE_FRAME, 0), nullptr);
  CResourceManager::GetInstance().SetTextQueryInterface(w);
  os::DestroyWindow(w->GetHWND());
  delete w;
  EXPECT_EQ(CResourceManager::GetInstance().GetText("titletext"), "titletext");
}

TEST_F(WindowTest, AnimatedPictureStepsOnItsTimer) {
  CreateMain();
  auto* host = static_cast<CContainerUI*>(wnd_.GetPaintManager().FindControl("bar")->GetInterface("Container"));
  auto* gif = new CGifAnimUI;
  gif->SetAttribute("frames", "a.png;b.png;c.png");
  gif->SetAttribute("interval", "5");
  host->Add(gif);  // starts playing when attached
  EXPECT_EQ(gif->GetFrameCount(), 3);
  EXPECT_TRUE(gif->IsPlaying());
  ASSERT_TRUE(os::test::RunUntil([&] { return gif->GetCurrentFrame() == 2; }));
  gif->StopGif();
  EXPECT_EQ(gif->GetCurrentFrame(), 0);
  os::test::RunFor(30);
  EXPECT_EQ(gif->GetCurrentFrame(), 0);
}

TEST_F(WindowTest, AnimatedPictureKeepsPlayingInAWindowThatKillsUnknownTimers) {
  HWND h = CreateMain();
  wnd_.on_custom = [h](UINT m, WPARAM w, LPARAM, bool& handled) -> LRESULT {
    if (m == os::WM_TIMER) os::KillTimer(h, w);
    handled = false;
    return 0;
  };
  auto* host = static_cast<CContainerUI*>(wnd_.GetPaintManager().FindControl("bar")->GetInterface("Container"));
  auto* gif = new CGifAnimUI;
  gif->SetAttribute("frames", "a.png;b.png;c.png");
  gif->SetAttribute("interval", "5");
  host->Add(gif);
  int steps = 0, last = gif->GetCurrentFrame();
  ASSERT_TRUE(os::test::RunUntil([&] {
    if (gif->GetCurrentFrame() != last) ++steps, last = gif->GetCurrentFrame();
    return steps >= 4;
  }));
  gif->StopGif();
}

TEST_F(WindowTest, OwnFontsWinOverSharedOnesAndScaleWithDpi) {
  CreateMain();
  CPaintManagerUI& pm = wnd_.GetPaintManager();
  pm.AddFont(7, "serif", 10, false, false, false, true);
  TestWnd other;
  ASSERT_NE(other.Create(nullptr, "other", UI_WNDSTYLE_FRAME, 0), nullptr);
  EXPECT_EQ(other.GetPaintManager().GetFontInfo(7).sFontName, "serif");  // shared
  pm.AddFont(7, "mono", 11, true, false, false);
  EXPECT_EQ(pm.GetFontInfo(7).sFontName, "mono");
  EXPECT_EQ(other.GetPaintManager().GetFontInfo(7).sFontName, "serif");
  pm.SetDPI(192);
  EXPECT_EQ(pm.GetFontInfo(7).iSize, 22);
  pm.RemoveAllFonts();
  EXPECT_EQ(pm.GetFontInfo(7).sFontName, "serif");
  CPaintManagerUI::SetInstancePath("/opt/prog/");
  EXPECT_EQ(CPaintManagerUI::GetInstancePath(), "/opt/prog/");
  // Names are appended to it directly, so it always ends with a separator.
  CPaintManagerUI::SetInstancePath("/opt/prog");
  EXPECT_EQ(CPaintManagerUI::GetInstancePath(), "/opt/prog/");
  CPaintManagerUI::SetInstancePath("C:\\prog\\");
  EXPECT_EQ(CPaintManagerUI::GetInstancePath(), "C:/prog/");
  EXPECT_EQ(CPaintManagerUI::GetInstancePath().str().back(), '/');
  CPaintManagerUI::SetInstancePath("");
  os::DestroyWindow(other.GetHWND());
}

// A frame on the plain window base with a paint manager of its own.
class Frame : public CWindowWnd, public INotifyUI {
 public:
  const char* WindowClass() const override { return "UISkinFrame"; }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  void Notify(TNotifyUI& msg) override { seen.push_back(msg.sType.str()); }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == os::WM_CREATE) {
      pm.Init(m_hWnd);
      CDialogBuilder b;
      CControlUI* root = b.Create("<Window size=\"50,40\"><Button name=\"b\"/></Window>", STRINGorID(""), nullptr, &pm);
      pm.AttachDialog(root);
      pm.AddNotifier(this);
      pm.SetClientSize(SIZE{50, 40});
      return 0;
    }
    LRESULT r = 0;
    if (pm.MessageHandler(uMsg, wParam, lParam, r)) return r;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { ++finals; }
  CPaintManagerUI pm;
  std::vector<std::string> seen;
  int finals = 0;
};

TEST_F(WindowTest, PlainWindowBaseWithItsOwnPaintManager) {
  Frame f;
  ASSERT_NE(f.Create(nullptr, "frame", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 50, 40), nullptr);
  os::test::PumpUntilIdle();
  UiDriver d(&f.pm);
  EXPECT_EQ(d.hwnd(), f.GetHWND());
  ASSERT_TRUE(d.Click("b"));
  EXPECT_THAT(f.seen, ElementsAre("windowinit", "click"));
  f.Close();
  os::test::PumpUntilIdle();
  EXPECT_EQ(f.finals, 1);
  EXPECT_EQ(f.GetHWND(), nullptr);
}

// ---- tooltips ----
class ToolTipTest : public WindowTest {
 protected:
  void SetUp() override {
    auto& rm = CResourceManager::GetInstance();
    ASSERT_TRUE(rm.LoadLanguage("lan_en.xml"));
    rm.SetLanguage("en");
    CreateMain();
    os::SetWindowPos(wnd_.GetHWND(), nullptr, 100, 100, 0, 0, os::SWP_NOSIZE | os::SWP_NOZORDER);
    os::ShowWindow(wnd_.GetHWND(), os::ShowCommand::Show);
    os::test::PumpUntilIdle();
    pm().SetHoverTime(1);
    pm().FindControl("langtext")->SetToolTip("tip_key");  // a language key: the label's text is one
    pm().FindControl("check")->SetToolTip("Plain tip");
  }
  CPaintManagerUI& pm() { return wnd_.GetPaintManager(); }
  // The tip of `name` after the pointer rested on it.
  std::string HoverAndWait(UiDriver& d, const std::string& name) {
    EXPECT_TRUE(d.Hover(name)) << name;
    return d.WaitForToolTip();
  }
};

TEST_F(ToolTipTest, ShowsTheHoveredControlsTextBelowThePointerWithoutTakingTheActivation) {
  UiDriver d(&wnd_);
  EXPECT_EQ(HoverAndWait(d, "langtext"), "A tip");
  CToolTipWnd* tip = pm().GetToolTipWindow();
  ASSERT_NE(tip, nullptr);
  os::Rect rc;
  ASSERT_TRUE(os::GetWindowRect(tip->GetHWND(), &rc));
  const RECT item = pm().FindControl("langtext")->GetPos();
  const int px = 100 + (item.left + item.right) / 2, py = 100 + (item.top + item.bottom) / 2;
  EXPECT_EQ(rc.left, px);
  EXPECT_GT(rc.top, py);  // never under the pointer
  EXPECT_LT(rc.top, py + 40);
  EXPECT_GT(rc.width(), 0);
  EXPECT_EQ(os::GetForegroundWindow(), wnd_.GetHWND());
  EXPECT_TRUE(os::IsTopmost(tip->GetHWND()));
  // Another control with a tip: the new text, in the same window.
  EXPECT_EQ(HoverAndWait(d, "check"), "Plain tip");
  EXPECT_EQ(pm().GetToolTipWindow(), tip);
  d.Leave();
  EXPECT_EQ(d.ToolTip(), "");
  EXPECT_FALSE(os::IsWindowVisible(tip->GetHWND()));
}

TEST_F(ToolTipTest, GoesOnEveryUserActionThatEndsTheRest) {
  struct Case {
    const char* what;
    std::function<void(UiDriver&)> act;
  };
  const HWND h = wnd_.GetHWND();
  const std::vector<Case> cases = {
      {"moved to a control without a tip", [](UiDriver& d) { d.Hover("ok"); }},
      {"left press",
       [h](UiDriver&) {
         os::SendMessage(h, os::WM_LBUTTONDOWN, MK_LBUTTON, 0);
         os::SendMessage(h, os::WM_LBUTTONUP, 0, 0);
       }},
      {"right press", [h](UiDriver&) { os::SendMessage(h, os::WM_RBUTTONDOWN, 0, 0); }},
      {"wheel", [h](UiDriver&) { os::SendMessage(h, os::WM_MOUSEWHEEL, 120u << 16, 0); }},
      {"key", [](UiDriver& d) { d.PressKey(VK_SPACE); }},
      {"window hidden", [h](UiDriver&) { os::ShowWindow(h, os::ShowCommand::Hide); }},
      {"control removed",
       [this](UiDriver&) {
         CControlUI* c = pm().FindControl("check");
         static_cast<CContainerUI*>(c->GetParent()->GetInterface("Container"))->Remove(c);
       }},
  };
  UiDriver d(&wnd_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os::ShowWindow(h, os::ShowCommand::Show);
    d.Leave();
    ASSERT_EQ(HoverAndWait(d, "check"), "Plain tip");
    c.act(d);
    d.Pump();
    EXPECT_EQ(d.ToolTip(), "");
  }
}

TEST_F(ToolTipTest, LeavingBeforeTheHoverTimeShowsNothingAndTheWindowTakesItAlong) {
  pm().SetHoverTime(50);
  UiDriver d(&wnd_);
  ASSERT_TRUE(d.Hover("check"));
  d.Hover("ok");  // no tip there; the armed one is dropped
  os::RunMessagesFor(200);
  EXPECT_EQ(d.ToolTip(), "");
  EXPECT_EQ(HoverAndWait(d, "check"), "Plain tip");
  HWND tip = pm().GetToolTipWindow()->GetHWND();
  os::DestroyWindow(wnd_.GetHWND());
  EXPECT_FALSE(os::IsWindow(tip));
}

TEST(ToolTipPlace, StaysInTheWorkAreaAndOffThePointer) {
  struct Case {
    POINT at;
    SIZE size;
    RECT expect;
  };
  const RECT area{0, 0, 800, 600};
  const Case cases[] = {
      {{100, 100}, {80, 20}, {100, 120, 180, 140}},  // below the pointer
      {{100, 590}, {80, 20}, {100, 560, 180, 580}},  // bottom edge: above it
      {{780, 100}, {80, 20}, {720, 120, 800, 140}},  // right edge: moved left
      {{-50, 100}, {80, 20}, {0, 120, 80, 140}},     // pointer left of the area
      {{100, 100}, {900, 700}, {0, 0, 900, 700}},    // larger than the area: its top-left corner
  };
  for (const Case& c : cases) {
    RECT r = CToolTipWnd::Place(c.at, c.size, area, 20);
    EXPECT_EQ(uitest::S(r), uitest::S(c.expect)) << c.at.x << "," << c.at.y;
  }
}

}  // namespace

// Key messages carry the set-1 scan code a keyboard reports, extended keys with their flag.
TEST(ScanCodes, InputKeysTranslateToSet1AndBackThroughTheMessage) {
  struct Case {
    unsigned input_key;
    std::optional<uint16_t> scan;
  };
  const Case cases[] = {
      {30, 0x1E},           // A
      {1, 0x01},            // Escape
      {42, 0x2A},           // left Shift
      {54, 0x136},          // right Shift, reported extended
      {69, 0x145},          // Num Lock, reported extended
      {119, 0x45},          // Pause, not extended
      {97, 0x11D},          // right Ctrl
      {111, 0x153},         // Delete
      {125, 0x15B},         // left Windows
      {94, 0x7B},           // Muhenkan (K131)
      {123, 0x71},          // Hanja (K150)
      {0, std::nullopt},    // no key
      {84, std::nullopt},   // a gap of the input codes
      {240, std::nullopt},  // a key set 1 has no code for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input_key);
    EXPECT_EQ(Set1ScanCodeOfInputKey(c.input_key), c.scan);
    if (!c.scan) continue;
    EXPECT_EQ(ScanCodeOfKeyMessage(KeyMessageInfo(*c.scan, false)), *c.scan);
    const LPARAM up = KeyMessageInfo(*c.scan, true);
    EXPECT_EQ(ScanCodeOfKeyMessage(up), *c.scan);
    EXPECT_EQ((up >> 30) & 3, 3);
  }
}
