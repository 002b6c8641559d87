// The game-mode store's rules on small lists (placement, removal, download append, selection),
// and its files: profile documents kept while named, broken lists kept aside, and writers in two
// processes that lose nothing.
#include "pages/game_mode_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/json_file.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

// A list from a short spelling: "H:a S:b" is hardware entry a, then software entry b.
Json::Value List(const std::string& spec, int selection = 0) {
  Json::Value list(Json::objectValue);
  list["gamemodeinfo"] = Json::Value(Json::arrayValue);
  std::istringstream in(spec);
  std::string item;
  while (in >> item) {
    Json::Value e(Json::objectValue);
    e["game_mode"] = item.substr(2);
    e["game_uuid"] = item.substr(2);
    e["GamePosition"] = item[0] == 'H' ? 1 : 0;
    list["gamemodeinfo"].append(e);
  }
  list["GmHardwareSelectIndex"] = selection;
  return list;
}

// The same spelling back from a list.
std::string Spell(const Json::Value& list) {
  std::string out;
  for (const Json::Value& e : ListEntries(list))
    out += std::string(out.empty() ? "" : " ") + (IsHardwareEntry(e) ? "H:" : "S:") + e["game_uuid"].asString();
  return out;
}

Json::Value Entry(const std::string& name) {
  Json::Value e(Json::objectValue);
  e["game_mode"] = name;
  e["game_uuid"] = name;
  e["AppPath"] = "/opt/" + name;  // a further key, kept through a placement
  return e;
}

struct PlaceCase {
  const char* what;
  const char* before;
  int index;  // -1: a new entry
  bool hardware;
  int picked_row;
  const char* after;
  int placed_at;
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.what; }

class PlacementTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlacementTest, KeepsHardwareFirstAndAtMostFive) {
  const PlaceCase& c = GetParam();
  Json::Value list = List(c.before);
  const std::string name = c.index < 0 ? "n" : list["gamemodeinfo"][c.index]["game_uuid"].asString();
  const int at = PlaceEntry(list, Entry(name), c.index, c.hardware, c.picked_row);
  EXPECT_EQ(Spell(list), c.after) << c.what;
  EXPECT_EQ(at, c.placed_at) << c.what;
  EXPECT_EQ(list["gamemodeinfo"][at]["AppPath"].asString(), "/opt/" + name) << c.what;
  EXPECT_LE(CountHardwareEntries(list), kMaxHardwareEntries);
}

INSTANTIATE_TEST_SUITE_P(
    Store, PlacementTest,
    ::testing::Values(PlaceCase{"edit hardware stays in place", "H:a H:b S:c", 1, true, -1, "H:a H:b S:c", 1},
                      PlaceCase{"edit software stays in place", "H:a S:b S:c", 2, false, -1, "H:a S:b S:c", 2},
                      PlaceCase{"software to hardware behind 3 swaps with the first software",
                                "H:a H:b H:c S:d S:e S:f", 5, true, -1, "H:a H:b H:c H:f S:e S:d", 3},
                      PlaceCase{"software to hardware that already stands behind the block", "H:a S:b S:c", 1, true, -1,
                                "H:a H:b S:c", 1},
                      PlaceCase{"software to a picked slot of a full block swaps with it",
                                "H:a H:b H:c H:d H:e S:f S:g", 6, true, 1, "H:a H:g H:c H:d H:e S:f S:b", 1},
                      PlaceCase{"software to hardware with a full block and no pick stays software",
                                "H:a H:b H:c H:d H:e S:f", 5, true, -1, "H:a H:b H:c H:d H:e S:f", 5},
                      PlaceCase{"third of five hardware to software goes to the end", "H:a H:b H:c H:d H:e S:f", 2,
                                false, -1, "H:a H:b H:d H:e S:f S:c", 5},
                      PlaceCase{"new hardware with no software goes to the end", "H:a H:b", -1, true, -1, "H:a H:b H:n",
                                2},
                      PlaceCase{"new hardware pushes the first software to the end", "H:a S:b S:c", -1, true, -1,
                                "H:a H:n S:c S:b", 1},
                      PlaceCase{"new hardware in a picked slot pushes its owner to the end", "H:a H:b H:c H:d H:e S:f",
                                -1, true, 3, "H:a H:b H:c H:n H:e S:f S:d", 3},
                      PlaceCase{"new hardware with a full block and no pick is software", "H:a H:b H:c H:d H:e", -1,
                                true, -1, "H:a H:b H:c H:d H:e S:n", 5},
                      PlaceCase{"a pick with a block not full is no pick", "H:a S:b", -1, true, 0, "H:a H:n S:b", 1},
                      PlaceCase{"a pick outside the slots is no pick", "H:a H:b H:c H:d H:e", -1, true, 7,
                                "H:a H:b H:c H:d H:e S:n", 5},
                      PlaceCase{"new software is appended", "H:a S:b", -1, false, -1, "H:a S:b S:n", 2},
                      PlaceCase{"a new entry in an empty list", "", -1, true, -1, "H:n", 0}));

TEST(StoreRules, AnEditOfAnIndexTheListDoesNotHoldChangesNothing) {
  Json::Value list = List("H:a S:b");
  EXPECT_EQ(PlaceEntry(list, Entry("x"), 2, true, -1), -1);
  EXPECT_EQ(Spell(list), "H:a S:b");
}

TEST(StoreRules, DisplacedEntriesAreMarkedWithTheBooleanFalse) {
  Json::Value list = List("H:a H:b H:c H:d H:e S:f");
  PlaceEntry(list, Entry("n"), -1, true, 0);
  const Json::Value& moved = list["gamemodeinfo"][6];
  EXPECT_EQ(moved["game_uuid"].asString(), "a");
  EXPECT_TRUE(moved["GamePosition"].isBool());
  EXPECT_EQ(list["gamemodeinfo"][0]["GamePosition"], Json::Value(1));
}

TEST(StoreRules, GamePositionReadsIntegersAndBooleansAlike) {
  Json::Value list = List("");
  for (const char* text : {R"({"GamePosition": true})", R"({"GamePosition": 1})", R"({"GamePosition": false})",
                           R"({"GamePosition": 0})", R"({"GamePosition": "1"})", R"({})", R"(7)"}) {
    Json::Value e;
    std::istringstream(text) >> e;
    list["gamemodeinfo"].append(e);
  }
  EXPECT_EQ(CountHardwareEntries(list), 2);
  EXPECT_TRUE(IsHardwareEntry(list["gamemodeinfo"][0]));
  EXPECT_TRUE(IsHardwareEntry(list["gamemodeinfo"][1]));
  for (int i = 2; i < 7; ++i) EXPECT_FALSE(IsHardwareEntry(list["gamemodeinfo"][i])) << i;
}

TEST(StoreRules, SelectionOutsideTheHardwareBlockIsZero) {
  struct {
    Json::Value index;
    int count;
    int want;
  } cases[] = {{7, 3, 0}, {4, 3, 0}, {3, 3, 0}, {2, 3, 2}, {-1, 3, 0}, {0, 0, 0}, {"2", 3, 0}, {Json::Value(), 5, 0}};
  for (const auto& c : cases) {
    Json::Value list = List("H:a");
    list["GmHardwareSelectIndex"] = c.index;
    EXPECT_EQ(SelectionIndex(list, c.count), c.want) << c.index.toStyledString() << " of " << c.count;
  }
}

TEST(StoreRules, NamesDifferingInLetterCaseAreTheSame) {
  const Json::Value list = List("H:Quake S:doom");
  EXPECT_EQ(FindEntryByName(list, "QUAKE"), 0);
  EXPECT_EQ(FindEntryByName(list, "Doom"), 1);
  EXPECT_EQ(FindEntryByName(list, "Doom", 1), -1) << "the entry itself is skipped";
  EXPECT_EQ(FindEntryByName(list, "Doo"), -1);
}

TEST(StoreRules, RemovalAndDownloadKeepTheBlockFirst) {
  Json::Value list = List("H:a H:b H:c S:d", 2);
  EXPECT_EQ(TakeEntry(list, 1)["game_uuid"].asString(), "b");
  EXPECT_EQ(Spell(list), "H:a H:c S:d");
  EXPECT_EQ(list["GmHardwareSelectIndex"].asInt(), 2) << "the selection is not moved";
  EXPECT_TRUE(TakeEntry(list, 3).isNull());
  EXPECT_TRUE(TakeEntry(list, -1).isNull());
  Json::Value downloaded = Entry("x");
  downloaded["GamePosition"] = 1;
  AppendDownloadedEntry(list, downloaded);
  EXPECT_EQ(Spell(list), "H:a H:c S:d S:x");
  EXPECT_EQ(list["gamemodeinfo"][3]["GamePosition"], Json::Value(false));
}

TEST(StoreRules, ColoursAndStems) {
  Json::Value e = Entry("2024_01_02_03_04_05_006");
  e["GameLEDColourRed"] = 0;
  e["GameLEDColourGreen"] = 153;
  e["GameLEDColourBlue"] = 300;
  EXPECT_EQ(EntryColour(e), 0xFF0099FFu);
  EXPECT_EQ(EntryStem(e), "2024_01_02_03_04_05_006");
  for (const char* bad : {"../krevo_gm", "a/b", "", ".."}) {
    e["game_uuid"] = bad;
    EXPECT_EQ(EntryStem(e), "") << bad;
  }
  e["game_uuid"] = 5;
  EXPECT_EQ(EntryStem(e), "");
}

class StoreFilesTest : public ::testing::Test {
 protected:
  std::string folder() const { return dir_.path().string() + "/"; }
  void Put(GameModeListFile file, const Json::Value& list) { ASSERT_TRUE(WriteJsonFile(store_.ListPath(file), list)); }
  void Touch(const std::string& stem) { std::ofstream(folder() + stem + ".json") << "{}"; }
  bool Exists(const std::string& stem) const { return std::filesystem::exists(folder() + stem + ".json"); }

  test::TempDir dir_;
  GameModeStore store_{dir_.path().string()};
};

TEST_F(StoreFilesTest, RemovalDeletesAProfileNoListStillNames) {
  Put(GameModeListFile::kGameModes, List("H:a H:b S:c S:a2"));
  Put(GameModeListFile::kGameLibrary, List("H:c"));
  Put(GameModeListFile::kSpecial, List("S:s0"));
  for (const char* stem : {"a", "b", "c"}) Touch(stem);
  EXPECT_EQ(store_.RemoveEntry(GameModeListFile::kGameModes, 1)["game_uuid"].asString(), "b");
  EXPECT_FALSE(Exists("b"));
  EXPECT_EQ(store_.RemoveEntry(GameModeListFile::kGameModes, 1)["game_uuid"].asString(), "c");
  EXPECT_TRUE(Exists("c")) << "the game library still names it";
  EXPECT_EQ(Spell(store_.Read(GameModeListFile::kGameModes)), "H:a S:a2");
  EXPECT_TRUE(store_.RemoveEntry(GameModeListFile::kGameModes, 5).isNull());
  // A second entry naming the same profile keeps it.
  Json::Value twice = List("H:a S:a");
  Put(GameModeListFile::kGameModes, twice);
  store_.RemoveEntry(GameModeListFile::kGameModes, 1);
  EXPECT_TRUE(Exists("a"));
  store_.RemoveEntry(GameModeListFile::kGameModes, 0);
  EXPECT_FALSE(Exists("a"));
}

TEST_F(StoreFilesTest, AStemThatNamesNoFileDeletesNothing) {
  Json::Value list = List("H:a");
  list["gamemodeinfo"][0]["game_uuid"] = "../outside";
  Put(GameModeListFile::kGameModes, list);
  std::ofstream(dir_.path().parent_path() / "outside.json") << "{}";
  store_.RemoveEntry(GameModeListFile::kGameModes, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.path().parent_path() / "outside.json"));
  std::filesystem::remove(dir_.path().parent_path() / "outside.json");
  EXPECT_EQ(store_.ProfilePath("../outside"), "");
}

TEST_F(StoreFilesTest, SelectionIsWrittenIntoTheFileAsItIsNow) {
  Put(GameModeListFile::kGameModes, List("H:a H:b", 0));
  const Json::Value stale = store_.Read(GameModeListFile::kGameModes);
  // Another writer appends meanwhile; storing a selection keeps its entry.
  ASSERT_TRUE(store_.AppendDownloaded(Entry("cloud")));
  ASSERT_TRUE(store_.StoreSelection(GameModeListFile::kGameModes, 1));
  const Json::Value now = store_.Read(GameModeListFile::kGameModes);
  EXPECT_EQ(Spell(now), "H:a H:b S:cloud");
  EXPECT_EQ(now["GmHardwareSelectIndex"].asInt(), 1);
  EXPECT_EQ(Spell(stale), "H:a H:b");
  ASSERT_TRUE(store_.StoreSelection(GameModeListFile::kSpecial, 2));
  EXPECT_EQ(store_.Read(GameModeListFile::kSpecial)["SpecialGmSelectIndex"].asInt(), 2);
}

TEST_F(StoreFilesTest, ABrokenListIsKeptAsideBeforeItIsReplaced) {
  std::ofstream(store_.ListPath(GameModeListFile::kGameModes)) << "{\"gamemodeinfo\": [";
  ASSERT_TRUE(store_.StoreSelection(GameModeListFile::kGameModes, 0));
  bool kept = false;
  for (const auto& f : std::filesystem::directory_iterator(dir_.path()))
    kept |= f.path().filename().string().rfind("krevo_gm.config.broken", 0) == 0;
  EXPECT_TRUE(kept);
  EXPECT_EQ(store_.Read(GameModeListFile::kGameModes)["GmHardwareSelectIndex"].asInt(), 0);
}

TEST_F(StoreFilesTest, AListThatCannotBeReadIsLeftAlone) {
  std::filesystem::create_directory(store_.ListPath(GameModeListFile::kGameModes));
  EXPECT_FALSE(store_.StoreSelection(GameModeListFile::kGameModes, 1));
  EXPECT_FALSE(store_.AppendDownloaded(Entry("x")));
  EXPECT_TRUE(std::filesystem::is_directory(store_.ListPath(GameModeListFile::kGameModes)));
}

// Two processes append and select at once; every append of both is in the file.
TEST_F(StoreFilesTest, WritersInTwoProcessesLoseNothing) {
  constexpr int kEach = 40;
  Put(GameModeListFile::kGameModes, List("H:a H:b"));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    GameModeStore store(folder());
    for (int i = 0; i < kEach; ++i) {
      store.AppendDownloaded(Entry("child" + std::to_string(i)));
      store.StoreSelection(GameModeListFile::kGameModes, i % 2);
    }
    _exit(0);
  }
  for (int i = 0; i < kEach; ++i) {
    store_.AppendDownloaded(Entry("parent" + std::to_string(i)));
    store_.StoreSelection(GameModeListFile::kGameModes, 1 - i % 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Json::Value list = store_.Read(GameModeListFile::kGameModes);
  EXPECT_EQ(EntryCount(list), 2 + 2 * kEach);
  for (const char* who : {"child", "parent"})
    for (int i = 0; i < kEach; ++i) EXPECT_GE(FindEntryByName(list, who + std::to_string(i)), 2) << who << i;
  EXPECT_EQ(CountHardwareEntries(list), 2);
}

}  // namespace
}  // namespace kavulo
