#include "app/msg_wnd.h"

#include <algorithm>
#include <array>

#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;

namespace {
constexpr std::array<int, 7> kAcceptedDpi = {48, 72, 96, 120, 144, 168, 192};
}  // namespace

int DialogDpi(int dpi, const char* error_trace) {
  if (std::find(kAcceptedDpi.begin(), kAcceptedDpi.end(), dpi) != kAcceptedDpi.end()) return dpi;
  DebugTrace("%s", error_trace);
  return 96;
}

DUI_BEGIN_MESSAGE_MAP(CMsgWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

void CMsgWnd::InitWindow() { m_pCloseBtn = m_pm.FindControl("closebtn"); }

void CMsgWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

void CMsgWnd::SetTitle(const CDuiString& text) {
  if (text.IsEmpty()) return;
  if (CControlUI* title = m_pm.FindControl("MessageTitle")) title->SetText(text.GetData());
}

void CMsgWnd::SetMessageText(const CDuiString& text, bool is_language_key) {
  if (text.IsEmpty()) return;
  if (CControlUI* message = m_pm.FindControl("MessageText")) {
    message->SetResourceText(is_language_key);
    message->SetText(text.GetData());
  }
}

void CMsgWnd::SetDpi(int dpi) {
  if (dpi == m_nDpi) return;
  m_nDpi = DialogDpi(dpi, "MSG_WND DPI SET ERROR");
  CPaintManagerUI::SetAllDPI(m_nDpi);
}

void CMsgWnd::SetButtonMode(int mode) {
  CControlUI* confirm = m_pm.FindControl("confirm_btn");
  CControlUI* cancel = m_pm.FindControl("cancel_btn");
  if (mode != 0 && mode != 1) return;
  if (cancel) cancel->SetVisible(mode == 1);
  if (confirm) confirm->SetVisible(true);
}

void CMsgWnd::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  CDuiString name = msg.pSender->GetName();
  name.MakeLower();
  if (msg.pSender == m_pCloseBtn)
    Close(0);
  else if (name == "confirm_btn")
    Close(1);
  else if (name == "cancel_btn")
    Close(0);
}

LRESULT CMsgWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  if (uMsg == os::WM_DPICHANGED) FollowDpiChange(wParam, lParam);
  return 0;
}

int ShowMessageBox(HWND owner, const CDuiString& title, const CDuiString& text, int dpi, bool text_is_language_key,
                   int button_mode) {
  auto* box = new CMsgWnd;
  if (!box->Create(owner, "msgwnd", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                   CW_USEDEFAULT, CW_USEDEFAULT)) {
    // A box that could not be built never answers "confirm" for the user.
    DebugTrace("message box could not be shown: %s", text.GetData());
    delete static_cast<WindowImplBase*>(box);
    return 0;
  }
  box->SetTitle(title);
  box->SetMessageText(text, text_is_language_key);
  box->SetDpi(dpi);
  box->SetButtonMode(button_mode);
  box->CenterWindow();
  // The box is gone when the loop returns; a loop ended by the program quitting answers no.
  return box->ShowModal() == 1 ? 1 : 0;
}

}  // namespace kavulo
