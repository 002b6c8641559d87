#include "pages/settings/dpi_color_set_wnd.h"

#include <algorithm>
#include <string>

#include "app/msg_wnd.h"
#include "device/page_controls.h"
#include "device/text_convert.h"
#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;

namespace {
constexpr const char* kButtonNames[] = {"closebtn", "maxbtn", "restorebtn", "minbtn", "menubtn", "laterbtn"};
constexpr const char* kColourOption = "dpi_color_check_";
}  // namespace

DUI_BEGIN_MESSAGE_MAP(CDpiColorSetWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SETFOCUS, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_VALUECHANGED, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_VALUECHANGED_MOVE, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_KILLFOCUS, OnIgnored)
DUI_END_MESSAGE_MAP()

void CDpiColorSetWnd::InitWindow() {
  for (size_t i = 0; i < m_buttons.size(); ++i) m_buttons[i] = m_pm.FindControl(kButtonNames[i]);
  // The window takes the size its layout gives, whatever it was created with.
  const SIZE size = m_pm.GetInitSize();
  if (size.cx > 0 && size.cy > 0)
    os::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
}

void CDpiColorSetWnd::SetDpi(int dpi) {
  if (dpi == m_nDpi) return;
  m_nDpi = DialogDpi(dpi, "SET_WND DPI SET ERROR");
  m_pm.SetDPI(m_nDpi);
}

void CDpiColorSetWnd::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  CDuiString name = msg.pSender->GetName();
  name.MakeLower();
  if (name == "closebtn" || name == "laterbtn" || name == "cancel_btn")
    Close(0);
  else if (name == "confirm_btn")
    Close(1);
  else if (name != "menubtn")
    WindowImplBase::OnClick(msg);  // the title bar's minimise, maximise and restore
}

void CDpiColorSetWnd::OnSelectChanged(TNotifyUI& msg) {
  if (!msg.pSender) return;
  CDuiString name = msg.pSender->GetName();
  name.MakeLower();
  std::string prefix;
  int index = 0;
  if (!SplitIndexedName(name.str(), prefix, index) || prefix != kColourOption) return;
  m_nSelectedIndex = index;
  m_dwSelectedColor = msg.pSender->GetBkColor();
}

LRESULT CDpiColorSetWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if ((wParam & 0xFFF0) == os::SC_CLOSE) {
    bHandled = true;
    Close(0);
    return 0;
  }
  const bool was_zoomed = os::IsZoomed(m_hWnd);
  const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  bHandled = true;
  const bool zoomed = os::IsZoomed(m_hWnd);
  if (zoomed != was_zoomed) {
    if (m_buttons[kRestore]) m_buttons[kRestore]->SetVisible(zoomed);
    if (m_buttons[kMax]) m_buttons[kMax]->SetVisible(!zoomed);
  }
  return result;
}

LRESULT CDpiColorSetWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  if (uMsg == os::WM_DPICHANGED) FollowDpiChange(wParam, lParam);
  return 0;
}

}  // namespace kavulo
