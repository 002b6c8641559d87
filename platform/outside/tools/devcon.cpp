// devcon: the device console tool's stand-in. Records the run, then accepts
//   devcon install INF HARDWARE_ID   and   devcon update INF HARDWARE_ID
// with exit code 0; anything else ends with 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/outside/device_console.h"

int main(int argc, char** argv) {
  std::string line;
  if (char* cwd = getcwd(nullptr, 0)) {
    line = cwd;
    std::free(cwd);
  }
  for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
  line += '\n';
  const std::string record = kavulo::outside::DeviceConsoleRecordPath();
  int fd = record.empty() ? -1 : open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::fprintf(stderr, "devcon: cannot record the run\n");
    if (fd >= 0) close(fd);
    return 2;
  }
  close(fd);

  if (const char* hold = std::getenv(kavulo::outside::kDeviceConsoleHoldVariable); hold && *hold) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat st;
    while (stat(hold, &st) == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  const std::string command = argc > 1 ? argv[1] : "";
  if (argc != 4 || (command != "install" && command != "update")) {
    std::fprintf(stderr, "devcon: usage: devcon install|update INF HARDWARE_ID\n");
    return 1;
  }
  return 0;
}
