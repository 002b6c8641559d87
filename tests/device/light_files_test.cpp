// Light effect files and the swatch file: round trips, hostile and broken files, the forms other
// writers leave behind, and each swatch writer keeping to its own keys.
#include <gtest/gtest.h>

#include "device/colour_options.h"
#include "device/json_file.h"
#include "device/light_files.h"
#include "platform/core/trace.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

class LightFilesTest : public ::testing::Test {
 protected:
  std::string folder() const { return dir.path().string() + "/"; }
  test::TempDir dir;
};

TEST_F(LightFilesTest, ALightFileRoundTripsWithMembersWeDoNotKnow) {
  LightFile file{"2021_11_30_08_05_09_042", "Sunset", {}};
  LightEffectStep step;
  step.kind = 4;
  step.brightness = 1;
  step.speed = 2;
  step.direction = 1;
  step.red = 255;
  step.green = 114;
  step.time = 5000;
  step.cyle = 1;
  file.steps.push_back(LightStepJson(step, 999));
  Json::Value foreign = LightStepJson(step, 3);
  foreign["Shared"] = "cloud";
  file.steps.push_back(foreign);
  ASSERT_TRUE(WriteLightFile(folder(), file));

  const std::optional<LightFile> back = ReadLightFile(folder(), file.guid);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "Sunset");
  ASSERT_EQ(back->steps.size(), 2u);
  EXPECT_EQ(back->steps[1]["Shared"].asString(), "cloud");
  const LightEffectStep s = ReadLightStep(back->steps[0]);
  EXPECT_EQ(s.kind, 4);
  EXPECT_EQ(s.brightness, 1);
  EXPECT_EQ(s.speed, 2);
  EXPECT_EQ(s.direction, 1);
  EXPECT_EQ(s.colour_cycle, 0);
  EXPECT_EQ(s.red, 255);
  EXPECT_EQ(s.green, 114);
  EXPECT_EQ(s.time, 5000);
  EXPECT_EQ(s.cyle, 1);
  EXPECT_EQ(ReadLightStepRepeat(back->steps[0]), 999);
  // Stored as the editor writes it: booleans for the two flags, all twelve members.
  const Json::Value stored = ReadJsonFile(dir / "2021_11_30_08_05_09_042.light");
  EXPECT_TRUE(stored["LEDEffectList"][0]["LEDDirection"].isBool());
  EXPECT_EQ(stored["LEDEffectList"][0].size(), 12u);
  EXPECT_EQ(stored["Guid"].asString(), file.guid);
}

TEST_F(LightFilesTest, AnEffectWithoutStepsHasNoStepList) {
  ASSERT_TRUE(WriteLightFile(folder(), {"g1", "Empty", {}}));
  const Json::Value stored = ReadJsonFile(dir / "g1.light");
  EXPECT_FALSE(stored.isMember("LEDEffectList"));
  EXPECT_EQ(stored.size(), 2u);
  const auto back = ReadLightFile(folder(), "g1");
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->steps.empty());
}

// Flags written as integers by other programs, members missing or of the wrong type.
TEST_F(LightFilesTest, StepsReadEveryFormTheirWritersUse) {
  struct Case {
    const char* json;
    uint8_t direction, cycle, red;
    int time;
  } cases[] = {
      {R"({"LEDDirection": 1, "LEDMultiColor": 0, "red": 7, "Time": 20})", 1, 0, 7, 20},
      {R"({"LEDDirection": 0, "LEDMultiColor": 5})", 0, 1, 0, 0},
      {R"({"LEDDirection": true, "LEDMultiColor": false})", 1, 0, 0, 0},
      {R"({"LEDDirection": "yes", "red": "255", "Time": [1]})", 0, 0, 0, 0},
      {R"({})", 0, 0, 0, 0},
      {R"([1, 2])", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(c.json, v));
    const LightEffectStep s = ReadLightStep(v);
    EXPECT_EQ(s.direction, c.direction);
    EXPECT_EQ(s.colour_cycle, c.cycle);
    EXPECT_EQ(s.red, c.red);
    EXPECT_EQ(s.time, c.time);
  }
}

TEST_F(LightFilesTest, GuidsThatAreNoPlainFileNamesOpenAndWriteNothing) {
  dir.Write("secret.light", R"({"LEDEffectList": [{"red": 1}]})");
  for (const char* guid : {"../secret", "..", "a/b", "a\\b", "", "c:x", "sub/../secret"}) {
    SCOPED_TRACE(guid);
    TraceCapture trace;
    EXPECT_EQ(LightFilePath(folder(), guid), "");
    EXPECT_FALSE(ReadLightFile(folder() + "sub/", guid));
    EXPECT_FALSE(WriteLightFile(folder(), {guid, "x", {}}));
    EXPECT_TRUE(trace.Contains("refused"));
  }
  EXPECT_EQ(ReadJsonFile(dir / "secret.light")["LEDEffectList"][0]["red"].asInt(), 1);
}

TEST_F(LightFilesTest, BrokenAndMissingLightFilesAreEffectsWithoutSteps) {
  dir.Write("broken.light", "{\"LEDEffectList\": [");
  dir.Write("wrong.light", R"({"LEDEffectList": {"red": 1}, "LightName": 3})");
  dir.Write("zero.light", std::string("\0\0", 2));
  for (const char* guid : {"broken", "wrong", "zero", "absent"}) {
    SCOPED_TRACE(guid);
    const auto file = ReadLightFile(folder(), guid);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->steps.empty());
    EXPECT_EQ(file->name, "");
  }
  // A write over a broken file keeps the broken one aside.
  ASSERT_TRUE(WriteLightFile(folder(), {"broken", "Fixed", {}}));
  EXPECT_EQ(ReadJsonFile(dir / "broken.light")["LightName"].asString(), "Fixed");
}

TEST_F(LightFilesTest, LibraryEntriesKeepTheirPlacesAndTheRestOfTheDocument) {
  Json::Value library;
  ASSERT_TRUE(Json::Reader().parse(
      R"({"LightInfo": [null, [{"Guid": "a", "LightName": "A", "Extra": 1}, 7, {"Guid": "c"}]], "Other": true})",
      library));
  EXPECT_TRUE(ReadLightLibraryEntries(library, 0).empty());
  EXPECT_TRUE(ReadLightLibraryEntries(library, 5).empty());
  const auto entries = ReadLightLibraryEntries(library, 1);
  ASSERT_EQ(entries.size(), 3u) << "a stray element still holds its effect number";
  EXPECT_EQ(entries[0].stored["Extra"].asInt(), 1);
  EXPECT_EQ(entries[1].guid, "");
  EXPECT_EQ(entries[2].guid, "c");
  EXPECT_EQ(entries[2].name, "") << "an entry without a name is still an entry";

  Json::Value list(Json::arrayValue);
  list.append(entries[2].stored);
  StoreLightLibraryEntries(library, 3, list);
  EXPECT_TRUE(library["Other"].asBool());
  EXPECT_EQ(library["LightInfo"][1].size(), 3u);
  EXPECT_TRUE(library["LightInfo"][2].isNull());
  EXPECT_EQ(library["LightInfo"][3][0]["Guid"].asString(), "c");
  Json::Value not_an_object(Json::arrayValue);
  StoreLightLibraryEntries(not_an_object, 0, Json::Value());
  EXPECT_TRUE(not_an_object.isObject());
}

TEST_F(LightFilesTest, DefaultNamesKeepTheirNumbersWhenHidden) {
  Json::Value defaults;
  ASSERT_TRUE(Json::Reader().parse(
      R"({"AreaLightName": [[{"LightName": "a", "visible": true}, {"LightName": "b"}, {"LightName": "c", "visible": false},
          {"visible": 1}]]})",
      defaults));
  const auto names = ReadLightNames(defaults, LightJson::kAreaLightName, 0);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_TRUE(names[0].visible);
  EXPECT_FALSE(names[1].visible);
  EXPECT_FALSE(names[2].visible);
  EXPECT_EQ(names[3].name, "");
  EXPECT_TRUE(ReadLightNames(defaults, LightJson::kDefaultLightName, 0).empty());
}

TEST(LightSliders, PositionsLevelsAndSnapping) {
  const int brightness[] = {7, 14, 22, 29};
  const int speed[] = {9, 19, 29};
  for (int level = 0; level < 4; ++level) {
    EXPECT_EQ(BrightnessSliderPosition(level), brightness[level]);
    EXPECT_EQ(BrightnessLevelAt(brightness[level]), level);
  }
  for (int level = 0; level < 3; ++level) {
    EXPECT_EQ(SpeedSliderPosition(level), speed[level]);
    EXPECT_EQ(SpeedLevelAt(speed[level]), level);
  }
  EXPECT_EQ(BrightnessSliderPosition(9), 7);
  EXPECT_EQ(SpeedSliderPosition(-1), 9);
  EXPECT_EQ(BrightnessLevelAt(10), 0) << "only exact positions read as levels";
  EXPECT_EQ(SpeedLevelAt(20), 0);
  const std::pair<int, int> snaps[] = {{0, 7}, {7, 7}, {8, 14}, {14, 14}, {15, 22}, {23, 29}, {40, 29}};
  for (auto [in, out] : snaps) EXPECT_EQ(SnapBrightnessSlider(in), out) << in;
  const std::pair<int, int> speed_snaps[] = {{0, 9}, {9, 9}, {10, 19}, {19, 19}, {20, 29}, {29, 29}};
  for (auto [in, out] : speed_snaps) EXPECT_EQ(SnapSpeedSlider(in), out) << in;
}

TEST(SwatchColours, ParseStopsAtTheFirstCharacterThatIsNoHexDigit) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"FF0099FF", 0xFF0099FF}, {"ff00ff00", 0xFF00FF00}, {"", 0}, {"12zz", 0x12}, {"zz12", 0},
      {"1FF0099FF", 0xFF0099FF}};
  for (auto [text, colour] : cases) EXPECT_EQ(ParseSwatchColour(text), colour) << text;
}

TEST_F(LightFilesTest, EachSwatchWriterRewritesOnlyItsOwnKeys) {
  const std::string path = folder() + kColourOptionFileName;
  dir.Write(
      kColourOptionFileName,
      R"({"coloroptioninfo": {"palletDialogcoloroption": [{"color": "FF112233"}], "palletDialogcoloroption_selectitem": 9,
                "devciecoloroption_selectitem": 2}, "Top": 1})");
  ASSERT_TRUE(SaveSwatchRows(path, {{ColourOptionJson::kDefaultRow, std::vector<uint32_t>(13, 0xFFFF0000), 4},
                                    {ColourOptionJson::kAreaRow, std::vector<uint32_t>(13, 0xFF00FF00), 12}}));
  const Json::Value doc = ReadJsonFile(path);
  EXPECT_EQ(doc["Top"].asInt(), 1);
  EXPECT_EQ(doc["coloroptioninfo"]["palletDialogcoloroption"][0]["color"].asString(), "FF112233");
  EXPECT_EQ(doc["coloroptioninfo"]["palletDialogcoloroption_selectitem"].asInt(), 9);
  EXPECT_EQ(doc["coloroptioninfo"]["devciecoloroption_selectitem"].asInt(), 2);
  EXPECT_EQ(doc["coloroptioninfo"]["defaultcoloroption"][12]["color"].asString(), "FFFF0000");
  EXPECT_EQ(doc["coloroptioninfo"]["areacoloroption_selectitem"].asInt(), 12);
  EXPECT_FALSE(doc["coloroptioninfo"].isMember("coloroption"));

  const SwatchRow pallet = ReadSwatchRow(doc, ColourOptionJson::kPalletDialogRow, 14);
  EXPECT_EQ(pallet.colours[0], 0xFF112233u);
  EXPECT_FALSE(pallet.colours[1]);
  EXPECT_EQ(pallet.selected, 9);
  const SwatchRow step = ReadSwatchRow(doc, ColourOptionJson::kStepRow, 13);
  EXPECT_FALSE(step.selected);
}

TEST_F(LightFilesTest, ABrokenSwatchFileIsKeptAsideAndStartedAfresh) {
  const std::string path = folder() + kColourOptionFileName;
  dir.Write(kColourOptionFileName, "{\"coloroptioninfo\": ");
  EXPECT_FALSE(ReadSwatchRow(ReadJsonFile(path), ColourOptionJson::kStepRow, 13).selected);
  ASSERT_TRUE(SaveSwatchRows(path, {{ColourOptionJson::kStepRow, std::vector<uint32_t>(13, 1), 3}}));
  EXPECT_EQ(ReadJsonFile(path)["coloroptioninfo"]["coloroption_selectitem"].asInt(), 3);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u) << "the broken file was kept beside the new one";
}

}  // namespace
}  // namespace kavulo
