#pragma once
// A real window system under the stand-in. The stand-in keeps every window's state, queue and
// timers; a backend shows the windows on a display and feeds what the user does back as posted
// messages. None is set by default: windows then live off screen (tests, no display).
#include <memory>

#include "platform/os/cursor.h"
#include "platform/os/window.h"

namespace os {

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Called on the thread that made the change, outside the layer's lock. WindowCreated comes
  // before WM_CREATE, so the window's own set-up already finds its surface.
  virtual void WindowCreated(HWND hwnd, const CreateParams& params) = 0;
  virtual void WindowDestroyed(HWND hwnd) = 0;
  // Visibility, minimised or maximised state, position, size, z-order or title changed; the
  // backend reads the state back through the layer's functions.
  virtual void WindowChanged(HWND hwnd) = 0;
  virtual void WindowActivated(HWND hwnd) = 0;
  // The pointer shape the programs set (null: hidden).
  virtual void CursorChanged(HCURSOR cursor) = 0;
  // The cursor position on the display; false when it cannot be asked.
  virtual bool QueryCursor(Point* p) = 0;
  // A descriptor the message loops watch beside their queue; Dispatch handles what arrived
  // (and what the connection already buffered), posting messages to the windows.
  virtual int Descriptor() const = 0;
  virtual void Dispatch() = 0;
  // Every key of the display to `hwnd` (null: released); false when refused.
  virtual bool GrabKeyboard(HWND hwnd) {
    (void)hwnd;
    return false;
  }
};

// Installs the backend (null: none). Windows that exist already stay off screen.
void SetWindowBackend(std::shared_ptr<WindowBackend> backend);
std::shared_ptr<WindowBackend> GetWindowBackend();

// The monitors as the display reports them (the first is the primary one).
void SetMonitors(const std::vector<MonitorInfo>& monitors);
// The display gave the activation to a window of another program: the window that had it hears
// WM_ACTIVATE 0 and loses the focus (an open menu closes).
void DeactivateFromDisplay(HWND hwnd);
// Posts WM_QUIT to the thread that owns the window (the display connection is lost, say).
bool PostQuitMessageToThreadOf(HWND hwnd, int exit_code);

}  // namespace os
