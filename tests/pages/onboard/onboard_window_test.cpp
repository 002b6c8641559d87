// The main window's own keyboard and mouse on the emulated bus: plugged in, their key maps are
// read and indexed and slot 0 written from the game mode's document, off the window's thread; the
// keyboard's refused key-map size, its active profile followed, and the key labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "controls/device_key_button.h"
#include "device/device_tables.h"
#include "device/key_tables.h"
#include "pages/lighting/lighting_engine.h"
#include "pages/onboard/onboard_pages.h"
#include "pages/profile_apply_page.h"
#include "platform/ui/testing/ui_driver.h"
#include "sim/hot_plug.h"
#include "sim/sim_devices.h"
#include "tests/pages/pages_window_fixture.h"

namespace kavulo::test {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Code(KeyCode c) { return std::to_string(c.type << 16 | c.b1 << 8 | c.b2); }

// A document whose keyboard section puts `key0` on the first key and whose mouse section puts
// `button0` on the left button.
std::string Document(int red, KeyCode key0, KeyCode button0) {
  const std::string light = R"("LightInfo": {"SelectItem": 2, "Light": 3, "Speed": 1, "Red": )" + std::to_string(red) +
                            R"(, "Green": 5, "Blue": 6})";
  return R"({"Device": [{)" + light + R"(, "SystemStages": {"WFlag": 1, "PollingRate": 2, "Repeat": 9},
      "KeyList": [{"Assignment": )" +
         Code(key0) + R"(}]}, {)" + light + R"(, "KeyList": [{"Assignment": )" + Code(button0) + "}]}]}";
}

// The window's own keyboard and mouse channels, without the skin's device objects.
class OnboardWindowTest : public PagesWindowTest {
 protected:
  void SetUp() override {
    device_objects_ = false;
    PagesWindowTest::SetUp();
    for (const auto& entry : std::filesystem::directory_iterator(GetUserDataFolder()))
      std::filesystem::remove_all(entry.path());
  }
  // Plugs `model` into the open window, which opens its own channel on it.
  std::shared_ptr<sim::EmulatedDevice> PlugIn(const std::string& model) {
    EXPECT_TRUE(plug_.Plug(model));
    return plug_.Find(model);
  }

  // A layout of 126 positions: the logical keys in reverse order.
  static KeyMap GiveReversedLayout(sim::EmulatedDevice& kb) {
    auto config = kb.config_block();
    config[5] = 126;
    kb.set_config_block(config);
    KeyMap map{};
    for (size_t k = 0; k < 126; ++k) {
      const KeyCode c = KeyboardKeyCodes[125 - k];
      map[3 * k] = c.type;
      map[3 * k + 1] = c.b1;
      map[3 * k + 2] = c.b2;
    }
    kb.set_key_memory(0, map);
    return map;
  }

  sim::HotPlug plug_{bus_};
};

TEST_F(OnboardWindowTest, APluggedKeyboardIsIndexedAndGetsSlotZeroOffTheWindowsThread) {
  CMainWnd& w = Open();
  GameModeSlotState& gm = w.game_mode_state();
  gm.hardware_count = 2;
  gm.active_slot = 1;
  std::ofstream(GetUserDataFolder() + "gm_a.json") << Document(40, {0x20, 0, 0x3E}, {0x10, 2, 0});
  std::ofstream(GetUserDataFolder() + "gm_b.json") << Document(50, {0x20, 0, 0x3F}, {0x10, 4, 0});
  std::shared_ptr<sim::EmulatedDevice> kb = PlugIn("keyboard");
  const KeyMap map = GiveReversedLayout(*kb);

  const Bytes block = {1, 2, 3, 1, 0, 0, 40, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 9, 0};
  ASSERT_TRUE(RunUntil([&] { return kb->memory(0, 25) == block && Commands(*kb).back() == 2; }))
      << "slot 0 written when the keyboard came";
  // Key map read, then slot 0 alone: no macros, 126 positions in 7 chunks, block 0 in one.
  const Bytes sent = Commands(*kb);
  const Bytes expected = {1, 3, 7, 7, 7, 7, 7, 7, 7, 2, 3, 1, 9, 9, 9, 9, 9, 9, 9, 6, 2};
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(Bytes(sent.end() - static_cast<std::ptrdiff_t>(expected.size()), sent.end()), expected);

  const std::span<const int> index = pages_->Lighting().engine().keyboard_key_map_index();
  const std::array<uint8_t, kLogicalKeyCount> found = FindKeyPositions(map, 126);
  for (size_t k = 0; k < 126; ++k) EXPECT_EQ(index[k], found[k]) << k;
  EXPECT_EQ(index[0], 125);
  EXPECT_EQ(index[124], 1);
  EXPECT_EQ(kb->key_memory(3 * 125, 3), (Bytes{0x20, 0, 0x3E}));
  EXPECT_EQ(kb->key_memory(3 * 124, 3), (Bytes{0x20, 0, 0x3A})) << "F1, which the list does not reach, as it was";

  // The window goes on while the device holds its answer.
  ASSERT_TRUE(pages_->onboard().service().WaitIdle(5000));
  DuiLib::testing::UiDriver ui(&w);
  ASSERT_TRUE(ui.Click("control_light_status"));  // no frames in between
  kb->ClearRequests();
  kb->InjectFault(sim::FaultKind::kLateReply, 1);
  EXPECT_EQ(pages_->WriteKeyboardOnboardProfiles(1, 0), 1);
  EXPECT_TRUE(RunUntil([&] { return Commands(*kb) == Bytes{3}; }));
  EXPECT_TRUE(kb->SendLateReply());
  EXPECT_TRUE(RunUntil([&] { return kb->memory(25, 25)[6] == 50; }));
}

TEST_F(OnboardWindowTest, APluggedMouseGetsSlotZeroAndTheWindowKeepsItsPlace) {
  CMainWnd& w = Open();
  GameModeSlotState& gm = w.game_mode_state();
  gm.hardware_count = 1;
  std::ofstream(GetUserDataFolder() + "gm_a.json") << Document(40, {0x20, 0, 0x3E}, {0x10, 2, 0});
  // The emulated keyboard and mouse have the same ids: the keyboard comes first and takes the
  // keyboard's channel.
  PlugIn("keyboard");
  ASSERT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kKeyboard).IsOpen(); }));
  std::shared_ptr<sim::EmulatedDevice> ms = PlugIn("mouse");
  // The mouse's own functions at its first ten positions.
  Bytes map(60, 0x02);
  for (size_t j = 0; j < 10; ++j) std::copy(MouseKeyCodes[j].begin(), MouseKeyCodes[j].end(), map.begin() + 3 * j);
  ms->set_key_memory(0, map);

  Bytes block = {0, 2, 3, 1, 0, 0, 40, 5, 6};
  block.resize(59, 0);
  const int width = w.screen_width(), height = w.screen_height();
  block.insert(block.end(), {1, static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                             static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), 0, 0, 0, 0, 0});
  ASSERT_TRUE(RunUntil([&] { return ms->memory(0, 69) == block && Commands(*ms).back() == 2; }))
      << "slot 0 written when the mouse came";
  EXPECT_EQ(ms->key_memory(0, 6), (Bytes{0x10, 2, 0, 0x10, 2, 0})) << "left takes right's function";
  EXPECT_EQ(ms->key_memory(6, 54), Bytes(map.begin() + 6, map.end()));
  block[3] = 1;  // the place keeps the speed as the document has it
  EXPECT_EQ(Bytes(w.profile_entry(0).begin(), w.profile_entry(0).begin() + 69), block);
}

TEST_F(OnboardWindowTest, AKeyMapTooLargeForOneTransferIsToldAndNotRead) {
  CMainWnd& w = Open();
  std::shared_ptr<sim::EmulatedDevice> kb = PlugIn("keyboard");
  ASSERT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kKeyboard).IsOpen(); }));
  ASSERT_TRUE(RunUntil([&] { return pages_->onboard().keyboard_config().key_position_count() == 104; }));
  const std::vector<int> before(pages_->Lighting().engine().keyboard_key_map_index().begin(),
                                pages_->Lighting().engine().keyboard_key_map_index().end());
  auto config = kb->config_block();
  config[5] = 200;  // 600 bytes
  kb->set_config_block(config);
  DuiLib::testing::UiDriver ui(&w);
  ASSERT_TRUE(ui.Click("control_light_status"));  // no frames in between
  kb->ClearRequests();
  const std::string shown = MessageDuring([&] { pages_->ReadKeyboardKeyMap(); });
  EXPECT_EQ(shown, w.TranslateText("message_text_11"));
  EXPECT_EQ(Commands(*kb), (Bytes{1, 3, 2}));
  const std::span<const int> after = pages_->Lighting().engine().keyboard_key_map_index();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin(), after.end()));
}

TEST_F(OnboardWindowTest, AMissingDocumentAndTooManyMacrosAreToldInAMessageBox) {
  CMainWnd& w = Open();
  std::shared_ptr<sim::EmulatedDevice> kb = PlugIn("keyboard");
  ASSERT_TRUE(RunUntil([&] { return pages_->onboard().keyboard_config().key_position_count() == 104; }));
  w.game_mode_state().hardware_count = 2;
  DuiLib::testing::UiDriver ui(&w);
  ASSERT_TRUE(ui.Click("control_light_status"));  // no frames in between

  // Game mode b has no document: told at once, nothing sent.
  std::ofstream(GetUserDataFolder() + "gm_a.json") << Document(40, {0x70, 0, 0}, {0x10, 2, 0});
  kb->ClearRequests();
  int result = -1;
  EXPECT_EQ(MessageDuring([&] { result = pages_->WriteKeyboardOnboardProfiles(1, 0); }),
            w.TranslateText("message_text_9"));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Commands(*kb).empty());

  // A macro of 40 events against 128 bytes of macro memory: told when the worker has read the
  // keyboard's configuration.
  std::string events;
  for (int e = 0; e < 40; ++e) events += std::string(e ? "," : "") + R"({"Action": "down", "Button": 4, "Type": 10})";
  std::ofstream(GetUserDataFolder() + "big.mac") << R"({"Events": [)" + events + "]}";
  std::ofstream(GetUserDataFolder() + "krevo_macro.config") << R"({"MacroInfo": [{"Guid": "big"}]})";
  auto config = kb->config_block();
  config[6] = 1;
  kb->set_config_block(config);
  const std::string shown = MessageDuring([&] { EXPECT_EQ(pages_->WriteKeyboardOnboardProfiles(0, 0), 1); });
  EXPECT_EQ(shown, std::string(DeviceOptionTable[1].model_name) +
                       FormatCountMessage(w.TranslateText("message_text_16"), (16 + 6 + 160 - 128) / 4 + 1));
  EXPECT_EQ(Commands(*kb), Bytes{3});
}

TEST_F(OnboardWindowTest, AKeyboardProfileChangeMovesTheWindowToIt) {
  CMainWnd& w = Open();
  std::shared_ptr<sim::EmulatedDevice> kb = PlugIn("keyboard");
  ASSERT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kKeyboard).IsOpen(); }));
  GameModeSlotState& gm = w.game_mode_state();
  gm.hardware_count = 3;
  SoftLightState& light = w.light_state(LightKind::Keyboard);
  const Bytes kept = {1, 7, 2, 1, 0, 1, 11, 22, 33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Profile p's block: mode 4, brightness 1, speed 2 on the device (index 0), direction, colour,
  // W-key and Win-lock on.
  const auto block = [](uint8_t p) {
    Bytes b(25, 0);
    b[0] = 0xEE;
    b[1] = 4;
    b[2] = 1;
    b[3] = 2;
    b[4] = 1;
    b[6] = 70 + p;
    b[7] = 80;
    b[8] = 90;
    b[19] = 1;
    b[21] = 1;
    return b;
  };
  struct Case {
    uint8_t p;
    int viewed;  // afterwards; the active slot is p when followed
    bool followed;
  };
  for (const Case c : {Case{2, 2, true}, Case{7, -1, true}, Case{12, 0, false}, Case{3, 0, false}}) {
    SCOPED_TRACE(int(c.p));
    for (size_t i = 0; i < kept.size(); ++i) light.bytes[i] = kept[i];
    gm.viewed_slot = 0;
    gm.active_slot = 0;
    w.keyboard_block() = KeyboardSettingsImage{};
    kb->set_memory(0, Bytes{c.p});
    if (c.p < 10) kb->set_memory(c.p * 25u, block(c.p));
    log_.Clear();
    pages_->SyncKeyboardProfileSlot();

    // The light in force is kept in the image of the profile it belonged to.
    const auto& image = pages_->onboard().keyboard_profile_images()[1].bytes;
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 21), kept);
    EXPECT_EQ(gm.viewed_slot, c.viewed);
    EXPECT_EQ(gm.active_slot, c.followed ? c.p : 0);
    if (!c.followed) {
      EXPECT_EQ(w.keyboard_block().bytes, KeyboardSettingsImage{}.bytes);
      EXPECT_EQ(light.bytes[1], 7);
      continue;
    }
    const Bytes shown = {c.p, 4, 1, 0, 1, 0, static_cast<uint8_t>(70 + c.p), 80, 90, 0};
    EXPECT_EQ(Bytes(w.keyboard_block().bytes.begin(), w.keyboard_block().bytes.begin() + 10), shown);
    EXPECT_EQ(w.keyboard_block().bytes[19], 1);
    EXPECT_EQ(w.keyboard_block().bytes[20], 0);
    EXPECT_EQ(w.keyboard_block().bytes[21], 1);
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(light.bytes[i], shown[i]) << i;
    EXPECT_EQ(log_.Count("SelectGameModeButton " + std::to_string(c.p)), 1);
  }
}

TEST_F(OnboardWindowTest, KeyButtonsShowTheirFunctionsAndWhetherTheyAreTheirOwn) {
  CMainWnd& w = Open();
  const auto text = [&](const char* key) { return w.TranslateText(key); };
  // The second macro is named like key 9's own text: still a change.
  const std::string key9 = text(LogicalKeyName(9).c_str());
  std::ofstream(GetUserDataFolder() + "krevo_macro.config")
      << R"({"MacroInfo": [{"Guid": "g", "MacroName": "Boss"}, {"Guid": "h", "MacroName": ")" + key9 + R"("}]})";
  w.LoadMacroNames();
  const auto button = [&](int k) {
    DuiLib::CControlUI* c = w.led_buttons(LightKind::Keyboard)[static_cast<size_t>(k)];
    return c ? static_cast<DuiLib::CDeviceKeyButtonUI*>(c->GetInterface("DeviceKeyButton")) : nullptr;
  };
  struct Case {
    int key;
    KeyCode code;
    std::string shown;  // empty: the button keeps what it showed
    int own;
  };
  const Case cases[] = {
      {0, KeyboardKeyCodes[0], text("keyboard_key_Esc"), 1},
      {1, {0x20, 0x01, 0x04}, text("keyboard_key_LCtrl") + "+" + text("keyboard_key_A"), 0},
      {2, {0x70, 0, 0}, "Boss", 0},
      {3, {0x70, 2, 0}, "", 1},  // no such macro
      {4, {0x55, 0, 0}, "关闭", 0},
      {5, KeyboardKeyCodes[64], text("keyboard_key_A"), 0},
      {6, {0x15, 0, 0}, "", 1},
      {7, {0x16, 0, 0}, "关闭", 0},    // the page has no case for the DPI shift
      {8, {0x30, 0xEE, 0xEE}, "", 1},  // no consumer row
      {9, {0x71, 1, 0}, key9, 0},
      {10,
       {0x20, 0x03, 0x04},
       text("keyboard_key_LCtrl") + "+" + text("keyboard_key_LShift") + "+" + text("keyboard_key_A"),
       0},
  };
  // The shown game mode's key list, as the keyboard page reads it.
  Json::Value section;
  for (const Case& c : cases) {
    section["KeyList"][c.key]["Assignment"] = PackKeyAssignment(c.code);
    ASSERT_NE(button(c.key), nullptr);
    button(c.key)->SetUserToolText("before");
  }
  pages_->ReadKeyboardSystemStages(section);
  pages_->ShowKeyboardKeyMap(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    DuiLib::CDeviceKeyButtonUI* b = button(c.key);
    EXPECT_EQ(b->GetDefaultState(), c.own);
    if (c.shown.empty()) {
      EXPECT_EQ(b->GetUserToolText().str(), "before");
      continue;
    }
    EXPECT_EQ(b->GetUserToolText().str(), c.shown);
    EXPECT_EQ(b->GetUserToolTitle().str(), text(LogicalKeyName(c.key).c_str()));
  }
}

// The labels come from the shown game mode's key list, in key order, whichever positions the
// keyboard's layout gives the keys; the device gets only the keys it has a position for.
TEST_F(OnboardWindowTest, KeyLabelsFollowTheKeyListOnA104And126PositionLayout) {
  for (const int positions : {104, 126}) {
    SCOPED_TRACE(positions);
    CMainWnd& w = Open();
    w.game_mode_state().hardware_count = 1;
    w.SetShownProfileStem("gm_a");
    // Key 0 and the first key the 104-position layout lacks get functions of their own.
    KeyMap factory{};
    const Bytes m = sim::MakeEmulatedDevice("keyboard")->key_memory(0, factory.size());
    std::copy(m.begin(), m.end(), factory.begin());
    const std::array<uint8_t, kLogicalKeyCount> on104 = FindKeyPositions(factory, 104);
    const auto missing = std::find(on104.begin(), on104.end(), kNoKeySlot);
    ASSERT_NE(missing, on104.end());
    const size_t lacking = static_cast<size_t>(missing - on104.begin());
    const KeyCode play{0x30, 0xCD, 0x00}, f5{0x20, 0, 0x3E};
    Json::Value doc;
    doc["Device"][0]["KeyList"][0]["Assignment"] = PackKeyAssignment(f5);
    doc["Device"][0]["KeyList"][static_cast<Json::ArrayIndex>(lacking)]["Assignment"] = PackKeyAssignment(play);
    std::ofstream(GetUserDataFolder() + "gm_a.json") << doc.toStyledString();
    for (DuiLib::CControlUI* b : w.led_buttons(LightKind::Keyboard))
      if (b) b->SetUserToolText("before");

    std::shared_ptr<sim::EmulatedDevice> kb = PlugIn("keyboard");
    const KeyMap map = positions == 126 ? GiveReversedLayout(*kb) : factory;
    ASSERT_TRUE(RunUntil(
        [&] { return !Commands(*kb).empty() && Commands(*kb).back() == 2 && kb->memory(0, 1) == Bytes{0}; }, 10000));
    ASSERT_TRUE(pages_->onboard().service().WaitIdle(5000));

    const auto tip = [&](size_t k) { return w.led_buttons(LightKind::Keyboard)[k]->GetUserToolText().str(); };
    EXPECT_EQ(tip(0), w.TranslateText("keyboard_key_F5"));
    EXPECT_EQ(tip(lacking), w.TranslateText("media_play"));
    const std::array<uint8_t, kLogicalKeyCount> found = FindKeyPositions(map, positions);
    const Bytes memory = kb->key_memory(0, 3u * static_cast<size_t>(positions));
    const Bytes play_bytes = {play.type, play.b1, play.b2};
    const bool play_sent =
        std::search(memory.begin(), memory.end(), play_bytes.begin(), play_bytes.end()) != memory.end();
    if (positions == 104) {
      EXPECT_FALSE(play_sent) << "a key without a position reaches no other key";
    } else {
      EXPECT_EQ(kb->key_memory(3u * found[lacking], 3), play_bytes);
    }
    EXPECT_EQ(kb->key_memory(3u * found[0], 3), (Bytes{f5.type, f5.b1, f5.b2}));
    plug_.Unplug("keyboard");
    Destroy();
  }
}

}  // namespace
}  // namespace kavulo::test
