// The main window's own click handlers: the title bar, the UI DPI buttons, the cards and buttons
// of the pages, the DPI stage buttons and their deferred and double clicks.
#include "app/main_wnd.h"
#include "app/skin_frame.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "device/text_convert.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/ui/screen.h"

namespace kavulo {
namespace {

// A DPI taken from a control's name or user data: half to five times the standard 96.
bool UsableDpi(int dpi) { return dpi >= 48 && dpi <= 480; }

}  // namespace

std::array<uint8_t, 6>& DpiStageMarks() {
  static std::array<uint8_t, 6> marks{};
  return marks;
}

void CMainWnd::OnClick(DuiLib::TNotifyUI& msg) { RouteControlEvent<CMainWnd>(*this, Routes(), msg); }

void CMainWnd::OnCloseButton(const ControlEvent&) {
  // The program lives in the tray: closing the window hides it.
  CloseChildWindows();
  ShowWindow(false);
}

void CMainWnd::OnNoDeviceOk(const ControlEvent&) { ShowWindow(false); }

void CMainWnd::OnTitleButton(const ControlEvent& e) {
  // The buttons found at start-up, not others of the same name.
  if (e.sender != m_pTitleButtons[static_cast<size_t>(e.arg)]) return;
  switch (e.arg) {
    case kMinButton:
      os::SendMessage(m_hWnd, os::WM_SYSCOMMAND, os::SC_MINIMIZE, 0);
      break;
    case kMaxButton:
      os::SendMessage(m_hWnd, os::WM_SYSCOMMAND, os::SC_MAXIMIZE, 0);
      break;
    case kRestoreButton:
      os::SendMessage(m_hWnd, os::WM_SYSCOMMAND, os::SC_RESTORE, 0);
      break;
    case kSkinButton:
      CSkinFrame::Open(m_hWnd, e.sender);
      break;
    case kGameModeButton:
      m_services.game_modes->LeaveGameModeView();
      break;
    case kCloudButton:
      OpenCloudWindow();
      break;
    case kAdvisorButton:
      OpenSceneWindow();
      break;
    case kSettingsButton:
      m_services.cloud->OpenUpdateWindow(0);
      break;
    default:
      break;
  }
}

void CMainWnd::OnDpiStageButton(const ControlEvent& e) {
  // The single click's action waits for the deferred-click timer, one double-click time, so
  // that a double click cancels it. The release that ends a double click clicks too: it arms
  // nothing.
  const bool ends_double_click = SuppressDeferredClick;
  PendingDpiStage() = e.index;
  SuppressDeferredClick = false;
  if (!ends_double_click) os::SetTimer(m_hWnd, TIMER_MAIN_DEFERRED_CLICK, DuiLib::DoubleClickTime());
}

void CMainWnd::OnUiDpiButton(const ControlEvent& e) {
  // "DPI_TEST_BUTTON_" names its DPI, "dpi_btn" carries it in its user data.
  if (e.arg == kDpiInName) {
    if (UsableDpi(e.index)) {
      DuiLib::CPaintManagerUI::SetAllDPI(e.index);
      m_nUiDpi = e.index;
    }
    return;
  }
  const int dpi = ReadDecimal(e.sender->GetUserData().str());
  if (UsableDpi(dpi)) m_pm.SetDPI(dpi);
}

void CMainWnd::OnKeyButton(const ControlEvent& e) { m_services.pages->OpenKeyEditor(e.index); }

void CMainWnd::OnLightButton(const ControlEvent& e) {
  if (!m_nLightingControl.load()) return;
  auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(GetSelectedDeviceControl());
  if (e.sender->GetToolTip().str() == "logo" || (mouse && mouse->IsLogoButton(e.sender)))
    m_services.pages->OpenDeviceEditor(e.index);
}

void CMainWnd::OnGameModeCard(const ControlEvent& e) {
  m_services.game_modes->ShowGameModeSettings(e.name, e.index);
  m_bLibraryView = false;
}

void CMainWnd::OnGameLibraryCard(const ControlEvent& e) {
  m_services.game_modes->ShowGameLibrarySettings(e.name, e.index);
}

void CMainWnd::OnGameModeCardEvent(const ControlEvent& e) {
  GameModeServices& gm = *m_services.game_modes;
  switch (e.arg) {
    case kRemoveCard:
      gm.DeleteGameMode(e.sender);
      break;
    case kAddCard:
      gm.AddGameMode(e.sender);
      break;
    case kEditCard:
      gm.EditGameMode(e.sender);
      break;
    default:
      gm.SelectGameMode(e.sender);
      break;
  }
}

void CMainWnd::OnSynchroButton(const ControlEvent&) { m_services.pages->OpenSynchroLightWindow(m_nSynchroWindowState); }

void CMainWnd::OnCalibrationButton(const ControlEvent&) { OpenCalibrationWindow(); }

void CMainWnd::OnDefaultsButton(const ControlEvent& e) {
  DevicePageServices& pages = *m_services.pages;
  switch (e.arg) {
    case kMouseDefaults:
      pages.ResetMouseProfileToDefault();
      break;
    case kKeyboardDefaults:
      pages.ResetKeyboardProfileToDefault();
      break;
    case kHeadsetDefaults:
      pages.ResetHeadsetProfileToDefault();
      break;
    default:
      pages.RestoreDeviceDefaults();
      break;
  }
}

void CMainWnd::OnMainRepeatReset(const ControlEvent&) {
  if (DuiLib::CControlUI* input = Find("krevo_kb_Repeat_input")) input->SetText("");
}

void CMainWnd::OnRepeatReset(const ControlEvent&) {
  if (auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(GetSelectedDeviceControl())) keyboard->ClearRepeatTest();
}

void CMainWnd::ShowSpecialGameMode(const ControlEvent& e) {
  DuiLib::CControlUI* card = e.sender;
  // The card's user data names the profile file the pages then read: a plain file name only.
  const std::string stem = card->GetUserData().str();
  if (!IsSafeFileName(stem)) {
    DebugTrace("special game-mode card with the profile name \"%s\" refused", stem.c_str());
    return;
  }
  // The game-mode view is page 1 of the main tabs: without them nothing is shown.
  DuiLib::CControlUI* bar = Find("krevo_bar");
  auto* tabs = bar ? static_cast<DuiLib::CTabLayoutUI*>(bar->GetInterface("TabLayout")) : nullptr;
  if (!tabs) return;
  tabs->SelectItem(1);
  m_sGmProfileStem = stem;
  SetIndicatorColour(m_services.game_modes->CardLedColor(card));
  m_gm.m_bSpecialGmSelected = true;
  m_gm.game_mode_view = true;
  m_gm.viewed_slot = -1;
  if (DuiLib::CControlUI* leave = m_pTitleButtons[kGameModeButton]) leave->SetVisible(true);
  m_services.game_modes->RefreshAllPages();
}

void CMainWnd::OnDpiStageDoubleClick(const ControlEvent& e) {
  const int n = e.index;
  const auto& marks = DpiStageMarks();
  const bool marked = n >= 0 && static_cast<size_t>(n) < marks.size() && marks[static_cast<size_t>(n)];
  if (n < 0 || (n >= 5 && !marked)) {
    DebugTrace("处理单击事件");
    return;
  }
  SuppressDeferredClick = true;
  DebugTrace("处理双击事件");
  os::KillTimer(m_hWnd, TIMER_MAIN_DEFERRED_CLICK);
  m_services.pages->OpenDpiColourDialog(n);
}

void CMainWnd::OnDeferredClick(int stage) {
  CZolvarisMouseDevice* mouse = SelectedMouse();
  if (!mouse) return;
  // The stage comes from a control's name.
  if (stage < 0 || stage > MouseRegisterProtocol::kMaxStage) return;
  // The stage in use and those below it stay as they are.
  uint8_t current = 0;
  if (mouse->hid_filter().ReadActiveStage(&current) != kDeviceOk) current = 0;
  if (stage <= current) return;
  std::vector<DpiStageRecord> stages = mouse->GetDpiStageList();
  const auto p = static_cast<size_t>(stage);
  if (stages.size() <= p) stages.resize(p + 1);
  const bool on = stages[p].active == 0;
  stages[p].active = on ? 1 : 0;
  mouse->EnableDpiStage(stage, on);
  // The first three stages are always on and the others are on up to the last one on: switching
  // one on switches on those between, switching one off those above it. The page shows each.
  auto& marks = DpiStageMarks();
  const int first = on ? 3 : stage + 1;
  const int last = on ? stage - 1 : MouseRegisterProtocol::kMaxStage;
  for (int s = first; s <= last && static_cast<size_t>(s) < stages.size(); ++s) {
    if ((stages[static_cast<size_t>(s)].active != 0) == on) continue;
    stages[static_cast<size_t>(s)].active = on ? 1 : 0;
    mouse->EnableDpiStage(s, on);
  }
  if (on) {
    for (size_t s = 3; s <= p; ++s) marks[s] = 1;
  } else {
    for (size_t s = p; s < marks.size(); ++s) marks[s] = 0;
  }
  mouse->SetDpiStageList(stages);
  mouse->SaveProfile();
  if (!IsGameModeActive() || GetViewedGameModeSlot() == -1) return;
  if (mouse->IsDriverMode())
    m_services.pages->SelectSensorDpiStage(stage - 3 + (on ? 1 : 0));
  else
    WriteDeviceProfile(mouse);
}

}  // namespace kavulo
