// The shipped default-data folder, read through the program's own readers: every file the first
// start seeds from is there, valid and complete.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "device/device_tables.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/profile_data.h"
#include "platform/core/files.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kavulo::DeviceKindTable;
using kavulo::DeviceOptionTable;
using kavulo::JsonArray;
using kavulo::JsonAt;
using kavulo::JsonGet;
using kavulo::ReadJsonFile;

const fs::path kDefaultData = KAVULO_DEFAULT_DATA_DIR;
const std::string kSkin = KAVULO_SKIN_DIR;

const std::vector<std::string> kProfiles = {
    "Default_Game1.json",      "Default_Game2.json",      "Default_Game3.json",     "Default_Game4.json",
    "Default_Game5.json",      "DefaultGame.json",        "DefaultQ740Game.json",   "vigil_oxas.json",
    "special_game_mode1.json", "special_game_mode2.json", "special_game_mode3.json"};

// The option row whose profile section is `section`.
size_t RowOfSection(int section) {
  for (size_t r = 0; r < DeviceOptionTable.size(); ++r)
    if (DeviceOptionTable[r].profile_section == section) return r;
  ADD_FAILURE() << "no option row for section " << section;
  return 0;
}

// Every light mode of a kind has a name: keyboard 16, mouse 9, pad 10, headset 5, hub 6.
size_t LightModeCount(int device_type) {
  switch (device_type) {
    case 1:
      return 16;
    case 2:
      return 9;
    case 3:
      return 10;
    case 4:
      return 5;
    default:
      return 6;
  }
}

std::set<std::string> LanguageKeys(const std::string& file) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file((kSkin + file).c_str())) << file;
  std::set<std::string> keys;
  for (pugi::xml_node n : doc.document_element().children("Text")) keys.insert(n.attribute("id").value());
  return keys;
}

TEST(DefaultDataTest, HoldsExactlyTheFilesTheProgramSeedsAndReads) {
  std::set<std::string> expected(kProfiles.begin(), kProfiles.end());
  for (const char* f : {"krevo_gm.config", "krevo_gm_Q740.config", "krevo_special_gm.config", "soft_ver.json",
                        "Language.config", "krevo_default_light.json"})
    expected.insert(f);
  std::set<std::string> present;
  for (const auto& e : fs::directory_iterator(kDefaultData)) present.insert(e.path().filename().string());
  EXPECT_EQ(present, expected);
  for (const std::string& f : expected) EXPECT_FALSE(ReadJsonFile(kDefaultData / f).isNull()) << f;
}

TEST(DefaultDataTest, EveryProfileHasACompleteSectionForEveryDevice) {
  kavulo::test::TempDir dir;
  for (const std::string& name : kProfiles) {
    SCOPED_TRACE(name);
    // The readers repair what they lack by writing; they work on a copy, so a gap shows as a
    // difference and the shipped folder is never written.
    fs::copy_file(kDefaultData / name, dir / name);
    const fs::path path = dir / name;
    const Json::Value before = ReadJsonFile(path);
    for (int section = 0; section < static_cast<int>(DeviceOptionTable.size()); ++section) {
      SCOPED_TRACE(section);
      const size_t row = RowOfSection(section);
      const int type = DeviceOptionTable[row].device_type;
      const auto& kind = DeviceKindTable[row];
      std::unique_ptr<kavulo::CBasicProfiledata> data;
      if (type == 1)
        data = std::make_unique<kavulo::CKeyboardProfiledata>();
      else if (type == 2)
        data = std::make_unique<kavulo::CMouseProfiledata>();
      else
        data = std::make_unique<kavulo::CBasicProfiledata>();
      data->SetDeviceIndex(section);
      data->SetProfilePath(path.string());
      data->SetDefaultProfilePath((dir / "absent.json").string());
      ASSERT_TRUE(data->LoadDeviceSection(path.string()).isObject());
      kavulo::LightSettings light = data->ReadLightInfo();
      EXPECT_LT(light.mode, LightModeCount(type));
      EXPECT_LE(light.brightness, 3);
      EXPECT_LE(light.speed, 2);
      EXPECT_EQ(data->ReadLightList().size(), static_cast<size_t>(kind.led_count));
      std::vector<kavulo::KeyListRecord> keys = data->ReadKeyList();
      ASSERT_EQ(keys.size(), static_cast<size_t>(kind.key_count));
      for (const auto& k : keys) EXPECT_EQ(k.Assignment(), k.DefaultAssignment());
      if (type == 1) {
        auto stages = static_cast<kavulo::CKeyboardProfiledata&>(*data).ReadSystemStages();
        EXPECT_LE(stages[0] >> 16, 3u);  // repeat-delay index
        EXPECT_LE(stages[1] >> 16, 3u);  // polling-rate index
        // The first key is Escape, the keys are distinct where they are keys at all.
        EXPECT_EQ(keys[0].Assignment(), 0x200029u);
        std::set<uint32_t> distinct;
        for (const auto& k : keys) {
          if (k.Assignment() == 0) continue;
          EXPECT_TRUE(distinct.insert(k.Assignment()).second) << std::hex << k.Assignment();
        }
      } else if (type == 2) {
        auto& mouse = static_cast<kavulo::CMouseProfiledata&>(*data);
        std::vector<kavulo::DpiStageRecord> dpi = mouse.ReadDpiStages();
        ASSERT_EQ(dpi.size(), 5u);
        EXPECT_LT(mouse.GetActiveStage(), 5);
        for (const auto& st : dpi) {
          EXPECT_EQ(st.active, 1);
          EXPECT_GT(st.DpiX(), 0);
        }
        auto stages = mouse.ReadSystemStages();
        EXPECT_LE(stages[2] >> 16, 4u);  // report-rate index
        EXPECT_TRUE(mouse.ReadCorrectInfo().empty());
        EXPECT_EQ(keys[0].Assignment(), 0x100100u);  // left button
      }
    }
    EXPECT_EQ(ReadJsonFile(path), before);  // nothing needed repairing
    const Json::Value doc = ReadJsonFile(path);
    for (const char* list : {"KeyValueList", "KeyValueList1", "KeyValueList2"}) {
      ASSERT_EQ(JsonArray(doc, list).size(), 3u) << list;
      for (const auto& v : JsonArray(doc, list)) EXPECT_TRUE(JsonGet(v, "value").isInt());
    }
    for (const char* text : {"game_mode", "game_uuid", "AppName", "GameImagePath", "AppPath"})
      EXPECT_TRUE(JsonGet(doc, text).isString()) << text;
    EXPECT_TRUE(JsonGet(doc, "AppLink").isBool());
  }
}

// The game-mode lists: five hardware entries at the head whose profiles ship, a game library
// of at least one entry, the four special modes and the advisor's settings.
TEST(DefaultDataTest, GameModeListsNameProfilesThatShip) {
  const Json::Value gm = ReadJsonFile(kDefaultData / "krevo_gm.config");
  const Json::Value& entries = JsonArray(gm, "gamemodeinfo");
  ASSERT_GE(entries.size(), 5u);
  for (Json::ArrayIndex i = 0; i < 5; ++i) {
    EXPECT_TRUE(kavulo::JsonBool(entries[i], "GamePosition"));
    EXPECT_EQ(kavulo::JsonString(entries[i], "game_uuid"), "Default_Game" + std::to_string(i + 1));
    EXPECT_FALSE(kavulo::JsonString(entries[i], "game_mode").empty());
  }
  EXPECT_LT(kavulo::JsonInt(gm, "GmHardwareSelectIndex"), 5);

  const Json::Value library = ReadJsonFile(kDefaultData / "krevo_gm_Q740.config");
  const std::string uuid = kavulo::JsonString(JsonAt(JsonArray(library, "gamemodeinfo"), 0), "game_uuid");
  // The first start writes "<game_uuid>.json" into the user folder: a plain, safe name.
  EXPECT_TRUE(kavulo::IsSafeFileName(uuid + ".json")) << uuid;

  const Json::Value special = ReadJsonFile(kDefaultData / "krevo_special_gm.config");
  const Json::Value& kinds = JsonArray(special, "gamemodeinfo");
  ASSERT_EQ(kinds.size(), 4u);
  const char* files[] = {"vigil_oxas", "special_game_mode1", "special_game_mode2", "special_game_mode3"};
  for (Json::ArrayIndex k = 0; k < 4; ++k) {
    EXPECT_EQ(kavulo::JsonString(kinds[k], "game_uuid"), files[k]);
    EXPECT_TRUE(fs::exists(kDefaultData / (std::string(files[k]) + ".json")));
  }
  const Json::Value& advisor = kavulo::JsonMember(special, "VigilOxasInfo");
  EXPECT_TRUE(JsonGet(advisor, "ActivateVigilOxas").isBool());
  EXPECT_TRUE(JsonGet(advisor, "StarteVigilOxas").isBool());
  ASSERT_EQ(JsonArray(advisor, "VigilOxasSense").size(), 5u);
  for (const auto& s : JsonArray(advisor, "VigilOxasSense")) EXPECT_TRUE(JsonGet(s, "SenseFlags").isBool());
  EXPECT_EQ(kavulo::JsonInt(advisor, "VigilOxaswHour"), 9);
  EXPECT_EQ(kavulo::JsonInt(advisor, "VigilOxaswMinute"), 0);

  EXPECT_EQ(kavulo::JsonString(ReadJsonFile(kDefaultData / "soft_ver.json"), "soft_ver"), "0103.13");
}

// Languages at the indexes the fonts expect (0 Simplified Chinese, 1 English, 2 Traditional
// Chinese), each loadable, each translating every key the others have.
TEST(DefaultDataTest, LanguagesLoadAndTranslateTheSameKeys) {
  const Json::Value config = ReadJsonFile(kDefaultData / "Language.config");
  const Json::Value& languages = JsonArray(config, "Language");
  ASSERT_EQ(languages.size(), 3u);
  const std::vector<std::pair<std::string, int>> expected = {{"zh_CN", 2052}, {"en", 1033}, {"zh_TW", 1028}};
  DuiLib::CPaintManagerUI::SetResourcePath(kSkin.c_str());
  std::set<std::string> first_keys;
  for (Json::ArrayIndex i = 0; i < languages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kavulo::JsonString(languages[i], "Language_name"), expected[i].first);
    EXPECT_EQ(kavulo::JsonInt(languages[i], "Language_ID"), expected[i].second);
    const std::string file = kavulo::JsonString(languages[i], "Language_file");
    EXPECT_TRUE(DuiLib::CResourceManager::GetInstance().LoadLanguage(file.c_str()));
    std::string slashed = file;
    for (char& c : slashed)
      if (c == '\\') c = '/';
    std::set<std::string> keys = LanguageKeys(slashed);
    if (i == 0)
      first_keys = keys;
    else
      EXPECT_EQ(keys, first_keys);
  }
  DuiLib::CPaintManagerUI::SetResourcePath("");
  DuiLib::CResourceManager::GetInstance().Release();
}

TEST(DefaultDataTest, EveryDeviceHasItsLightNamesAndEveryNameIsTranslated) {
  const Json::Value lights = ReadJsonFile(kDefaultData / "krevo_default_light.json");
  const std::set<std::string> keys = LanguageKeys("lang/en.xml");
  for (const char* member : {"DefaultLightName", "AreaLightName", "CustomLightName"})
    ASSERT_EQ(JsonArray(lights, member).size(), DeviceOptionTable.size()) << member;
  for (int section = 0; section < static_cast<int>(DeviceOptionTable.size()); ++section) {
    SCOPED_TRACE(section);
    const int type = DeviceOptionTable[RowOfSection(section)].device_type;
    const Json::Value& names = JsonAt(JsonArray(lights, "DefaultLightName"), section);
    EXPECT_EQ(names.size(), LightModeCount(type));
    // The area effects and step modes the lighting engine plays for the kind, in its order.
    const size_t areas = type == 1 ? 6 : 5;
    const size_t steps = type == 1 ? 7 : type == 2 || type == 6 ? 6 : type == 4 ? 4 : 5;
    EXPECT_EQ(JsonAt(JsonArray(lights, "AreaLightName"), section).size(), areas);
    EXPECT_EQ(JsonAt(JsonArray(lights, "CustomLightName"), section).size(), steps);
    for (const char* member : {"DefaultLightName", "AreaLightName", "CustomLightName"})
      for (const auto& n : JsonAt(JsonArray(lights, member), section)) {
        const std::string name = kavulo::JsonString(n, "LightName");
        EXPECT_TRUE(keys.count(name)) << name;
        EXPECT_TRUE(kavulo::JsonBool(n, "visible")) << name << " is shown";
      }
  }
}

}  // namespace
