#pragma once
// The tray icon on a desktop: a freedesktop StatusNotifierItem on the D-Bus session bus. A click
// on the icon arrives at the icon's window as the tray callback message (a left click as
// WM_LBUTTONUP, the menu request as WM_RBUTTONUP, on which the program opens its own menu), as
// the record-only icon raises them. Where the desktop runs no watcher the item waits for one;
// the program simply has no tray until then. With a menu, the item also offers it the way panels
// read menus (com.canonical.dbusmenu); its clicks arrive as the menu window's would. Every method
// is served to callers of the program's own user only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/ui_types.h"

namespace DuiLib {

class StatusNotifierItem {
 public:
  static constexpr const char* kMenuPath = "/MenuBar";
  // Offers the item on the session bus, with `menu` when given: the connection is made on the
  // item's own thread, so the caller never waits for it. Null when no session bus is named (no
  // address given, no socket in the user's runtime folder); a bus that is named but cannot be
  // reached leaves an item that never registers (traced).
  static std::unique_ptr<StatusNotifierItem> Create(HWND hwnd, UINT id, UINT message, const std::string& tooltip,
                                                    std::optional<std::vector<MenuEntry>> menu = std::nullopt);
  virtual ~StatusNotifierItem() = default;
  virtual void SetToolTip(const std::string& tooltip) = 0;
  // The menu's items now (a language change, a state); panels hear of a change.
  virtual void SetMenu(std::vector<MenuEntry> entries) = 0;
  // Rises with every change of the menu a panel would see.
  virtual uint32_t MenuRevision() const = 0;
  // The bus name the item is reachable under.
  virtual std::string Service() const = 0;
  // Whether a watcher took the item (the desktop shows it).
  virtual bool Registered() const = 0;
};

// Whether new tray icons are offered on the session bus: on with a display backend, off in
// headless runs (tests never reach the user's own desktop session).
void UseStatusNotifierTray(bool on);
bool IsStatusNotifierTrayOn();

}  // namespace DuiLib
