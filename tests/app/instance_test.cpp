// The real program as two processes: one instance per user, and the wake-up of the first; a
// skin that cannot be built ends the program with a message.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/startup.h"
#include "platform/os/instance.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace kavulo::test {
namespace {

// A child with its stderr in a file; killed (it is ours) if still running at the end.
struct Child {
  pid_t pid = -1;
  std::string err;
  Child(const std::string& program, std::vector<std::string> args, const std::string& err_file) : err(err_file) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings{"KAVULO_TRACE=1", "KAVULO_HID=sim:keyboard,mouse"};
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("KAVULO_", 0) != 0) env_strings.push_back(*e);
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
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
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

const std::string kBin = KAVULO_TEST_BIN_DIR;

TEST(SingleInstance, SecondStartWakesTheFirstAndEnds) {
  TempDir dir;
  Child first(kBin + "Kavulo", {"/f"}, (dir / "first.txt").string());
  for (int i = 0; i < 500 && !os::IsInstanceLockHeld(kProgramInstanceLockName); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(os::IsInstanceLockHeld(kProgramInstanceLockName));
  // Let the first finish its start-up so that its window hears the wake-up.
  for (int i = 0; i < 300 && first.Stderr().find("InitWindow") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Child second(kBin + "Kavulo", {}, (dir / "second.txt").string());
  EXPECT_EQ(second.Wait(5000), 0);
  for (int i = 0; i < 300 && first.Stderr().find("，01") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(first.Stderr().find("，01"), std::string::npos) << first.Stderr().substr(0, 2000);
  // The second started no daemon; the first is still there.
  EXPECT_EQ(second.Stderr().find("Zentoria"), std::string::npos);
  EXPECT_EQ(first.Wait(50), -1);
  EXPECT_TRUE(os::IsInstanceLockHeld(kProgramInstanceLockName));
}

TEST(SingleInstance, AMissingSkinEndsStartUpWithAMessage) {
  TempDir dir;
  std::filesystem::copy_file(kBin + "Kavulo", dir / "Kavulo");
  std::filesystem::permissions(dir / "Kavulo", std::filesystem::perms::owner_all);
  dir.Write("skin/res.xml", "<Res><Xml name=\"XML_MAIN\" path=\"missing.xml\"/></Res>");
  Child program((dir / "Kavulo").string(), {}, (dir / "err.txt").string());
  EXPECT_EQ(program.Wait(5000), 1);
  EXPECT_NE(program.Stderr().find("the skin could not be built"), std::string::npos);
  EXPECT_FALSE(os::IsInstanceLockHeld(kProgramInstanceLockName));
}

TEST(CommandLine, OnlyTheWholeSwitchStartsHidden) {
  EXPECT_TRUE(IsStartHiddenSwitch("/F"));
  EXPECT_TRUE(IsStartHiddenSwitch("/f"));
  for (const char* s : {"", " /F", "/F ", "/FF", "/G", "x /F"}) EXPECT_FALSE(IsStartHiddenSwitch(s)) << s;
}

TEST(PrivateFonts, AMissingFontIsSkipped) {
  PrivateFontLoader loader;
  EXPECT_FALSE(loader.Load("Font\\NoSuchFont.ttf"));
  EXPECT_FALSE(loader.loaded());
}

}  // namespace
}  // namespace kavulo::test
