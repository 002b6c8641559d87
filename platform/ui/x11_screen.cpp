// The X11 backend: each top-level window of the window-system stand-in becomes an X window, the
// invalidated part of its cairo buffer is copied there (read by a local server straight from
// shared memory, else sent through the connection), and what the user does comes back as posted
// messages.

#include <poll.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/heap_warmup.h"
#include "platform/core/trace.h"
#include "platform/core/utf8.h"
#include "platform/os/window.h"
#include "platform/os/window_backend.h"
#include "platform/os/window_internal.h"
#include "platform/ui/icons.h"
#include "platform/ui/scan_codes.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

// Xlib's macros (None, Bool, CursorShape) come after everything that might use those words.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <xcb/xcb.h>

namespace DuiLib {
namespace {

// The exit code of a program whose display went away.
constexpr int kDisplayLostExitCode = 3;

// Set when the connection to the X server is lost; from then on nothing talks to it.
std::atomic<bool> g_display_lost{false};

int OnIoError(Display*) {
  g_display_lost = true;
  return 0;
}

void OnIoErrorExit(Display*, void*) {
  // Xlib would end the process here; the program is asked to quit through its own loop instead,
  // so that it stops its threads and leaves its files as they are.
  std::fprintf(stderr, "The connection to the display was lost; Kavulo closes.\n");
  kavulo::DebugTrace("x11: display connection lost");
  for (HWND h : os::TopLevelWindows())
    if (os::PostQuitMessageToThreadOf(h, kDisplayLostExitCode)) break;
}

int OnXError(Display* dpy, XErrorEvent* e) {
  char text[128] = {};
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  kavulo::DebugTrace("x11: request %d failed: %s", e->request_code, text);
  return 0;
}

// The serial of the attach being checked and whether the server refused it.
unsigned long g_attach_serial = 0;
bool g_attach_refused = false;

int OnAttachError(Display* dpy, XErrorEvent* e) {
  if (e->serial == g_attach_serial) {
    g_attach_refused = true;
    return 0;
  }
  return OnXError(dpy, e);
}

class X11Screen;

// A window buffer's pixels in a shared memory segment the server reads them from.
struct SharedPixels {
  XShmSegmentInfo info{};
  XImage* image = nullptr;
  const X11Screen* owner = nullptr;
  std::weak_ptr<X11Screen> screen;
  // The serial of the last put that reads the pixels: until the server is past it they are not
  // written.
  unsigned long last_read = 0;
};
const cairo_user_data_key_t kSharedKey{};
void ReleaseShared(void* shared);

LPARAM PointParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF));
}

WPARAM KeyState(unsigned state) {
  WPARAM k = 0;
  if (state & Button1Mask) k |= MK_LBUTTON;
  if (state & Button3Mask) k |= MK_RBUTTON;
  if (state & ShiftMask) k |= MK_SHIFT;
  if (state & ControlMask) k |= MK_CONTROL;
  return k;
}

// The virtual-key code of a key symbol; 0 for keys the programs do not look at.
WPARAM VirtualKey(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return 'A' + (sym - XK_a);
  if (sym >= XK_A && sym <= XK_Z) return 'A' + (sym - XK_A);
  if (sym >= XK_0 && sym <= XK_9) return '0' + (sym - XK_0);
  if (sym >= XK_F1 && sym <= XK_F24) return 0x70 + (sym - XK_F1);
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return 0x60 + (sym - XK_KP_0);
  switch (sym) {
    case XK_BackSpace:
      return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return VK_TAB;
    case XK_Return:
    case XK_KP_Enter:
      return VK_RETURN;
    case XK_Shift_L:
    case XK_Shift_R:
      return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
      return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
      return 0x12;
    case XK_Escape:
      return VK_ESCAPE;
    case XK_space:
      return VK_SPACE;
    case XK_Prior:
      return 0x21;
    case XK_Next:
      return 0x22;
    case XK_End:
      return VK_END;
    case XK_Home:
      return VK_HOME;
    case XK_Left:
      return VK_LEFT;
    case XK_Up:
      return VK_UP;
    case XK_Right:
      return VK_RIGHT;
    case XK_Down:
      return VK_DOWN;
    case XK_Insert:
      return 0x2D;
    case XK_Delete:
      return VK_DELETE;
    case XK_Caps_Lock:
      return 0x14;
    case XK_Num_Lock:
      return 0x90;
    case XK_Scroll_Lock:
      return 0x91;
    case XK_Pause:
      return 0x13;
    case XK_Print:
      return 0x2C;
    case XK_Super_L:
      return 0x5B;
    case XK_Super_R:
      return 0x5C;
    case XK_Menu:
      return 0x5D;
    default:
      return 0;
  }
}

class X11Screen : public IScreen, public os::WindowBackend, public std::enable_shared_from_this<X11Screen> {
 public:
  explicit X11Screen(Display* dpy) : dpy_(dpy) {
    screen_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen_);
    visual_ = DefaultVisual(dpy_, screen_);
    depth_ = DefaultDepth(dpy_, screen_);
    if (visual_->red_mask != 0xFF0000 || visual_->green_mask != 0xFF00 || visual_->blue_mask != 0xFF)
      kavulo::DebugTrace("x11: the screen is not 24-bit true colour; colours will be wrong");
    const char* names[] = {"WM_DELETE_WINDOW",
                           "WM_PROTOCOLS",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP",
                           "_MOTIF_WM_HINTS",
                           "_NET_WM_MOVERESIZE",
                           "_NET_SUPPORTED",
                           "_NET_WM_ICON",
                           "_NET_WM_PID",
                           "_NET_ACTIVE_WINDOW"};
    XInternAtoms(dpy_, const_cast<char**>(names), kAtomCount, False, atoms_);
    int error_base = 0;
    has_randr_ = XRRQueryExtension(dpy_, &randr_event_, &error_base);
    if (has_randr_) XRRSelectInput(dpy_, root_, RRScreenChangeNotifyMask);
    XSelectInput(dpy_, root_, PropertyChangeMask);
    const char* click = XGetDefault(dpy_, "*", "multiClickTime");
    if (click && std::atoi(click) > 0) double_click_ms_ = std::atoi(click);
    // The hidden pointer: a cursor of one transparent pixel. Made through xcb: Xlib loads the
    // cursor-theme library for any one-bit pixmap, which took milliseconds from every start.
    // The shaped pointers load it when the pointer first needs one.
    xcb_connection_t* connection = XGetXCBConnection(dpy_);
    const xcb_pixmap_t empty = xcb_generate_id(connection);
    xcb_create_pixmap(connection, 1, empty, static_cast<xcb_window_t>(root_), 1, 1);
    hidden_cursor_ = xcb_generate_id(connection);
    xcb_create_cursor(connection, static_cast<xcb_cursor_t>(hidden_cursor_), empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(connection, empty);
    dpi_ = ReadDpi();
    UpdateMonitors();
    XFlush(dpy_);
  }
  ~X11Screen() override {
    std::lock_guard lock(mu_);
    for (auto& [h, w] : windows_) DropLocked(w);
    windows_.clear();
    if (!g_display_lost) {
      if (im_) XCloseIM(im_);
      for (auto& [shape, c] : cursors_) XFreeCursor(dpy_, c);
      XFreeCursor(dpy_, hidden_cursor_);
      XCloseDisplay(dpy_);
    }
  }

  // ---- IScreen ----
  void Present(HWND hwnd, CCairoCanvas& buffer, const RECT& rc) override {
    cairo_surface_t* image = buffer.Surface();
    cairo_surface_flush(image);
    RECT part;
    if (!IntersectRect(&part, rc, RECT{0, 0, buffer.width(), buffer.height()})) return;
    std::lock_guard lock(mu_);
    Win* w = FindLocked(hwnd);
    if (!w || g_display_lost) return;
    if (SharedPixels* shared = SharedOf(image)) {
      // The server copies from the segment; its completion event tells when it has.
      XShmPutImage(dpy_, w->xid, DefaultGC(dpy_, screen_), shared->image, part.left, part.top, part.left, part.top,
                   static_cast<unsigned>(part.width()), static_cast<unsigned>(part.height()), True);
      shared->last_read = NextRequest(dpy_) - 1;
      XFlush(dpy_);
      return;
    }
    // The buffer's rows are 32-bit pixels 0xAARRGGBB, which a true-colour visual of depth 24
    // takes as they are; the image only borrows them.
    XImage* img = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                               reinterpret_cast<char*>(cairo_image_surface_get_data(image)),
                               static_cast<unsigned>(buffer.width()), static_cast<unsigned>(buffer.height()), 32,
                               cairo_image_surface_get_stride(image));
    if (!img) return;
    img->byte_order = LSBFirst;
    // The screen's default context copies as it is; it belongs to the connection, so nothing is
    // left to free when the connection is lost.
    XPutImage(dpy_, w->xid, DefaultGC(dpy_, screen_), img, part.left, part.top, part.left, part.top,
              static_cast<unsigned>(part.width()), static_cast<unsigned>(part.height()));
    img->data = nullptr;
    XDestroyImage(img);
    XFlush(dpy_);
  }
  std::unique_ptr<CCairoCanvas> NewBuffer(int width, int height) override {
    width = std::max(1, width);
    height = std::max(1, height);
    if (cairo_surface_t* surface = SharedSurface(width, height)) return std::make_unique<CCairoCanvas>(surface);
    return IScreen::NewBuffer(width, height);
  }
  void BeforeDraw(CCairoCanvas& buffer) override {
    SharedPixels* shared = SharedOf(buffer.Surface());
    if (!shared) return;
    std::lock_guard lock(mu_);
    if (g_display_lost || LastKnownRequestProcessed(dpy_) >= shared->last_read) return;
    // The completion is usually in by now, only not read yet; the paint waits for the server
    // only when it is behind.
    XEventsQueued(dpy_, QueuedAfterReading);
    if (!g_display_lost && LastKnownRequestProcessed(dpy_) < shared->last_read) XSync(dpy_, False);
  }
  // The segment's buffer is gone: the server lets go of it too.
  void DetachShared(SharedPixels& shared) {
    std::lock_guard lock(mu_);
    if (g_display_lost) return;
    XShmDetach(dpy_, &shared.info);
    XFlush(dpy_);
  }
  void BeginCaptionMove(HWND hwnd, POINT) override {
    std::unique_lock lock(mu_);
    Win* w = FindLocked(hwnd);
    if (!w || g_display_lost) return;
    // The press is taken from the queue after the pointer events read with it in the same pass:
    // under load the button may be up already, or the pointer moved on.
    const bool held = button1_down_;
    if (WmSupportsLocked(atoms_[kMoveResize])) {
      // A move asked for with the button up would follow the pointer until the next click.
      if (!held) return;
      // The window manager moves it (and snaps, and knows the monitors).
      XUngrabPointer(dpy_, CurrentTime);
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = w->xid;
      ev.xclient.message_type = atoms_[kMoveResize];
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = press_root_.x;
      ev.xclient.data.l[1] = press_root_.y;
      ev.xclient.data.l[2] = 8;  // move
      ev.xclient.data.l[3] = Button1;
      ev.xclient.data.l[4] = 1;  // from an application
      XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
      XFlush(dpy_);
      return;
    }
    lock.unlock();
    // No window manager to do it: the window follows the pointer until the button comes up.
    os::Rect r;
    os::GetWindowRect(hwnd, &r);
    drag_origin_ = {r.left, r.top};
    drag_press_ = press_root_;
    drag_ = held ? hwnd : nullptr;
    // Catches up with where the pointer is, or was when the button came up.
    if (last_root_.x != press_root_.x || last_root_.y != press_root_.y) MoveDragged(hwnd, last_root_);
  }
  void MoveDragged(HWND hwnd, os::Point root) {
    os::SetWindowPos(hwnd, nullptr, drag_origin_.x + root.x - drag_press_.x, drag_origin_.y + root.y - drag_press_.y, 0,
                     0, os::SWP_NOSIZE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  }
  void SetIcon(HWND hwnd, const std::vector<UiImage>& sizes) override {
    // Each size as width, height and its pixels, one after the other.
    std::vector<unsigned long> data;
    for (const UiImage& icon : sizes) {
      if (icon.width <= 0 || icon.height <= 0) continue;
      data.push_back(static_cast<unsigned long>(icon.width));
      data.push_back(static_cast<unsigned long>(icon.height));
      for (uint32_t p : StraightArgb(icon)) data.push_back(p);
    }
    if (data.empty()) return;
    std::lock_guard lock(mu_);
    Win* w = FindLocked(hwnd);
    if (!w || g_display_lost) return;
    // The same pictures again (the start sets the main window's icon twice) send nothing.
    if (w->icon == data) return;
    w->icon = data;
    XChangeProperty(dpy_, w->xid, atoms_[kIcon], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(dpy_);
  }
  int Dpi() const override { return dpi_; }
  int DoubleClickMs() const override { return static_cast<int>(double_click_ms_); }
  int FrameIntervalUs() const override { return 1000000 / refresh_hz_.load(); }

  // ---- os::WindowBackend ----
  void WindowCreated(HWND hwnd, const os::CreateParams& p) override {
    // Child windows of a window are drawn by it; only top-level windows (owned ones included)
    // reach the display.
    if (p.style & 0x40000000) return;  // WS_CHILD
    std::lock_guard lock(mu_);
    if (g_display_lost) return;
    Win w;
    w.popup = (p.style & WS_POPUP) && (p.ex_style & WS_EX_TOOLWINDOW);
    w.tip = w.popup && (p.ex_style & WS_EX_NOACTIVATE);
    XSetWindowAttributes attrs{};
    attrs.event_mask = w.tip ? ExposureMask | StructureNotifyMask
                             : ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                   EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                                   StructureNotifyMask;
    attrs.override_redirect = w.popup ? True : False;
    attrs.background_pixmap = None;  // the buffer paints every pixel; no flash of a background
    attrs.bit_gravity = NorthWestGravity;
    os::Rect r = p.rect;
    w.geometry = ClampToScreenLocked(r);
    w.xid = XCreateWindow(dpy_, root_, w.geometry.left, w.geometry.top, std::max(1, w.geometry.width()),
                          std::max(1, w.geometry.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWEventMask | CWOverrideRedirect | CWBackPixmap | CWBitGravity, &attrs);
    XSetWMProtocols(dpy_, w.xid, &atoms_[kDeleteWindow], 1);
    // The skins draw their own caption and frame.
    long motif[5] = {2, 0, 0, 0, 0};
    XChangeProperty(dpy_, w.xid, atoms_[kMotifHints], atoms_[kMotifHints], 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    Atom type = w.tip      ? atoms_[kTypeToolTip]
                : w.popup  ? atoms_[kTypePopupMenu]
                : p.parent ? atoms_[kTypeDialog]
                           : atoms_[kTypeNormal];
    XChangeProperty(dpy_, w.xid, atoms_[kWindowType], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    long pid = static_cast<long>(getpid());
    XChangeProperty(dpy_, w.xid, atoms_[kPid], XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid),
                    1);
    XClassHint cls{const_cast<char*>("kavulo"), const_cast<char*>("Kavulo")};
    XSetClassHint(dpy_, w.xid, &cls);
    if (p.parent)
      if (Win* owner = FindLocked(p.parent)) XSetTransientForHint(dpy_, w.xid, owner->xid);
    SetNormalHintsLocked(w.xid, w.geometry);
    SetTitleLocked(w, p.title);
    by_xid_[w.xid] = hwnd;
    windows_[hwnd] = w;
    XFlush(dpy_);
  }
  void WindowDestroyed(HWND hwnd) override {
    ScreenForget(hwnd);
    std::lock_guard lock(mu_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    if (drag_ == hwnd) drag_ = nullptr;
    DropLocked(it->second);
    windows_.erase(it);
    if (!g_display_lost) XFlush(dpy_);
  }
  void WindowChanged(HWND hwnd) override {
    os::Rect r;
    if (!os::GetWindowRect(hwnd, &r)) return;
    bool visible = os::IsWindowVisible(hwnd);
    bool iconic = os::IsIconic(hwnd);
    bool topmost = os::IsTopmost(hwnd);
    std::string title = os::GetWindowText(hwnd);
    bool resized = false;
    bool mapped = false;
    std::optional<os::Rect> placed;
    {
      std::lock_guard lock(mu_);
      Win* w = FindLocked(hwnd);
      if (!w || g_display_lost) return;
      os::Rect want = ClampToScreenLocked(r);
      if (want.left != w->geometry.left || want.top != w->geometry.top || want.width() != w->geometry.width() ||
          want.height() != w->geometry.height()) {
        resized = want.width() != w->geometry.width() || want.height() != w->geometry.height();
        w->geometry = want;
        // Reports of the window's place from before this request are out of date.
        w->geometry_serial = NextRequest(dpy_);
        SetNormalHintsLocked(w->xid, want);
        XMoveResizeWindow(dpy_, w->xid, want.left, want.top, std::max(1, want.width()), std::max(1, want.height()));
      }
      if (want.left != r.left || want.top != r.top || want.width() != r.width() || want.height() != r.height())
        placed = want;
      if (title != w->title) SetTitleLocked(*w, title);
      if (topmost != w->topmost) {
        w->topmost = topmost;
        SetAboveLocked(*w);
      }
      bool want_mapped = visible && !iconic;
      if (iconic && !w->iconic && w->mapped) XIconifyWindow(dpy_, w->xid, screen_);
      w->iconic = iconic;
      if (want_mapped && !w->mapped) {
        XMapRaised(dpy_, w->xid);
        w->mapped = true;
        mapped = true;
      } else if (!visible && w->mapped) {
        XUnmapWindow(dpy_, w->xid);
        w->mapped = false;
      }
      XFlush(dpy_);
    }
    // A window larger than the screen, or off it, is placed on it; the stand-in learns where.
    if (placed)
      os::SetWindowPos(hwnd, nullptr, placed->left, placed->top, placed->width(), placed->height(),
                       os::SWP_NOZORDER | os::SWP_NOACTIVATE);
    if (resized)
      ScreenInvalidateWindow(hwnd);
    else if (mapped)
      ScreenShown(hwnd);
  }
  void WindowActivated(HWND hwnd) override {
    std::lock_guard lock(mu_);
    Win* w = FindLocked(hwnd);
    if (!w || g_display_lost) return;
    // Focus changes the server reports from before this point are older than this choice.
    focus_serial_ = NextRequest(dpy_);
    if (!w->mapped || focused_ == hwnd) return;
    XRaiseWindow(dpy_, w->xid);
    if (!w->popup) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = w->xid;
      ev.xclient.message_type = atoms_[kActiveWindow];
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = 1;
      ev.xclient.data.l[1] = CurrentTime;
      XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }
    // Before the window is viewable the focus cannot be set; the map's FocusIn follows then.
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy_, w->xid, &a) && a.map_state == IsViewable)
      XSetInputFocus(dpy_, w->xid, RevertToParent, CurrentTime);
    XFlush(dpy_);
  }
  void CursorChanged(os::HCURSOR cursor) override {
    std::lock_guard lock(mu_);
    if (g_display_lost) return;
    Cursor shape = CursorFor(cursor);
    // The shape is the pointer's over our windows; each keeps it until it is set again.
    for (auto& [h, w] : windows_) XDefineCursor(dpy_, w.xid, shape);
    XFlush(dpy_);
  }
  bool QueryCursor(os::Point* p) override {
    std::lock_guard lock(mu_);
    if (g_display_lost) return false;
    Window root_ret, child;
    int rx, ry, wx, wy;
    unsigned mask;
    if (!XQueryPointer(dpy_, root_, &root_ret, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    *p = {rx, ry};
    return true;
  }
  int Descriptor() const override { return g_display_lost ? -1 : ConnectionNumber(dpy_); }
  bool GrabKeyboard(HWND hwnd) override {
    std::lock_guard lock(mu_);
    if (g_display_lost) return false;
    if (!hwnd) {
      XUngrabKeyboard(dpy_, CurrentTime);
      XFlush(dpy_);
      return true;
    }
    Win* w = FindLocked(hwnd);
    if (!w) return false;
    const int r = XGrabKeyboard(dpy_, w->xid, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(dpy_);
    return r == GrabSuccess;
  }
  void Dispatch() override {
    std::vector<XEvent> events;
    {
      std::lock_guard lock(mu_);
      if (g_display_lost) return;
      // Called on every pass of the loops: nothing buffered and nothing to read costs one poll.
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      if (XEventsQueued(dpy_, QueuedAlready) == 0 && poll(&fd, 1, 0) <= 0) return;
      while (XPending(dpy_) > 0 && !g_display_lost) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (XFilterEvent(&ev, None)) continue;
        // Only the last of a run of motions matters.
        if (ev.type == MotionNotify && !events.empty() && events.back().type == MotionNotify &&
            events.back().xmotion.window == ev.xmotion.window)
          events.back() = ev;
        else
          events.push_back(ev);
      }
    }
    for (XEvent& ev : events) Handle(ev);
  }

  // Whether the display of this screen is still there.
  bool Alive() const { return !g_display_lost; }

 private:
  enum AtomIndex {
    kDeleteWindow,
    kProtocols,
    kNetWmName,
    kUtf8,
    kState,
    kStateAbove,
    kWindowType,
    kTypeDialog,
    kTypeNormal,
    kTypePopupMenu,
    kTypeToolTip,
    kMotifHints,
    kMoveResize,
    kSupported,
    kIcon,
    kPid,
    kActiveWindow,
    kAtomCount
  };
  struct Win {
    Window xid = 0;
    unsigned long geometry_serial = 0;
    XIC ic = nullptr;
    os::Rect geometry;
    std::string title;
    bool popup = false;
    bool tip = false;  // shows only: takes no input and never the focus
    bool mapped = false;
    bool iconic = false;
    bool topmost = false;
    std::vector<unsigned long> icon;  // the _NET_WM_ICON last set
  };

  // The X cursor of a shape of the window layer, made the first time it is asked for.
  Cursor CursorFor(os::HCURSOR shape) {
    if (!shape) return hidden_cursor_;
    if (auto it = cursors_.find(shape->id); it != cursors_.end()) return it->second;
    unsigned font_shape = XC_left_ptr;
    switch (shape->id) {
      case os::IDC_IBEAM:
        font_shape = XC_xterm;
        break;
      case os::IDC_WAIT:
        font_shape = XC_watch;
        break;
      case os::IDC_CROSS:
        font_shape = XC_crosshair;
        break;
      case os::IDC_UPARROW:
        font_shape = XC_sb_up_arrow;
        break;
      case os::IDC_SIZE:
      case os::IDC_SIZEALL:
        font_shape = XC_fleur;
        break;
      case os::IDC_ICON:
        font_shape = XC_icon;
        break;
      case os::IDC_SIZENWSE:
        font_shape = XC_bottom_right_corner;
        break;
      case os::IDC_SIZENESW:
        font_shape = XC_bottom_left_corner;
        break;
      case os::IDC_SIZEWE:
        font_shape = XC_sb_h_double_arrow;
        break;
      case os::IDC_SIZENS:
        font_shape = XC_sb_v_double_arrow;
        break;
      case os::IDC_NO:
        font_shape = XC_X_cursor;
        break;
      case os::IDC_HAND:
        font_shape = XC_hand2;
        break;
      default:
        break;
    }
    Cursor c = XCreateFontCursor(dpy_, font_shape);
    cursors_[shape->id] = c;
    return c;
  }
  SharedPixels* SharedOf(cairo_surface_t* image) const {
    auto* shared = static_cast<SharedPixels*>(cairo_surface_get_user_data(image, &kSharedKey));
    return shared && shared->owner == this ? shared : nullptr;
  }
  // Whether frames can reach the server through shared memory: it offers the extension and runs
  // on this machine. Asked once.
  bool SharedUsableLocked() {
    if (shared_checked_) return shared_usable_;
    shared_checked_ = true;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const char* why = nullptr;
    if (getsockname(ConnectionNumber(dpy_), reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.ss_family != AF_UNIX)
      why = "the display is not on this machine";
    else if (!XShmQueryExtension(dpy_))
      why = "the display offers no shared memory";
    else if (ImageByteOrder(dpy_) != (std::endian::native == std::endian::little ? LSBFirst : MSBFirst))
      why = "the display's byte order is not this machine's";
    if (why) RefuseSharedLocked(why);
    shared_usable_ = !why;
    return shared_usable_;
  }
  void RefuseSharedLocked(const char* why) {
    shared_usable_ = false;
    kavulo::DebugTrace("x11: %s; frames go through the connection", why);
  }
  // An image surface whose pixels the server reads from a segment it has attached; null when it
  // cannot (the caller makes an ordinary buffer). The segment is made and its pages are
  // populated outside the lock: a buffer made aside must not hold up the window thread's calls.
  cairo_surface_t* SharedSurface(int width, int height) {
    auto shared = std::make_unique<SharedPixels>();
    {
      std::lock_guard lock(mu_);
      if (g_display_lost || !SharedUsableLocked()) return nullptr;
      shared->image = XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shared->info,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height));
      if (!shared->image) return nullptr;
      // The request carries no row length: the server lays the rows out as its own format does,
      // which must be cairo's.
      if (shared->image->bits_per_pixel != 32 ||
          shared->image->bytes_per_line != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width)) {
        XDestroyImage(shared->image);
        RefuseSharedLocked("the display lays out pixels unlike the buffers");
        return nullptr;
      }
    }
    shared->owner = this;
    shared->screen = weak_from_this();
    const int stride = shared->image->bytes_per_line;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    shared->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* start = shared->info.shmid >= 0 ? shmat(shared->info.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (start == reinterpret_cast<void*>(-1)) {
      if (shared->info.shmid >= 0) shmctl(shared->info.shmid, IPC_RMID, nullptr);
      kavulo::DebugTrace("x11: no shared memory for a %dx%d buffer", width, height);
      XDestroyImage(shared->image);
      return nullptr;
    }
    // Here rather than in the first paint, which may be on the window thread.
    if (bytes >= kPrefaultedCanvasBytes) kavulo::WritePagesOnce(start, bytes);
    shared->info.shmaddr = shared->image->data = static_cast<char*>(start);
    shared->info.readOnly = True;
    {
      std::lock_guard lock(mu_);
      const bool attached = !g_display_lost && AttachLocked(shared->info);
      // Both sides hold it now (or the server never will): it goes when both let go, a killed
      // program included.
      shmctl(shared->info.shmid, IPC_RMID, nullptr);
      if (!attached) {
        shmdt(start);
        XDestroyImage(shared->image);
        return nullptr;
      }
      if (bytes >= kPrefaultedCanvasBytes) ReadThroughLocked(*shared->image, width, height);
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(start),
                                                                   CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kSharedKey, shared.get(), ReleaseShared) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      DetachShared(*shared);
      shmdt(start);
      XDestroyImage(shared->image);
      return nullptr;
    }
    shared.release();
    return surface;
  }
  // Whether the server attached the segment; a refusal is traced once and ends the use of
  // shared memory.
  bool AttachLocked(XShmSegmentInfo& info) {
    g_attach_serial = NextRequest(dpy_);
    g_attach_refused = false;
    XErrorHandler previous = XSetErrorHandler(OnAttachError);
    XShmAttach(dpy_, &info);
    XSync(dpy_, False);
    XSetErrorHandler(previous);
    if (g_attach_refused) RefuseSharedLocked("the display refused to attach shared memory");
    return !g_attach_refused && !g_display_lost;
  }
  // The server reads the new segment through once, into a small scratch picture, while the
  // window is still being made: its first touch of each page is a fault of its own (tens of
  // microseconds apiece on a virtual machine), which the first frame would otherwise wait for.
  void ReadThroughLocked(XImage& image, int width, int height) {
    constexpr int kRows = 16;
    const Pixmap scratch =
        XCreatePixmap(dpy_, root_, static_cast<unsigned>(width), kRows, static_cast<unsigned>(depth_));
    GC gc = XCreateGC(dpy_, scratch, 0, nullptr);
    for (int y = 0; y < height; y += kRows)
      XShmPutImage(dpy_, scratch, gc, &image, 0, y, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(std::min(kRows, height - y)), False);
    XFreeGC(dpy_, gc);
    XFreePixmap(dpy_, scratch);
    XFlush(dpy_);
  }
  Win* FindLocked(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
  }
  HWND HandleOf(Window xid) {
    std::lock_guard lock(mu_);
    auto it = by_xid_.find(xid);
    return it == by_xid_.end() ? nullptr : it->second;
  }
  // The window's input context, made when it first takes the focus or a key: opening the input
  // method (a server to ask, locale files to read) is left out of the start.
  XIC InputContextLocked(Win& w) {
    if (!im_opened_) {
      im_opened_ = true;
      im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
    }
    if (im_ && !w.tip && !w.ic)
      w.ic = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, w.xid, XNFocusWindow,
                       w.xid, nullptr);
    return w.ic;
  }
  void DropLocked(Win& w) {
    by_xid_.erase(w.xid);
    if (focused_ && FindLocked(focused_) == &w) focused_ = nullptr;
    // With the connection gone nothing more is sent.
    if (g_display_lost) return;
    if (w.ic) XDestroyIC(w.ic);
    XDestroyWindow(dpy_, w.xid);
  }
  void SetTitleLocked(Win& w, const std::string& title) {
    w.title = title;
    XStoreName(dpy_, w.xid, title.c_str());
    XChangeProperty(dpy_, w.xid, atoms_[kNetWmName], atoms_[kUtf8], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  }
  void SetNormalHintsLocked(Window xid, const os::Rect& r) {
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PPosition | PSize;
    hints.x = r.left;
    hints.y = r.top;
    hints.width = std::max(1, r.width());
    hints.height = std::max(1, r.height());
    XSetWMNormalHints(dpy_, xid, &hints);
  }
  void SetAboveLocked(Win& w) {
    if (w.popup) return;  // override-redirect windows are raised directly
    if (!w.mapped) {
      Atom above = atoms_[kStateAbove];
      XChangeProperty(dpy_, w.xid, atoms_[kState], XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&above), w.topmost ? 1 : 0);
      return;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w.xid;
    ev.xclient.message_type = atoms_[kState];
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = w.topmost ? 1 : 0;  // add / remove
    ev.xclient.data.l[1] = static_cast<long>(atoms_[kStateAbove]);
    ev.xclient.data.l[3] = 1;
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    if (w.topmost) XRaiseWindow(dpy_, w.xid);
  }
  bool WmSupportsLocked(Atom what) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy_, root_, atoms_[kSupported], 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      auto* list = reinterpret_cast<Atom*>(data);
      found = std::find(list, list + count, what) != list + count;
    }
    if (data) XFree(data);
    return found;
  }
  // A window asked to be larger than the screen, or to lie off it, is placed on it.
  os::Rect ClampToScreenLocked(const os::Rect& r) {
    const int sw = DisplayWidth(dpy_, screen_), sh = DisplayHeight(dpy_, screen_);
    int w = std::min(r.width(), sw), h = std::min(r.height(), sh);
    int x = std::clamp(r.left, 0, std::max(0, sw - w));
    int y = std::clamp(r.top, 0, std::max(0, sh - h));
    return {x, y, x + w, y + h};
  }
  int ReadDpi() {
    // The desktop's own setting first, then the screen's size.
    // Read afresh: the copy Xlib took when it connected does not follow changes.
    std::string rms;
    {
      Atom type;
      int format;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy_, root_, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format, &count,
                             &after, &data) == Success &&
          data && format == 8)
        rms.assign(reinterpret_cast<char*>(data), count);
      if (data) XFree(data);
    }
    if (!rms.empty()) {
      XrmInitialize();
      XrmDatabase db = XrmGetStringDatabase(rms.c_str());
      char* type = nullptr;
      XrmValue value{};
      int dpi = 0;
      if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi = static_cast<int>(std::atof(value.addr) + 0.5);
      if (db) XrmDestroyDatabase(db);
      if (dpi > 0) return dpi;
    }
    int mm = DisplayWidthMM(dpy_, screen_);
    int dpi = mm > 0 ? static_cast<int>(DisplayWidth(dpy_, screen_) * 25.4 / mm + 0.5) : 96;
    // Physical sizes are often made up; only a plausible figure is taken.
    return dpi >= 72 && dpi <= 480 ? dpi : 96;
  }
  // The screen's refresh rate; 60 Hz when the server does not tell.
  int ReadRefreshHz() {
    int hz = 0;
    if (has_randr_)
      if (XRRScreenConfiguration* config = XRRGetScreenInfo(dpy_, root_)) {
        hz = XRRConfigCurrentRate(config);
        XRRFreeScreenConfigInfo(config);
      }
    return hz >= 20 && hz <= 500 ? hz : 60;
  }
  void UpdateMonitors() {
    refresh_hz_ = ReadRefreshHz();
    std::vector<os::MonitorInfo> monitors;
    if (has_randr_) {
      int n = 0;
      if (XRRMonitorInfo* m = XRRGetMonitors(dpy_, root_, True, &n)) {
        for (int i = 0; i < n; ++i) {
          os::Rect r{m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height};
          if (m[i].primary)
            monitors.insert(monitors.begin(), {r, r});
          else
            monitors.push_back({r, r});
        }
        XRRFreeMonitors(m);
      }
    }
    if (monitors.empty()) {
      os::Rect r{0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
      monitors.push_back({r, r});
    }
    os::SetMonitors(monitors);
  }

  void Handle(XEvent& ev) {
    if (has_randr_ && ev.type == randr_event_ + RRScreenChangeNotify) {
      {
        std::lock_guard lock(mu_);
        XRRUpdateConfiguration(&ev);
        UpdateMonitors();
      }
      os::RaiseDisplayChange();
      return;
    }
    if (ev.type == PropertyNotify && ev.xproperty.window == root_) {
      if (ev.xproperty.atom != XA_RESOURCE_MANAGER) return;
      int dpi;
      {
        std::lock_guard lock(mu_);
        dpi = ReadDpi();
      }
      if (dpi != dpi_.exchange(dpi))
        for (HWND h : os::TopLevelWindows())
          os::PostMessage(h, os::WM_DPICHANGED, static_cast<WPARAM>(dpi) << 16 | static_cast<WPARAM>(dpi), 0);
      return;
    }
    HWND hwnd = HandleOf(ev.xany.window);
    if (!hwnd) return;
    switch (ev.type) {
      case Expose:
        ScreenExposed(
            hwnd, RECT{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height});
        break;
      case ConfigureNotify:
        OnConfigure(hwnd, ev.xconfigure);
        break;
      case ClientMessage:
        if (static_cast<Atom>(ev.xclient.data.l[0]) == atoms_[kDeleteWindow]) os::PostMessage(hwnd, os::WM_CLOSE, 0, 0);
        break;
      case FocusIn:
        // Grabs and a focus that merely follows the pointer over the root say nothing about
        // which window the user works in.
        if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab || ev.xfocus.detail == NotifyPointer) break;
        {
          std::lock_guard lock(mu_);
          if (ev.xfocus.serial < focus_serial_) break;  // overtaken by a later activation
          focused_ = hwnd;
          if (Win* w = FindLocked(hwnd); w && InputContextLocked(*w)) XSetICFocus(w->ic);
        }
        // The activation and the focus messages come from the window layer.
        os::SetForegroundWindow(hwnd);
        break;
      case FocusOut:
        if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab || ev.xfocus.detail == NotifyPointer) break;
        {
          std::lock_guard lock(mu_);
          if (ev.xfocus.serial < focus_serial_) break;
          if (focused_ == hwnd) focused_ = nullptr;
          if (Win* w = FindLocked(hwnd); w && w->ic) XUnsetICFocus(w->ic);
        }
        // Focus that goes to another window of ours is handled by its FocusIn; only the window
        // that is still the active one loses the activation here (to another program).
        if (ev.xfocus.detail != NotifyInferior) os::DeactivateFromDisplay(hwnd);
        break;
      case MotionNotify:
        OnMotion(hwnd, ev.xmotion);
        break;
      case EnterNotify:
        if (os::IsWindowEnabled(hwnd))
          os::PostMessage(hwnd, os::WM_MOUSEMOVE, KeyState(ev.xcrossing.state),
                          PointParam(ev.xcrossing.x, ev.xcrossing.y));
        break;
      case LeaveNotify:
        // While a button is held the window keeps the pointer (capture).
        if (ev.xcrossing.mode == NotifyNormal && !(ev.xcrossing.state & (Button1Mask | Button3Mask)))
          os::PostMessage(hwnd, WM_MOUSELEAVE, 0, 0);
        break;
      case ButtonPress:
        OnButton(hwnd, ev.xbutton, true);
        break;
      case ButtonRelease:
        OnButton(hwnd, ev.xbutton, false);
        break;
      case KeyPress:
      case KeyRelease:
        OnKey(hwnd, ev.xkey);
        break;
      case UnmapNotify:
        // The window manager minimised it.
        if (os::IsWindowVisible(hwnd) && !os::IsIconic(hwnd) && IsIconicOnDisplay(hwnd))
          os::ShowWindow(hwnd, os::ShowCommand::Minimize);
        break;
      case MapNotify:
        if (os::IsIconic(hwnd)) os::ShowWindow(hwnd, os::ShowCommand::Restore);
        // Activated before it could take the focus: it takes it now.
        if (os::GetForegroundWindow() == hwnd) WindowActivated(hwnd);
        break;
      default:
        break;
    }
  }
  bool IsIconicOnDisplay(HWND hwnd) {
    std::lock_guard lock(mu_);
    Win* w = FindLocked(hwnd);
    if (!w || !w->mapped) return false;
    Atom wm_state = XInternAtom(dpy_, "WM_STATE", True);
    if (wm_state == None) return false;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(dpy_, w->xid, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data) ==
            Success &&
        data && count > 0)
      iconic = reinterpret_cast<long*>(data)[0] == IconicState;
    if (data) XFree(data);
    if (iconic) {
      w->mapped = false;
      w->iconic = true;
    }
    return iconic;
  }
  void OnConfigure(HWND hwnd, const XConfigureEvent& c) {
    os::Rect r;
    {
      std::lock_guard lock(mu_);
      Win* w = FindLocked(hwnd);
      if (!w || g_display_lost || c.serial < w->geometry_serial) return;
      // Under a window manager the window sits in a frame: ask where it is on the root.
      int x = c.x, y = c.y;
      Window child;
      XTranslateCoordinates(dpy_, w->xid, root_, 0, 0, &x, &y, &child);
      r = {x, y, x + c.width, y + c.height};
      if (r.left == w->geometry.left && r.top == w->geometry.top && r.width() == w->geometry.width() &&
          r.height() == w->geometry.height())
        return;
      w->geometry = r;
    }
    os::SetWindowPos(hwnd, nullptr, r.left, r.top, r.width(), r.height(), os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  }
  void OnMotion(HWND hwnd, const XMotionEvent& m) {
    last_root_ = {m.x_root, m.y_root};
    if (drag_ == hwnd) {
      if (m.state & Button1Mask) {
        MoveDragged(hwnd, last_root_);
        return;
      }
      drag_ = nullptr;
    }
    if (!os::IsWindowEnabled(hwnd)) return;
    os::PostMessage(hwnd, os::WM_MOUSEMOVE, KeyState(m.state), PointParam(m.x, m.y));
  }
  void OnButton(HWND hwnd, const XButtonEvent& b, bool press) {
    if (press) press_root_ = {b.x_root, b.y_root};
    last_root_ = {b.x_root, b.y_root};
    if (b.button == Button1) button1_down_ = press;
    if (!press && drag_ == hwnd && b.button == Button1) {
      drag_ = nullptr;
      os::PostMessage(hwnd, os::WM_LBUTTONUP, KeyState(b.state) & ~WPARAM{MK_LBUTTON}, PointParam(b.x, b.y));
      return;
    }
    if (!os::IsWindowEnabled(hwnd)) return;
    // A click into one window takes the activation from another one of ours (an open menu, an
    // override-redirect window, closes on it).
    if (press && os::GetForegroundWindow() != hwnd && (b.button == Button1 || b.button == Button3)) {
      os::SetForegroundWindow(hwnd);
    }
    WPARAM keys = KeyState(b.state);
    LPARAM at = PointParam(b.x, b.y);
    switch (b.button) {
      case Button1:
        if (press) {
          // Two presses close in time and place make a double click.
          const bool dbl = last_press_window_ == hwnd && b.time - last_press_time_ <= double_click_ms_ &&
                           std::abs(b.x - last_press_.x) <= 4 && std::abs(b.y - last_press_.y) <= 4;
          last_press_window_ = dbl ? nullptr : hwnd;
          last_press_time_ = b.time;
          last_press_ = {b.x, b.y};
          os::PostMessage(hwnd, dbl ? os::WM_LBUTTONDBLCLK : os::WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
        } else {
          os::PostMessage(hwnd, os::WM_LBUTTONUP, keys & ~WPARAM{MK_LBUTTON}, at);
        }
        break;
      case Button3:
        os::PostMessage(hwnd, press ? os::WM_RBUTTONDOWN : os::WM_RBUTTONUP, keys, at);
        break;
      case Button4:
      case Button5:
        if (press) {
          // A wheel notch: the delta in the high word, positive away from the user; the point
          // in screen coordinates.
          int16_t delta = b.button == Button4 ? 120 : -120;
          WPARAM w = static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16 | (keys & 0xFFFF);
          os::PostMessage(hwnd, os::WM_MOUSEWHEEL, w, PointParam(b.x_root, b.y_root));
        }
        break;
      default:
        break;
    }
  }
  void OnKey(HWND hwnd, XKeyEvent& k) {
    if (!os::IsWindowEnabled(hwnd)) return;
    KeySym sym = NoSymbol;
    std::string text;
    {
      std::lock_guard lock(mu_);
      Win* w = FindLocked(hwnd);
      if (!w) return;
      char buf[64];
      if (k.type == KeyPress && InputContextLocked(*w)) {
        Status status = 0;
        int n = Xutf8LookupString(w->ic, &k, buf, sizeof buf - 1, &sym, &status);
        if (status == XBufferOverflow) {
          std::vector<char> big(static_cast<size_t>(n) + 1);
          n = Xutf8LookupString(w->ic, &k, big.data(), n, &sym, &status);
          text.assign(big.data(), static_cast<size_t>(std::max(n, 0)));
        } else if (status == XLookupChars || status == XLookupBoth) {
          text.assign(buf, static_cast<size_t>(std::max(n, 0)));
        }
        if (status == XLookupChars) sym = NoSymbol;
      } else {
        int n = XLookupString(&k, buf, sizeof buf - 1, &sym, nullptr);
        // Without an input method the text is Latin-1.
        if (k.type == KeyPress)
          for (int i = 0; i < n; ++i) kavulo::AppendUtf8(text, static_cast<unsigned char>(buf[i]));
      }
      if (sym == NoSymbol) sym = XLookupKeysym(&k, 0);
    }
    WPARAM vk = VirtualKey(sym);
    // X key codes are the Linux input codes plus 8.
    const std::optional<uint16_t> scan = k.keycode >= 8 ? Set1ScanCodeOfInputKey(k.keycode - 8) : std::nullopt;
    const bool known = vk != 0 || scan.has_value();
    LPARAM info = KeyMessageInfo(scan.value_or(0), k.type == KeyRelease);
    if (k.type == KeyRelease) {
      if (known) os::PostMessage(hwnd, os::WM_KEYUP, vk, info);
      return;
    }
    if (known) os::PostMessage(hwnd, (k.state & Mod1Mask) ? os::WM_SYSKEYDOWN : os::WM_KEYDOWN, vk, info);
    // The text arrives as one WM_CHAR per code point; malformed input gives U+FFFD.
    for (size_t i = 0; i < text.size();)
      os::PostMessage(hwnd, os::WM_CHAR, static_cast<WPARAM>(kavulo::DecodeUtf8(text, i)), info);
  }

  Display* dpy_;
  int screen_ = 0;
  Window root_ = 0;
  Visual* visual_ = nullptr;
  Atom atoms_[kAtomCount] = {};
  XIM im_ = nullptr;
  bool im_opened_ = false;
  int depth_ = 24;
  bool has_randr_ = false;
  int randr_event_ = 0;
  bool shared_checked_ = false;
  bool shared_usable_ = false;
  std::map<uintptr_t, Cursor> cursors_;
  Cursor hidden_cursor_ = 0;
  std::atomic<int> dpi_{96};
  std::atomic<int> refresh_hz_{60};
  unsigned long double_click_ms_ = kDefaultDoubleClickMs;
  std::mutex mu_;
  std::map<HWND, Win> windows_;
  std::map<Window, HWND> by_xid_;
  HWND focused_ = nullptr;
  unsigned long focus_serial_ = 0;
  // Only the dispatching thread uses these.
  os::Point press_root_, last_root_;
  bool button1_down_ = false;
  HWND drag_ = nullptr;
  os::Point drag_origin_, drag_press_;
  HWND last_press_window_ = nullptr;
  Time last_press_time_ = 0;
  os::Point last_press_;
};

void ReleaseShared(void* data) {
  std::unique_ptr<SharedPixels> shared(static_cast<SharedPixels*>(data));
  if (auto screen = shared->screen.lock()) screen->DetachShared(*shared);
  shmdt(shared->info.shmaddr);
  XDestroyImage(shared->image);
}

}  // namespace

std::shared_ptr<IScreen> OpenX11Screen(const char* display_name) {
  static std::once_flag threads;
  std::call_once(threads, [] { XInitThreads(); });
  if (g_display_lost) return nullptr;
  Display* dpy = XOpenDisplay(display_name);
  if (!dpy) return nullptr;
  XSetIOErrorHandler(OnIoError);
  XSetIOErrorExitHandler(dpy, OnIoErrorExit, nullptr);
  XSetErrorHandler(OnXError);
  auto screen = std::make_shared<X11Screen>(dpy);
  os::SetWindowBackend(screen);
  return screen;
}

}  // namespace DuiLib
