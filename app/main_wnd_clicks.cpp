// Clicks on the main window's controls: the title bar by control identity, then the indexed and
// the whole-name rows by name (compared without regard to case).
#include <strings.h>

#include <cstdlib>

#include "app/main_wnd.h"
#include "app/skin_frame.h"
#include "device/helpers.h"
#include "device/keyboard_device.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

bool Is(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A DPI taken from a control's name or user data: half to five times the standard 96.
bool UsableDpi(int dpi) { return dpi >= 48 && dpi <= 480; }

}  // namespace

void CMainWnd::OnClick(DuiLib::TNotifyUI& msg) {
  DuiLib::CControlUI* sender = msg.pSender;
  if (!sender) return;
  const std::string name = sender->GetName().str();
  // The program lives in the tray: closing the window hides it.
  if (Is(name, "closebtn")) {
    CloseChildWindows();
    ShowWindow(false);
    return;
  }
  if (Is(name, "nodevice_ok_btn")) {
    ShowWindow(false);
  } else if (!Is(name, "krevoms_dkey_test_0")) {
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
    } else if (sender == m_pTitleButtons[6]) {
      OpenCloudWindow();
    } else if (sender == m_pTitleButtons[7]) {
      OpenSceneWindow();
    } else if (sender == m_pTitleButtons[8]) {
      m_services.cloud->OpenUpdateWindow(*this, 0);
    }
  }

  std::string prefix;
  int n = 0;
  if (name.find('_') != std::string::npos && SplitIndexedName(name, prefix, n)) {
    if (Is(prefix, "dpi_btn_")) {
      // The single click's action waits for the deferred-click timer; a double click cancels it.
      PendingDpiStage() = n;
      SuppressDeferredClick = false;
    } else if (OnDeviceKeyClick(prefix, n)) {
      return;
    } else if (Is(prefix, "DPI_TEST_BUTTON_")) {
      if (UsableDpi(n)) {
        DuiLib::CPaintManagerUI::SetAllDPI(n);
        m_nUiDpi = n;
      }
    }
  }

  if (Is(name, "dpi_btn")) {
    const int dpi = std::atoi(sender->GetUserData().str().c_str());
    if (UsableDpi(dpi)) m_pm.SetDPI(dpi);
  } else if (Is(name, "krevo_mouse_correct_btn")) {
    OpenCalibrationWindow();
  } else if (Is(name, "krevo_kb_Reset_Repeat_btn")) {
    if (DuiLib::CControlUI* input = Find("krevo_kb_Repeat_input")) input->SetText("");
  } else if (Is(name, "reset_repeat_btn")) {
    if (auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(GetSelectedDeviceControl()))
      keyboard->ClearRepeatTest();
  }
}

void CMainWnd::OnDoubleClick(DuiLib::TNotifyUI& msg) {
  if (!msg.pSender) return;
  std::string prefix;
  int n = 0;
  if (!SplitIndexedName(msg.pSender->GetName().str(), prefix, n) || !Is(prefix, "dpi_btn_")) return;
  if (n < 0 || n >= 5) {
    DebugTrace("处理单击事件");
    return;
  }
  SuppressDeferredClick = true;
  DebugTrace("处理双击事件");
  os::KillTimer(m_hWnd, TIMER_MAIN_DEFERRED_CLICK);
}

}  // namespace kavulo
