// Clicks on the main window's controls: the title bar by control identity, then the indexed and
// the whole-name rows by name (compared without regard to case).
#include "app/main_wnd.h"
#include "app/skin_frame.h"
#include "device/helpers.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/ui/screen.h"

namespace kavulo {
namespace {

// A DPI taken from a control's name or user data: half to five times the standard 96.
bool UsableDpi(int dpi) { return dpi >= 48 && dpi <= 480; }

// The title bar's controls in the order of the lookup.
constexpr size_t kGameModeButton = 5;

}  // namespace

std::array<uint8_t, 6>& DpiStageMarks() {
  static std::array<uint8_t, 6> marks{};
  return marks;
}

void CMainWnd::OnClick(DuiLib::TNotifyUI& msg) {
  DuiLib::CControlUI* sender = msg.pSender;
  if (!sender) return;
  const std::string name = sender->GetName().str();
  // The program lives in the tray: closing the window hides it.
  if (ControlNameIs(name, "closebtn")) {
    CloseChildWindows();
    ShowWindow(false);
    return;
  }
  if (ControlNameIs(name, "nodevice_ok_btn")) {
    ShowWindow(false);
  } else if (!ControlNameIs(name, "krevoms_dkey_test_0")) {
    // Title bar, in the order closebtn, maxbtn, restorebtn, minbtn, skinbtn, gamemodebtn,
    // cloudbtn, vigiloxasbtn, setbtn of the lookup.
    if (sender == m_pTitleButtons[3]) {
      os::SendMessage(m_hWnd, os::WM_SYSCOMMAND, os::SC_MINIMIZE, 0);
      return;
    }
    if (sender == m_pTitleButtons[1]) {
      os::SendMessage(m_hWnd, os::WM_SYSCOMMAND, os::SC_MAXIMIZE, 0);
      return;
    }
    if (sender == m_pTitleButtons[2]) {
      os::SendMessage(m_hWnd, os::WM_SYSCOMMAND, os::SC_RESTORE, 0);
      return;
    }
    if (sender == m_pTitleButtons[4]) {
      CSkinFrame::Open(m_hWnd, sender);
    } else if (sender == m_pTitleButtons[kGameModeButton]) {
      m_services.game_modes->LeaveGameModeView();
    } else if (sender == m_pTitleButtons[6]) {
      OpenCloudWindow();
    } else if (sender == m_pTitleButtons[7]) {
      OpenSceneWindow();
    } else if (sender == m_pTitleButtons[8]) {
      m_services.cloud->OpenUpdateWindow(0);
    }
  }

  std::string prefix;
  int n = 0;
  if (name.find('_') != std::string::npos && SplitIndexedName(name, prefix, n)) {
    if (ControlNameIs(prefix, "dpi_btn_")) {
      // The single click's action waits for the deferred-click timer, one double-click time, so
      // that a double click cancels it. The release that ends a double click clicks too: it
      // arms nothing.
      const bool ends_double_click = SuppressDeferredClick;
      PendingDpiStage() = n;
      SuppressDeferredClick = false;
      if (!ends_double_click) os::SetTimer(m_hWnd, TIMER_MAIN_DEFERRED_CLICK, DuiLib::DoubleClickTime());
    } else if (OnDeviceKeyClick(prefix, n)) {
      return;
    } else if (ControlNameIs(prefix, "DPI_TEST_BUTTON_")) {
      if (UsableDpi(n)) {
        DuiLib::CPaintManagerUI::SetAllDPI(n);
        m_nUiDpi = n;
      }
    } else if (ControlNameIs(prefix, "key_")) {
      m_services.pages->OpenKeyEditor(n);
    } else if (ControlNameIs(prefix, "light_")) {
      if (m_nLightingControl.load() && sender->GetToolTip().str() == "logo") m_services.pages->OpenDeviceEditor(n);
    } else if (ControlNameIs(prefix, "krevo_gm_button_")) {
      m_services.game_modes->ShowGameModeSettings(name, n);
      m_bLibraryView = false;
    } else if (ControlNameIs(prefix, "krevo_gm_Q740_button_")) {
      m_services.game_modes->ShowGameLibrarySettings(name, n);
    }
  }

  if (ControlNameIs(name, "krevo_gm_special")) {
    ShowSpecialGameMode(sender);
  } else if (ControlNameIs(name, "tongbu_btn")) {
    m_services.pages->OpenSynchroLightWindow(m_nSynchroWindowState);
  } else if (ControlNameIs(name, "dpi_btn")) {
    const int dpi = ReadDecimal(sender->GetUserData().str());
    if (UsableDpi(dpi)) m_pm.SetDPI(dpi);
  } else if (ControlNameIs(name, "krevo_mouse_correct_btn")) {
    OpenCalibrationWindow();
  } else if (ControlNameIs(name, "krevo_mouse_default_btn")) {
    m_services.pages->ResetMouseProfileToDefault();
  } else if (ControlNameIs(name, "default_btn")) {
    m_services.pages->RestoreDeviceDefaults();
  } else if (ControlNameIs(name, "krevo_keyboard_default_btn")) {
    m_services.pages->ResetKeyboardProfileToDefault();
  } else if (ControlNameIs(name, "krevo_kb_Reset_Repeat_btn")) {
    if (DuiLib::CControlUI* input = Find("krevo_kb_Repeat_input")) input->SetText("");
  } else if (ControlNameIs(name, "reset_repeat_btn")) {
    if (auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(GetSelectedDeviceControl()))
      keyboard->ClearRepeatTest();
  } else if (ControlNameIs(name, "hs_all_default_btn")) {
    m_services.pages->ResetHeadsetProfileToDefault();
  }
}

void CMainWnd::ShowSpecialGameMode(DuiLib::CControlUI* card) {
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
  m_dwIndicatorColour = m_services.game_modes->CardLedColor(card);
  m_gm.m_bSpecialGmSelected = true;
  m_gm.game_mode_view = true;
  m_gm.viewed_slot = -1;
  if (DuiLib::CControlUI* leave = m_pTitleButtons[kGameModeButton]) leave->SetVisible(true);
  m_services.pages->RefreshAllPages();
}

void CMainWnd::OnDoubleClick(DuiLib::TNotifyUI& msg) {
  if (!msg.pSender) return;
  std::string prefix;
  int n = 0;
  if (!SplitIndexedName(msg.pSender->GetName().str(), prefix, n) || !ControlNameIs(prefix, "dpi_btn_")) return;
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
