#pragma once
// The real program run as a child process by the tests, with its stderr in a file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kavulo::test {

// A child with its stderr in a file; killed (it is ours) if still running at the end.
struct Child {
  pid_t pid = -1;
  std::string err;
  // `extra_env` adds KAVULO_ settings (or others) to the test's own environment.
  Child(const std::string& program, std::vector<std::string> args, const std::string& err_file,
        const std::vector<std::string>& extra_env = {})
      : err(err_file) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // `extra_env` replaces the defaults: a name is given once, since readers of a doubled name
    // (a shell among them) do not agree on which one counts.
    std::vector<std::string> env_strings(extra_env.begin(), extra_env.end());
    auto given = [&](const std::string& entry) {
      const std::string name = entry.substr(0, entry.find('=') + 1);
      return std::any_of(extra_env.begin(), extra_env.end(),
                         [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    };
    for (const char* d : {"KAVULO_TRACE=1", "KAVULO_HID=sim:keyboard,mouse", "KAVULO_UI=headless"})
      if (!given(d)) env_strings.push_back(d);
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("KAVULO_", 0) != 0 && !given(*e)) env_strings.push_back(*e);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
  }
  // The exit code once it ended within `ms`, else -1.
  int Wait(int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        // Ended by a signal: 128 and its number, as a shell tells it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  std::string Stderr() const {
    std::ifstream f(err);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (Wait(2000) < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  }
};

}  // namespace kavulo::test
