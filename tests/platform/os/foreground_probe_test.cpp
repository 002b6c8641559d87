// The foreground program as a private X server reports it, with stand-in game processes.
#include "platform/os/foreground_probe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/core/trace.h"
#include "platform/ui/testing/xvfb.h"
#include "tests/platform/os/helper_path.h"

namespace os {
namespace {

namespace fs = std::filesystem;
using State = ForegroundProgram::State;

std::string StandInPath() { return kavulo::GetProgramFolder() + "foreground_window"; }

TEST(WineLoader, WindowsPathComesFromTheLoadersCommandLine) {
  struct Case {
    std::string exe;
    std::vector<std::string> args;
    std::string path;
  };
  const Case cases[] = {
      {"/usr/lib/wine/wine64-preloader", {"C:\\Games\\game.exe", "-window"}, "C:\\Games\\game.exe"},
      {"/usr/bin/wine", {"wine", "d:\\games\\game.exe"}, "d:\\games\\game.exe"},
      {"/usr/bin/wine64", {"Z:/home/u/game.exe"}, "Z:/home/u/game.exe"},
      {"/usr/bin/wine", {"wine", "game.exe"}, ""},  // no drive-letter path: the loader itself
      {"/usr/bin/wine", {}, ""},
      {"/usr/bin/game", {"C:\\Games\\game.exe"}, ""},  // not a loader
      {"/usr/bin/wine", {"wine", "-x", "C:\\late.exe"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsPathOfLoader(c.exe, c.args), c.path) << c.exe;
}

TEST(ProgramPath, UnreadableProcessGivesNothing) {
  EXPECT_EQ(ProgramPathOfProcess(0), "");
  EXPECT_EQ(ProgramPathOfProcess(-5), "");
  EXPECT_EQ(ProgramPathOfProcess(1 << 30), "");
  EXPECT_EQ(ProgramPathOfProcess(getpid()), fs::read_symlink("/proc/self/exe").string());
}

TEST(ForegroundProbeDisplay, NoDisplayIsSaidOnce) {
  kavulo::TraceCapture trace;
  auto probe = MakeX11ForegroundProbe({.display = ":9871"});
  EXPECT_EQ(probe->Probe().state, State::NoDisplay);
  EXPECT_EQ(probe->Probe().state, State::NoDisplay);
  int said = 0;
  for (const auto& line : trace.lines()) said += line.find("no X display") != std::string::npos;
  EXPECT_EQ(said, 1);
}

class ForegroundProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << xvfb_.error();
    dir_ = fs::temp_directory_path() / ("kavulo-fg-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Starts `program` with `argv0` as its first argument on the private display.
  pid_t Start(const std::string& program, const std::string& argv0, const std::vector<std::string>& more = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", xvfb_.display().c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(argv0.c_str())};
      for (const auto& a : more) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    children_.push_back(pid);
    return pid;
  }
  std::string CopyStandIn(const std::string& name) {
    const fs::path to = dir_ / name;
    fs::copy_file(StandInPath(), to, fs::copy_options::overwrite_existing);
    return to.string();
  }
  // Probes until the program in front is `pid` (the stand-in needs a moment to show its window).
  ForegroundProgram FrontOf(ForegroundProbe& probe, int pid) {
    ForegroundProgram p;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      p = probe.Probe();
      if (p.pid == pid) break;
    }
    return p;
  }
  std::unique_ptr<ForegroundProbe> Probe(bool client_ids = true) {
    return MakeX11ForegroundProbe({.display = xvfb_.display(), .use_client_ids = client_ids});
  }

  DuiLib::testing::Xvfb xvfb_;
  fs::path dir_;
  std::vector<pid_t> children_;
};

TEST_F(ForegroundProbeTest, NothingInFrontIsNoWindow) { EXPECT_EQ(Probe()->Probe().state, State::NoWindow); }

TEST_F(ForegroundProbeTest, ProgramInFrontIsFoundByItsConnectionThenByItsWindowPid) {
  const std::string game = CopyStandIn("game");
  const pid_t other = getpid();
  const pid_t pid = Start(game, game, {std::to_string(other)});
  auto probe = Probe();
  const ForegroundProgram by_client = FrontOf(*probe, pid);
  EXPECT_EQ(by_client.state, State::Found);
  EXPECT_EQ(by_client.path, game);
  // Without the X-Resource answer only the window's own claim is left.
  const ForegroundProgram by_property = FrontOf(*Probe(false), other);
  EXPECT_EQ(by_property.state, State::Found);
  EXPECT_EQ(by_property.path, fs::read_symlink("/proc/self/exe").string());
}

TEST_F(ForegroundProbeTest, DeletedProgramKeepsItsPath) {
  const std::string game = CopyStandIn("game");
  const pid_t pid = Start(game, game);
  auto probe = Probe();
  ASSERT_EQ(FrontOf(*probe, pid).path, game);
  fs::remove(game);
  EXPECT_EQ(probe->Probe().path, game);
}

TEST_F(ForegroundProbeTest, ProgramUnderTheLoaderIsItsWindowsPath) {
  const pid_t pid = Start(CopyStandIn("wine64-preloader"), "D:\\Games\\Game.EXE");
  const ForegroundProgram p = FrontOf(*Probe(), pid);
  EXPECT_EQ(p.state, State::Found);
  EXPECT_EQ(p.path, "D:\\Games\\Game.EXE");
}

TEST_F(ForegroundProbeTest, WindowGoneWithItsProgramIsAFailureNotAProgram) {
  const std::string game = CopyStandIn("game");
  const pid_t pid = Start(game, game);
  auto probe = Probe();
  ASSERT_EQ(FrontOf(*probe, pid).state, State::Found);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  children_.clear();
  ForegroundProgram p;
  for (int i = 0; i < 100 && (p = probe->Probe()).state == State::Found; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(p.state, State::Failed);
  EXPECT_EQ(p.path, "");
  // The connection stays usable after the server's error.
  EXPECT_EQ(probe->Probe().state, State::Failed);
}

TEST_F(ForegroundProbeTest, DisplayThatGoesAwayEndsThePassPromptly) {
  auto probe = Probe();
  EXPECT_EQ(probe->Probe().state, State::NoWindow);
  xvfb_.Kill();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(probe->Probe().state, State::Found);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(ForegroundProbeTest, ServerThatStopsAnsweringTimesOut) {
  auto probe = MakeX11ForegroundProbe({.display = xvfb_.display(), .reply_timeout_ms = 200});
  EXPECT_EQ(probe->Probe().state, State::NoWindow);
  const pid_t server = xvfb_.pid();
  ASSERT_GT(server, 0);
  kill(server, SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  const ForegroundProgram p = probe->Probe();
  const auto took = std::chrono::steady_clock::now() - start;
  kill(server, SIGCONT);
  EXPECT_EQ(p.state, State::Failed);
  EXPECT_LT(took, std::chrono::seconds(1));
  // Once the server answers again, so does the probe.
  EXPECT_EQ(probe->Probe().state, State::NoWindow);
}

}  // namespace
}  // namespace os
