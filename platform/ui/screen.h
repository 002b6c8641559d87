#pragma once
// Where the windows of the layer show. Headless (no screen) is the default: windows live in the
// window-system stand-in and are seen by rendering them to PNG. A screen backend shows each
// top-level window on a display: the window's controls are painted into an off-screen buffer
// (only the invalidated part), and the buffer is copied to the display in one go.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/render.h"
#include "platform/ui/ui_types.h"

namespace DuiLib {

class CPaintManagerUI;
class CControlUI;

class IScreen {
 public:
  virtual ~IScreen() = default;
  // Shows `rc` of the window's buffer on the display.
  virtual void Present(HWND hwnd, CCairoCanvas& buffer, const RECT& rc) = 0;
  // A window's buffer, fully transparent; a backend may place its pixels where the display
  // reads them directly (new shared memory is zeroed too).
  virtual std::unique_ptr<CCairoCanvas> NewBuffer(int width, int height) {
    return std::make_unique<CCairoCanvas>(width, height);
  }
  // The buffer is about to be drawn into: returns once the display no longer reads it.
  virtual void BeforeDraw(CCairoCanvas&) {}
  // The left button went down on the caption at `pt` (client coordinates): the window follows
  // the pointer until it is released.
  virtual void BeginCaptionMove(HWND hwnd, POINT pt) = 0;
  // The window's icon: pictures (ideally square) in the sizes the desktop picks from for its
  // task list and title bar.
  virtual void SetIcon(HWND hwnd, const std::vector<UiImage>& sizes) = 0;
  // Dots per inch of the display.
  virtual int Dpi() const = 0;
  // The shortest time in microseconds between two presents of a window: the display's refresh
  // period (0: presents as they come).
  virtual int FrameIntervalUs() const { return 0; }
  // The longest time in milliseconds between the two presses of a double click.
  virtual int DoubleClickMs() const { return kDefaultDoubleClickMs; }
  static constexpr int kDefaultDoubleClickMs = 500;
};

// The screen in use; null when headless.
IScreen* GetScreen();
// The double-click time of the screen in use (the usual default when headless).
int DoubleClickTime();
// The one place the backend is chosen, once per process before the first window:
// KAVULO_UI=headless keeps the windows off screen; KAVULO_UI=x11, or no KAVULO_UI while DISPLAY is
// set, shows them on the display of $DISPLAY. False, with `error` saying why in one line, when the
// display asked for cannot be opened or KAVULO_UI names no backend (the windows then stay off
// screen). Later calls give the first call's result.
bool SelectScreenFromEnvironment(std::string* error = nullptr);
// Explicit choices (tests, benchmarks). UseX11Screen returns false when the display cannot be
// opened; windows made before the switch stay where they were.
bool UseX11Screen(const char* display_name);
void UseHeadlessScreen();

// The window timer that brings a repaint asked for too soon after the last one (the paint
// manager hands it to ScreenPaint); outside the ranges of the controls' and the programs' timers.
inline constexpr uintptr_t kScreenPaintTimerId = 0x4D54FF00;

// What the paint manager tells the screen. All are no-ops when headless or without a window.
// Invalidations are merged until the window is painted, at most once per frame interval.
void ScreenInvalidate(CPaintManagerUI* pm, const RECT& rc);
// Paints what was invalidated into the buffer and presents it (on the window's thread).
void ScreenPaint(CPaintManagerUI* pm);
// A left press at `pt`: true when it lies on the caption (and no control that takes the mouse is
// there), in which case the window moves with the pointer and the press goes no further.
bool ScreenCaptionPress(CPaintManagerUI* pm, POINT pt);

// For backends: the window's buffer is to be shown again (exposed) or repainted whole
// (resized, first shown). The buffer is dropped when the window goes.
void ScreenExposed(HWND hwnd, const RECT& rc);
// A window was just asked to show: it is painted at once, while the window manager and the
// server make it viewable, so the expose that follows finds the picture ready.
void ScreenShown(HWND hwnd);
void ScreenInvalidateWindow(HWND hwnd);
// The window is about to show at `size`: its buffer is made aside (the display may have to set
// it up first), so that the first paint only draws.
void ScreenPrepare(HWND hwnd, SIZE size);
void ScreenForget(HWND hwnd);
void SetScreen(std::shared_ptr<IScreen> screen);

}  // namespace DuiLib
