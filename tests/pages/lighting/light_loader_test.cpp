// Loading a kind's light settings from the shown profile, the light library and the user light
// files, in a private user data folder.
#include <json/json.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "device/headset_audio.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/outside/outside_library.h"
#include "tests/pages/lighting/lighting_fixture.h"
#include "tests/support/temp_dir.h"

namespace kavulo::test {
namespace {

class StubHost : public LightingHost {
 public:
  explicit StubHost(std::string folder) : folder_(std::move(folder)) {}
  std::string UserDataFolder() override { return folder_; }
  std::string ShownProfileName() override { return stem; }
  void ShowProfileMissing() override { ++missing; }
  bool IsHeadsetLightOpen() override { return headset_open; }
  std::mutex& HeadsetLock() override { return lock_; }
  std::span<LedEffectEntry> LedEntries(LightKind kind) override {
    return kind == LightKind::Keyboard ? std::span<LedEffectEntry>(keyboard_leds) : std::span<LedEffectEntry>();
  }
  std::string stem = "gm1";
  std::array<LedEffectEntry, 126> keyboard_leds{};
  int missing = 0;
  bool headset_open = false;

 private:
  std::string folder_;
  std::mutex lock_;
};

Json::Value Parse(const std::string& text) {
  Json::Value v;
  std::istringstream in(text);
  Json::CharReaderBuilder b;
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(b, in, &v, &errors)) << errors;
  return v;
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint8_t Byte(const SoftLightState& s, size_t i) { return s.bytes[i].load(); }

class LightLoaderTest : public LightingTest {
 protected:
  // A profile whose five sections carry `info` as their "LightInfo".
  void WriteProfile(const std::string& info, const std::string& keyboard_list = "null") {
    dir_.Write("gm1.json", R"({"Device": [{"LightInfo": )" + info + R"(, "LightList": )" + keyboard_list +
                               R"(}, {"LightInfo": )" + info + R"(}, {"LightInfo": )" + info +
                               R"(, "LightList": [{"LEDREGMode": 1}]}, {"LightInfo": )" + info +
                               R"(}, {"LightInfo": )" + info + "}]}");
  }
  LightLoad Load(LightKind kind) { return engine_.LoadLightSettings(kind, host_); }
  SoftLightState& State(LightKind kind) { return states_[static_cast<size_t>(kind)]; }
  Json::Value Document(LightKind kind) {
    auto& d = engine_.light_document(kind);
    std::lock_guard lock(d.lock);
    return d.document;
  }

  TempDir dir_;
  StubHost host_{dir_.path().string() + "/"};
};

TEST_F(LightLoaderTest, LightInfoFillsTheStateWithinTheTables) {
  WriteProfile(
      R"({"SelectItem": 16, "Light": 7, "Speed": 5, "Direction": true, "MultiColor": true,
          "Red": 300, "Green": 20, "Blue": 30})");
  const std::string before = ReadText(dir_ / "gm1.json");
  const LightLoad load = Load(LightKind::Keyboard);
  ASSERT_TRUE(load.profile_read);
  const SoftLightState& s = State(LightKind::Keyboard);
  const uint8_t expected[] = {16, 3, 2, 1, 1, 44, 20, 30};  // 300 keeps its low byte
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Byte(s, 1 + i), expected[i]) << "byte " << 1 + i;
  // The settings image keeps a user light's mode as 0, the rest as loaded.
  EXPECT_EQ(load.image.mode, 0);
  EXPECT_EQ(load.image.brightness, 3);
  EXPECT_EQ(load.image.red, 44);
  EXPECT_EQ(ReadText(dir_ / "gm1.json"), before);  // the file is never touched
  // The mouse's image stores modes from 9 as 0; a missing key reads as 0.
  WriteProfile(R"({"SelectItem": 9, "Light": 1})");
  const LightLoad mouse = Load(LightKind::Mouse);
  EXPECT_EQ(Byte(State(LightKind::Mouse), 1), 9);
  EXPECT_EQ(mouse.image.mode, 0);
  EXPECT_EQ(Byte(State(LightKind::Mouse), 3), 0);
  WriteProfile(R"({"SelectItem": 8})");
  EXPECT_EQ(Load(LightKind::Mouse).image.mode, 8);
}

TEST_F(LightLoaderTest, PadHubAndHeadsetKeepTheirDirection) {
  WriteProfile(R"({"SelectItem": 1, "Direction": false})");
  for (LightKind kind : {LightKind::Pad, LightKind::Hub, LightKind::Headset, LightKind::Mouse}) {
    State(kind).bytes[4] = 1;
    Load(kind);
    EXPECT_EQ(Byte(State(kind), 4), kind == LightKind::Mouse ? 0 : 1) << static_cast<int>(kind);
  }
}

TEST_F(LightLoaderTest, KeyboardResetsItsEffectsOnlyWhenTheModeChanges) {
  KeyboardEffectState& kb = engine_.keyboard().state();
  WriteProfile(R"({"SelectItem": 3})");
  Load(LightKind::Keyboard);
  kb.position = 40;
  kb.hue[0] = 0;
  Load(LightKind::Keyboard);  // the same mode: no reset, the hues seeded again
  EXPECT_EQ(kb.position, 40);
  EXPECT_EQ(kb.hue[0], 33);
  WriteProfile(R"({"SelectItem": 9})");
  Load(LightKind::Keyboard);  // the centre ripple: reset, its bit set, the hues left cleared
  EXPECT_EQ(kb.position, 0);
  EXPECT_EQ(kb.hue[0], 0);
  EXPECT_EQ(kb.matrices[0][9], 0x40);
}

TEST_F(LightLoaderTest, AnUnreadableProfileChangesNothing) {
  State(LightKind::Mouse).bytes[1] = 5;
  TraceCapture trace;
  // The keyboard says nothing; the others tell the user and trace their own key.
  const std::pair<LightKind, const char*> kinds[] = {{LightKind::Keyboard, nullptr},
                                                     {LightKind::Mouse, "message_text_9_12"},
                                                     {LightKind::Pad, "message_text_9_13"},
                                                     {LightKind::Hub, "message_text_9_4"},
                                                     {LightKind::Headset, "message_text_9_3"}};
  int messages = 0;
  for (auto [kind, key] : kinds) {
    EXPECT_FALSE(Load(kind).profile_read);
    if (key) {
      EXPECT_TRUE(trace.Contains(key)) << key;
      ++messages;
    }
    EXPECT_EQ(host_.missing, messages);
  }
  EXPECT_EQ(Byte(State(LightKind::Mouse), 1), 5);
  // A stem that is no plain file name names no profile.
  WriteProfile(R"({"SelectItem": 1})");
  host_.stem = "../gm1";
  EXPECT_FALSE(Load(LightKind::Mouse).profile_read);
  // Text that does not parse.
  host_.stem = "broken";
  dir_.Write("broken.json", "{\"Device\": [");
  EXPECT_FALSE(Load(LightKind::Mouse).profile_read);
}

TEST_F(LightLoaderTest, LightListFillsThePerLedEntries) {
  WriteProfile(R"({"SelectItem": 1})",
               R"([null, {"LEDREGMode": 2, "LEDBrightness": 3, "LEDSpeed": 1, "LEDDirection": true,
                   "LEDMultiColor": false, "red": 258, "green": 2, "blue": 3}])");
  auto& entries = host_.keyboard_leds;
  entries[0].enabled = 1;
  Load(LightKind::Keyboard);
  EXPECT_EQ(entries[0].enabled, 0);
  EXPECT_EQ(entries[1].enabled, 1);
  EXPECT_EQ(entries[1].kind, 2);
  EXPECT_EQ(entries[1].direction, 1);
  EXPECT_EQ(entries[1].red, 2);
  EXPECT_EQ(entries[2].enabled, 0);
  EXPECT_TRUE(engine_.led_effects(LightKind::Keyboard).list.isArray());
  // The pad keeps its list document but has no entries to fill.
  Load(LightKind::Pad);
  EXPECT_TRUE(engine_.led_effects(LightKind::Pad).list.isArray());
}

TEST_F(LightLoaderTest, UserLightsLoadTheirFileFromTheLibrary) {
  dir_.Write("krevo_light.config", R"({"LightInfo": [[], [{"Guid": "g1", "LightName": "Mine"},
      {"Guid": "g2", "LightName": "Other"}, {"Guid": "../evil", "LightName": "Bad"}], [],
      [{"Guid": "h1", "LightName": "Head"}], []]})");
  dir_.Write("g2.light", R"({"LEDEffectList": [{"LEDREGMode": 1}]})");
  dir_.Write("h1.light", R"({"LEDEffectList": []})");
  TraceCapture trace;
  WriteProfile(R"({"SelectItem": 10})");  // the mouse's second user light
  const LightLoad load = Load(LightKind::Mouse);
  EXPECT_EQ(Document(LightKind::Mouse), Parse(R"({"LEDEffectList": [{"LEDREGMode": 1}]})"));
  EXPECT_TRUE(load.light_names_read);
  EXPECT_EQ(load.mouse_light_names, (std::vector<std::string>{"Mine", "Other", "Bad"}));
  EXPECT_TRUE(trace.Contains("1111111111"));
  // A name that is no plain file name is refused: no document.
  WriteProfile(R"({"SelectItem": 11})");
  Load(LightKind::Mouse);
  EXPECT_TRUE(Document(LightKind::Mouse).isNull());
  // A mode past the library's list: no document either.
  WriteProfile(R"({"SelectItem": 20})");
  Load(LightKind::Mouse);
  EXPECT_TRUE(Document(LightKind::Mouse).isNull());
  // The headset's user lights load like the others': mode 5 is its first.
  WriteProfile(R"({"SelectItem": 5})");
  Load(LightKind::Headset);
  EXPECT_EQ(Document(LightKind::Headset), Parse(R"({"LEDEffectList": []})"));
  // A built-in mode clears the document, while a missing library leaves it as it was.
  WriteProfile(R"({"SelectItem": 10})");
  Load(LightKind::Mouse);
  std::filesystem::remove(dir_ / "krevo_light.config");
  WriteProfile(R"({"SelectItem": 2})");
  const LightLoad builtin = Load(LightKind::Mouse);
  EXPECT_FALSE(builtin.light_names_read);
  EXPECT_FALSE(Document(LightKind::Mouse).isNull());
  dir_.Write("krevo_light.config", R"({"LightInfo": []})");
  Load(LightKind::Mouse);
  EXPECT_TRUE(Document(LightKind::Mouse).isNull());
}

TEST_F(LightLoaderTest, HeadsetLightIsSetUpThroughItsLibraryWhenOpen) {
  SetProgramFolderForTest(std::string(KAVULO_TEST_BIN_DIR) + "/");
  ASSERT_EQ(LoadHeadsetAudioLibrary(kHeadsetAudioLibraryFile), 0);
  outside::StandInLog log(kHeadsetAudioLibraryFile, "Headset");
  ASSERT_TRUE(log.available());
  WriteProfile(R"({"SelectItem": 1})");
  log.Clear();
  Load(LightKind::Headset);  // closed: no call
  EXPECT_TRUE(log.Lines().empty());
  host_.headset_open = true;
  TraceCapture trace;
  Load(LightKind::Headset);  // also without a light library
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"HSX4Q_PWM_SetConfig_ById 1 0", "HSX4Q_PWM_SetRGB_ActionMode_ById 1 0",
                                      "HSX4Q_PWM_SetRGB_ColorMode_ById 0 0", "HSX4Q_PWM_SetRGB_Color_ById 1 0 255 0 0",
                                      "HSX4Q_PWM_SetRGB_ColorSelect_ById 0 0", "HSX4Q_PWM_SetRGB_Speed_ById 15 0",
                                      "HSX4Q_PWM_SetSpeedUnit_ById 1 0", "HSX4Q_PWM_SetRGB_Brightness_ById 255 0"}));
  EXPECT_TRUE(trace.Contains("更新headset灯光"));
  UnloadHeadsetAudioLibrary();
  SetProgramFolderForTest("");
}

}  // namespace
}  // namespace kavulo::test
