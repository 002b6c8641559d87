// The main window's timers, tray icon and menu, wake-up, language and placement on a monitor.
#include <json/value.h>

#include <ctime>
#include <utility>

#include "app/data_folders.h"
#include "app/main_wnd.h"
#include "app/msg_wnd.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "platform/core/trace.h"
#include "platform/os/settings.h"

namespace kavulo {
namespace {

using DuiLib::CControlUI;

constexpr const char* kLanguageKey = "SOFTWARE\\Dovra";
constexpr const char* kLanguageValue = "LANGUAGE";

// Process-wide latches of the schedule clock.
std::atomic<bool> g_ClockLatch{false};
std::atomic<bool> g_SampleLatch{false};

// The languages the program offers.
Json::Value ReadLanguageList() { return ReadJsonFile(GetDefaultDataFolder() + "Language.config"); }

void RestoreToFront(HWND h) {
  os::SendMessage(h, os::WM_SYSCOMMAND, os::SC_RESTORE, 0);
  os::SetWindowPos(h, os::HWND_TOPMOST, 0, 0, 0, 0, os::SWP_NOMOVE | os::SWP_NOSIZE);
  // The stay on top ends by a timer, not a pause: a wake-up per device arrival would otherwise
  // hold the window's thread (and the first paint) 10 ms each.
  os::SetTimer(h, TIMER_MAIN_FRONT_STAY_OVER, kFrontStayMs);
}

}  // namespace

int ChooseUiDpi(int width, int height) {
  if (width > 2900 && height > 1800) return 192;
  if (width > 2175 && height > 1350) return 144;
  return 96;
}

const char* ChooseLanguageFont(int index, int previous) {
  if (index == 0) return CMainWnd::kSimplifiedChineseFont;
  if (index == 2) return CMainWnd::kTraditionalChineseFont;
  if (index == 15) return CMainWnd::kThaiFont;
  if (previous == 0 || previous == 2 || previous == 15 || previous == -1) return CMainWnd::kLatinFont;
  return nullptr;
}

LRESULT CMainWnd::OnTimerEvent(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
  const uintptr_t id = wParam;
  bHandled = true;
  os::KillTimer(m_hWnd, id);
  auto& pages = *m_services.pages;
  switch (id) {
    case TIMER_MAIN_KEYBOARD_OPENED:
      pages.ReadKeyboardKeyMap();
      pages.LoadProfilePages();
      pages.LoadKeyboardLightSettings();
      pages.ShowKeyboardKeyMap(0);
      pages.WriteKeyboardOnboardProfiles(0, 0);
      os::SetTimer(m_hWnd, TIMER_MAIN_KEYBOARD_LIGHT_FOLLOWUP, kKeyboardLightFirstMs);
      UpdateRecheckEvent().Set();
      break;
    case TIMER_MAIN_MOUSE_OPENED:
      ReadMouseConfig();
      pages.LoadProfilePages();
      RefreshKeyInfoList(0);
      pages.WriteMouseOnboardProfiles(0, 0);
      os::SetTimer(m_hWnd, TIMER_MAIN_MOUSE_LIGHT_FOLLOWUP, kLightFollowUpMs);
      UpdateRecheckEvent().Set();
      break;
    case TIMER_MAIN_PAD_OPENED:
      os::SetTimer(m_hWnd, TIMER_MAIN_PAD_LIGHT_FOLLOWUP, kLightFollowUpMs);
      UpdateRecheckEvent().Set();
      break;
    case TIMER_MAIN_HEADSET_PRESENT:
      pages.LoadHeadsetLightSettings();
      os::SetTimer(m_hWnd, TIMER_MAIN_HEADSET_LIGHT_FOLLOWUP, kLightFollowUpMs);
      UpdateRecheckEvent().Set();
      break;
    case TIMER_MAIN_HUB_OPENED:
      os::SetTimer(m_hWnd, TIMER_MAIN_HUB_LIGHT_FOLLOWUP, kLightFollowUpMs);
      UpdateRecheckEvent().Set();
      break;
    case TIMER_MAIN_PLACE_WINDOW:
      PlaceOnMonitor();
      m_pm.Invalidate();
      break;
    case TIMER_MAIN_MOUSE_PROFILE_CHANGED:
      os::SendMessage(m_hWnd, WM_MAIN_READ_MOUSE_PROFILE_MSG, 0, 0);
      break;
    case TIMER_MAIN_BATTERY_POLL:
      DebugTrace("获取鼠标的电源信息");
      pages.PollMouseBattery();
      pages.ShowPadPower();
      os::SetTimer(m_hWnd, TIMER_MAIN_BATTERY_POLL, kBatteryPollMs);
      break;
    case TIMER_MAIN_KEYBOARD_PROFILE_CHANGED:
      os::SendMessage(m_hWnd, WM_MAIN_KEYBOARD_PROFILE_CHANGED_MSG, 0, 0);
      break;
    case TIMER_MAIN_CALIBRATION_TIMEOUT:
      AbortCalibration("no result in time");
      break;
    case TIMER_MAIN_FRONT_STAY_OVER:
      os::SetWindowPos(m_hWnd, os::HWND_NOTOPMOST, 0, 0, 0, 0, os::SWP_NOMOVE | os::SWP_NOSIZE);
      break;
    case TIMER_MAIN_KEYBOARD_LIGHT_FOLLOWUP:
    case TIMER_MAIN_MOUSE_LIGHT_FOLLOWUP:
    case TIMER_MAIN_PAD_LIGHT_FOLLOWUP:
    case TIMER_MAIN_HEADSET_LIGHT_FOLLOWUP:
    case TIMER_MAIN_HUB_LIGHT_FOLLOWUP:
      OnLightFollowUp(id);
      break;
    case TIMER_MAIN_SEND_MOUSE_STATE:
      SendMouseState();
      break;
    case TIMER_MAIN_SPECIAL_GM_ANIMATION: {
      if (CControlUI* top = Find("special_gm_top")) {
        top->SetFloat(true);
        top->SetFixedXY(DuiLib::SIZE{701, 0});
        top->SetBkImage("");
        top->SetVisible(false);
      }
      WPARAM w = 2;
      LPARAM l = 3;
      switch (m_gm.special_kind) {
        case 1:
          l = 1;
          break;
        case 2:
          l = 2;
          break;
        case 4:
          w = 0;
          break;
        default:
          break;
      }
      if (HWND main = g_MainWindowHandle.load()) os::SendMessage(main, WM_MAIN_SPECIAL_GAME_MODE_MSG, w, l);
      break;
    }
    case TIMER_MAIN_SCHEDULE_CLOCK:
      ScheduleClockTick();
      os::SetTimer(m_hWnd, TIMER_MAIN_SCHEDULE_CLOCK, kScheduleClockMs);
      break;
    case TIMER_MAIN_TRAY_MENU:
      ShowTrayMenu();
      break;
    case TIMER_MAIN_DEFERRED_CLICK:
      if (!SuppressDeferredClick) {
        DebugTrace("...这是鼠标单击事件...");
        OnDeferredClick(PendingDpiStage());
      }
      break;
    default:
      break;
  }
  MarkStartFinished(id);
  return 0;
}

namespace {

// The channels whose start each start timer finishes.
struct StartTimer {
  uintptr_t id;
  std::initializer_list<CMainWnd::Channel> channels;
};
const StartTimer kStartTimers[] = {
    {TIMER_MAIN_KEYBOARD_OPENED, {CMainWnd::kKeyboard}},
    {TIMER_MAIN_MOUSE_OPENED, {CMainWnd::kWiredMouse, CMainWnd::kReceiver}},
    {TIMER_MAIN_PAD_OPENED, {CMainWnd::kPad}},
    {TIMER_MAIN_HUB_OPENED, {CMainWnd::kHub}},
    {TIMER_MAIN_HEADSET_PRESENT, {CMainWnd::kHeadsetLight}},
};

}  // namespace

void CMainWnd::ArmStartTimer(uintptr_t id, int ms) {
  for (const StartTimer& t : kStartTimers)
    if (t.id == id)
      for (Channel c : t.channels) m_ChannelStarted[c] = false;
  os::SetTimer(m_hWnd, id, ms);
}

void CMainWnd::MarkStartFinished(uintptr_t id) {
  for (const StartTimer& t : kStartTimers)
    if (t.id == id)
      for (Channel c : t.channels) m_ChannelStarted[c] = true;
}

bool CMainWnd::IsChannelStarted(Channel c) const { return m_channels[c]->IsOpen() && m_ChannelStarted[c].load(); }

void CMainWnd::OnLightFollowUp(uintptr_t id) {
  static constexpr std::pair<uintptr_t, LightKind> kRows[] = {
      {TIMER_MAIN_KEYBOARD_LIGHT_FOLLOWUP, LightKind::Keyboard},
      {TIMER_MAIN_MOUSE_LIGHT_FOLLOWUP, LightKind::Mouse},
      {TIMER_MAIN_PAD_LIGHT_FOLLOWUP, LightKind::Pad},
      {TIMER_MAIN_HEADSET_LIGHT_FOLLOWUP, LightKind::Headset},
      {TIMER_MAIN_HUB_LIGHT_FOLLOWUP, LightKind::Hub},
  };
  for (const auto& [timer, kind] : kRows) {
    if (timer != id) continue;
    // Cleared before the frame is read, so that a step after the read asks again. The frames
    // themselves go out from the light loops: this thread only shows them.
    m_FramePending[static_cast<size_t>(kind)] = false;
    if (m_nLightingControl.load() != 0) m_services.pages->ShowLightPreviews(kind);
    return;
  }
}

void CMainWnd::SendMouseState() {
  m_MouseBlock.SetProfile(0);
  m_MouseBlock.ClearReadMark();
  if (const int slot = GetViewedGameModeSlot(); slot != -1)
    if (HidCommandChannel* ch = MouseReadChannel()) WriteMouseSettings(*ch, slot, m_MouseBlock);
  if (m_gm.m_bSpecialGmSelected) m_services.pages->ShowCoverInfo(Json::Value(), m_gm.special_kind);
}

void CMainWnd::ScheduleClockTick() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int hour = local.tm_hour, minute = local.tm_min;
  auto night_event = [&](int event_minute, LPARAM l) {
    if (minute == event_minute) {
      if (!g_ClockLatch.exchange(true)) os::SendMessage(m_hWnd, WM_MAIN_SETTING_EVENT_MSG, 0x20000, l);
    } else {
      g_ClockLatch = false;
    }
  };
  if (hour == UsageAdvisor::kNightStartHour)
    night_event(UsageAdvisor::kNightStartMinute, 0);
  else if (hour == UsageAdvisor::kNightEndHour)
    night_event(UsageAdvisor::kNightEndMinute, 1);
  else if (hour == m_UsageAdvisor.hour()) {
  } else if (minute % 30 == 0) {
  } else if (minute % 5 == 0) {
    if (!g_SampleLatch.exchange(true)) m_services.game_modes->VigilOxaSenseEvent();
  } else if (minute % 2 == 1) {
    g_SampleLatch = false;
  }
}

void CMainWnd::SetNoDeviceLinkVisible() { ShowNoDeviceNotice(CountConnectedDevices() == 0); }

void CMainWnd::ShowNoDeviceNotice(bool shown) {
  for (const char* name : {"No_device_Link", "nodevice_ok_btn"})
    if (CControlUI* c = Find(name)) c->SetVisible(shown);
}

void CMainWnd::OnTrayNotify(LPARAM lParam) {
  if (lParam == kTrayLButtonUp) {
    SetNoDeviceLinkVisible();
    bool visible = os::IsWindowVisible(m_hWnd) && !os::IsIconic(m_hWnd);
    CloseChildWindows();
    ShowWindow(!visible);
    if (!visible) {
      PlaceOnMonitor();
      RestoreToFront(m_hWnd);
      m_pm.Invalidate();
      m_pm.NeedUpdate();
    }
  } else if (lParam == kTrayRButtonUp) {
    os::SetTimer(m_hWnd, TIMER_MAIN_TRAY_MENU, kTrayMenuDelayMs);
  }
}

void CMainWnd::DestroyOpenMenu() {
  DuiLib::CMenuWnd* menu = m_pMenu;
  HWND h = m_hMenu;
  m_pMenu = nullptr;
  m_hMenu = nullptr;
  // A menu closed by the user is gone already, with its object.
  if (menu && h && os::IsWindow(h)) menu->DestroyMenu();
}

void CMainWnd::ShowTrayMenu() {
  DestroyOpenMenu();
  auto* menu = DuiLib::CMenuWnd::CreateMenu();
  os::Point pt = os::GetCursorPos();
  pt.y -= 50;
  if (!menu->Init(nullptr, kTrayMenuLayout, DuiLib::POINT{pt.x, pt.y}, &m_pm, nullptr, 6)) {
    DebugTrace("tray menu could not be built");
    if (!menu->GetHWND()) delete menu;  // no window: it cannot delete itself
    return;
  }
  m_pMenu = menu;
  m_hMenu = menu->GetHWND();
}

void CMainWnd::OnMenuCommand(WPARAM wParam, bool& bHandled) {
  bHandled = true;
  auto* cmd = reinterpret_cast<DuiLib::MenuCmd*>(wParam);
  if (!cmd) return;
  std::string name = cmd->szName.str();
  DuiLib::CPaintManagerUI::DeletePtr(cmd);
  if (name == "exit") ExitProgram();
}

void CMainWnd::ExitProgram() {
  CloseChildWindows();
  Close(0);
}

void CMainWnd::WakeMainWindow(int flag) {
  SetNoDeviceLinkVisible();
  // A second start of the program (flag 1) is the user asking for the window: it always shows.
  if (flag == 1) m_bStartHidden = false;
  if (m_bStartHidden.load()) {
    if (m_bFirstScanDone.load()) m_bStartHidden = false;
    return;
  }
  ShowWindow(true);
  RestoreToFront(m_hWnd);
}

void CMainWnd::PlaceOnMonitor() {
  bool visible = os::IsWindowVisible(m_hWnd) && !os::IsIconic(m_hWnd);
  if (!visible) os::SendMessage(m_hWnd, os::WM_SYSCOMMAND, os::SC_RESTORE, 0);
  os::MonitorInfo monitor = os::GetMonitorOfWindow(m_hWnd);
  const int dpi = DialogDpi(ChooseUiDpi(monitor.monitor.width(), monitor.monitor.height()), "MAIN_WND DPI SET ERROR");
  m_nUiDpi = dpi;
  DuiLib::CPaintManagerUI::SetAllDPI(96);
  DuiLib::CPaintManagerUI::SetAllDPI(dpi);
  // The window takes the skin's size at the new DPI in one step: an interim size would reach the
  // display, and a window manager could keep it.
  DuiLib::SIZE init = m_pm.GetInitSize();
  if (init.cx > 0 && init.cy > 0)
    os::SetWindowPos(m_hWnd, nullptr, 0, 0, init.cx, init.cy, os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  CenterWindow();
  ShowWindow(visible, false);
}

int CMainWnd::LoadLanguageSetting() {
  if (!os::SettingsKeyExists(kLanguageKey)) return 1;
  std::string text = os::GetSettingString(kLanguageKey, kLanguageValue).value_or("");
  int id = std::atoi(text.c_str());
  Json::Value list = ReadLanguageList();
  if (list.isNull()) return 0;
  // A list of another shape (an array at the top, a "Language" that is no array) holds no match.
  const Json::Value& langs = JsonArray(list, "Language");
  for (Json::ArrayIndex i = 0; i < langs.size(); ++i) {
    const Json::Value& entry_id = JsonGet(JsonAt(langs, i), "Language_ID");
    if (entry_id.isInt() && entry_id.asInt() == id) return static_cast<int>(i);
  }
  return 1;
}

void CMainWnd::ApplyLanguage(int index) {
  if (index == m_nLanguageIndex) return;
  Json::Value list = ReadLanguageList();
  const Json::Value* entry = nullptr;
  if (list.isObject() && list["Language"].isArray() && index >= 0 &&
      static_cast<Json::ArrayIndex>(index) < list["Language"].size() && list["Language"][index].isObject())
    entry = &list["Language"][index];
  // An entry the list does not hold keeps the language in use.
  if (!entry) {
    DebugTrace("language %d is not offered; the language stays", index);
    return;
  }
  if (const char* font = ChooseLanguageFont(index, m_nLanguageIndex)) SelectLanguageFont(font);
  m_nLanguageIndex = index;
  auto str = [&](const char* key) { return (*entry)[key].isString() ? (*entry)[key].asString() : std::string(); };
  std::string name = str("Language_name"), file = str("Language_file");
  int id = (*entry)["Language_ID"].isInt() ? (*entry)["Language_ID"].asInt() : 0;
  auto& resources = DuiLib::CResourceManager::GetInstance();
  resources.SetLanguage(name.c_str());
  resources.LoadLanguage(file.c_str());
  resources.ReloadText();
  SaveLanguageSetting(id);
  AdjustLanguageLabels();
  m_pm.Invalidate();
  if (m_hSettingsWnd) os::SendMessage(m_hSettingsWnd, WM_MAIN_LANGUAGE_CHANGED_MSG, 0, 0);
  if (m_services.pages->HasSynchroLightWindow()) m_services.pages->RepaintSynchroLightWindow();
  if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
  m_pm.NeedUpdate();
}

void CMainWnd::OnLanguageChanged(WPARAM index) {
  ApplyLanguage(static_cast<int>(index));
  m_services.pages->LoadProfilePages();
  RefreshKeyInfoList(0);
  m_services.pages->ShowKeyboardKeyMap(0);
  RefreshDeviceLanguageTexts();
}

void CMainWnd::SaveLanguageSetting(int id) {
  // The key is made on the first save, so a choice is kept from the first change on.
  if (os::SetSettingString(kLanguageKey, kLanguageValue, std::to_string(id), true)) DebugTrace("写成功！");
}

void CMainWnd::SelectLanguageFont(const char* font) {
  struct FontRow {
    int id, size;
    bool underline, bold;
  };
  static constexpr FontRow kFonts[] = {{1, 14, true, false},   {2, 18, false, false},  {3, 30, false, false},
                                       {4, 16, false, false},  {5, 20, false, false},  {6, 22, false, false},
                                       {7, 14, false, false},  {8, 12, false, false},  {9, 11, false, false},
                                       {10, 10, false, false}, {11, 28, false, false}, {50, 18, false, true}};
  m_pm.RemoveAllFonts(true);
  m_pm.RemoveAllFonts(false);
  m_pm.AddFont(0, font, 15, false, false, false, true);
  m_pm.SetDefaultFont(font, 15, false, false, false, true);
  for (const FontRow& f : kFonts) m_pm.AddFont(f.id, font, f.size, f.bold, f.underline, false, true);
}

void CMainWnd::AdjustLanguageLabels() {
  CControlUI* probe = Find("str_test");
  if (!probe) return;
  probe->SetResourceText(true);
  probe->SetText("Repeat_input_text");
  if (CControlUI* c = Find("krevo_kb_Repeat_input")) c->SetToolTip(probe->GetText().GetData());
  probe->SetText("Repeat_Delay_Time");
  std::string text = probe->GetText().str();
  int delay = 250 * (m_services.pages->KeyboardRepeatDelayIndex() + 1);
  if (CControlUI* c = Find("repeat_delay_time_label")) c->SetText((text + std::to_string(delay) + "ms").c_str());
}

}  // namespace kavulo
