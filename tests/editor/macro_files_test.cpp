// The macro library and macro files: round trips, broken and hostile files, names and Guids.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/json_file.h"
#include "device/macro_files.h"
#include "device/macro_image.h"
#include "editor/macro/macro_library.h"
#include "platform/core/clock.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

class MacroFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClock(&clock); }
  void TearDown() override { SetClock(nullptr); }
  std::string folder() const { return dir.path().string() + "/"; }
  Json::Value Stored(const std::string& name) const { return ReadJsonFile(dir / name); }
  test::TempDir dir;
  ManualClock clock{{2019, 5, 7, 13, 45, 2, 123}};
};

TEST_F(MacroFilesTest, LibraryAndFilesRoundTrip) {
  dir.Write("krevo_macro.config", R"({"MacroInfo": [{"Guid": "old", "MacroName": "Old", "Shared": 7}], "Other": [1]})");
  MacroLibraryDocument library(folder());
  ASSERT_EQ(library.entries().size(), 1u);
  const std::optional<size_t> added = library.AddMacro("Burst");
  ASSERT_EQ(added, 1u);
  EXPECT_EQ(library.entries()[1].guid, "2019_05_07_13_45_02_123");
  const std::vector<MacroEvent> events = {
      {.press = true, .type = MacroEventType::kKeyboardKey, .button = 4, .delay_ms = 30},
      {.press = false, .type = MacroEventType::kKeyboardKey, .button = 4, .delay_ms = 65535},
      {.press = true, .type = MacroEventType::kMouseButton, .button = 16, .delay_ms = 0},
      {.press = false, .type = 3, .button = -2, .delay_ms = 7},  // other kinds are kept as they are
  };
  ASSERT_TRUE(library.SaveEvents(1, events));
  ASSERT_TRUE(library.Save());

  // Back from the files as another reader sees them.
  const MacroLibrary read = ReadMacroLibrary(folder());
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].name, "Old");
  EXPECT_EQ(read.entries[1].name, "Burst");
  EXPECT_EQ(CountLibraryMacros(folder()), 2u);
  const std::optional<MacroFile> file = ReadMacroFile(folder(), read.entries[1].guid);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->events, events);
  EXPECT_EQ(file->name, "Burst");
  EXPECT_EQ(MacroLibraryDocument(folder()).ReadEvents(1), events);

  // The stored forms: the library's other members kept, the delay as text, version 64.
  const Json::Value lib = Stored("krevo_macro.config");
  EXPECT_EQ(lib["Other"][0].asInt(), 1);
  EXPECT_EQ(lib["MacroInfo"][0]["Shared"].asInt(), 7);
  const Json::Value mac = Stored("2019_05_07_13_45_02_123.mac");
  EXPECT_EQ(mac["Guid"].asString(), "2019_05_07_13_45_02_123");
  EXPECT_EQ(mac["Version"].asInt(), 64);
  EXPECT_EQ(mac["Events"][0]["Delay"], Json::Value("30"));
  EXPECT_EQ(mac["Events"][0]["Action"].asString(), "down");
  EXPECT_EQ(mac["Events"][1]["Action"].asString(), "up");

  // A macro without actions has no "Events".
  ASSERT_TRUE(library.SaveEvents(0, {}));
  EXPECT_FALSE(Stored("old.mac").isMember("Events"));
  EXPECT_TRUE(MacroLibraryDocument(folder()).ReadEvents(0).empty());
}

TEST_F(MacroFilesTest, EmptyLibraryIsWrittenAsNullAndReadsEmpty) {
  MacroLibraryDocument library(folder());
  EXPECT_TRUE(library.entries().empty());
  ASSERT_TRUE(library.Save());
  const Json::Value lib = Stored("krevo_macro.config");
  ASSERT_TRUE(lib.isMember("MacroInfo"));
  EXPECT_TRUE(lib["MacroInfo"].isNull());
  EXPECT_TRUE(ReadMacroLibrary(folder()).entries.empty());
  EXPECT_EQ(CountLibraryMacros(folder()), 0u);
}

TEST_F(MacroFilesTest, DelaysOfEveryFormReadAsOneWait) {
  const struct {
    const char* json;
    MacroEvent event;
  } cases[] = {
      {R"({"Action": "down", "Button": 4, "Type": 10, "Delay": 30})", {true, 10, 4, 30}},
      {R"({"Action": "down", "Button": 4, "Type": 10, "Delay": "30"})", {true, 10, 4, 30}},
      {R"({"Action": "up", "Delay": "99999999999"})", {false, 0, 0, 65535}},
      {R"({"Action": "Down", "Delay": 1e12})", {false, 0, 0, 65535}},
      {R"({"Delay": 18446744073709551615})", {false, 0, 0, 65535}},
      {R"({"Delay": 65536})", {false, 0, 0, 65535}},
      {R"({"Delay": -5})", {false, 0, 0, 0}},
      {R"({"Delay": "-5"})", {false, 0, 0, 0}},
      {R"({"Delay": 3.7})", {false, 0, 0, 3}},
      {R"({"Delay": "12ms"})", {false, 0, 0, 12}},
      {R"({"Delay": "fast"})", {false, 0, 0, 0}},
      {R"({"Delay": [30], "Type": "10", "Button": {}, "Action": 1})", {false, 0, 0, 0}},
      {R"([{"Delay": 30}])", {}},
      {R"("down")", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(c.json, v));
    EXPECT_EQ(ReadMacroEvent(v), c.event);
  }
  // The image is made from the same reading.
  Json::Value huge;
  ASSERT_TRUE(Json::Reader().parse(R"({"Action": "down", "Type": 129, "Button": 300, "Delay": 1e9})", huge));
  EXPECT_EQ(ToImageEvent(ReadMacroEvent(huge)), (MacroImageEvent{0xFF, 0xFF, 0x81, 0x2C}));
}

TEST_F(MacroFilesTest, HostileGuidsOpenAndWriteNoFile) {
  dir.Write("krevo_macro.config",
            R"({"MacroInfo": [{"Guid": "../escape", "MacroName": "a"}, {"Guid": "c:d", "MacroName": "b"},
                              {"Guid": "x/y", "MacroName": "c"}, {"Guid": "..", "MacroName": "d"},
                              {"MacroName": "e"}, {"Guid": 5, "MacroName": "f"}]})");
  dir.Write("outside.mac", R"({"Events": [{"Action": "down", "Button": 1, "Type": 1, "Delay": "1"}]})");
  MacroLibraryDocument library(folder());
  ASSERT_EQ(library.entries().size(), 6u);
  const std::vector<MacroEvent> one = {{true, 1, 1, 1}};
  for (size_t i = 0; i < library.entries().size(); ++i) {
    SCOPED_TRACE(library.entries()[i].name);
    EXPECT_TRUE(library.ReadEvents(i).empty());
    EXPECT_FALSE(library.SaveEvents(i, one));
    EXPECT_FALSE(ReadMacroFile(folder(), library.entries()[i].guid));
  }
  for (const char* guid : {"../outside", "/etc/passwd", "a\\b", "", "."}) {
    EXPECT_FALSE(WriteMacroFile(folder() + "sub/", {guid, "n", one})) << guid;
    EXPECT_FALSE(ReadMacroFile(folder() + "sub/", guid)) << guid;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape.mac"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no file was added";
}

TEST_F(MacroFilesTest, BrokenFilesReadEmptyAndAreKeptAsideWhenReplaced) {
  dir.Write("krevo_macro.config", "{\"MacroInfo\": [");
  dir.Write("m.mac", "not json");
  MacroLibraryDocument library(folder());
  EXPECT_TRUE(library.entries().empty());
  const std::optional<MacroFile> file = ReadMacroFile(folder(), "m");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->events.empty());
  ASSERT_TRUE(library.AddMacro("m"));
  ASSERT_TRUE(library.Save());
  ASSERT_TRUE(WriteMacroFile(folder(), {"m", "m", {}}));
  EXPECT_EQ(ReadFileText(dir / "krevo_macro.config.broken-1"), "{\"MacroInfo\": [");
  EXPECT_EQ(ReadFileText(dir / "m.mac.broken-1"), "not json");
}

TEST_F(MacroFilesTest, PositionsOfUnusableEntriesAreKept) {
  dir.Write("krevo_macro.config", R"({"MacroInfo": [{"Guid": "a", "MacroName": "A"}, null, 3, {"Guid": "c"}]})");
  MacroLibraryDocument library(folder());
  ASSERT_EQ(library.entries().size(), 4u);
  EXPECT_EQ(library.entries()[3].guid, "c");
  ASSERT_TRUE(library.Save());
  const Json::Value infos = Stored("krevo_macro.config")["MacroInfo"];
  ASSERT_EQ(infos.size(), 4u);
  EXPECT_EQ(infos[3]["Guid"].asString(), "c");
  EXPECT_EQ(infos[1]["Guid"].asString(), "");
}

TEST_F(MacroFilesTest, NamesAreUniqueWithoutRegardToCaseAndGuidsNeverRepeat) {
  MacroLibraryDocument library(folder());
  ASSERT_TRUE(library.AddMacro("Fire"));
  ASSERT_TRUE(library.AddMacro("Éclair"));
  ASSERT_TRUE(library.AddMacro("Макро"));
  ASSERT_TRUE(library.AddMacro("連發"));
  for (const char* taken : {"FIRE", "fire", "éCLAIR", "МАКРО", "連發"}) EXPECT_FALSE(library.AddMacro(taken)) << taken;
  EXPECT_FALSE(library.AddMacro(""));
  EXPECT_TRUE(library.AddMacro("Fire 2"));
  EXPECT_EQ(library.FindByName("ÉCLAIR"), 1);
  EXPECT_EQ(library.FindByName("none"), -1);
  // All made within one millisecond.
  std::vector<std::string> guids;
  for (const MacroLibraryEntry& e : library.entries()) guids.push_back(e.guid);
  EXPECT_EQ(guids, (std::vector<std::string>{"2019_05_07_13_45_02_123", "2019_05_07_13_45_02_123_1",
                                             "2019_05_07_13_45_02_123_2", "2019_05_07_13_45_02_123_3",
                                             "2019_05_07_13_45_02_123_4"}));
  EXPECT_TRUE(SameMacroName("ÀB", "àb"));
  EXPECT_FALSE(SameMacroName("Fire", "Fir"));
  EXPECT_FALSE(SameMacroName("×", "÷"));
}

}  // namespace
}  // namespace kavulo
