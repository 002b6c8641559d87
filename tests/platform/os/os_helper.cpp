// A second program for the cross-process tests: holds the instance lock and waits for its wake-up
// message, broadcasts a registered message, tells the id of a name, prints its arguments.
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/os/device_control.h"
#include "platform/os/instance.h"
#include "platform/os/window.h"
#include "tests/platform/os/echo_host.h"

namespace {

void Log(const std::string& path, const std::string& line) { std::ofstream(path, std::ios::app) << line << "\n"; }

int Instance(const std::string& lock_name, const std::string& message, const std::string& log) {
  bool exists = false;
  auto lock = os::InstanceLock::Create(lock_name, &exists);
  os::UINT wake = os::RegisterWindowMessage(message, true);
  if (exists) {
    os::BroadcastRegisteredMessage(wake, 0, 1);
    Log(log, "second");
    return 3;
  }
  os::CreateParams p;
  p.class_name = "MainWnd";
  os::HWND hwnd = os::CreateWindowObject(p, [&](os::HWND, os::UINT msg, os::WPARAM w, os::LPARAM l) -> os::LRESULT {
    if (msg == wake) Log(log, "woken " + std::to_string(w) + " " + std::to_string(l));
    return 0;
  });
  Log(log, "ready");
  // Bounded: a test that forgets this process does not leave it behind for long.
  for (int i = 0; i < 300; ++i) os::RunMessagesFor(100);
  os::DestroyWindow(hwnd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string mode = argv[1];
  if (mode == "instance" && argc == 5) return Instance(argv[2], argv[3], argv[4]);
  if (mode == "broadcast" && argc == 5) {
    os::UINT id = os::RegisterWindowMessage(argv[2]);
    return os::BroadcastRegisteredMessage(id, std::strtoul(argv[3], nullptr, 10), std::strtol(argv[4], nullptr, 10))
               ? 0
               : 1;
  }
  if (mode == "id" && argc == 4) {
    Log(argv[3], std::to_string(os::RegisterWindowMessage(argv[2])));
    return 0;
  }
  if (mode == "args" && argc >= 3) {
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 3; i < argc; ++i) out << argv[i] << '\0';
    return 0;
  }
  if (mode == "device-host" && (argc == 4 || argc == 5)) {
    if (argc == 5 && std::string_view(argv[4]).starts_with("idle=")) {
      // A short idle time-out, so that a test sees idle connections closed.
      os::SetControlIdleTimeoutForTest(std::atoi(argv[4] + 5));
    } else if (argc == 5) {
      // A small descriptor limit, so that a test can run the host out of descriptors.
      rlimit limit{};
      getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = std::strtoul(argv[4], nullptr, 10);
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
    }
    os::RegisterControlDevice(argv[2], std::make_shared<os::test::EchoHost>());
    if (!os::ServeControlDevice(argv[2])) return 1;
    Log(argv[3], "ready");
    sleep(30);  // killed by the test long before
    return 0;
  }
  if (mode == "device-open" && argc == 4) {
    uint32_t error = 0;
    auto file = os::DeviceFile::Open(argv[2], os::GENERIC_READ | os::GENERIC_WRITE, 0, &error);
    if (file) {
      uint8_t in[3] = {0, 'h', 'i'}, out[3] = {};
      uint32_t got = 0;
      file->IoControl(1, in, sizeof in, out, sizeof out, &got, &error);
    }
    Log(argv[3], std::to_string(error));
    return 0;
  }
  if (mode == "foreign-connect" && argc == 4) {
    // Run by root: become nobody, then try to reach a socket of the user that started us.
    std::ofstream log(argv[3], std::ios::app);
    if (geteuid() != 0) {
      log << "skip\n";
      return 0;
    }
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
      log << "cannot drop\n";
      return 1;
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, argv[2], sizeof addr.sun_path - 1);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    log << (connected ? "connected" : "refused") << std::endl;
    return 0;
  }
  if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
  return 2;
}
