#pragma once
// Starting other programs and the program's own command line.
#include <string>
#include <vector>

namespace os {

struct StartOptions {
  bool hidden = false;  // recorded (and traced) only: our programs have no console to hide
  bool wait = false;    // wait for the exit and report its code
  int wait_timeout_ms = -1;
  std::string working_directory;  // absolute; empty: the caller's own
};

struct StartedProcess {
  int pid = -1;
  bool hidden = false;
  bool exited = false;  // only when waited for
  int exit_code = -1;   // the exit status, or 128 + signal number when killed by a signal
};

// Starts the program at an absolute `path` with `args` (argv[1..]; argv[0] is the path), without
// a shell and without a search path. Relative paths, missing or non-executable files are refused.
// Children not waited for are reaped later (ReapExitedProcesses, and at every start).
bool StartProcess(const std::string& path, const std::vector<std::string>& args, const StartOptions& options,
                  StartedProcess* started = nullptr);
// Waits up to timeout_ms (-1: no limit) for a child started here; true with its code once it ended.
bool WaitForProcess(int pid, int timeout_ms, int* exit_code);
void ReapExitedProcesses();

// The program's own arguments, stored once at start-up.
void SetCommandLine(int argc, const char* const* argv);
// The arguments after the program name joined by single spaces, as the entry point received its
// command line ("/F" for a hidden start).
std::string GetCommandLine();
std::vector<std::string> GetCommandLineArgs();

}  // namespace os
