#include "platform/os/foreground_probe.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/trace.h"

namespace os {
namespace {

using kavulo::DebugTrace;

bool IsDriveLetterPath(const std::string& s) {
  return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' &&
         (s[2] == '\\' || s[2] == '/');
}

std::vector<std::string> CommandLineOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t at = 0; at < raw.size();) {
    const size_t end = raw.find('\0', at);
    args.push_back(raw.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return args;
}

class X11ForegroundProbe final : public ForegroundProbe {
 public:
  explicit X11ForegroundProbe(X11ForegroundOptions options) : options_(std::move(options)) {}
  ~X11ForegroundProbe() override { Disconnect(); }

  ForegroundProgram Probe() override {
    ForegroundProgram result;
    if (!Connect()) {
      result.state = ForegroundProgram::State::NoDisplay;
      return result;
    }
    const xcb_window_t window = ActiveWindow();
    if (!c_) return result;  // the reply failed or timed out
    if (window == XCB_WINDOW_NONE) {
      result.state = ForegroundProgram::State::NoWindow;
      return result;
    }
    result.pid = options_.use_client_ids ? ClientPid(window) : 0;
    if (!c_) return result;
    if (result.pid <= 0) result.pid = static_cast<int>(Cardinal(window, Atom("_NET_WM_PID")));
    if (!c_ || result.pid <= 0) return result;
    std::string path = ProgramPathOfProcess(result.pid);
    if (path.empty()) return result;
    const std::string windows = WindowsPathOfLoader(path, CommandLineOf(result.pid));
    result.path = windows.empty() ? path : windows;
    result.state = ForegroundProgram::State::Found;
    return result;
  }

 private:
  bool Connect() {
    if (c_) return true;
    const char* name = options_.display.empty() ? nullptr : options_.display.c_str();
    if (!name && !std::getenv("DISPLAY")) {
      SayNoDisplayOnce("no DISPLAY");
      return false;
    }
    int screen = 0;
    xcb_connection_t* c = xcb_connect(name, &screen);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      SayNoDisplayOnce(name ? name : std::getenv("DISPLAY"));
      return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
      xcb_disconnect(c);
      SayNoDisplayOnce("no screen");
      return false;
    }
    c_ = c;
    root_ = it.data->root;
    atoms_.clear();
    said_no_display_ = false;
    return true;
  }

  void SayNoDisplayOnce(const char* why) {
    if (said_no_display_) return;
    said_no_display_ = true;
    DebugTrace("no X display (%s): foreground-program switching is off", why ? why : "");
  }

  void Disconnect() {
    if (c_) xcb_disconnect(c_);
    c_ = nullptr;
  }

  // The reply to `sequence`, or null (and the connection dropped) after an error, a broken
  // connection or the time-out; the caller frees it.
  void* Wait(unsigned sequence) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.reply_timeout_ms);
    xcb_flush(c_);
    for (;;) {
      void* reply = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (xcb_poll_for_reply(c_, sequence, &reply, &error)) {
        if (error || !reply) {
          std::free(error);
          std::free(reply);
          return nullptr;  // a protocol error leaves the connection usable
        }
        return reply;
      }
      if (xcb_connection_has_error(c_)) break;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        DebugTrace("the X server gave no reply within %d ms", options_.reply_timeout_ms);
        break;
      }
      pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
      // Reading an event is what pulls pending replies off the socket.
      std::free(xcb_poll_for_event(c_));
    }
    Disconnect();
    return nullptr;
  }

  xcb_atom_t Atom(const char* name) {
    for (const auto& [n, a] : atoms_)
      if (n == name) return a;
    if (!c_) return XCB_ATOM_NONE;
    const auto cookie = xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name);
    auto* reply = static_cast<xcb_intern_atom_reply_t*>(Wait(cookie.sequence));
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    atoms_.emplace_back(name, atom);
    return atom;
  }

  uint32_t Property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    if (!c_ || property == XCB_ATOM_NONE) return 0;
    const auto cookie = xcb_get_property(c_, 0, window, property, type, 0, 1);
    auto* reply = static_cast<xcb_get_property_reply_t*>(Wait(cookie.sequence));
    if (!reply) return 0;
    uint32_t value = 0;
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
      std::memcpy(&value, xcb_get_property_value(reply), 4);
    std::free(reply);
    return value;
  }

  xcb_window_t ActiveWindow() { return Property32(root_, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW); }
  uint32_t Cardinal(xcb_window_t window, xcb_atom_t property) {
    return Property32(window, property, XCB_ATOM_CARDINAL);
  }

  int ClientPid(xcb_window_t window) {
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const auto cookie = xcb_res_query_client_ids(c_, 1, &spec);
    auto* reply = static_cast<xcb_res_query_client_ids_reply_t*>(Wait(cookie.sequence));
    if (!reply) return 0;  // no extension (or a remote client): _NET_WM_PID answers instead
    int pid = 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem; xcb_res_client_id_value_next(&it))
      if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
          xcb_res_client_id_value_value_length(it.data) >= 1)
        pid = static_cast<int>(*xcb_res_client_id_value_value(it.data));
    std::free(reply);
    return pid;
  }

  X11ForegroundOptions options_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::vector<std::pair<std::string, xcb_atom_t>> atoms_;
  bool said_no_display_ = false;
};

}  // namespace

std::unique_ptr<ForegroundProbe> MakeX11ForegroundProbe(X11ForegroundOptions options) {
  return std::make_unique<X11ForegroundProbe>(std::move(options));
}

std::string ProgramPathOfProcess(int pid) {
  if (pid <= 0) return {};
  char buffer[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
  std::string path(buffer, static_cast<size_t>(n));
  static constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

std::string WindowsPathOfLoader(const std::string& exe, const std::vector<std::string>& args) {
  const std::string name = exe.substr(exe.find_last_of('/') + 1);
  if (!name.starts_with("wine")) return {};
  // The loader puts the Windows program's path first; started as "wine X:\...", it comes second.
  for (size_t i = 0; i < args.size() && i < 2; ++i)
    if (IsDriveLetterPath(args[i])) return args[i];
  return {};
}

}  // namespace os
