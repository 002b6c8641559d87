#include "platform/ui/testing/xvfb.h"

#include "platform/ui/testing/service.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace DuiLib::testing {

Xvfb::Xvfb(int width, int height) {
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
  pid_ = StartService(
      path, {"-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset", "-dpi", "96", "-ac"}, fds[1]);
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

}  // namespace DuiLib::testing
