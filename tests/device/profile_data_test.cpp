#include "device/profile_data.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <initializer_list>
#include <thread>

#include "device/json_access.h"
#include "device/json_file.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

Json::Value Parse(const std::string& text) {
  Json::Value v;
  Json::Reader().parse(text, v);
  return v;
}

// Documents compared as their indented text (array equality of jsoncpp depends on how the array
// was built).
std::string Text(const Json::Value& v) { return v.toStyledString(); }

class ProfileDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    default_path_ = dir_.Write("Default_Game1.json",
                               R"({"Device": [{"KeyList": [{"Assignment": 1}]}, {"LightInfo": {"SelectItem": 3}},
      null, null, null, null, {"LightInfo": {"SelectItem": 6, "Red": 66}}]})")
                        .string();
    profile_path_ = (dir_ / "game.json").string();
  }
  template <class T>
  void Prepare(T& data, int index) {
    data.SetDeviceIndex(index);
    data.SetProfilePath(profile_path_);
    data.SetDefaultProfilePath(default_path_);
  }
  std::vector<std::filesystem::path> KeptAside() const {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      if (e.path().filename().string().rfind("game.json.broken-", 0) == 0) found.push_back(e.path());
    }
    return found;
  }

  test::TempDir dir_;
  std::string default_path_, profile_path_;
};

TEST_F(ProfileDataTest, MissingSectionIsCopiedFromDefaultAndEverythingElseStays) {
  const char* user = R"({"Device": [{"KeyList": [{"Assignment": 7}]}, {"LightInfo": {"SelectItem": 1}}],
                        "SynchroLight": {"Mode": 4, "List": [1, 2]}, "Version": "1.2"})";
  dir_.Write("game.json", user);
  CBasicProfiledata data;
  Prepare(data, 6);
  Json::Value section = data.LoadDeviceSection(profile_path_);
  EXPECT_EQ(section, Parse(R"({"LightInfo": {"SelectItem": 6, "Red": 66}})"));

  Json::Value expected = Parse(user);
  expected["Device"][6] = section;
  EXPECT_EQ(Text(ReadJsonFile(profile_path_)), Text(expected));
  EXPECT_EQ(data.ReadLightInfo().red, 66);
}

TEST_F(ProfileDataTest, WithoutAProfileDocumentTheDefaultSectionIsReadAndNothingIsWritten) {
  // A device without a profile name has no document: the working folder gets no file.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  CBasicProfiledata data;
  Prepare(data, 6);
  EXPECT_EQ(data.LoadDeviceSection("")["LightInfo"]["Red"], 66);
  std::filesystem::current_path(before);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Default_Game1.json"});
}

TEST_F(ProfileDataTest, WriteDeviceOnAMissingDocumentCreatesItWithTheSectionAtItsIndex) {
  CBasicProfiledata data;
  Prepare(data, 2);
  ASSERT_TRUE(data.WriteDevice(Parse(R"({"LightInfo": {"Light": 2}})"), profile_path_));
  EXPECT_EQ(Text(ReadJsonFile(profile_path_)), Text(Parse(R"({"Device": [null, null, {"LightInfo": {"Light": 2}}]})")));
}

TEST_F(ProfileDataTest, TwoSectionsSavingAlternatelyKeepBoth) {
  CKeyboardProfiledata keyboard;
  CMouseProfiledata mouse;
  Prepare(keyboard, 0);
  Prepare(mouse, 1);
  keyboard.LoadDeviceSection(profile_path_);
  mouse.LoadDeviceSection(profile_path_);
  for (int round = 1; round <= 3; ++round) {
    LightSettings light;
    light.mode = static_cast<uint8_t>(round);
    keyboard.WriteLightInfo(light);
    ASSERT_TRUE(keyboard.Save());
    mouse.SetActiveStage(round + 10);
    ASSERT_TRUE(mouse.Save());
  }
  Json::Value doc = ReadJsonFile(profile_path_);
  EXPECT_EQ(doc["Device"][0]["LightInfo"]["SelectItem"], 3);
  EXPECT_EQ(doc["Device"][1]["DPIStages"]["StageActive"], 13);
  EXPECT_EQ(doc["Device"][0]["KeyList"][0]["Assignment"], 1) << "copied from the default at load";
}

// Sections are read from one kept document that every device of the start shares: a change one
// device makes must reach its own section of the file only, and no other device's view.
TEST_F(ProfileDataTest, AChangeAfterLoadingWritesOnlyItsOwnSectionAndNoOtherDeviceSeesIt) {
  const char* user = R"({"Device": [{"SystemStages": {"Repeat": 5, "WinFlag": 1}},
                        {"DPIStages": {"StageActive": 2}, "SystemStages": {"MouseSpeed": 9}},
                        {"LightInfo": {"SelectItem": 4, "Red": 40}}], "Version": "1.2"})";
  dir_.Write("game.json", user);
  CKeyboardProfiledata keyboard;
  CMouseProfiledata mouse, other_mouse;  // two objects of one section: one shown, one not
  CBasicProfiledata pad;
  Prepare(keyboard, 0);
  Prepare(mouse, 1);
  Prepare(other_mouse, 1);
  Prepare(pad, 2);
  for (CBasicProfiledata* d : std::initializer_list<CBasicProfiledata*>{&keyboard, &mouse, &other_mouse, &pad})
    d->LoadDeviceSection(profile_path_);

  mouse.SetActiveStage(4);
  std::array<uint32_t, 3> stages = mouse.ReadSystemStages();
  stages[0] = (stages[0] & 0xFFFFu) | 11u << 16;
  mouse.WriteSystemStages(stages);
  EXPECT_EQ(JsonInt(other_mouse.GetSection()["DPIStages"], "StageActive"), 2) << "the loaded view stays as read";
  ASSERT_TRUE(mouse.Save());

  Json::Value expected = Parse(user);
  expected["Device"][1]["DPIStages"]["StageActive"] = 4;
  expected["Device"][1]["SystemStages"] = mouse.GetSection()["SystemStages"];
  expected["Device"][1]["ReportStages"] = mouse.GetSection()["ReportStages"];
  EXPECT_EQ(Text(ReadJsonFile(profile_path_)), Text(expected));
  EXPECT_EQ(mouse.ReadSystemStages()[0] >> 16, 11u);
  EXPECT_EQ(other_mouse.ReadSystemStages()[0] >> 16, 9u);
  EXPECT_EQ(JsonInt(ReadJsonFile(profile_path_)["Device"][1]["SystemStages"], "MouseSpeed"), 11);

  // A device loaded before that write saves its own change over the new document, not the old.
  keyboard.WriteSystemStages({7, 0, 0});
  ASSERT_TRUE(keyboard.Save());
  expected["Device"][0] = keyboard.GetSection();
  EXPECT_EQ(Text(ReadJsonFile(profile_path_)), Text(expected));
  EXPECT_EQ(JsonInt(ReadJsonFile(profile_path_)["Device"][0]["SystemStages"], "Repeat"), 7);

  // A device that saves what it read unchanged leaves the file's other sections as they are.
  ASSERT_TRUE(pad.Save());
  EXPECT_EQ(Text(ReadJsonFile(profile_path_)), Text(expected));

  // Loading again shows what was written.
  other_mouse.LoadDeviceSection(profile_path_);
  EXPECT_EQ(JsonInt(other_mouse.GetSection()["DPIStages"], "StageActive"), 4);
  EXPECT_EQ(other_mouse.ReadSystemStages()[0] >> 16, 11u);
}

TEST_F(ProfileDataTest, BrokenDocumentIsKeptAsideBeforeASaveRewritesIt) {
  struct Case {
    const char* what;
    const char* content;
  } cases[] = {
      {"syntax error", R"({"Device": [{"LightInfo": )"},
      {"array at top", R"([{"LightInfo": {}}])"},
      {"Device not an array", R"({"Device": {"0": {}}, "Other": 1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& p : KeptAside()) std::filesystem::remove(p);
    dir_.Write("game.json", c.content);
    CBasicProfiledata data;
    Prepare(data, 0);
    data.WriteLightInfo(LightSettings{});
    ASSERT_TRUE(data.Save());
    auto aside = KeptAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadWholeFile(aside[0]).value_or(""), c.content);
    EXPECT_TRUE(ReadJsonFile(profile_path_)["Device"][0].isMember("LightInfo"));
  }
}

TEST_F(ProfileDataTest, RepairOfABrokenDocumentKeepsItAsideFirst) {
  const char* broken = R"({"Device": [{"KeyList": [)";
  dir_.Write("game.json", broken);
  CBasicProfiledata data;
  Prepare(data, 1);
  EXPECT_EQ(data.LoadDeviceSection(profile_path_)["LightInfo"]["SelectItem"], 3);
  auto aside = KeptAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadWholeFile(aside[0]).value_or(""), broken);
  EXPECT_EQ(ReadJsonFile(profile_path_)["Device"][1]["LightInfo"]["SelectItem"], 3);
}

TEST_F(ProfileDataTest, WrongTypedMembersReadAsZeros) {
  dir_.Write("game.json", R"({"Device": [null, {
      "LightInfo": {"SelectItem": "5", "Light": [1], "Speed": {}, "MultiColor": "yes", "Direction": null, "Red": true},
      "SystemStages": {"DoubleClickTime": "500", "MouseSpeed": 1.5e20, "WheelScorlllinse": [3]},
      "ReportStages": 7,
      "DPIStages": {"StageActive": "2", "StageDPIs": [{"StageDPIX": "800", "StageColorR": {}}, 5]},
      "KeyList": {"Assignment": 1},
      "CorrectInfo": [{"CorrectPixThresh": "x", "CorrectName": 12}]}]})");
  CMouseProfiledata data;
  Prepare(data, 1);
  data.LoadDeviceSection(profile_path_);
  LightSettings light = data.ReadLightInfo();
  EXPECT_EQ(light, (LightSettings{0, 0, 0, 0, 0, 1, 0, 0}));  // true counts as a number
  EXPECT_EQ(data.ReadSystemStages(), (std::array<uint32_t, 3>{0, 0, 0}));
  auto stages = data.ReadDpiStages();
  ASSERT_EQ(stages.size(), 2u);
  EXPECT_EQ(stages[0], DpiStageRecord{});
  EXPECT_EQ(stages[1], DpiStageRecord{});
  EXPECT_EQ(data.GetActiveStage(), 0);
  EXPECT_TRUE(data.ReadKeyList().empty());
  auto sets = data.ReadCorrectInfo();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0], CorrectSet{});

  dir_.Write("game.json", R"({"Device": [null, {"LightInfo": 5, "LightList": "x"}]})");
  CMouseProfiledata other;
  Prepare(other, 1);
  other.LoadDeviceSection(profile_path_);
  EXPECT_EQ(other.ReadLightInfo(), LightSettings{});
  EXPECT_TRUE(other.ReadLightList().empty());
}

TEST_F(ProfileDataTest, DpiStagesMergeByIndex) {
  CMouseProfiledata data;
  Prepare(data, 1);
  std::vector<DpiStageRecord> stored(5);
  for (int i = 0; i < 5; ++i) {
    stored[i].active = 1;
    stored[i].SetDpiX(static_cast<uint16_t>(100 * (i + 1)));
  }
  data.WriteDpiStages(stored);
  data.LoadDeviceSection(profile_path_);  // nothing there: stored stages unchanged

  dir_.Write("game.json", R"({"Device": [null, {"DPIStages": {"StageActive": 2, "StageDPIs": [
      {"StageActive": 0, "StageDPIX": 1600, "StageDPIY": 1700, "StageXY": 1, "StageColorR": 255, "StageColorG": 1, "StageColorB": 2},
      {"StageDPIX": 3200}, {"StageDPIX": 6400}]}}]})");
  data.LoadDeviceSection(profile_path_);
  auto stages = data.ReadDpiStages();
  ASSERT_EQ(stages.size(), 5u);
  EXPECT_EQ(stages[0].DpiX(), 1600);
  EXPECT_EQ(stages[0].DpiY(), 1700);
  EXPECT_EQ(stages[0].active, 0);
  EXPECT_EQ(stages[0].xy, 1);
  EXPECT_EQ(stages[0].red, 255);
  EXPECT_EQ(stages[0].blue, 2);
  EXPECT_EQ(stages[1].DpiX(), 3200);
  EXPECT_EQ(stages[2].DpiX(), 6400);
  EXPECT_EQ(stages[3], stored[3]);
  EXPECT_EQ(stages[4], stored[4]);
  EXPECT_EQ(data.GetActiveStage(), 2);

  Json::Value seven(Json::arrayValue);
  for (int i = 0; i < 7; ++i) seven[i]["StageDPIX"] = 50 * i;
  Json::Value doc;
  doc["Device"][1]["DPIStages"]["StageDPIs"] = seven;
  WriteJsonFile(profile_path_, doc);
  data.LoadDeviceSection(profile_path_);
  stages = data.ReadDpiStages();
  ASSERT_EQ(stages.size(), 7u);
  EXPECT_EQ(stages[6].DpiX(), 300);
}

TEST_F(ProfileDataTest, WriteDpiStagesKeepsLaterElementsAndWritesIntegers) {
  dir_.Write("game.json", R"({"Device": [null, {"DPIStages": {"StageDPIs": [{}, {}, {"StageDPIX": 9}]}}]})");
  CMouseProfiledata data;
  Prepare(data, 1);
  data.LoadDeviceSection(profile_path_);
  DpiStageRecord r;
  r.active = 1;
  r.SetDpiX(0xFFFF);
  r.SetDpiY(0x8000);
  data.WriteDpiStages({r});
  ASSERT_TRUE(data.Save());
  Json::Value list = ReadJsonFile(profile_path_)["Device"][1]["DPIStages"]["StageDPIs"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["StageDPIX"], Json::Value(65535));
  EXPECT_EQ(list[0]["StageDPIY"], Json::Value(32768));
  EXPECT_TRUE(list[0]["StageActive"].isInt());
  EXPECT_EQ(list[2]["StageDPIX"], 9);
}

TEST_F(ProfileDataTest, PackedSystemStagesRoundTripAbove0x8000) {
  const std::array<uint32_t, 3> words = {0xFFFF8000u, 0x8001FFFFu, 0x00037FFFu};
  CMouseProfiledata mouse;
  CKeyboardProfiledata keyboard;
  Prepare(mouse, 1);
  Prepare(keyboard, 0);
  mouse.WriteSystemStages(words);
  keyboard.WriteSystemStages(words);
  ASSERT_TRUE(mouse.Save());
  ASSERT_TRUE(keyboard.Save());
  Json::Value doc = ReadJsonFile(profile_path_);
  EXPECT_EQ(doc["Device"][1]["SystemStages"]["MouseSpeed"], Json::Value(65535));
  EXPECT_EQ(doc["Device"][1]["SystemStages"]["DoubleClickTime"], Json::Value(32768));
  EXPECT_EQ(doc["Device"][1]["ReportStages"]["StageActive"], Json::Value(3));
  EXPECT_EQ(doc["Device"][0]["SystemStages"]["RepeatDelay"], Json::Value(65535));
  EXPECT_EQ(doc["Device"][0]["SystemStages"]["WinFlag"], Json::Value(3));

  CMouseProfiledata mouse2;
  CKeyboardProfiledata keyboard2;
  Prepare(mouse2, 1);
  Prepare(keyboard2, 0);
  mouse2.LoadDeviceSection(profile_path_);
  keyboard2.LoadDeviceSection(profile_path_);
  EXPECT_EQ(mouse2.ReadSystemStages(), words);
  EXPECT_EQ(keyboard2.ReadSystemStages(), words);
}

// The keys a save writes are the stored spellings, misspellings included, each record's whole set.
TEST_F(ProfileDataTest, SavedRecordsUseTheStoredSpellings) {
  CMouseProfiledata mouse;
  CKeyboardProfiledata keyboard;
  Prepare(mouse, 1);
  Prepare(keyboard, 0);
  mouse.WriteLightInfo(LightSettings{});
  mouse.WriteSystemStages({1, 2, 3});
  mouse.WriteDpiStages({DpiStageRecord{}});
  keyboard.WriteSystemStages({1, 2, 3});
  ASSERT_TRUE(mouse.Save());
  ASSERT_TRUE(keyboard.Save());
  Json::Value doc = ReadJsonFile(profile_path_);
  using Names = std::vector<std::string>;
  EXPECT_EQ(doc["Device"][1]["LightInfo"].getMemberNames(),
            (Names{"Blue", "Direction", "Green", "Light", "MultiColor", "Red", "SelectItem", "Speed"}));
  EXPECT_EQ(doc["Device"][1]["SystemStages"].getMemberNames(),
            (Names{"DoubleClickTime", "MouseSpeed", "PointerPrecision", "ScorllPage", "WheelScorlllinse"}));
  EXPECT_EQ(doc["Device"][1]["DPIStages"]["StageDPIs"][0].getMemberNames(),
            (Names{"StageActive", "StageColorB", "StageColorG", "StageColorR", "StageDPIX", "StageDPIY", "StageXY"}));
  EXPECT_EQ(doc["Device"][0]["SystemStages"].getMemberNames(),
            (Names{"Key6Flag", "PollingRate", "Repeat", "RepeatDelay", "WFlag", "WinFlag"}));
}

TEST_F(ProfileDataTest, LightInfoIsReplacedWholeAndFlagsReadAsBooleans) {
  dir_.Write("game.json",
             R"({"Device": [{"LightInfo": {"SelectItem": 2, "MultiColor": 2, "Direction": 5, "Extra": "x"}}]})");
  CBasicProfiledata data;
  Prepare(data, 0);
  data.LoadDeviceSection(profile_path_);
  LightSettings light = data.ReadLightInfo();
  EXPECT_EQ(light.colour_cycle, 1);
  EXPECT_EQ(light.direction, 1);
  data.WriteLightInfo(light);
  EXPECT_EQ(
      data.GetSection()["LightInfo"],
      Parse(
          R"({"SelectItem": 2, "Light": 0, "Speed": 0, "MultiColor": 1, "Direction": 1, "Red": 0, "Green": 0, "Blue": 0})"));
}

TEST_F(ProfileDataTest, KeyAndLedListsReadInOrder) {
  dir_.Write("game.json", R"({"Device": [{"KeyList": [{"Assignment": 1193046, "DefaultAssignment": 65793}, {}],
      "LightList": [null, {"LEDREGMode": 3, "red": 9, "LEDMultiColor": 4}]}]})");
  CBasicProfiledata data;
  Prepare(data, 0);
  data.LoadDeviceSection(profile_path_);
  auto keys = data.ReadKeyList();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].assignment[0], 0x12);
  EXPECT_EQ(keys[0].assignment[1], 0x34);
  EXPECT_EQ(keys[0].assignment[2], 0x56);
  EXPECT_EQ(keys[0].DefaultAssignment(), 0x010101u);
  EXPECT_EQ(keys[1].key_index, 1);
  EXPECT_EQ(keys[1].key_index2, 1);
  auto leds = data.ReadLightList();
  ASSERT_EQ(leds.size(), 2u);
  EXPECT_EQ(leds[0].enabled, 0);
  EXPECT_EQ(leds[1].enabled, 1);
  EXPECT_EQ(leds[1].kind, 3);
  EXPECT_EQ(leds[1].colour_cycle, 1);
  EXPECT_EQ(leds[1].red, 9);
}

TEST_F(ProfileDataTest, CustomEffectStepsComeFromASafelyNamedLightFile) {
  const std::string user = GetUserDataFolder();
  test::TempDir unused;
  std::filesystem::path light = std::filesystem::path(user) / "2019_07_05_09_03_08_042.light";
  {
    Json::Value file;
    file["LEDEffectList"][0] = Parse(R"({"LEDREGMode": 2, "LEDBrightness": 3, "LEDSpeed": 1, "LEDDirection": 1,
        "LEDMultiColor": 0, "red": 10, "green": 20, "blue": 30, "Time": 1500, "Cyle": 2})");
    file["LEDEffectList"][1] = Parse(R"({"LEDREGMode": 4, "Time": -1})");
    ASSERT_TRUE(WriteJsonFile(light, file));
  }
  dir_.Write("game.json", R"({"Device": [{"LightInfo": {"SelectItem": 1}}]})");
  struct Case {
    const char* guid;
    size_t steps;
  } cases[] = {{"2019_07_05_09_03_08_042", 2},
               {"../Dovra/2019_07_05_09_03_08_042", 0},
               {"..", 0},
               {"a/b", 0},
               {"a\\b", 0},
               {"", 0},
               {"absent", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guid);
    Json::Value config;
    config["LightInfo"][0][0]["Guid"] = "other";
    config["LightInfo"][0][1]["Guid"] = c.guid;
    auto config_path = dir_ / "krevo_light.config";
    WriteJsonFile(config_path, config);
    CBasicProfiledata data;
    Prepare(data, 0);
    data.LoadDeviceSection(profile_path_);
    data.LoadConfigJson(config_path.string());
    data.ReadLightInfo();
    TraceCapture trace;
    auto steps = data.ReadCustomEffectSteps();
    ASSERT_EQ(steps.size(), c.steps);
    if (c.steps) {
      EXPECT_EQ(steps[0].kind, 2);
      EXPECT_EQ(steps[0].brightness, 3);
      EXPECT_EQ(steps[0].blue, 30);
      EXPECT_EQ(steps[0].time, 1500);
      EXPECT_EQ(steps[0].cyle, 2);
      EXPECT_EQ(steps[1].time, -1);
    }
    if (std::string(c.guid).find_first_of("/\\") != std::string::npos || std::string(c.guid) == "..") {
      EXPECT_TRUE(trace.Contains("refused"));
    }
  }
}

TEST_F(ProfileDataTest, OutOfRangeIndexNeitherReadsNorWrites) {
  CBasicProfiledata data;
  Prepare(data, 100000);
  EXPECT_TRUE(data.LoadDeviceSection(profile_path_).isNull());
  EXPECT_FALSE(data.Save());
  EXPECT_FALSE(std::filesystem::exists(profile_path_));
}

// A document with text that is not UTF-8 (here "café" in Latin-1) is kept aside before the first
// rewrite, since jsoncpp would write that text back as U+FFFD.
TEST_F(ProfileDataTest, TextThatIsNotUtf8IsKeptAsideBeforeTheFirstRewrite) {
  const std::string latin1 = "{\"Device\": [{\"Name\": \"caf\xE9\"}, {\"LightInfo\": {\"Light\": 1}}]}";
  dir_.Write("game.json", latin1);
  JsonFileStatus status = JsonFileStatus::Ok;
  EXPECT_TRUE(ReadJsonFileEx(profile_path_, &status).isObject());  // it still reads
  EXPECT_EQ(status, JsonFileStatus::NotUtf8);
  CMouseProfiledata mouse;
  Prepare(mouse, 1);
  ASSERT_TRUE(mouse.WriteDevice(Parse(R"({"LightInfo": {"Light": 2}})"), profile_path_));
  auto aside = KeptAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFileText(aside[0]), latin1);
  // Once rewritten the document is UTF-8, and later saves keep nothing aside.
  ASSERT_TRUE(mouse.WriteDevice(Parse(R"({"LightInfo": {"Light": 3}})"), profile_path_));
  EXPECT_EQ(KeptAside().size(), 1u);
  // Valid UTF-8, a real U+FFFD included, is no reason to keep anything aside.
  dir_.Write("game.json", "{\"Device\": [{\"Name\": \"caf\xC3\xA9 \xEF\xBF\xBD\"}]}");
  ReadJsonFileEx(profile_path_, &status);
  EXPECT_EQ(status, JsonFileStatus::Ok);
  ASSERT_TRUE(mouse.WriteDevice(Parse(R"({"LightInfo": {"Light": 4}})"), profile_path_));
  EXPECT_EQ(KeptAside().size(), 1u);
  EXPECT_EQ(JsonString(JsonAt(JsonArray(ReadJsonFile(profile_path_), "Device"), 0), "Name"),
            "caf\xC3\xA9 \xEF\xBF\xBD");
}

// Two writers of one document, each saving its own section: after every save of one, the other's
// section holds at least everything the other had saved by then.
TEST_F(ProfileDataTest, SavesOfOneDocumentAtOnceLoseNoSection) {
  constexpr int kSaves = 30;
  std::atomic<int> saved[2] = {0, 0};
  std::atomic<int> lost{0};
  auto writer = [&](int index) {
    CBasicProfiledata data;
    Prepare(data, index);
    Json::Value section(Json::objectValue);
    for (int i = 0; i < kSaves; ++i) {
      section["k" + std::to_string(i)] = i;
      const int other_saved = saved[1 - index].load();
      if (!data.WriteDevice(section, profile_path_)) ++lost;
      saved[index] = i + 1;
      Json::Value other = JsonAt(JsonArray(ReadJsonFile(profile_path_), "Device"), static_cast<size_t>(1 - index));
      if (other_saved > 0 && !other.isMember("k" + std::to_string(other_saved - 1))) ++lost;
    }
  };
  std::thread a(writer, 0), b(writer, 1);
  a.join();
  b.join();
  EXPECT_EQ(lost, 0);
  Json::Value doc = ReadJsonFile(profile_path_);
  EXPECT_EQ(doc["Device"][0].size(), static_cast<unsigned>(kSaves));
  EXPECT_EQ(doc["Device"][1].size(), static_cast<unsigned>(kSaves));
}

}  // namespace
}  // namespace kavulo
