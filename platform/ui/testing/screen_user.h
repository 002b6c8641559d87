#pragma once
// A user in front of a test's X server: looks at the screen and moves the pointer and presses
// keys through XTest, on a connection of its own.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

// Xlib's macros (None, Bool, Status) come after everything that might use those words.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace DuiLib::testing {

// The test's own connection: it looks at the screen and moves the pointer as a user would.
class ScreenUser {
 public:
  explicit ScreenUser(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {}
  ~ScreenUser() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool ok() const { return dpy_ != nullptr; }
  // The screen's pixels (0xRRGGBB) of a rectangle.
  std::vector<uint32_t> Grab(int x, int y, int w, int h) {
    std::vector<uint32_t> out;
    XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, w, h, AllPlanes, ZPixmap);
    if (!img) return out;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) out.push_back(static_cast<uint32_t>(XGetPixel(img, i, j) & 0xFFFFFF));
    XDestroyImage(img);
    return out;
  }
  uint32_t Pixel(int x, int y) {
    auto p = Grab(x, y, 1, 1);
    return p.empty() ? 0xFFFFFFFF : p[0];
  }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
    XFlush(dpy_);
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(dpy_, button, down ? True : False, CurrentTime);
    XFlush(dpy_);
  }
  // A press and release where the pointer is, whole once no client holds the pointer any
  // longer: a window manager's click grab holds the release back, and a pointer moved meanwhile
  // would carry the release away from the control.
  void Click(int x, int y, unsigned button = 1) {
    MoveTo(x, y);
    Button(button, true);
    Button(button, false);
    WaitUntilPointerFree();
  }
  bool WaitUntilPointerFree(int ms = 20000) {
    for (int waited = 0;; waited += 5) {
      const int grabbed =
          XGrabPointer(dpy_, DefaultRootWindow(dpy_), False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
      if (grabbed == GrabSuccess) {
        XUngrabPointer(dpy_, CurrentTime);
        XSync(dpy_, False);
        return true;
      }
      if (waited >= ms) return false;
      usleep(5000);
    }
  }
  void Key(KeySym sym, bool shift = false) {
    KeyCode shift_code = XKeysymToKeycode(dpy_, XK_Shift_L);
    KeyCode code = XKeysymToKeycode(dpy_, sym);
    if (shift) XTestFakeKeyEvent(dpy_, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(dpy_, shift_code, False, CurrentTime);
    XFlush(dpy_);
  }
  // Types `text` with the keys of a US keyboard (letters, digits and the path signs); false for a
  // character it has no key for.
  bool Type(const std::string& text) {
    for (char c : text) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (std::islower(u))
        Key(XK_a + (c - 'a'));
      else if (std::isupper(u))
        Key(XK_a + (c - 'A'), true);
      else if (std::isdigit(u))
        Key(XK_0 + (c - '0'));
      else if (c == '/')
        Key(XK_slash);
      else if (c == '.')
        Key(XK_period);
      else if (c == '-')
        Key(XK_minus);
      else if (c == '_')
        Key(XK_minus, true);
      else
        return false;
    }
    return true;
  }
  // Gives a spare key code the symbol (a letter no key of the keyboard has) and types it.
  void TypeSymbol(KeySym sym) {
    int min = 0, max = 0;
    XDisplayKeycodes(dpy_, &min, &max);
    KeyCode spare = static_cast<KeyCode>(max - 1);
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(dpy_, spare, 2, syms, 1);
    XSync(dpy_, False);
    XTestFakeKeyEvent(dpy_, spare, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, spare, False, CurrentTime);
    XFlush(dpy_);
  }
  Display* display() const { return dpy_; }
  // The top-level X window with that title; 0 when there is none.
  Window Find(const std::string& title) {
    Window root_ret, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(dpy_, DefaultRootWindow(dpy_), &root_ret, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(dpy_, children[i], &name) && name && title == name) found = children[i];
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
  }
  // The viewable window with that title anywhere in the tree (a window manager puts clients
  // into frames of its own); 0 when there is none.
  Window FindViewable(const std::string& title) { return FindBelow(DefaultRootWindow(dpy_), title); }
  // A window's inside on the screen.
  bool ScreenRect(Window w, int* x, int* y, int* width, int* height) {
    XWindowAttributes at{};
    Window child;
    if (!XGetWindowAttributes(dpy_, w, &at) ||
        !XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, x, y, &child))
      return false;
    *width = at.width;
    *height = at.height;
    return true;
  }
  // A property of 32-bit items (atoms, cardinals, windows), each as its unsigned value.
  std::vector<long> Property(Window w, const char* name) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, name, False), 0, 1 << 16, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32)
      for (unsigned long i = 0; i < count; ++i)
        out.push_back(static_cast<long>(static_cast<uint32_t>(reinterpret_cast<long*>(data)[i])));
    if (data) XFree(data);
    return out;
  }
  long AtomOf(const char* name) { return static_cast<long>(XInternAtom(dpy_, name, False)); }

 private:
  Window FindBelow(Window parent, const std::string& title) {
    Window root_ret, up, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(dpy_, parent, &root_ret, &up, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      XWindowAttributes at{};
      if (!XGetWindowAttributes(dpy_, children[i], &at) || at.map_state != IsViewable) continue;
      char* name = nullptr;
      if (XFetchName(dpy_, children[i], &name) && name && title == name) found = children[i];
      if (name) XFree(name);
      if (!found) found = FindBelow(children[i], title);
    }
    if (children) XFree(children);
    return found;
  }
  Display* dpy_;
};

}  // namespace DuiLib::testing
