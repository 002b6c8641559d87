#pragma once
// Finding the program's windows on a test display. Include after gtest: Xlib's macros take
// names gtest uses.
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

namespace kavulo::test {

// The geometry of the top-level window with that title (and the window, when `window` is given),
// once it is mapped; false when it does not show within `ms`.
inline bool WaitForWindow(Display* dpy, const std::string& title, XWindowAttributes* out, int ms,
                          Window* window = nullptr) {
  for (int waited = 0; waited < ms; waited += 20) {
    Window root_ret, parent, *children = nullptr;
    unsigned n = 0;
    bool found = false;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &children, &n)) {
      for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name && title == name &&
            XGetWindowAttributes(dpy, children[i], out) && out->map_state == IsViewable) {
          found = true;
          if (window) *window = children[i];
        }
        if (name) XFree(name);
      }
      if (children) XFree(children);
    }
    if (found) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace kavulo::test
