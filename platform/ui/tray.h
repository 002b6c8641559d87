#pragma once
// The notification-area icon. There is no tray here: the icon is a record of its window, tip
// and callback message, and its mouse events are raised (by tests) as the callback message with
// the mouse message in lParam.
#include "platform/ui/ui_types.h"

namespace DuiLib {

class CTrayIcon {
 public:
  CTrayIcon() = default;
  ~CTrayIcon();
  // Message 0 gives UIMSG_TRAYICON (0x401).
  void CreateTrayIcon(HWND hWnd, UINT uIDResource, const char* lpszToolTip = nullptr, UINT uMessage = 0);
  void DeleteTrayIcon();
  bool SetTooltipText(const char* pszTooltipText);
  CDuiString GetTooltipText() const { return m_sToolTip; }
  bool IsVisible() const { return m_bEnabled; }
  HWND GetHWND() const { return m_hWnd; }
  UINT GetMessage() const { return m_uMessage; }
  UINT GetIconId() const { return m_uID; }
  // A mouse event on the icon: posts the callback message (wParam: icon id, lParam: the mouse
  // message) to the window. False without an icon.
  bool RaiseMouseEvent(UINT uMouseMsg);
  // The icon currently shown for a window, if any.
  static CTrayIcon* FindForWindow(HWND hWnd);

 private:
  HWND m_hWnd = nullptr;
  UINT m_uID = 0;
  UINT m_uMessage = 0;
  CDuiString m_sToolTip;
  bool m_bEnabled = false;
};

}  // namespace DuiLib
