// The user's data files at first start and after an upgrade.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "app/bootstrap.h"
#include "app/game_modes.h"
#include "device/json_file.h"
#include "platform/core/files.h"
#include "tests/support/temp_dir.h"

namespace kavulo::test {
namespace {

Json::Value Entry(const std::string& uuid, bool hardware) {
  Json::Value e(Json::objectValue);
  e["game_uuid"] = uuid;
  e["GamePosition"] = hardware;
  return e;
}

// The editor and the shipped lists store the flag as the integer 1 or 0.
Json::Value IntEntry(const std::string& uuid, int position) {
  Json::Value e = Entry(uuid, false);
  e["GamePosition"] = position;
  return e;
}

Json::Value List(std::initializer_list<Json::Value> entries) {
  Json::Value v(Json::objectValue);
  v["gamemodeinfo"] = Json::Value(Json::arrayValue);
  for (const auto& e : entries) v["gamemodeinfo"].append(e);
  return v;
}

std::vector<std::string> Uuids(const Json::Value& list) {
  std::vector<std::string> out;
  for (const auto& e : list["gamemodeinfo"]) out.push_back(e["game_uuid"].asString());
  return out;
}

const Json::Value kDefaults =
    List({Entry("D0", true), Entry("D1", true), Entry("D2", true), Entry("D3", true), Entry("D4", true)});

TEST(DefaultGameMerge, FillsTheHardwarePositionsAndMovesUserEntriesBack) {
  struct Case {
    Json::Value user;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {List({Entry("H0", true), Entry("S1", false), Entry("S2", false)}), {"H0", "D1", "D2", "D3", "D4", "S1", "S2"}},
      {List({Entry("H0", true), Entry("H1", true)}), {"H0", "H1", "D2", "D3", "D4"}},
      {List({Entry("H0", true), Entry("H1", true), Entry("H2", true)}), {"H0", "H1", "H2", "D3", "D4"}},
      {List({Entry("H0", true), Entry("H1", true), Entry("H2", true), Entry("H3", true), Entry("H4", true),
             Entry("S5", false)}),
       {"H0", "H1", "H2", "H3", "H4", "S5"}},
      {List({}), {"D0", "D1", "D2", "D3", "D4"}},
  };
  for (const Case& c : cases) {
    Json::Value user = c.user;
    MergeDefaultGames(user, kDefaults);
    EXPECT_EQ(Uuids(user), c.expected);
  }
  Json::Value user = List({Entry("H0", true), Entry("S1", false)});
  MergeDefaultGames(user, kDefaults);
  const Json::Value& moved = user["gamemodeinfo"][5];
  EXPECT_EQ(moved["game_uuid"].asString(), "S1");
  EXPECT_TRUE(moved["GamePosition"].isInt());
  EXPECT_EQ(moved["GamePosition"].asInt(), 0);
  // Integer flags count as booleans do, mixed in one list.
  Json::Value ints = List({IntEntry("H0", 1), Entry("H1", true), IntEntry("S2", 0), Entry("S3", false),
                           IntEntry("S4", 0), IntEntry("S5", 0)});
  MergeDefaultGames(ints, kDefaults);
  EXPECT_EQ(Uuids(ints), (std::vector<std::string>{"H0", "H1", "D2", "D3", "D4", "S5", "S2", "S3", "S4"}));
  Json::Value all_int =
      List({IntEntry("H0", 1), IntEntry("H1", 1), IntEntry("H2", 1), IntEntry("H3", 1), IntEntry("H4", 1)});
  MergeDefaultGames(all_int, kDefaults);
  EXPECT_EQ(Uuids(all_int), (std::vector<std::string>{"H0", "H1", "H2", "H3", "H4"}));
  // A short default list leaves the user's entries where it has none; no null entries appear.
  Json::Value mine = List({Entry("H0", true), Entry("S1", false), Entry("S2", false)});
  MergeDefaultGames(mine, List({Entry("D0", true), Entry("D1", true)}));
  EXPECT_EQ(Uuids(mine), (std::vector<std::string>{"H0", "D1", "S2", "S1"}));
}

// Each case runs twice: with the copies worked out as they are made, and ahead on a helper.
class SeedTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    defaults_ = (dir_ / "DefaultData").string() + "/";
    user_ = (dir_ / "user").string() + "/";
    std::filesystem::create_directories(user_);
    std::filesystem::create_directories(defaults_);
    WriteJsonFile(defaults_ + "krevo_gm.config", kDefaults);
    for (int i = 1; i <= 5; ++i) WriteJsonFile(defaults_ + "Default_Game" + std::to_string(i) + ".json", Game(i));
    WriteJsonFile(defaults_ + "krevo_gm_Q740.config", List({Entry("lib-uuid", true)}));
    WriteJsonFile(defaults_ + "DefaultQ740Game.json", Game(40));
    Json::Value special(Json::objectValue);
    special["VigilOxasInfo"]["ActivateVigilOxas"] = false;
    WriteJsonFile(defaults_ + "krevo_special_gm.config", special);
    for (const char* n :
         {"vigil_oxas.json", "special_game_mode1.json", "special_game_mode2.json", "special_game_mode3.json"})
      WriteJsonFile(defaults_ + n, Game(7));
  }
  static Json::Value Game(int n) {
    Json::Value g(Json::objectValue);
    g["n"] = n;
    return g;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(user_ + name); }
  // As a start seeds: the texts worked out ahead are asked for once the user's files are as the
  // case made them.
  std::unique_ptr<DefaultCopies> Ahead(const std::string& user) const {
    return GetParam() ? std::make_unique<DefaultCopies>(user, defaults_) : nullptr;
  }
  void SeedLibrary(const std::string& user) { SeedGameLibrary(user, defaults_, Ahead(user).get()); }
  bool SeedSpecial(const std::string& user, UsageAdvisor& advisor) {
    return SeedSpecialGameModes(user, defaults_, advisor, Ahead(user).get());
  }
  void SeedList(const std::string& user) { SeedGameModeList(user, defaults_, Ahead(user).get()); }
  void SeedLibrary() { SeedLibrary(user_); }
  bool SeedSpecial(UsageAdvisor& advisor) { return SeedSpecial(user_, advisor); }
  void SeedList() { SeedList(user_); }

  TempDir dir_;
  std::string defaults_, user_;
};

TEST_P(SeedTest, FreshInstallCreatesEveryFile) {
  UsageAdvisor advisor;
  SeedLibrary();
  EXPECT_FALSE(SeedSpecial(advisor));
  SeedList();
  for (const char* n : {"krevo_gm_Q740.config", "lib-uuid.json", "krevo_special_gm.config", "vigil_oxas.json",
                        "special_game_mode1.json", "special_game_mode2.json", "special_game_mode3.json",
                        "krevo_gm.config", "Default_Game1.json", "Default_Game5.json", "soft_ver.json"})
    EXPECT_TRUE(Exists(n)) << n;
  EXPECT_EQ(ReadJsonFile(user_ + "soft_ver.json")["soft_ver"].asString(), "0103.13");
  EXPECT_EQ(ReadJsonFile(user_ + "lib-uuid.json")["n"].asInt(), 40);
  EXPECT_EQ(Uuids(ReadJsonFile(user_ + "krevo_gm.config")), Uuids(kDefaults));
  EXPECT_EQ(advisor.hour(), 9);
  EXPECT_EQ(advisor.minute(), 0);
  EXPECT_FALSE(advisor.IsActivated());
}

// A writer of the lists holding the store's lock (the page storing a selection, another instance)
// is not overwritten by the seeding: each of the three waits until it is done.
TEST_P(SeedTest, SeedingWaitsForAWriterHoldingTheStoreLock) {
  using Seed = std::function<void()>;
  UsageAdvisor advisor;
  const std::pair<const char*, Seed> seeds[] = {
      {"krevo_gm_Q740.config", [&] { SeedLibrary(); }},
      {"krevo_special_gm.config", [&] { SeedSpecial(advisor); }},
      {"krevo_gm.config", [&] { SeedList(); }},
  };
  for (const auto& [file, seed] : seeds) {
    std::atomic<bool> done{false};
    std::thread seeder;
    {
      FileLock writer(user_ + kGameModeStoreLockFile);
      ASSERT_TRUE(writer.held());
      seeder = std::thread([&, seed = seed] {
        seed();
        done = true;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      EXPECT_FALSE(done) << file;
      EXPECT_FALSE(Exists(file)) << file;
    }
    seeder.join();
    EXPECT_TRUE(Exists(file)) << file;
  }
}

TEST_P(SeedTest, UpgradeMergesOnceAndOverwritesTheDefaultGames) {
  WriteJsonFile(user_ + "krevo_gm.config", List({Entry("H0", true), Entry("S1", false)}));
  WriteJsonFile(user_ + "Default_Game2.json", Game(99));
  SeedList();
  EXPECT_EQ(Uuids(ReadJsonFile(user_ + "krevo_gm.config")),
            (std::vector<std::string>{"H0", "D1", "D2", "D3", "D4", "S1"}));
  EXPECT_EQ(ReadJsonFile(user_ + "Default_Game2.json")["n"].asInt(), 2);
  // The user's own list afterwards is left as it is.
  WriteJsonFile(user_ + "krevo_gm.config", List({Entry("Mine", true)}));
  SeedList();
  EXPECT_EQ(Uuids(ReadJsonFile(user_ + "krevo_gm.config")), std::vector<std::string>{"Mine"});
}

// The shipped defaults hold integer flags: a list seeded from them and merged again (its version
// file lost) keeps its five hardware entries and gains nothing.
TEST_P(SeedTest, SeededListMergedAgainStaysAsItWas) {
  Json::Value defaults =
      List({IntEntry("D0", 1), IntEntry("D1", 1), IntEntry("D2", 1), IntEntry("D3", 1), IntEntry("D4", 1)});
  WriteJsonFile(defaults_ + "krevo_gm.config", defaults);
  SeedList();
  std::filesystem::remove(user_ + "soft_ver.json");
  SeedList();
  EXPECT_EQ(Uuids(ReadJsonFile(user_ + "krevo_gm.config")), Uuids(defaults));
}

// Files the merge cannot read faithfully stay as they were beside the rewritten ones.
TEST_P(SeedTest, MergeKeepsFilesItCannotReadFaithfullyAside) {
  const std::string latin1 =
      "{\"gamemodeinfo\": [{\"game_uuid\": \"H0\", \"GamePosition\": 1, "
      "\"game_mode\": \"Caf\xE9\"}]}";
  std::ofstream(user_ + "krevo_gm.config", std::ios::binary) << latin1;
  std::ofstream(user_ + "soft_ver.json") << "{ broken";
  SeedList();
  EXPECT_EQ(ReadFileText(user_ + "krevo_gm.config.broken-1"), latin1);
  EXPECT_EQ(ReadFileText(user_ + "soft_ver.json.broken-1"), "{ broken");
  EXPECT_EQ(Uuids(ReadJsonFile(user_ + "krevo_gm.config")), (std::vector<std::string>{"H0", "D1", "D2", "D3", "D4"}));
  EXPECT_EQ(ReadJsonFile(user_ + "soft_ver.json")["soft_ver"].asString(), "0103.13");
}

// Without a version file written the merge would run at every start.
TEST_P(SeedTest, NoMergeWhenTheVersionCannotBeWritten) {
  const Json::Value mine = List({Entry("H0", true), Entry("S1", false)});
  WriteJsonFile(user_ + "krevo_gm.config", mine);
  std::filesystem::create_directories(user_ + "soft_ver.json");  // a folder: reads as null, cannot be replaced
  SeedList();
  EXPECT_EQ(Uuids(ReadJsonFile(user_ + "krevo_gm.config")), Uuids(mine));
}

// No user data folder: nothing is seeded in the working folder instead.
TEST_P(SeedTest, NoUserFolderWritesNothing) {
  const auto saved = std::filesystem::current_path();
  const auto cwd = dir_ / "cwd";
  std::filesystem::create_directories(cwd);
  std::filesystem::current_path(cwd);
  UsageAdvisor advisor;
  SeedLibrary("");
  SeedSpecial("", advisor);
  SeedList("");
  std::filesystem::current_path(saved);
  EXPECT_TRUE(std::filesystem::is_empty(cwd));
}

TEST_P(SeedTest, UsageSettingsAreReadFromTheUsersFile) {
  // The flags as booleans and as the integers an older writer leaves.
  for (const Json::Value& on : {Json::Value(true), Json::Value(1)}) {
    Json::Value special(Json::objectValue);
    Json::Value& info = special["VigilOxasInfo"];
    info["ActivateVigilOxas"] = on;
    info["StarteVigilOxas"] = on;
    for (int i = 0; i < 7; ++i) info["VigilOxasSense"][i]["SenseFlags"] = on;
    info["VigilOxasSense"][2]["SenseFlags"] = on.isBool() ? Json::Value(false) : Json::Value(0);
    info["VigilOxaswHour"] = 25;
    info["VigilOxaswMinute"] = 10;
    WriteJsonFile(user_ + "krevo_special_gm.config", special);
    UsageAdvisor advisor;
    EXPECT_TRUE(SeedSpecial(advisor)) << on;
    EXPECT_TRUE(advisor.IsStarted());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(advisor.GetSenseFlag(i), i != 2) << i;
    EXPECT_FALSE(advisor.GetSenseFlag(5));
    EXPECT_EQ(advisor.hour(), 18);  // hour 25 is refused
    EXPECT_FALSE(Exists("vigil_oxas.json"));
  }
}

TEST_P(SeedTest, BrokenUserFileIsKeptAsideAndReplaced) {
  std::ofstream(user_ + "krevo_special_gm.config") << "{ broken";
  UsageAdvisor advisor;
  SeedSpecial(advisor);
  EXPECT_TRUE(ReadJsonFile(user_ + "krevo_special_gm.config").isObject());
  EXPECT_TRUE(Exists("krevo_special_gm.config.broken-1"));
  EXPECT_TRUE(Exists("special_game_mode3.json"));
}

// A game library rebuilt after its list broke keeps the user's own profile of the default game;
// only a profile that is missing or broken (kept aside) takes the default one.
TEST_P(SeedTest, RebuiltGameLibraryKeepsTheUsersProfileOfTheGame) {
  std::ofstream(user_ + "krevo_gm_Q740.config") << "{ broken";
  WriteJsonFile(user_ + "lib-uuid.json", Game(77));
  SeedLibrary();
  EXPECT_TRUE(Exists("krevo_gm_Q740.config.broken-1"));
  EXPECT_EQ(Uuids(ReadJsonFile(user_ + "krevo_gm_Q740.config")), std::vector<std::string>{"lib-uuid"});
  EXPECT_EQ(ReadJsonFile(user_ + "lib-uuid.json")["n"].asInt(), 77);

  std::filesystem::remove(user_ + "krevo_gm_Q740.config");
  std::ofstream(user_ + "lib-uuid.json") << "{ broken";
  SeedLibrary();
  EXPECT_TRUE(Exists("lib-uuid.json.broken-1"));
  EXPECT_EQ(ReadJsonFile(user_ + "lib-uuid.json")["n"].asInt(), 40);
}

TEST_P(SeedTest, NamesFromDataAndMissingDefaultsWriteNothingAmiss) {
  WriteJsonFile(defaults_ + "krevo_gm_Q740.config", List({Entry("../escape", true)}));
  std::filesystem::remove(defaults_ + "Default_Game3.json");
  SeedLibrary();
  SeedList();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escape.json"));
  EXPECT_FALSE(Exists("Default_Game3.json"));  // nothing to copy: no file holding null
  EXPECT_TRUE(Exists("Default_Game4.json"));
}

// The helper's texts are the ones the copies would work out: a new user's folder, and an upgraded
// one, hold the same bytes either way, and a broken default is copied in neither.
class SeedAheadTest : public SeedTest {};

TEST_P(SeedAheadTest, TextsWorkedOutAheadWriteTheSameFiles) {
  std::ofstream(defaults_ + "special_game_mode2.json") << "{ broken";
  const std::string inline_user = (dir_ / "inline").string() + "/";
  std::filesystem::create_directories(inline_user);
  for (const std::string& user : {user_, inline_user}) {
    // An upgraded list beside a fresh rest: the merge's games are copied too.
    WriteJsonFile(user + "krevo_gm.config", List({Entry("H0", true), Entry("S1", false)}));
    UsageAdvisor advisor;
    auto ahead = user == user_ ? std::make_unique<DefaultCopies>(user, defaults_) : nullptr;
    SeedGameLibrary(user, defaults_, ahead.get());
    SeedSpecialGameModes(user, defaults_, advisor, ahead.get());
    SeedGameModeList(user, defaults_, ahead.get());
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(inline_user)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".lock") continue;
    names.push_back(name);
    EXPECT_EQ(ReadFileText(user_ + name), ReadFileText(inline_user + name)) << name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Default_Game1.json", "Default_Game2.json", "Default_Game3.json",
                                             "Default_Game4.json", "Default_Game5.json", "krevo_gm.config",
                                             "krevo_gm_Q740.config", "krevo_special_gm.config", "lib-uuid.json",
                                             "soft_ver.json", "special_game_mode1.json", "special_game_mode3.json",
                                             "vigil_oxas.json"}));
  EXPECT_FALSE(Exists("special_game_mode2.json"));
  EXPECT_EQ(ReadJsonFile(user_ + "Default_Game4.json")["n"].asInt(), 4);
}

// A user file that comes while the copies are worked out ahead (the user's own, restored) is
// kept, and the copies that go with it are not made.
TEST_P(SeedAheadTest, AUserFileThatComesMeanwhileIsKept) {
  Json::Value mine(Json::objectValue);
  mine["VigilOxasInfo"]["ActivateVigilOxas"] = true;
  DefaultCopies ahead(user_, defaults_);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the helper has worked them out
  WriteJsonFile(user_ + "krevo_special_gm.config", mine);
  UsageAdvisor advisor;
  EXPECT_TRUE(SeedSpecialGameModes(user_, defaults_, advisor, &ahead));
  EXPECT_EQ(ReadJsonFile(user_ + "krevo_special_gm.config"), mine);
  EXPECT_FALSE(Exists("vigil_oxas.json"));
}

// Texts asked for out of order, twice, or never: each ask gets the default's text, and a helper
// left with work ends with its owner.
TEST(DefaultCopiesTest, EveryAskGetsTheTextAndNoneIsLeftWaiting) {
  TempDir dir;
  const std::string defaults = (dir.path() / "defaults").string() + "/";
  const std::string user = (dir.path() / "user").string() + "/";
  std::filesystem::create_directories(defaults);
  std::filesystem::create_directories(user);
  Json::Value game(Json::objectValue);
  game["n"] = 5;
  WriteJsonFile(defaults + "Default_Game5.json", game);
  const std::string expected = FormatJsonFileText(game);
  {
    DefaultCopies ahead(user, defaults);
    EXPECT_EQ(ahead.Text("Default_Game5.json"), expected);
    EXPECT_EQ(ahead.Text("Default_Game5.json"), expected);
    EXPECT_EQ(ahead.Text("krevo_gm.config"), std::nullopt);  // no such default
    EXPECT_EQ(ahead.Text("not_listed.json"), std::nullopt);
  }
  for (int i = 0; i < 20; ++i) DefaultCopies unused(user, defaults);
}

INSTANTIATE_TEST_SUITE_P(Copies, SeedTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WorkedOutAhead") : std::string("WorkedOutAtTheCopy");
                         });
INSTANTIATE_TEST_SUITE_P(Copies, SeedAheadTest, ::testing::Values(true));

}  // namespace
}  // namespace kavulo::test
