#include "platform/ui/screen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/core/trace.h"
#include "platform/os/window.h"
#include "platform/os/window_backend.h"
#include "platform/ui/control.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/status_notifier.h"

namespace DuiLib {

// Defined with the X11 backend.
std::shared_ptr<IScreen> OpenX11Screen(const char* display_name);

namespace {

// A window's off-screen buffer and what still has to be painted into it.
struct Surface {
  std::unique_ptr<CCairoCanvas> buffer;
  RECT dirty{};
  bool painted = false;       // the buffer holds a whole picture of the window
  bool paint_posted = false;  // a WM_PAINT (or the paint timer) is on its way
  std::chrono::steady_clock::time_point last_present{};
  // A buffer being made aside for the first paint (ScreenPrepare).
  std::future<std::unique_ptr<CCairoCanvas>> coming;
};

std::mutex g_screen_mu;
std::map<HWND, Surface>& Surfaces() {
  static auto* s = new std::map<HWND, Surface>;
  return *s;
}
std::shared_ptr<IScreen> g_screen;
std::atomic<IScreen*> g_screen_raw{nullptr};

void AddDirty(Surface& s, const RECT& rc) {
  if (IsRectEmpty(rc)) return;
  if (IsRectEmpty(s.dirty)) {
    s.dirty = rc;
  } else {
    s.dirty = RECT{std::min(s.dirty.left, rc.left), std::min(s.dirty.top, rc.top), std::max(s.dirty.right, rc.right),
                   std::max(s.dirty.bottom, rc.bottom)};
  }
}

// How a repaint is to be brought about: not at all (one is on its way), now, or by the paint
// timer after the given milliseconds (the last present was less than a frame ago).
struct PaintRequest {
  bool needed = false;
  int delay_ms = 0;
};

// Requires g_screen_mu.
PaintRequest NeedPaintLocked(Surface& s) {
  if (s.paint_posted) return {};
  s.paint_posted = true;
  IScreen* screen = g_screen.get();
  const int interval_us = screen ? screen->FrameIntervalUs() : 0;
  const auto next = s.last_present + std::chrono::microseconds(interval_us);
  const auto now = std::chrono::steady_clock::now();
  if (interval_us <= 0 || next <= now) return {true, 0};
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
  return {true, static_cast<int>(std::max<long long>(1, left))};
}

void RequestPaint(HWND hwnd, PaintRequest r) {
  if (!r.needed) return;
  if (r.delay_ms == 0)
    os::PostMessage(hwnd, os::WM_PAINT, 0, 0);
  else
    os::SetTimer(hwnd, kScreenPaintTimerId, r.delay_ms);
}

bool IsInteractive(CControlUI* c) {
  for (; c; c = c->GetParent()) {
    if ((c->GetControlFlags() & UIFLAG_SETCURSOR) || c->GetInterface("Edit") || c->GetInterface("Combo") ||
        c->GetInterface("ListItem") || c->GetInterface("Button"))
      return true;
  }
  return false;
}

}  // namespace

IScreen* GetScreen() { return g_screen_raw.load(std::memory_order_acquire); }

int DoubleClickTime() {
  IScreen* screen = GetScreen();
  return screen ? screen->DoubleClickMs() : IScreen::kDefaultDoubleClickMs;
}

void SetScreen(std::shared_ptr<IScreen> screen) {
  std::shared_ptr<IScreen> old;
  {
    std::lock_guard lock(g_screen_mu);
    old = std::move(g_screen);
    g_screen = std::move(screen);
    g_screen_raw.store(g_screen.get(), std::memory_order_release);
    Surfaces().clear();
  }
}

bool SelectScreenFromEnvironment(std::string* error) {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    const char* choice = std::getenv("KAVULO_UI");
    const char* display = std::getenv("DISPLAY");
    std::string want = choice && *choice ? choice : (display && *display ? "x11" : "headless");
    if (want == "headless") return;
    if (want != "x11")
      failure = "KAVULO_UI=" + want + " is not known (x11 or headless)";
    else if (!UseX11Screen(nullptr))
      failure = std::string("the display \"") + (display ? display : "") + "\" cannot be opened";
    if (!failure.empty()) kavulo::DebugTrace("%s; the windows stay off screen", failure.c_str());
  });
  if (error) *error = failure;
  return failure.empty();
}

bool UseX11Screen(const char* display_name) {
  auto screen = OpenX11Screen(display_name);
  if (!screen) return false;
  SetScreen(std::move(screen));
  UseStatusNotifierTray(true);
  return true;
}

void UseHeadlessScreen() {
  os::SetWindowBackend(nullptr);
  SetScreen(nullptr);
  UseStatusNotifierTray(false);
}

void ScreenInvalidate(CPaintManagerUI* pm, const RECT& rc) {
  HWND hwnd = pm ? pm->GetPaintWindow() : nullptr;
  if (!GetScreen() || !hwnd) return;
  // A hidden window only collects what changed; showing it exposes it, and that paints.
  const bool shown = os::IsWindowVisible(hwnd) && !os::IsIconic(hwnd);
  PaintRequest request;
  {
    std::lock_guard lock(g_screen_mu);
    Surface& s = Surfaces()[hwnd];
    AddDirty(s, rc);
    if (shown) request = NeedPaintLocked(s);
  }
  RequestPaint(hwnd, request);
}

void ScreenInvalidateWindow(HWND hwnd) {
  if (!GetScreen() || !hwnd) return;
  PaintRequest request;
  {
    std::lock_guard lock(g_screen_mu);
    Surface& s = Surfaces()[hwnd];
    s.painted = false;
    request = NeedPaintLocked(s);
  }
  RequestPaint(hwnd, request);
}

void ScreenExposed(HWND hwnd, const RECT& rc) {
  IScreen* screen = GetScreen();
  if (!screen || !hwnd) return;
  PaintRequest request;
  {
    std::lock_guard lock(g_screen_mu);
    Surface& s = Surfaces()[hwnd];
    os::Rect window;
    if (s.painted && s.buffer && os::GetWindowRect(hwnd, &window) && window.width() == s.buffer->width() &&
        window.height() == s.buffer->height()) {
      // The buffer holds a whole picture at the window's size: it is shown again at once. What
      // changed since is painted as usual, at the display's pace: a first frame put before the
      // window could be seen is not held back by it.
      screen->Present(hwnd, *s.buffer, rc);
      if (IsRectEmpty(s.dirty)) return;
    } else {
      AddDirty(s, rc);
    }
    request = NeedPaintLocked(s);
  }
  RequestPaint(hwnd, request);
}

void ScreenShown(HWND hwnd) {
  if (!GetScreen() || !hwnd) return;
  PaintRequest request;
  {
    std::lock_guard lock(g_screen_mu);
    Surface& s = Surfaces()[hwnd];
    // The buffer still holds the picture: the expose shows it again.
    if (s.painted && s.buffer && IsRectEmpty(s.dirty)) return;
    request = NeedPaintLocked(s);
  }
  RequestPaint(hwnd, request);
}

void ScreenPrepare(HWND hwnd, SIZE size) {
  std::lock_guard lock(g_screen_mu);
  if (!g_screen || !hwnd || size.cx <= 0 || size.cy <= 0) return;
  Surface& s = Surfaces()[hwnd];
  if (s.buffer || s.coming.valid()) return;
  try {
    s.coming =
        std::async(std::launch::async, [screen = g_screen, size] { return screen->NewBuffer(size.cx, size.cy); });
  } catch (const std::system_error&) {
    // No thread to spare: the first paint makes the buffer itself.
  }
}

void ScreenForget(HWND hwnd) {
  std::lock_guard lock(g_screen_mu);
  Surfaces().erase(hwnd);
}

void ScreenPaint(CPaintManagerUI* pm) {
  IScreen* screen = GetScreen();
  HWND hwnd = pm ? pm->GetPaintWindow() : nullptr;
  if (!screen || !hwnd) return;
  pm->UpdateLayout();
  SIZE size = pm->GetClientSize();
  CCairoCanvas* canvas;
  RECT dirty;
  bool fresh = false;  // a new buffer starts transparent
  {
    std::lock_guard lock(g_screen_mu);
    Surface& s = Surfaces()[hwnd];
    // Also for a window without area: a later invalidation must bring a paint again.
    s.paint_posted = false;
    if (size.cx <= 0 || size.cy <= 0) return;
    if (!s.buffer || s.buffer->width() != size.cx || s.buffer->height() != size.cy) {
      std::unique_ptr<CCairoCanvas> made = s.coming.valid() ? s.coming.get() : nullptr;
      s.buffer = made && made->width() == size.cx && made->height() == size.cy ? std::move(made)
                                                                               : screen->NewBuffer(size.cx, size.cy);
      s.painted = false;
      fresh = true;
    }
    if (!s.painted) s.dirty = RECT{0, 0, size.cx, size.cy};
    IntersectRect(&dirty, s.dirty, RECT{0, 0, size.cx, size.cy});
    s.dirty = RECT{};
    canvas = s.buffer.get();
  }
  if (IsRectEmpty(dirty)) return;
  // Only this thread replaces the buffer, so it stays valid while it is painted unlocked (the
  // controls may invalidate again while they paint).
  screen->BeforeDraw(*canvas);
  canvas->PushClip(dirty);
  if (!fresh) canvas->Clear(dirty);
  pm->Paint(canvas, dirty);
  canvas->PopClip();
  std::lock_guard lock(g_screen_mu);
  auto it = Surfaces().find(hwnd);
  if (it == Surfaces().end() || it->second.buffer.get() != canvas) return;
  it->second.painted = true;
  it->second.last_present = std::chrono::steady_clock::now();
  screen->Present(hwnd, *canvas, dirty);
}

bool ScreenCaptionPress(CPaintManagerUI* pm, POINT pt) {
  IScreen* screen = GetScreen();
  HWND hwnd = pm ? pm->GetPaintWindow() : nullptr;
  if (!screen || !hwnd) return false;
  // The caption rectangle: left, top and right are insets from the client edges, bottom is
  // where it ends.
  RECT cap = pm->GetCaptionRect();
  SIZE client = pm->GetClientSize();
  if (pt.x < cap.left || pt.x >= client.cx - cap.right || pt.y < cap.top || pt.y >= cap.bottom) return false;
  if (IsInteractive(pm->FindControl(pt))) return false;
  screen->BeginCaptionMove(hwnd, pt);
  return true;
}

}  // namespace DuiLib
