#include "platform/os/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/os/ini.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace os {
namespace {

TEST(SettingsTest, RoundTripsAndMissingReadsAbsent) {
  EXPECT_EQ(SettingsFilePath().parent_path().filename(), "Dovra");
  EXPECT_FALSE(SettingsKeyExists("SOFTWARE\\Dovra"));
  EXPECT_FALSE(GetSettingString("SOFTWARE\\Dovra", "LANGUAGE"));
  // Opening without creating fails on a missing key, as the language save expects.
  EXPECT_FALSE(SetSettingString("SOFTWARE\\Dovra", "LANGUAGE", "1033", false));
  EXPECT_FALSE(SettingsKeyExists("SOFTWARE\\Dovra"));

  ASSERT_TRUE(SetSettingString("SOFTWARE\\Dovra", "LANGUAGE", "1033"));
  ASSERT_TRUE(SetSettingInt("SOFTWARE\\Dovra", "Count", -5));
  EXPECT_TRUE(SettingsKeyExists("software\\dovra"));
  EXPECT_EQ(GetSettingString("software\\DOVRA", "language").value_or(""), "1033");
  EXPECT_EQ(GetSettingInt("SOFTWARE\\Dovra", "Count").value_or(0), -5);
  // The other type, another value, another key: absent.
  EXPECT_FALSE(GetSettingInt("SOFTWARE\\Dovra", "LANGUAGE"));
  EXPECT_FALSE(GetSettingString("SOFTWARE\\Dovra", "Count"));
  EXPECT_FALSE(GetSettingString("SOFTWARE\\Dovra", "Missing"));
  EXPECT_FALSE(GetSettingString("SOFTWARE\\Other", "LANGUAGE"));
  // Overwrite keeps one value whatever the case of the name.
  ASSERT_TRUE(SetSettingString("SOFTWARE\\Dovra", "language", "2052", false));
  EXPECT_EQ(SettingNames("SOFTWARE\\Dovra").size(), 2u);
  EXPECT_EQ(GetSettingString("SOFTWARE\\Dovra", "LANGUAGE").value_or(""), "2052");
  // A value set to what it holds leaves the file alone (every start sets the language); the same
  // text as a number is another value.
  auto inode = [] {
    struct stat st {};
    return stat(SettingsFilePath().c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const ino_t before = inode();
  ASSERT_TRUE(SetSettingString("SOFTWARE\\Dovra", "Language", "2052", false));
  ASSERT_TRUE(SetSettingInt("SOFTWARE\\Dovra", "Count", -5));
  EXPECT_EQ(inode(), before);
  ASSERT_TRUE(SetSettingInt("SOFTWARE\\Dovra", "LANGUAGE", 2052));
  EXPECT_NE(inode(), before);
  EXPECT_EQ(GetSettingInt("SOFTWARE\\Dovra", "LANGUAGE").value_or(0), 2052);
  EXPECT_TRUE(DeleteSetting("SOFTWARE\\Dovra", "Count"));
  EXPECT_FALSE(GetSettingInt("SOFTWARE\\Dovra", "Count"));
  EXPECT_TRUE(DeleteSettingsKey("SOFTWARE\\Dovra"));
  EXPECT_FALSE(SettingsKeyExists("SOFTWARE\\Dovra"));
}

TEST(SettingsTest, HostileTextStaysOneValue) {
  const std::string tricky = "x\"}, \"Injected\": {\"a\": \"b\r\n[SOFTWARE\\Evil]\nk=v";
  ASSERT_TRUE(SetSettingString("SOFTWARE\\Dovra", "LANGUAGE", tricky));
  EXPECT_EQ(GetSettingString("SOFTWARE\\Dovra", "LANGUAGE").value_or(""), tricky);
  EXPECT_FALSE(SettingsKeyExists("Injected"));
  EXPECT_FALSE(SettingsKeyExists("SOFTWARE\\Evil"));
  EXPECT_EQ(SettingNames("SOFTWARE\\Dovra").size(), 1u);
}

TEST(SettingsTest, BrokenFileReadsEmptyAndIsKeptAsideOnWrite) {
  auto path = SettingsFilePath();
  std::filesystem::create_directories(path.parent_path());
  const std::string broken = "{\"SOFTWARE\\\\Dovra\": {\"LANGUAGE\": \"10";
  ASSERT_TRUE(kavulo::AtomicWriteFile(path, broken));
  EXPECT_FALSE(GetSettingString("SOFTWARE\\Dovra", "LANGUAGE"));
  EXPECT_EQ(kavulo::ReadWholeFile(path).value_or(""), broken);  // reading changes nothing
  ASSERT_TRUE(SetSettingInt("SOFTWARE\\Other", "Value", 1));
  EXPECT_EQ(GetSettingInt("SOFTWARE\\Other", "Value").value_or(0), 1);
  auto aside = path;
  aside += ".broken-1";
  EXPECT_EQ(kavulo::ReadWholeFile(aside).value_or(""), broken);
  // A store of the wrong shape counts as broken too.
  ASSERT_TRUE(kavulo::AtomicWriteFile(path, "[1, 2]"));
  EXPECT_FALSE(GetSettingInt("SOFTWARE\\Other", "Value"));
  ASSERT_TRUE(SetSettingInt("SOFTWARE\\Other", "Value", 2));
  auto aside2 = path;
  aside2 += ".broken-2";
  EXPECT_EQ(kavulo::ReadWholeFile(aside2).value_or(""), "[1, 2]");
}

// A store with text that is not UTF-8 still reads, and its bytes survive the first rewrite.
TEST(SettingsTest, StoreThatIsNotUtf8IsKeptAsideOnWrite) {
  kavulo::test::TempDir dir;
  const auto path = dir / "settings.json";
  SetSettingsFileForTest(path);
  const std::string latin1 = "{\"SOFTWARE\\\\Dovra\": {\"Name\": \"Caf\xE9\", \"LANGUAGE\": \"1033\"}}";
  ASSERT_TRUE(kavulo::AtomicWriteFile(path, latin1));
  EXPECT_EQ(GetSettingString("SOFTWARE\\Dovra", "LANGUAGE").value_or(""), "1033");
  ASSERT_TRUE(SetSettingInt("SOFTWARE\\Dovra", "Value", 1));
  auto aside = path;
  aside += ".broken-1";
  EXPECT_EQ(kavulo::ReadWholeFile(aside).value_or(""), latin1);
  EXPECT_EQ(GetSettingString("SOFTWARE\\Dovra", "LANGUAGE").value_or(""), "1033");
  ASSERT_TRUE(SetSettingInt("SOFTWARE\\Dovra", "Value", 2));
  auto second = path;
  second += ".broken-2";
  EXPECT_FALSE(std::filesystem::exists(second)) << "only the store as the user left it is kept";
  SetSettingsFileForTest({});
}

TEST(SettingsTest, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < 10; ++i) SetSettingInt("SOFTWARE\\Dovra", "v" + std::to_string(t * 10 + i), i);
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(SettingNames("SOFTWARE\\Dovra").size(), 40u);
}

// Without HOME the store lives in the home of the password database, never in a shared folder.
TEST(SettingsTest, WithoutHomeTheStoreIsInThePasswordHome) {
  kavulo::test::TempDir dir;
  const std::string saved_home = std::getenv("HOME"), saved_config = std::getenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  kavulo::SetPasswordHomeForTest((dir / "pw").string());
  EXPECT_EQ(SettingsFilePath(), dir / "pw/.config/Dovra/settings.json");
  kavulo::SetPasswordHomeForTest(std::nullopt);
  setenv("HOME", saved_home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
}

class IniTest : public ::testing::Test {
 protected:
  kavulo::test::TempDir dir_;
  std::filesystem::path file_ = dir_ / "Config.ini";
  std::string Text() { return kavulo::ReadWholeFile(file_).value_or(""); }
};

TEST_F(IniTest, ReadsWithDefaultsAndCreatesOnWrite) {
  EXPECT_EQ(GetProfileString(file_, "Main", "Lang", "def"), "def");
  EXPECT_EQ(GetProfileInt(file_, "Main", "Count", 7), 7);
  ASSERT_TRUE(WriteProfileString(file_, "Main", "Lang", "en"));
  ASSERT_TRUE(WriteProfileString(file_, "Main", "Count", "12abc"));
  EXPECT_EQ(Text(), "[Main]\r\nLang=en\r\nCount=12abc\r\n");
  EXPECT_EQ(GetProfileString(file_, "main", "LANG", "def"), "en");
  EXPECT_EQ(GetProfileInt(file_, "Main", "Count", 0), 12);
  EXPECT_EQ(GetProfileString(file_, "Other", "Lang", "def"), "def");
}

TEST_F(IniTest, WriteTouchesOnlyItsLine) {
  const std::string original =
      "; settings\n[First]\nA = 1\n# note\nB=\"quoted\"\n\n[Second]\nA=2\n;tail comment\n\n[Third]\nC=3";
  dir_.Write("Config.ini", original);
  EXPECT_EQ(GetProfileString(file_, "First", "B", ""), "quoted");
  EXPECT_EQ(GetProfileString(file_, "First", "A", ""), "1");
  ASSERT_TRUE(WriteProfileString(file_, "second", "a", "20"));
  ASSERT_TRUE(WriteProfileString(file_, "First", "New", "n"));
  ASSERT_TRUE(WriteProfileString(file_, "Third", "D", "4"));
  ASSERT_TRUE(WriteProfileString(file_, "Fourth", "E", "5"));
  EXPECT_EQ(
      Text(),
      "; settings\n[First]\nA = 1\n# note\nB=\"quoted\"\nNew=n\n\n[Second]\na=20\n;tail comment\n\n[Third]\nC=3\nD=4\n"
      "[Fourth]\nE=5\n");
}

TEST_F(IniTest, TextThatWouldBreakTheFileIsRefused) {
  ASSERT_TRUE(WriteProfileString(file_, "Main", "Lang", "en"));
  const std::string before = Text();
  struct Case {
    std::string section, key, value;
  } cases[] = {
      {"Main", "Lang", "x\r\n[Evil]\r\nk=v"},
      {"Main", "Lang", "x\nk=v"},
      {"Main", "K=V", "1"},
      {"Ma]in", "Lang", "x"},
      {"Main\n[Evil", "k", "v"},
      {"Main", "[Evil]", "v"},
      {"Main", ";k", "v"},
      {"", "k", "v"},
      {"Main", " ", "v"},
      {"Main", "Lang", std::string("a\0b", 3)},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(WriteProfileString(file_, c.section, c.key, c.value)) << c.section << "/" << c.key;
  EXPECT_EQ(Text(), before);
  // '=' inside a value is just part of the value.
  ASSERT_TRUE(WriteProfileString(file_, "Main", "Url", "a=b;c"));
  EXPECT_EQ(GetProfileString(file_, "Main", "Url", ""), "a=b;c");
  EXPECT_EQ(GetProfileString(file_, "Main", "a", "none"), "none");
}

TEST_F(IniTest, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([this, t] {
      for (int i = 0; i < 10; ++i) WriteProfileString(file_, "S" + std::to_string(t), "k" + std::to_string(i), "v");
    });
  for (auto& w : writers) w.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(GetProfileString(file_, "S" + std::to_string(t), "k" + std::to_string(i), "lost"), "v")
          << t << "/" << i;
}

TEST_F(IniTest, CrLfAndLoneCrAllEndALineAndOtherBytesStay) {
  dir_.Write("Config.ini", "[A]\rk=1\r[B]\rk=2\r");
  EXPECT_EQ(GetProfileString(file_, "A", "k", ""), "1");
  EXPECT_EQ(GetProfileString(file_, "B", "k", ""), "2");
  ASSERT_TRUE(WriteProfileString(file_, "A", "n", "x"));
  EXPECT_EQ(Text(), "[A]\rk=1\rn=x\r[B]\rk=2\r");
  const std::string mixed = "[A]\r\nk=1\n[B]\rk=2\r\nz = \"q\" \n;c\r[C]\rc=3";
  dir_.Write("Config.ini", mixed);
  EXPECT_EQ(GetProfileString(file_, "C", "c", ""), "3");
  EXPECT_EQ(GetProfileString(file_, "B", "z", ""), "q");
  ASSERT_TRUE(WriteProfileString(file_, "B", "k", "9"));
  EXPECT_EQ(Text(), "[A]\r\nk=1\n[B]\rk=9\r\nz = \"q\" \n;c\r[C]\rc=3");
}

// Writers in two processes at once: every key of both is kept.
TEST_F(IniTest, WritersInTwoProcessesLoseNothing) {
  constexpr int kKeys = 60;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < kKeys; ++i) WriteProfileString(file_, "Child", "k" + std::to_string(i), "v");
    _exit(0);
  }
  for (int i = 0; i < kKeys; ++i) WriteProfileString(file_, "Parent", "k" + std::to_string(i), "v");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  int kept = 0;
  for (const char* section : {"Child", "Parent"})
    for (int i = 0; i < kKeys; ++i) kept += GetProfileString(file_, section, "k" + std::to_string(i), "") == "v";
  EXPECT_EQ(kept, 2 * kKeys);
}

// A store or INI file that is there but cannot be read (a FIFO in its place, or mode 000 for a
// user other than root) is never replaced, and neither read nor write waits on it.
TEST(FilesUnderStress, FifoInPlaceOfStoreAndIniIsNeverReplaced) {
  kavulo::test::TempDir dir;
  const auto ini = dir / "Config.ini";
  const auto store = SettingsFilePath();
  std::filesystem::create_directories(store.parent_path());
  std::filesystem::remove(store);
  ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(store.c_str(), 0600), 0);
  kavulo::TraceCapture trace;
  EXPECT_EQ(GetProfileString(ini, "A", "k", "def"), "def");
  EXPECT_FALSE(WriteProfileString(ini, "A", "k", "v"));
  EXPECT_FALSE(GetSettingString("SOFTWARE\\Dovra", "LANGUAGE"));
  EXPECT_FALSE(SetSettingString("SOFTWARE\\Dovra", "LANGUAGE", "1033"));
  EXPECT_TRUE(std::filesystem::is_fifo(ini));
  EXPECT_TRUE(std::filesystem::is_fifo(store));
  EXPECT_TRUE(trace.Contains("cannot be read"));
  std::filesystem::remove(ini);
  std::filesystem::remove(store);
}

TEST(FilesUnderStress, StoreAndIniOfMode000AreNeverReplaced) {
  kavulo::test::TempDir dir;
  const auto ini = dir / "Config.ini";
  const auto store = dir / "config" / "settings.json";
  // Inside the folder the unprivileged run is handed.
  SetSettingsFileForTest(store);
  struct Restore {
    ~Restore() { SetSettingsFileForTest({}); }
  } restore;
  ASSERT_TRUE(kavulo::AtomicWriteFile(ini, "[A]\nk=1\n"));
  ASSERT_TRUE(SetSettingString("SOFTWARE\\Dovra", "LANGUAGE", "1033"));
  const std::string store_text = kavulo::ReadWholeFile(store).value_or("");
  kavulo::test::RunAsUnprivilegedUser(dir.path(), [&] {
    chmod(ini.c_str(), 0);
    chmod(store.c_str(), 0);
    EXPECT_FALSE(WriteProfileString(ini, "B", "n", "v"));
    EXPECT_FALSE(SetSettingInt("SOFTWARE\\Dovra", "Other", 1));
    chmod(ini.c_str(), 0600);
    chmod(store.c_str(), 0600);
  });
  EXPECT_EQ(kavulo::ReadWholeFile(ini).value_or(""), "[A]\nk=1\n");
  EXPECT_EQ(kavulo::ReadWholeFile(store).value_or(""), store_text);
}

}  // namespace
}  // namespace os
