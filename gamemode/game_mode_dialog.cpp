#include "gamemode/game_mode_dialog.h"

namespace kavulo {

using namespace DuiLib;

LRESULT GameModeDialog::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = true;
  if ((wParam & 0xFFF0) == os::SC_CLOSE) {
    Close(0);
    return 0;
  }
  const bool was_zoomed = IsZoomed();
  const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  if (m_hWnd && IsZoomed() != was_zoomed) {
    if (CControlUI* c = m_pm.FindControl("restorebtn")) c->SetVisible(IsZoomed());
    if (CControlUI* c = m_pm.FindControl("maxbtn")) c->SetVisible(!IsZoomed());
  }
  return result;
}

LRESULT GameModeDialog::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  if (uMsg == os::WM_DPICHANGED) FollowDpiChange(wParam, lParam);
  return 0;
}

}  // namespace kavulo
