#pragma once
// The real program started by a benchmark in its private folders, on the emulated bus, headless
// or on a display, shown or in the tray; ended by SIGTERM with the object. KAVULO_BENCH_BIN_DIR
// comes from the target.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/private_folders.h"

extern char** environ;

namespace kavulo::bench {

struct Program {
  pid_t pid = -1;
  Program(const std::string& devices, const std::string& display, bool in_tray = false) {
    PrivateFolders();
    // Another build's programs, to measure two side by side in one run.
    const char* other = std::getenv("KAVULO_BENCH_PROGRAM_DIR");
    const std::string program = std::string(other && *other ? other : KAVULO_BENCH_BIN_DIR) + "Kavulo";
    std::vector<std::string> env{"KAVULO_HID=" + devices};
    env.push_back(display.empty() ? "KAVULO_UI=headless" : "KAVULO_UI=x11");
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("KAVULO_", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = program, tray = "/F";
    char* argv[] = {arg0.data(), in_tray ? tray.data() : nullptr, nullptr};
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid = -1;
  }
  ~Program() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
};

}  // namespace kavulo::bench
