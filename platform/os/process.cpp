#include "platform/os/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/trace.h"

extern char** environ;

namespace os {
namespace {

std::mutex g_process_mu;
std::set<int>& Unwaited() {
  static auto* pids = new std::set<int>;
  return *pids;
}
std::vector<std::string>& Args() {
  static auto* args = new std::vector<std::string>;
  return *args;
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

bool StartProcess(const std::string& path, const std::vector<std::string>& args, const StartOptions& options,
                  StartedProcess* started) {
  ReapExitedProcesses();
  if (path.empty() || path.front() != '/') {
    kavulo::DebugTrace("start refused: not an absolute path: %s", path.c_str());
    return false;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) {
    kavulo::DebugTrace("start refused: %s is not an executable file", path.c_str());
    return false;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string& cwd = options.working_directory;
  if (!cwd.empty() && cwd.front() != '/') {
    kavulo::DebugTrace("start refused: not an absolute working folder: %s", cwd.c_str());
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // The child starts with no signal blocked, whatever this program holds back for itself.
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attrs, &none);
  posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attrs, argv.data(), environ);
  posix_spawnattr_destroy(&attrs);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    kavulo::DebugTrace("start of %s failed: %s", path.c_str(), strerror(rc));
    return false;
  }
  kavulo::DebugTrace("started %s (pid %d, %s)", path.c_str(), pid, options.hidden ? "hidden" : "shown");
  StartedProcess info;
  info.pid = pid;
  info.hidden = options.hidden;
  if (options.wait) {
    info.exited = WaitForProcess(pid, options.wait_timeout_ms, &info.exit_code);
    if (!info.exited) {
      std::lock_guard lock(g_process_mu);
      Unwaited().insert(pid);
    }
  } else {
    std::lock_guard lock(g_process_mu);
    Unwaited().insert(pid);
  }
  if (started) *started = info;
  return true;
}

bool WaitForProcess(int pid, int timeout_ms, int* exit_code) {
  if (pid <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (int delay = 1;; delay = std::min(delay * 2, 20)) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      std::lock_guard lock(g_process_mu);
      Unwaited().erase(pid);
      if (exit_code) *exit_code = DecodeStatus(status);
      return true;
    }
    if (r < 0 && errno != EINTR) return false;  // not our child, or already reaped
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
}

void ReapExitedProcesses() {
  std::lock_guard lock(g_process_mu);
  for (auto it = Unwaited().begin(); it != Unwaited().end();) {
    int status;
    pid_t r = waitpid(*it, &status, WNOHANG);
    it = (r == *it || (r < 0 && errno == ECHILD)) ? Unwaited().erase(it) : std::next(it);
  }
}

void SetCommandLine(int argc, const char* const* argv) {
  std::lock_guard lock(g_process_mu);
  Args().clear();
  for (int i = 1; i < argc; ++i) Args().emplace_back(argv[i] ? argv[i] : "");
}

std::string GetCommandLine() {
  std::lock_guard lock(g_process_mu);
  std::string out;
  for (const auto& a : Args()) {
    if (!out.empty()) out += ' ';
    out += a;
  }
  return out;
}

std::vector<std::string> GetCommandLineArgs() {
  std::lock_guard lock(g_process_mu);
  return Args();
}

}  // namespace os
