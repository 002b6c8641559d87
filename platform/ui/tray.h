#pragma once
// The notification-area icon: a record of its window, tip and callback message, whose mouse
// events arrive as the callback message with the mouse message in lParam. Tests raise them; on a
// desktop (a display backend chosen) the icon is also offered on the session bus, where the
// desktop's clicks raise them, and its menu, when the icon has one, is offered to the desktop's
// panel with it.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/menu.h"
#include "platform/ui/ui_types.h"

namespace DuiLib {

class StatusNotifierItem;

class CTrayIcon {
 public:
  CTrayIcon();
  ~CTrayIcon();
  // Message 0 gives UIMSG_TRAYICON (0x401).
  void CreateTrayIcon(HWND hWnd, UINT uIDResource, const char* lpszToolTip = nullptr, UINT uMessage = 0);
  void DeleteTrayIcon();
  bool SetTooltipText(const char* pszTooltipText);
  // The menu layout a desktop's panel shows for the icon (set before CreateTrayIcon, so a panel
  // finds it from the start); its items' clicks reach the window as the menu window's do.
  // `checks` holds the check items' states by name; a click on one asks for the other state
  // (MenuCmd::bChecked), which the owner sets here when it takes it.
  void SetMenuLayout(const char* xml, const MenuCheckInfo& checks = {});
  // Reads every icon's menu again (the language changed).
  static void ReloadMenus();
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
  // The icon on the session bus; null when it is not offered there.
  StatusNotifierItem* GetBusItem() const { return m_pBusItem.get(); }

 private:
  // The menu as it would show now; none without a layout.
  std::optional<std::vector<MenuEntry>> MenuEntries() const;

  HWND m_hWnd = nullptr;
  UINT m_uID = 0;
  UINT m_uMessage = 0;
  CDuiString m_sToolTip;
  bool m_bEnabled = false;
  std::unique_ptr<StatusNotifierItem> m_pBusItem;
  std::string m_sMenuXml;
  MenuCheckInfo m_MenuChecks;
};

}  // namespace DuiLib
