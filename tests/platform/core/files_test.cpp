#include "platform/core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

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

  if (geteuid() != 0) {  // root ignores folder permissions
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(AtomicWriteFile(file, "third"));
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadWholeFile(file).value(), "second, longer");
  }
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

}  // namespace
}  // namespace kavulo
