#include "platform/core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"
#include "tests/support/without_home.h"

namespace kavulo {
namespace {

TEST(SafeFileNameTest, AcceptsPlainComponentsOnly) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"2019_07_05_09_03_08_042", true},
      {"c0ffee-uuid.json", true},
      {"名字 с пробелом", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../x", false},
      {"a/b", false},
      {"a\\b", false},
      {"C:x", false},
      {"tab\there", false},
      {"new\nline", false},
      {"..hidden", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
  EXPECT_FALSE(IsSafeFileName(std::string_view("a\0b", 3)));
}

TEST(AtomicWriteFileTest, ReplacesWholeAndKeepsOldFileOnFailure) {
  test::TempDir dir;
  auto file = dir / "settings.json";
  ASSERT_TRUE(AtomicWriteFile(file, "first"));
  ASSERT_TRUE(AtomicWriteFile(file, "second, longer"));
  EXPECT_EQ(ReadWholeFile(file).value(), "second, longer");

  test::RunAsUnprivilegedUser(dir.path(), [&] {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(AtomicWriteFile(file, "third"));
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadWholeFile(file).value(), "second, longer");
  });
  EXPECT_FALSE(AtomicWriteFile(dir / "missing-folder" / "x.json", "data"));
  // No temporary files are left behind.
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) count += e.is_regular_file();
  EXPECT_EQ(count, 1);
}

TEST(AtomicWriteFileTest, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
  test::TempDir dir;
  const auto mode = [](const std::filesystem::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
  };
  const mode_t saved = umask(077);  // a user who keeps files to himself (sign-in tokens, say)
  ASSERT_TRUE(AtomicWriteFile(dir / "private.ini", "TOKEN"));
  umask(022);
  ASSERT_TRUE(AtomicWriteFile(dir / "shared.json", "{}"));
  umask(saved);
  EXPECT_EQ(mode(dir / "private.ini"), 0600u);
  EXPECT_EQ(mode(dir / "shared.json"), 0644u);
  ASSERT_EQ(chmod((dir / "shared.json").c_str(), 0640), 0);
  ASSERT_TRUE(AtomicWriteFile(dir / "shared.json", "{\"a\": 1}"));
  EXPECT_EQ(mode(dir / "shared.json"), 0640u);
}

TEST(AtomicWriteFileTest, KeepAsideMovesBrokenFileOutOfTheWay) {
  test::TempDir dir;
  auto file = dir.Write("profile.json", "{ broken");
  auto aside = KeepAside(file);
  ASSERT_FALSE(aside.empty());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(ReadWholeFile(aside).value(), "{ broken");
  dir.Write("profile.json", "{ broken again");
  EXPECT_NE(KeepAside(file), aside);  // a second broken file does not replace the first
}

TEST(DataFoldersTest, UserFolderFollowsXdgAndIsCreated) {
  test::TempDir dir;
  std::string saved = std::getenv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  std::string folder = GetUserDataFolder();
  EXPECT_EQ(folder, (dir.path() / "Dovra").string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  setenv("XDG_DATA_HOME", saved.c_str(), 1);

  SetProgramFolderForTest(dir.path().string());
  EXPECT_EQ(GetDefaultDataFolder(), dir.path().string() + "/DefaultData/");
  SetProgramFolderForTest("");
  EXPECT_NE(GetProgramFolder(), dir.path().string() + "/");
}

// One lookup for both places: the data beside the program in the build folder, under share/ when
// the programs lie in the install's private folder; a half-made install falls back to beside it.
TEST(DataFoldersTest, ProgramDataIsBesideTheProgramOrUnderShareWhenInstalled) {
  struct Case {
    const char* name;
    const char* program;               // the programs' folder, below the root
    std::vector<const char*> folders;  // made below the root
    const char* data;                  // the expected data folder, below the root
  };
  const Case cases[] = {
      {"build folder", "bin", {"bin/DefaultData", "bin/skin"}, "bin/"},
      {"build folder, skin only", "bin", {"bin/skin"}, "bin/"},
      {"installed", "lib/kavulo", {"lib/kavulo", "share/kavulo/DefaultData", "share/kavulo/skin"}, "share/kavulo/"},
      {"installed without defaults", "lib/kavulo", {"lib/kavulo", "share/kavulo/skin"}, "lib/kavulo/"},
      {"both: the program's own wins",
       "lib/kavulo",
       {"lib/kavulo/DefaultData", "share/kavulo/DefaultData"},
       "lib/kavulo/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir root;
    for (const char* f : c.folders) std::filesystem::create_directories(root / f);
    SetProgramFolderForTest((root / c.program).string());
    EXPECT_EQ(GetProgramDataFolder(), (root / c.data).string());
    EXPECT_EQ(GetDefaultDataFolder(), (root / c.data).string() + "DefaultData/");
    SetProgramFolderForTest("");
  }
}

// Temporaries of writers that died mid-write go at the next write of the same file; those of live
// writers (another thread of this process, another program) stay.
TEST(AtomicWriteFileTest, StaleTemporariesOfDeadWritersAreRemoved) {
  test::TempDir dir;
  pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string d = std::to_string(dead), self = std::to_string(getpid()), init = "1";
  auto stale = dir.Write(".settings.json." + d + ".0.tmp", "half");
  auto stale2 = dir.Write(".settings.json." + d + ".17.tmp", "half");
  auto mine = dir.Write(".settings.json." + self + ".99999.tmp", "in progress");
  auto live = dir.Write(".settings.json." + init + ".3.tmp", "in progress");
  auto other = dir.Write(".other.json." + d + ".0.tmp", "another file's");
  auto user = dir.Write(".settings.json.bak", "the user's");
  ASSERT_TRUE(AtomicWriteFile(dir / "settings.json", "{}"));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_FALSE(std::filesystem::exists(stale2));
  for (const auto& kept : {mine, live, other, user}) EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
}

TEST(AtomicWriteFileTest, LongNamesCanBeWritten) {
  test::TempDir dir;
  for (size_t length : {200u, 250u, 255u}) {
    const auto path = dir / std::string(length, 'n');
    ASSERT_TRUE(AtomicWriteFile(path, "x")) << length;
    ASSERT_TRUE(AtomicWriteFile(path, "y")) << length;
    EXPECT_EQ(ReadWholeFile(path).value_or(""), "y");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST(AtomicWriteFileTest, WhatIsNoRegularFileIsNeitherReadNorReplaced) {
  test::TempDir dir;
  const auto fifo = dir / "fifo.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int error = 0;
  EXPECT_FALSE(ReadWholeFile(fifo, &error));  // returns at once: nobody writes to it
  EXPECT_EQ(error, EINVAL);
  EXPECT_FALSE(IsMissingFileError(error));
  EXPECT_FALSE(AtomicWriteFile(fifo, "{}"));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_FALSE(ReadWholeFile(dir.path(), &error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_FALSE(ReadWholeFile(dir / "missing", &error));
  EXPECT_TRUE(IsMissingFileError(error));
}

// Without HOME, the home comes from the password database; with no entry there either, from a
// private folder of the user, never from a shared one.
TEST(DataFoldersTest, WithoutHomeNoSharedFolderIsUsed) {
  test::TempDir dir;
  test::WithoutHome no_home(dir.path().string(), (dir / "pwhome").string());
  EXPECT_EQ(GetHomeFolder(), (dir / "pwhome").string());
  EXPECT_EQ(GetUserDataFolder(), (dir / "pwhome/.local/share/Dovra/").string());

  SetPasswordHomeForTest("");
  const auto own = dir / ("dovra-" + std::to_string(getuid()) + "-home");
  EXPECT_EQ(GetUserDataFolder(), own.string() + "/.local/share/Dovra/");
  struct stat st {};
  ASSERT_EQ(lstat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder planted in its place (here a link) is refused.
  std::filesystem::remove_all(own);
  std::filesystem::create_directory(dir / "planted");
  std::filesystem::create_directory_symlink(dir / "planted", own);
  EXPECT_EQ(GetUserDataFolder(), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "planted"));
}

// A data folder that could not be had leaves a bare name: nothing lands in the working folder.
TEST(DataFoldersTest, RelativeNamesAreNeverWritten) {
  test::TempDir dir;
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  EXPECT_FALSE(AtomicWriteFile("krevo_gm.config", "{}"));
  { FileLock lock("krevo_gm.config"); }
  std::ofstream("broken.json") << "{";
  EXPECT_TRUE(KeepAside("broken.json").empty());
  std::filesystem::remove(dir / "broken.json");
  std::filesystem::current_path(saved);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace kavulo
