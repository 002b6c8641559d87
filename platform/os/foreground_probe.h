#pragma once
// Which program owns the window in front: the X11 answer, read without blocking past a time-out.
#include <memory>
#include <string>
#include <vector>

namespace os {

struct ForegroundProgram {
  enum class State {
    Found,      // `path` is the program's (a Windows path for a program run through Wine)
    NoWindow,   // nothing in front that the display knows (also a native Wayland window)
    Failed,     // a window in front whose program could not be read
    NoDisplay,  // no X display: switching stays off
  };
  State state = State::Failed;
  int pid = 0;
  std::string path;
};

class ForegroundProbe {
 public:
  virtual ~ForegroundProbe() = default;
  virtual ForegroundProgram Probe() = 0;
};

struct X11ForegroundOptions {
  std::string display;  // empty: $DISPLAY
  int reply_timeout_ms = 500;
  bool use_client_ids = true;  // false: _NET_WM_PID only, as on a server without X-Resource
};
std::unique_ptr<ForegroundProbe> MakeX11ForegroundProbe(X11ForegroundOptions options = {});

// The executable of a process, its " (deleted)" suffix stripped; empty when unreadable.
std::string ProgramPathOfProcess(int pid);
// The Windows path a Wine loader's command line names, or empty when `exe` is no Wine loader or
// the command line names no drive-letter path.
std::string WindowsPathOfLoader(const std::string& exe, const std::vector<std::string>& args);

}  // namespace os
