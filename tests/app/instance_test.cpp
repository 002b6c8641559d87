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
#include <vector>

#include "app/startup.h"
#include "platform/core/files.h"
#include "platform/os/instance.h"
#include "tests/app/child_process.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/without_home.h"

namespace kavulo::test {
namespace {

const std::string kBin = KAVULO_TEST_BIN_DIR;

TEST(SingleInstance, SecondStartWakesTheFirstAndEnds) {
  TempDir dir;
  Child first(kBin + "Kavulo", {"/f"}, (dir / "first.txt").string());
  for (int i = 0; i < 500 * kSlowdown && !os::IsInstanceLockHeld(kProgramInstanceLockName); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(os::IsInstanceLockHeld(kProgramInstanceLockName));
  // Let the first finish its start-up so that its window hears the wake-up.
  for (int i = 0; i < 300 * kSlowdown && first.Stderr().find("InitWindow") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Child second(kBin + "Kavulo", {}, (dir / "second.txt").string());
  EXPECT_EQ(second.Wait(5000 * kSlowdown), 0);
  for (int i = 0; i < 300 * kSlowdown && first.Stderr().find("，01") == std::string::npos; ++i)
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

// No home, no password entry and the private temporary folder taken: the program says so and ends
// before it writes anything.
TEST(SingleInstance, WithoutAPrivateDataFolderTheProgramSaysSoAndEnds) {
  TempDir dir;
  WithoutHome no_home(dir.path().string(), "");
  std::filesystem::create_directory(dir / "taken");
  std::filesystem::create_directory_symlink(dir / "taken", dir / ("dovra-" + std::to_string(getuid()) + "-home"));
  EXPECT_EQ(RequireUserDataFolder(), "");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(WinMain(""), 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no private folder for the user data"), std::string::npos) << said;
  EXPECT_EQ(said.find("skin"), std::string::npos) << "it ends before the window is built";
  EXPECT_TRUE(std::filesystem::is_empty(dir / "taken"));
}

// The lines of the program's stderr that are not traces.
std::vector<std::string> MessageLines(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Kavulo:", 0) == 0) out.push_back(line);
  return out;
}

TEST(DisplayChoice, ADisplayThatCannotBeUsedEndsStartUpWithOneLine) {
  struct Case {
    const char* ui;
    const char* display;
    const char* says;
  };
  // An empty KAVULO_UI counts as none: the display in the environment is taken.
  for (const Case& c : {Case{"KAVULO_UI=", "DISPLAY=:9731", "cannot be opened"},
                        Case{"KAVULO_UI=x11", "DISPLAY=:9731", "cannot be opened"},
                        Case{"KAVULO_UI=x11", "DISPLAY=", "cannot be opened"},
                        Case{"KAVULO_UI=wayland", "DISPLAY=:9731", "not known"}}) {
    SCOPED_TRACE(std::string(c.ui) + " " + c.display);
    TempDir dir;
    Child program(kBin + "Kavulo", {}, (dir / "err.txt").string(), {c.ui, c.display});
    EXPECT_EQ(program.Wait(5000), 2);
    auto lines = MessageLines(program.Stderr());
    ASSERT_EQ(lines.size(), 1u) << program.Stderr();
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_FALSE(os::IsInstanceLockHeld(kProgramInstanceLockName));
    EXPECT_EQ(program.Stderr().find("Zentoria"), std::string::npos);
  }
}

TEST(DisplayChoice, HeadlessWhenAskedAlsoWithADisplayInTheEnvironment) {
  TempDir dir;
  Child program(kBin + "Kavulo", {}, (dir / "err.txt").string(), {"KAVULO_UI=headless", "DISPLAY=:9731"});
  for (int i = 0; i < 3000 && program.Stderr().find("InitWindow") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(program.Stderr().find("InitWindow"), std::string::npos);
  EXPECT_EQ(program.Wait(50), -1) << program.Stderr();
  EXPECT_TRUE(MessageLines(program.Stderr()).empty());
}

TEST(TerminationSignals, EachEndsTheProgramThroughItsOwnShutDown) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signo);
    TempDir dir;
    Child program(kBin + "Kavulo", {}, (dir / "err.txt").string());
    for (int i = 0; i < 3000 && program.Stderr().find("InitWindow") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(os::IsInstanceLockHeld(kProgramInstanceLockName));
    ASSERT_EQ(kill(program.pid, signo), 0);
    EXPECT_EQ(program.Wait(10000), 0) << program.Stderr().substr(0, 3000);
    // The window's destruction stopped the workers; the lock is free for the daemon.
    EXPECT_NE(program.Stderr().find("退出测试"), std::string::npos);
    EXPECT_FALSE(os::IsInstanceLockHeld(kProgramInstanceLockName));
  }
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

// Installed, the fonts lie with the data under share/, not in the programs' private folder.
TEST(PrivateFonts, TheInstalledProgramAddsTheCopyUnderShare) {
  const std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::is_regular_file(font)) GTEST_SKIP() << font << " is not installed";
  TempDir root;
  std::filesystem::create_directories(root / "lib/kavulo");
  std::filesystem::create_directories(root / "share/kavulo/DefaultData");
  std::filesystem::create_directories(root / "share/kavulo/Font");
  std::filesystem::copy_file(font, root / "share/kavulo/Font/Sans.ttf");
  SetProgramFolderForTest((root / "lib/kavulo").string());
  {
    PrivateFontLoader loader;
    EXPECT_TRUE(loader.Load("Font\\Sans.ttf"));
    EXPECT_EQ(loader.path(), (root / "share/kavulo/Font/Sans.ttf").string());
  }
  SetProgramFolderForTest("");
}

}  // namespace
}  // namespace kavulo::test
