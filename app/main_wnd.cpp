// The main window: construction, the builder callback, InitWindow, the notification and
// message dispatchers, the calibration exchange and the profile-read handling.
#include "app/main_wnd.h"

#include <strings.h>

#include "device/device_tables.h"
#include "device/mouse_records.h"
#include "device/usb_device.h"
#include "platform/core/trace.h"

namespace kavulo {

std::atomic<os::HWND> g_MainWindowHandle{nullptr};
std::atomic<uint8_t> g_PowerGate{1};
std::atomic<int> g_ScreenWidth{0}, g_ScreenHeight{0};

Event& UpdateRecheckEvent() {
  static Event* event = new Event(Event::Reset::Manual);
  return *event;
}

int ViewedGameModeSlot(const GameModeSlotState& s) {
  if (!s.game_mode_view) return -1;
  int slot = -1;
  if (s.m_bSpecialGm && s.m_bSpecialGmSelected) {
    if (s.special_kind == 0)
      slot = 5;
    else if (s.special_kind >= 1 && s.special_kind <= 3 && s.active_slot == 5 + s.special_kind)
      slot = 5 + s.special_kind;
  } else if (s.viewed_slot < s.hardware_count) {
    slot = s.viewed_slot;
  }
  return slot >= -1 && slot <= 9 ? slot : -1;
}

std::string DeviceProfileStem(GameModeView& view, const CZolvarisUSBDevice& device) {
  if (device.GetDeviceType() == DeviceTypeMouse && device.IsDriverMode()) return view.library_profile_stem();
  const GameModeSlotState& s = view.game_mode_state();
  if (s.game_mode_view && !device.HasOnboardProfiles() && s.viewed_slot > 0) return view.first_card_stem();
  return view.shown_profile_stem();
}

bool ViewedSlotActive(const GameModeSlotState& s) {
  if (!s.game_mode_view) return false;
  if (s.m_bSpecialGm && s.m_bSpecialGmSelected)
    return s.special_kind >= 0 && s.special_kind <= 3 && s.active_slot == 5 + s.special_kind;
  return s.active_slot < s.hardware_count && s.active_slot == s.viewed_slot;
}

bool FollowDeviceProfile(GameModeSlotState& s, int p) {
  if (p >= 5)
    s.viewed_slot = -1;
  else if (p < s.hardware_count)
    s.viewed_slot = p;
  else
    return false;
  s.active_slot = p;
  return true;
}

bool UsageAdvisor::SetSenseFlag(int index, bool on) {
  if (index < 0 || index >= kSenseFlagCount) return false;
  sense_[static_cast<size_t>(index)] = on;
  return true;
}

bool UsageAdvisor::SetTime(int hour, int minute) {
  if (hour < 0 || hour > 24 || minute < 0 || minute > 59) return false;
  hour_ = hour;
  minute_ = minute;
  return true;
}

DUI_BEGIN_MESSAGE_MAP(CMainPage, DuiLib::CNotifyPump)
DUI_ON_MSGTYPE(DuiLib::DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DuiLib::DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(DuiLib::DUI_MSGTYPE_ITEMCLICK, OnItemClick)
DUI_END_MESSAGE_MAP()

DUI_BEGIN_MESSAGE_MAP(CMainWnd, DuiLib::WindowImplBase)
DUI_END_MESSAGE_MAP()

namespace {

using DuiLib::CControlUI;

// Element classes of the main skin that stand for a layout of their own.
struct SubLayout {
  const char* element;
  const char* file;
};
constexpr SubLayout kSubLayouts[] = {
    {"krevo_kb_UI", "keyboarddevice.xml"}, {"krevo_ms_UI", "mousedevice.xml"},
    {"krevo_mp_UI", "mousepaddevice.xml"}, {"krevo_headset_UI", "headsetdevice.xml"},
    {"krevo_hub_UI", "hubdevice.xml"},     {"kb_Key_UI", "keyboard_key.xml"},
    {"kb_Deng_UI", "keyboard_deng.xml"},   {"kb_Macro_UI", "keyboard_macro.xml"},
    {"MS_Deng_UI", "Mouse_deng.xml"},      {"MS_Macro_UI", "Mouse_macro.xml"},
    {"MS_Key_UI", "Mouse_key.xml"},        {"MP_deng_UI", "MousePad_deng.xml"},
    {"MS_DPI_UI", "Mouse_DPI.xml"},
};

}  // namespace

std::vector<std::string> CMainWnd::StartLayouts() {
  std::vector<std::string> names{"XML_MAIN"};
  for (const SubLayout& s : kSubLayouts) names.push_back(s.file);
  names.push_back(kTrayMenuLayout);
  for (std::string& name : DeviceBarLayouts()) names.push_back(std::move(name));
  return names;
}

namespace {

// The program's own control classes the callback makes, in the order they are tried; their
// creators are registered with the control factory by the classes' own subsystems.
constexpr const char* kOwnControls[][2] = {
    {"CircleProgress", "CCircleProgressUI"},
    {"SelectPanel", "CSelectPanelUI"},
    {"DeviceKeyButton", "CDeviceKeyButtonUI"},
    {"HandImgButton", "CHandImgButtonUI"},
    {"HandImgSelectButton", "CHandImgSelectButtonUI"},
    {"RedioMacroButton", "CRedioMacroButtonUI"},
    {"ComboEditContainerElement", "CComboEditContainerElementUI"},
    {"ZolvarisMousePadDevice", "CZolvarisMousePadDevice"},
    {"ZolvarisMouseDevice", "CZolvarisMouseDevice"},
    {"ZolvarisKeyboardDevice", "CZolvarisKeyboardDevice"},
};

constexpr const char* kTitleButtons[9] = {"closebtn",    "maxbtn",   "restorebtn",   "minbtn", "skinbtn",
                                          "gamemodebtn", "cloudbtn", "vigiloxasbtn", "setbtn"};

}  // namespace

CMainWnd::CMainWnd() { Construct(); }
CMainWnd::CMainWnd(MainWindowServices services) : m_services(std::move(services)) { Construct(); }

void CMainWnd::Construct() {
  m_services.pages->Attach(*this);
  m_services.game_modes->Attach(*this);
  m_services.cloud->Attach(*this);
  for (size_t k = 0; k < m_softLight.size(); ++k) m_softLight[k].SetChangeWake(&m_LightWake, static_cast<LightKind>(k));
  for (auto& e : m_ListenerWake) e = std::make_unique<Event>(Event::Reset::Auto);
  for (auto& c : m_channels) {
    c = std::make_unique<HidCommandChannel>();
    c->SetChangeNotice([this] { WakeWorkerLoops(); });
  }
  m_ChannelRows.fill(-1);
  for (auto& started : m_ChannelStarted) started = true;
  m_MainPage.SetPaintMgr(&m_pm);
  AddVirtualWnd("mainpage", &m_MainPage);
}

CMainWnd::~CMainWnd() {
  // Workers must never outlive the object they read.
  StopWorkerThreads();
  DestroyOpenMenu();
  RemoveVirtualWnd("mainpage");
  RemoveKnownDevices();
  if (g_MainWindowHandle.load() == m_hWnd) g_MainWindowHandle = nullptr;
}

void CMainWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  if (g_MainWindowHandle.load() == hWnd) g_MainWindowHandle = nullptr;
}

LRESULT CMainWnd::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
  m_TrayIcon.DeleteTrayIcon();
  os::PostQuitMessage(0);
  bHandled = false;
  return 0;
}
LRESULT CMainWnd::OnGetMinMaxInfo(UINT, WPARAM, LPARAM, bool&) { return 0; }
LRESULT CMainWnd::OnLButtonDown(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT CMainWnd::OnLButtonUp(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT CMainWnd::OnMouseMove(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT CMainWnd::HostUiFlags(DOCHOSTUIINFO* info) {
  if (info) info->dwFlags |= 0x20000C;
  return 0;
}

CControlUI* CMainWnd::CreateControl(const char* pstrClass) {
  if (!pstrClass) return nullptr;
  const char* layout = nullptr;
  for (const auto& s : kSubLayouts)
    if (strcasecmp(pstrClass, s.element) == 0) {
      layout = s.file;
      break;
    }
  if (!layout) {
    for (const auto& c : kOwnControls)
      if (strcasecmp(pstrClass, c[0]) == 0) return DuiLib::CControlFactory::GetInstance()->CreateRegistered(c[1]);
    return nullptr;
  }
  DuiLib::CDialogBuilder builder;
  CControlUI* root = builder.Create(layout, DuiLib::STRINGorID(""), nullptr, &m_pm, nullptr);
  if (!root && m_sSkinError.empty()) m_sSkinError = layout;
  return root;
}

const char* CMainWnd::QueryControlText(const char* lpstrId, const char*) {
  if (!lpstrId) return nullptr;
  bool english = DuiLib::CResourceManager::GetInstance().GetLanguage() == "en";
  if (strcasecmp(lpstrId, "titletext") == 0) return english ? "Duilib Demo v1.1" : "mouse";
  if (strcasecmp(lpstrId, "hometext") == 0) return english ? "{a}Home Page{/a}" : "{a}演示官网{/a}";
  return nullptr;
}

int CMainWnd::OnSkinChanged(SkinChangedParam param) {
  CControlUI* root = Find("root");
  if (!root) return 1;
  if (param.isColour) {
    root->SetBkColor(param.colour);
    root->SetBkImage("");
  } else {
    root->SetBkColor(0);
    root->SetBkImage(param.image.c_str());
  }
  return 1;
}

void CMainWnd::InitWindow() {
  DebugTrace("InitWindow");
  auto& resources = DuiLib::CResourceManager::GetInstance();
  resources.SetTextQueryInterface(this);
  // The Simplified Chinese table first; the user's language follows at "windowinit".
  resources.LoadLanguage("lang\\zh_CN.xml");
  GetSkinObserver().AddReceiver(this);
  for (size_t i = 0; i < 9; ++i) m_pTitleButtons[i] = Find(kTitleButtons[i]);
  for (int i = 0; i < 3; ++i) {
    std::string name = "krevoms_key_" + std::to_string(i);
    if (CControlUI* c = Find(name.c_str())) {
      c->SetUserToolTitle(m_services.pages->KeyCoverTitle(i));
      c->SetUserToolText(m_services.pages->KeyCoverText(i));
    }
  }
  auto mark = [](CControlUI* c) {
    if (!c) return;
    c->SetIsChangerColor(true);
    c->SetChangerAlpha(0);
  };
  m_MouseKeys.clear();
  m_MouseLeds.reserve(26);
  for (int n = 0; n < 26; ++n) {
    CControlUI* c = Find(("krevoms_dkey_" + std::to_string(n)).c_str());
    mark(c);
    m_MouseKeys.push_back(c);
    m_MouseLeds.push_back(LedEffectEntry{});
  }
  for (int n = 0; n < 8; ++n) {
    CControlUI* c = Find(("krevoms_dkey_0_" + std::to_string(n)).c_str());
    mark(c);
    m_MouseKeys2.push_back(c);
  }
  m_PadLeds.reserve(15);
  for (int n = 0; n < 15; ++n) {
    CControlUI* c = Find(("mp_dkey_" + std::to_string(n)).c_str());
    mark(c);
    m_PadKeys.push_back(c);
    m_PadLeds.push_back(LedEffectEntry{});
  }
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 8; ++col) {
      CControlUI* c = Find(("Krevomp_dkey_" + std::to_string(r) + "_" + std::to_string(col)).c_str());
      if (c) mark(c);
      m_PadGrid.push_back(c);
    }
  m_KeyboardLeds.reserve(126);
  for (int n = 0; n < 126; ++n) {
    CControlUI* c = Find(("krevokb_key_" + std::to_string(n)).c_str());
    m_KeyboardKeys.push_back(c);
    if (c) m_KeyboardLeds.push_back(LedEffectEntry{});
  }
  m_HubLeds.reserve(12);
  for (int n = 0; n < 12; ++n) {
    m_HubLeds.push_back(LedEffectEntry{});
    m_HubKeys.push_back(Find(("krevohub_key_" + std::to_string(n)).c_str()));
  }
  CControlUI* headset = Find("krevoheadset_dkey_0");
  mark(headset);
  m_HeadsetKeys.push_back(headset);
  m_HeadsetLeds.push_back(LedEffectEntry{});
  g_MainWindowHandle = m_hWnd;
  SetIcon(kIconId);
  // Desktop panels draw the tray menu themselves: the same layout as the menu window's.
  m_TrayIcon.SetMenuLayout(kTrayMenuLayout);
  m_TrayIcon.CreateTrayIcon(m_hWnd, kIconId, kTrayTip, 0);
  m_services.pages->LoadHeadsetAudioLibrary();
}

void CMainWnd::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType.str() == DuiLib::DUI_MSGTYPE_WINDOWINIT) OnWindowInit();
  // Clicks reach the routes once, through OnClick from the window base's message map.
  else if (msg.sType.str() != DuiLib::DUI_MSGTYPE_CLICK)
    RouteControlEvent<CMainWnd>(*this, Routes(), msg);
  WindowImplBase::Notify(msg);
}

void CMainWnd::CloseChildWindows() {
  for (HWND h : {m_hModalChild, m_hGameModeEditor, m_hCalibrationWnd, m_hSettingsWnd})
    if (h) os::SendMessage(h, os::WM_CLOSE, 0, 0);
}

void CMainWnd::SetChildWindows(HWND modal_child, HWND gm_editor, HWND calibration, HWND settings) {
  m_hModalChild = modal_child;
  m_hGameModeEditor = gm_editor;
  m_hCalibrationWnd = calibration;
  m_hSettingsWnd = settings;
}

std::vector<DeviceIdentity> CMainWnd::device_list() const { return m_DeviceList.Rows(); }

const CMainWnd::KindLeds* CMainWnd::LedsOf(LightKind kind) {
  static constexpr KindLeds kKinds[] = {
      {LightKind::Keyboard, &CMainWnd::m_KeyboardLeds, &CMainWnd::m_KeyboardKeys},
      {LightKind::Mouse, &CMainWnd::m_MouseLeds, &CMainWnd::m_MouseKeys},
      {LightKind::Pad, &CMainWnd::m_PadLeds, &CMainWnd::m_PadKeys},
      {LightKind::Hub, &CMainWnd::m_HubLeds, &CMainWnd::m_HubKeys},
      {LightKind::Headset, &CMainWnd::m_HeadsetLeds, &CMainWnd::m_HeadsetKeys},
  };
  for (const KindLeds& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

std::span<LedEffectEntry> CMainWnd::led_effects(LightKind kind) {
  const KindLeds* k = LedsOf(kind);
  return k ? std::span<LedEffectEntry>(this->*k->effects) : std::span<LedEffectEntry>();
}

std::span<DuiLib::CControlUI* const> CMainWnd::led_buttons(LightKind kind) const {
  const KindLeds* k = LedsOf(kind);
  return k ? std::span<DuiLib::CControlUI* const>(this->*k->buttons) : std::span<DuiLib::CControlUI* const>();
}

bool CMainWnd::AnyMouseChannelOpen() const {
  return m_channels[kWiredMouse]->IsOpen() || m_channels[kReceiver]->IsOpen();
}

LRESULT CMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  auto& ids = ProgramMessages();
  if (uMsg == os::WM_ACTIVATE) {
    int on = wParam == 0 ? 0 : 1;
    m_nWindowActive = on;
    m_nPanelRedraw = on;
    m_services.pages->SetDevicesRedrawPanel(m_nPanelRedraw);
  }
  // The previews were left alone while the window was away.
  if (uMsg == os::WM_SHOWWINDOW && wParam == 1) RequestLightFrame(LightKind::Synchro);
  if (uMsg == DuiLib::WM_MOUSELEAVE && m_nWindowActive == 0) {
    m_nPanelRedraw = 0;
    m_services.pages->SetDevicesRedrawPanel(0);
  }
  if (uMsg == DuiLib::WM_MOUSEHOVER && m_nWindowActive == 0) {
    m_nPanelRedraw = 1;
    m_services.pages->SetDevicesRedrawPanel(1);
  }
  if (uMsg != 0 && uMsg == ids.shell.load()) {
    DebugTrace("软件标示 %u，%zx%zx", uMsg, static_cast<size_t>(wParam), static_cast<size_t>(lParam));
    WakeMainWindow(lParam == 1 ? 1 : 0);
  }
  if (uMsg != 0 && uMsg == ids.updater.load() && m_hSettingsWnd) os::PostMessage(m_hSettingsWnd, uMsg, wParam, lParam);
  if (uMsg != 0 && uMsg == ids.lighting_handover.load() && wParam == 1) {
    auto* box = static_cast<DuiLib::CCheckBoxUI*>(
        Find("control_light_status") ? Find("control_light_status")->GetInterface("CheckBox") : nullptr);
    if (lParam == 0) {
      SetLightingControl(0);
      if (CControlUI* c = Find("control_light_status")) c->SetToolTip("no_control_light_text");
      if (box) box->SetCheck(true, false);
    } else if (lParam == 1) {
      SetLightingControl(1);
      if (CControlUI* c = Find("control_light_status")) c->SetToolTip("control_light_text");
      if (box) box->SetCheck(false, false);
    }
    m_services.pages->SetDevicesLightsOn(m_nLightingControl);
  }
  // Also while the machine sleeps: a logout then must not wait for the wake-up.
  if (uMsg == WM_MAIN_EXIT_REQUEST_MSG) {
    ExitProgram();
    bHandled = true;
    return 0;
  }
  if (uMsg == os::WM_DESTROY) {
    DebugTrace("退出测试");
    StopWorkerThreads();
    os::PostQuitMessage(0);
    bHandled = true;
    return 0;
  }
  if (uMsg == os::WM_POWERBROADCAST) {
    if (wParam == os::PBT_APMRESUMEAUTOMATIC) {
      g_PowerGate = 1;
      m_services.pages->SetDevicesLightsOn(m_nLightingControl);
      // Devices that came or went while the machine slept are handled now, in order.
      while (!m_PendingDeviceEvents.empty() && g_PowerGate.load()) {
        PendingDeviceEvent e = m_PendingDeviceEvents.front();
        m_PendingDeviceEvents.pop_front();
        if (e.msg == WM_MAIN_DEVICE_ADDED_MSG)
          OnDeviceAdded(e.wparam, e.lparam);
        else
          OnDeviceRemoved(e.wparam, e.lparam);
      }
    } else if (wParam == os::PBT_APMSUSPEND) {
      g_PowerGate = 0;
      m_services.pages->SetDevicesLightsOn(0);
    }
  }
  if (g_PowerGate.load() == 0) {
    if (uMsg == WM_MAIN_DEVICE_ADDED_MSG || uMsg == WM_MAIN_DEVICE_REMOVED_MSG)
      m_PendingDeviceEvents.push_back({uMsg, wParam, lParam});
    return 0;
  }
  bHandled = false;
  switch (uMsg) {
    case os::WM_DPICHANGED: {
      m_pm.SetDPI(DuiLib::LOWORD(wParam));
      m_pm.ResetDPIAssets();
      if (const auto* rc = reinterpret_cast<const os::Rect*>(lParam))
        os::SetWindowPos(m_hWnd, nullptr, rc->left, rc->top, rc->width(), rc->height(),
                         os::SWP_NOZORDER | os::SWP_NOACTIVATE);
      CenterWindow();
      if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
      DebugTrace("界面 DPI 发生变化");
      return 0;
    }
    case os::WM_DISPLAYCHANGE:
      DebugTrace("显示器分辨率发生变化");
      m_nDisplayChanged = 1;
      m_services.game_modes->OnDisplayResolutionChanged(wParam, lParam);
      return 0;
    case os::WM_TIMER:
      OnTimerEvent(uMsg, wParam, lParam, bHandled);
      bHandled = false;
      return 0;
    default:
      break;
  }
  HandlePrivateMessage(uMsg, wParam, lParam, bHandled);
  return 0;
}

bool CMainWnd::HandlePrivateMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  switch (uMsg) {
    case WM_MAIN_TRAY_NOTIFY_MSG:
      OnTrayNotify(lParam);
      return true;
    case WM_MAIN_MENU_COMMAND_MSG:
      OnMenuCommand(wParam, bHandled);
      return true;
    case WM_MAIN_READ_MOUSE_CONFIG_MSG:
      ReadMouseConfig();
      return true;
    case WM_MAIN_READ_MOUSE_PROFILE_MSG:
      ReadMouseProfile();
      m_gm.mouse_reread_pending = true;
      os::SendMessage(m_hWnd, WM_DEVICE_PROFILE_READ, static_cast<WPARAM>(m_gm.active_slot), 0);
      return true;
    case WM_MAIN_READ_PAD_CONFIG_A_MSG:
      ReadPadConfigA();
      return true;
    case WM_MAIN_READ_PAD_CONFIG_B_MSG:
      ReadPadConfigB();
      return true;
    case WM_MAIN_SET_CHANGER_COLOR_MSG:
    case WM_MAIN_SET_CHANGER_ALPHA_MSG:
      if (wParam < m_PadKeys.size() && m_PadKeys[wParam]) {
        if (uMsg == WM_MAIN_SET_CHANGER_COLOR_MSG)
          m_PadKeys[wParam]->SetChangerColor(static_cast<DWORD>(lParam));
        else
          m_PadKeys[wParam]->SetChangerAlpha(static_cast<int>(lParam));
      }
      return true;
    case WM_MAIN_READ_KEYBOARD_KEYMAP_MSG:
      m_services.pages->ReadKeyboardKeyMap();
      return true;
    case WM_MAIN_KEYBOARD_PROFILE_CHANGED_MSG:
      m_services.pages->SyncKeyboardProfileSlot();
      m_services.game_modes->RefreshAllPages();
      return true;
    case WM_MAIN_SHOW_PROGRESS_MSG:
      if (CControlUI* c = Find("setting_progress")) c->SetVisible(true);
      return true;
    case WM_CORRECT_START_MSG:
    case WM_CORRECT_DONE_MSG:
    case WM_CORRECT_FAIL_MSG:
    case WM_CORRECT_APPLY_MSG:
      HandleCalibrationMessage(uMsg, wParam, lParam);
      return true;
    case WM_MAIN_REFRESH_BATTERY_MSG:
      m_services.pages->ShowMouseBattery();
      return true;
    case WM_MAIN_SPECIAL_GAME_MODE_MSG:
      m_services.pages->UpdateSpecialGameMode(wParam, lParam);
      return true;
    case WM_MAIN_SCENE_ADVICE_MSG:
      m_services.game_modes->ShowSceneAdvice(wParam, lParam);
      return true;
    case WM_MAIN_KEY_SYNC_MSG:
      m_services.pages->OnKeySyncMessage(wParam, lParam);
      // Key-reactive effects show the key with their next step, not a frame period later.
      m_LightWake.Wake(LightKind::Keyboard);
      return true;
    case WM_MAIN_SYNCHRO_REFRESH_MSG:
      m_services.pages->OnSynchroRefresh(wParam, lParam);
      return true;
    case WM_MAIN_LANGUAGE_CHANGED_MSG:
      OnLanguageChanged(wParam);
      return true;
    case WM_MAIN_DEVICE_ADDED_MSG:
      OnDeviceAdded(wParam, lParam);
      return true;
    case WM_MAIN_DEVICE_REMOVED_MSG:
      OnDeviceRemoved(wParam, lParam);
      return true;
    case WM_MAIN_SHOW_UPDATE_MSG:
      DebugTrace("弹出更新框");
      m_services.cloud->OpenUpdateWindow(1);
      return true;
    case WM_MAIN_CLEAR_UPDATE_BADGE_MSG:
      if (CControlUI* c = Find("setbtn")) c->SetForeImage("");
      return true;
    case WM_DEVICE_PROFILE_READ:
      HandleProfileRead(wParam, lParam);
      return true;
    case WM_DEVICE_READY:
      m_services.pages->ApplyDeviceProfile(static_cast<int>(wParam));
      return true;
    default:
      return false;
  }
}

void CMainWnd::EndCalibration() {
  m_nCalibrating = 0;
  m_channels[kWiredMouse]->SetSuspended(false);
  m_channels[kReceiver]->SetSuspended(false);
  os::KillTimer(m_hWnd, TIMER_MAIN_CALIBRATION_TIMEOUT);
}

void CMainWnd::AbortCalibration(const char* why) {
  if (!m_nCalibrating) return;
  DebugTrace("calibration ended: %s", why);
  EndCalibration();
  if (m_hCalibrationWnd) os::SendMessage(m_hCalibrationWnd, WM_CORRECT_FAIL_MSG, 0, 0);
}

void CMainWnd::HandleCalibrationMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CORRECT_START_MSG: {
      DebugTrace("校准消息测试");
      HidCommandChannel* ch = MouseReadChannel();
      // Without a mouse channel nothing is suspended, and the window hears of the failure.
      if (!ch) {
        DebugTrace("calibration: no mouse channel");
        if (m_hCalibrationWnd) os::SendMessage(m_hCalibrationWnd, WM_CORRECT_FAIL_MSG, 0, 0);
        return;
      }
      m_nCalibrating = 1;
      m_channels[kWiredMouse]->SetSuspended(true);
      m_channels[kReceiver]->SetSuspended(true);
      // A mouse pulled or asleep never reports: the suspension must not outlive the run.
      os::SetTimer(m_hWnd, TIMER_MAIN_CALIBRATION_TIMEOUT, kCalibrationTimeoutMs);
      if (ch->StartCalibration() != kDeviceOk) AbortCalibration("the mouse did not take the start");
      return;
    }
    case WM_CORRECT_DONE_MSG: {
      DebugTrace("主界面校准成功");
      EndCalibration();
      if (!m_hCalibrationWnd) return;
      DebugTrace("主界面校准成功1");
      std::array<uint8_t, 2> result{};
      const int slot = GetViewedGameModeSlot();
      HidCommandChannel* ch = MouseReadChannel();
      if (slot != -1 && ch) ReadMouseCalibration(*ch, slot, &result);
      os::SendMessage(m_hCalibrationWnd, WM_CORRECT_DONE_MSG, result[0], result[1]);
      return;
    }
    case WM_CORRECT_FAIL_MSG:
      DebugTrace("主界面校准成功");
      EndCalibration();
      if (m_hCalibrationWnd) {
        DebugTrace("主界面校准成功1");
        os::SendMessage(m_hCalibrationWnd, WM_CORRECT_FAIL_MSG, 0, 0);
      }
      return;
    case WM_CORRECT_APPLY_MSG: {
      DebugTrace("设置校准信息");
      HidCommandChannel* ch = MouseReadChannel();
      if (!ch) return;
      WriteMouseCalibration(*ch, m_gm.active_slot, {static_cast<uint8_t>(wParam), static_cast<uint8_t>(lParam)});
      return;
    }
    default:
      return;
  }
}

void CMainWnd::HandleProfileRead(WPARAM wParam, LPARAM lParam) {
  if (!m_bLibraryView) {
    m_services.game_modes->ApplyGameModeSlot(wParam, lParam);
    DebugTrace("4444444");
    return;
  }
  m_services.game_modes->ApplyGameLibraryProfile();
}

bool CMainWnd::worker_running(int slot) const {
  const auto& t = m_Workers.threads[static_cast<size_t>(slot)];
  return t && t->running();
}

}  // namespace kavulo
