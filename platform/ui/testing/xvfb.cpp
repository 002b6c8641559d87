#include "platform/ui/testing/xvfb.h"

#include "platform/ui/testing/service.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace DuiLib::testing {

Xvfb::Xvfb(int width, int height, const std::vector<std::string>& options) {
  const char* path = "/usr/bin/Xvfb";
  if (access(path, X_OK) != 0) {
    error_ = "Xvfb is not installed (scripts/install-deps.sh installs it)";
    return;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  // The server writes the display number it chose to the descriptor once it is ready.
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args{"-displayfd", "3",        "-screen", "0",  screen, "-nolisten",
                                "tcp",        "-noreset", "-dpi",    "96", "-ac"};
  args.insert(args.end(), options.begin(), options.end());
  pid_ = StartService(path, args, fds[1]);
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    error_ = "Xvfb could not be started";
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    char buf[16];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty()) {
    error_ = "Xvfb did not report a display";
    Kill();
    return;
  }
  display_ = ":" + number;
}

Xvfb::~Xvfb() { Kill(); }

void Xvfb::Kill() { StopService(pid_); }

Openbox::Openbox(const std::string& display) {
  const char* path = "/usr/bin/openbox";
  if (access(path, X_OK) != 0) {
    error_ = "openbox is not installed (scripts/install-deps.sh installs it)";
    return;
  }
  pid_ = StartService(path, {"--sm-disable"}, -1, {"DISPLAY=" + display});
  Display* dpy = pid_ > 0 ? XOpenDisplay(display.c_str()) : nullptr;
  if (!dpy) {
    error_ = "openbox could not be started";
    StopService(pid_);
    return;
  }
  // It manages the screen once it names its check window on the root.
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  bool managing = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!managing && std::chrono::steady_clock::now() < deadline) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    managing = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                  &after, &data) == Success &&
               count == 1;
    if (data) XFree(data);
    if (!managing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(dpy);
  if (!managing) {
    error_ = "openbox did not take the screen";
    StopService(pid_);
  }
}

Openbox::~Openbox() { StopService(pid_); }

}  // namespace DuiLib::testing
