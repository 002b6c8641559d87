#pragma once
// The tray icon on a desktop: a freedesktop StatusNotifierItem on the D-Bus session bus. A click
// on the icon arrives at the icon's window as the tray callback message (a left click as
// WM_LBUTTONUP, the menu request as WM_RBUTTONUP, on which the program opens its own menu), as
// the record-only icon raises them. Where the desktop runs no watcher the item waits for one;
// the program simply has no tray until then.
#include <memory>
#include <string>

#include "platform/ui/ui_types.h"

namespace DuiLib {

class StatusNotifierItem {
 public:
  // Connects to the session bus and offers the item; null when there is no session bus.
  static std::unique_ptr<StatusNotifierItem> Create(HWND hwnd, UINT id, UINT message, const std::string& tooltip);
  virtual ~StatusNotifierItem() = default;
  virtual void SetToolTip(const std::string& tooltip) = 0;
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
