#include "platform/os/process.h"

#include <gtest/gtest.h>

#include "platform/core/files.h"
#include "tests/platform/os/helper_path.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

TEST(ProcessTest, ArgumentsPassUntouchedWithoutAShell) {
  kavulo::test::TempDir dir;
  auto out = dir / "args";
  std::vector<std::string> args = {"args", out.string(), "a b", "$(touch x)", "; rm -rf /", "*", ""};
  StartedProcess p;
  ASSERT_TRUE(StartProcess(test::HelperPath(), args, {.hidden = true, .wait = true, .wait_timeout_ms = 10000}, &p));
  EXPECT_TRUE(p.exited);
  EXPECT_EQ(p.exit_code, 0);
  EXPECT_TRUE(p.hidden);
  std::string expected;
  for (size_t i = 2; i < args.size(); ++i) expected += args[i] + '\0';
  EXPECT_EQ(kavulo::ReadWholeFile(out).value_or("?"), expected);
}

TEST(ProcessTest, StartsInTheGivenWorkingFolder) {
  kavulo::test::TempDir dir;
  StartedProcess p;
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"args", "relative-out", "x"},
                           {.wait = true, .wait_timeout_ms = 10000, .working_directory = dir.path().string()}, &p));
  EXPECT_EQ(p.exit_code, 0);
  EXPECT_EQ(kavulo::ReadWholeFile(dir / "relative-out").value_or("?"), std::string("x\0", 2));
  EXPECT_FALSE(StartProcess(test::HelperPath(), {"exit", "0"}, {.working_directory = "relative"}));
  EXPECT_FALSE(StartProcess(test::HelperPath(), {"exit", "0"}, {.working_directory = (dir / "missing").string()}));
}

TEST(ProcessTest, ExitCodeWaitedOrLater) {
  StartedProcess p;
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"exit", "7"}, {.wait = true, .wait_timeout_ms = 10000}, &p));
  EXPECT_EQ(p.exit_code, 7);
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"exit", "5"}, {}, &p));
  EXPECT_FALSE(p.exited);
  int code = -1;
  ASSERT_TRUE(WaitForProcess(p.pid, 10000, &code));
  EXPECT_EQ(code, 5);
}

TEST(ProcessTest, RelativeMissingAndNonExecutablePathsAreRefused) {
  kavulo::test::TempDir dir;
  auto plain = dir.Write("plain.txt", "not a program");
  for (const std::string& path : {std::string("os_helper"), std::string("./os_helper"), std::string(""),
                                  (dir / "missing").string(), plain.string(), dir.path().string()})
    EXPECT_FALSE(StartProcess(path, {}, {})) << path;
}

TEST(ProcessTest, CommandLineIsTheArgumentsAfterTheProgram) {
  const char* argv[] = {"/opt/Kavulo", "/F"};
  SetCommandLine(2, argv);
  EXPECT_EQ(GetCommandLine(), "/F");
  const char* more[] = {"/opt/Kavulo", "/F", "x"};
  SetCommandLine(3, more);
  EXPECT_EQ(GetCommandLine(), "/F x");
  EXPECT_EQ(GetCommandLineArgs().size(), 2u);
  SetCommandLine(0, nullptr);
  EXPECT_EQ(GetCommandLine(), "");
}

}  // namespace
}  // namespace os
