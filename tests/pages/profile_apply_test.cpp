// Applying the game modes' profiles to emulated keyboards, mice and pads, request by request and
// byte for byte, with and without on-board profiles, with missing files, too many macros, a
// device pulled part-way and a device object destroyed while the worker writes to it.
#include "pages/profile_apply.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/keyboard_device.h"
#include "device/macro_image.h"
#include "device/mouse_device.h"
#include "device/mouse_filter_interface.h"
#include "device/mouse_pad_device.h"
#include "pages/profile_apply_page.h"
#include "pages/profile_apply_service.h"
#include "platform/core/clock.h"
#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/device_control.h"
#include "platform/os/window.h"
#include "platform/outside/filter_stand_ins.h"
#include "sim/sim_devices.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using What = ProfileWrite::What;
using Notice = ProfileApplyOutcome::Notice;
using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Times(uint8_t command, size_t n) { return Bytes(n, command); }

// Commands of the device layer's transactions.
constexpr uint8_t kBegin = 1, kEnd = 2, kReadConfig = 3, kWriteMemory = 6, kWriteKeyMap = 9, kMacroImage = 21,
                  kPrepare = 28;

std::string Code(uint8_t type, uint8_t b1, uint8_t b2) { return std::to_string(type << 16 | b1 << 8 | b2); }
std::string Key(KeyCode now, KeyCode def) {
  return R"({"Assignment": )" + Code(now.type, now.b1, now.b2) + R"(, "DefaultAssignment": )" +
         Code(def.type, def.b1, def.b2) + "}";
}

const KeyCode kEsc{0x20, 0, 0x29}, kF1{0x20, 0, 0x3A}, kF2{0x20, 0, 0x3B}, kF3{0x20, 0, 0x3C}, kF4{0x20, 0, 0x3D};

// Section 0 of a keyboard game mode with a light, its system stages and a key list.
std::string KeyboardSection(int select_item, const std::string& keys) {
  return R"({"LightInfo": {"SelectItem": )" + std::to_string(select_item) +
         R"(, "Light": 2, "Speed": 1, "Direction": true, "MultiColor": true, "Red": 1, "Green": 2, "Blue": 3},
     "SystemStages": {"WFlag": 1, "Key6Flag": 0, "WinFlag": 1, "PollingRate": 3, "Repeat": 20, "RepeatDelay": 2},
     "KeyList": [)" +
         keys + "]}";
}

class ProfileApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user = GetUserDataFolder();
    for (const auto& entry : std::filesystem::directory_iterator(user)) std::filesystem::remove_all(entry.path());
    defaults = defaults_dir.path().string() + "/";
  }
  void TearDown() override {
    keyboard.reset();
    mouse.reset();
    pad.reset();
    bus.UnplugAll();
  }

  std::shared_ptr<sim::EmulatedDevice> Plug(const std::string& model) {
    auto plugged = sim::PlugDevices(bus, model);
    EXPECT_EQ(plugged.size(), 1u);
    return plugged.empty() ? nullptr : plugged[0];
  }
  template <class Device>
  void Connect(Device& device, sim::EmulatedDevice& emulated, int section, bool onboard) {
    device.SetHasOnboardProfiles(onboard ? 1 : 0);
    device.profile_data().SetDeviceIndex(section);
    DeviceIdentity id;
    id.vendor_id = emulated.model().vendor_id;
    id.product_id = emulated.model().product_id;
    id.device_type = static_cast<uint16_t>(device.GetDeviceType());  // the identity sets the type
    device.SetIdentity(id);
    ASSERT_TRUE(
        device.command_channel().OpenPath(sim::FindCollectionPath(bus, emulated, emulated.command_collection())));
  }
  void AttachKeyboard(const std::string& model, bool onboard) {
    kb_sim = Plug(model);
    keyboard = std::make_unique<CZolvarisKeyboardDevice>(&bus);
    Connect(*keyboard, *kb_sim, 0, onboard);
    ASSERT_EQ(keyboard->ReadDeviceTables(), kDeviceOk);
    kb_sim->ClearRequests();
  }
  void AttachMouse(const std::string& model) {
    ms_sim = Plug(model);
    // The factory functions at the first twenty key positions, so every button has its place.
    Bytes factory;
    for (const auto& code : MouseButtonDefaults) factory.insert(factory.end(), code.begin(), code.end());
    for (int profile = 0; profile < 10; ++profile) ms_sim->set_key_memory(static_cast<size_t>(profile) * 512, factory);
    mouse = std::make_unique<CZolvarisMouseDevice>(&bus);
    mouse->SetDriverMode(0);
    Connect(*mouse, *ms_sim, 1, true);
    ASSERT_EQ(mouse->protocol().ReadDeviceTables(false), kDeviceOk);
    ms_sim->ClearRequests();
  }
  void AttachPad(bool onboard) {
    pad_sim = Plug("pad");
    pad = std::make_unique<CZolvarisMousePadDevice>(&bus);
    Connect(*pad, *pad_sim, 2, onboard);
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(user + name) << text; }
  void Doc(const std::string& stem, const std::string& sections) {
    Write(stem + ".json", R"({"Device": [)" + sections + "]}");
  }
  // A library of `counts.size()` macros "m<i>" with that many events each.
  void Macros(const std::vector<int>& counts) {
    std::string infos;
    for (size_t i = 0; i < counts.size(); ++i) {
      const std::string guid = "m" + std::to_string(i);
      infos += std::string(i ? "," : "") + R"({"Guid": ")" + guid + R"(", "MacroName": ")" + guid + "\"}";
      std::string events;
      for (int e = 0; e < counts[i]; ++e) {
        events += std::string(e ? "," : "") + R"({"Action": "down", "Button": )" + std::to_string(e + 4) +
                  R"(, "Type": 10, "Delay": ")" + std::to_string(10 + e) + "\"}";
      }
      Write(guid + ".mac", R"({"Events": [)" + events + "]}");
    }
    Write("krevo_macro.config", R"({"MacroInfo": [)" + infos + "]}");
  }
  ProfileApplyInputs Inputs(std::vector<std::string> stems) {
    ProfileApplyInputs in;
    in.user_folder = user;
    in.default_folder = defaults;
    in.game_mode_stems = std::move(stems);
    in.active_slot = 7;
    in.card_colours = {0xFF112233u};
    in.screen_width = 1920;
    in.screen_height = 1080;
    in.model_name = "T607 Keyboard";
    return in;
  }
  static KeyCode KeyAt(sim::EmulatedDevice& device, int profile, int position, size_t stride = 512) {
    const Bytes b = device.key_memory(static_cast<size_t>(profile) * stride + 3 * static_cast<size_t>(position), 3);
    return {b[0], b[1], b[2]};
  }
  int Position(int key) const { return keyboard->protocol().maps().key_position[static_cast<size_t>(key)]; }
  static std::vector<What> Whats(const ProfileApplyOutcome& out) {
    std::vector<What> w;
    for (const ProfileWrite& p : out.writes) w.push_back(p.what);
    return w;
  }
  static bool AllWritten(const ProfileApplyOutcome& out) {
    for (const ProfileWrite& p : out.writes)
      if (!p.written) return false;
    return true;
  }

  hid::SimBus bus;
  std::string user, defaults;
  test::TempDir defaults_dir;
  std::shared_ptr<sim::EmulatedDevice> kb_sim, ms_sim, pad_sim;
  std::unique_ptr<CZolvarisKeyboardDevice> keyboard;
  std::unique_ptr<CZolvarisMouseDevice> mouse;
  std::unique_ptr<CZolvarisMousePadDevice> pad;
};

TEST_F(ProfileApplyTest, KeyboardWithOnboardProfilesGetsEveryModeRequestByRequest) {
  AttachKeyboard("T607", true);
  Macros({1, 2, 3});
  // Mode a: macro 2 twice, macro 0 repeated, and a macro index equal to the library's size.
  Doc("gm_a", KeyboardSection(16, Key(kEsc, kEsc) + "," + Key({0x70, 2, 1}, kF1) + "," + Key({0x71, 0, 3}, kF2) + "," +
                                      Key({0x70, 3, 0}, kF3) + "," + Key({0x70, 2, 0}, kF4)));
  Doc("gm_b", KeyboardSection(1, Key({0x70, 1, 0}, kEsc) + "," + Key({0x70, 0, 2}, kF1)));

  const ProfileApplyOutcome out =
      ApplyDeviceProfile(*keyboard, keyboard->use_gate(), Inputs({"gm_a", "gm_b"}), {}, nullptr);

  EXPECT_EQ(out.notice, Notice::kNone);
  EXPECT_FALSE(out.stopped);
  EXPECT_TRUE(AllWritten(out));
  EXPECT_EQ(Whats(out), (std::vector<What>{What::kProfileBlock, What::kProfileBlock, What::kKeyTable, What::kKeyTable,
                                           What::kMacroImage}));
  // 126 positions: 378 bytes in 7 chunks; the image of three macros (58 bytes) in 2.
  const Bytes block = {kPrepare, kBegin, kWriteMemory, kEnd};
  const Bytes table = Cat({{kPrepare, kReadConfig, kBegin}, Times(kWriteKeyMap, 7), {kEnd}});
  EXPECT_EQ(kb_sim->commands(), Cat({block,
                                     block,
                                     {kPrepare, kReadConfig},
                                     table,
                                     table,
                                     {kPrepare, kReadConfig, kBegin},
                                     Times(kMacroImage, 2),
                                     {kEnd}}))
      << "the macros' fit is asked once for a list that does not change";
  ASSERT_TRUE(kb_sim->requests()[2].command() == kWriteMemory);
  EXPECT_EQ(kb_sim->requests()[2].offset(), 0);
  EXPECT_EQ(kb_sim->requests()[6].offset(), 25);

  // The blocks: active slot, mode 16 as 0, speed as 2 − 1, the flags and repeat bytes; a static
  // mode (1) has no colour cycle.
  const Bytes a = {7, 0, 2, 1, 1, 1, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 3, 20, 2};
  Bytes b = a;
  b[1] = 1;
  b[5] = 0;
  EXPECT_EQ(kb_sim->memory(0, 25), a);
  EXPECT_EQ(kb_sim->memory(25, 25), b);

  // The macros by first use: 2 → 0, 0 → 1, 1 → 2, in both tables; the unknown macro takes its
  // key's default; untouched keys keep the device's own functions.
  EXPECT_EQ(KeyAt(*kb_sim, 0, Position(0)), kEsc);
  EXPECT_EQ(KeyAt(*kb_sim, 0, Position(1)), (KeyCode{0x70, 0, 1}));
  EXPECT_EQ(KeyAt(*kb_sim, 0, Position(2)), (KeyCode{0x71, 1, 3}));
  EXPECT_EQ(KeyAt(*kb_sim, 0, Position(3)), kF3);
  EXPECT_EQ(KeyAt(*kb_sim, 0, Position(4)), (KeyCode{0x70, 0, 0}));
  EXPECT_EQ(KeyAt(*kb_sim, 1, Position(0)), (KeyCode{0x70, 2, 0}));
  EXPECT_EQ(KeyAt(*kb_sim, 1, Position(1)), (KeyCode{0x70, 1, 2}));
  EXPECT_EQ(KeyAt(*kb_sim, 1, Position(64)), KeyboardKeyCodes[64]);
  const int list[] = {2, 0, 1};
  EXPECT_EQ(kb_sim->macro_image(), MacroImage::Build(*LoadMacroSet(list, user)));
  EXPECT_EQ(kb_sim->macro_image()[4], 3);
  EXPECT_EQ(kb_sim->macro_image()[kb_sim->macro_image()[16]], 3) << "macro 2's three events come first";
  for (const auto& r : kb_sim->requests()) EXPECT_TRUE(r.sum_ok && r.layout_ok);
}

TEST_F(ProfileApplyTest, KeyboardWithoutOnboardProfilesGetsOnlyTheFirstWrittenModesKeys) {
  AttachKeyboard("keyboard", false);
  Macros({1});
  // Mode 0 has no key list and is skipped; mode 1's block and keys go to profile 0; mode 2 is
  // never written, so its macro does not reach the image.
  Doc("gm_0", R"({"LightInfo": {"SelectItem": 2}})");
  Doc("gm_1", KeyboardSection(3, Key(kF4, kEsc)));
  Doc("gm_2", KeyboardSection(4, Key({0x70, 0, 0}, kEsc)));

  const ProfileApplyOutcome out =
      ApplyDeviceProfile(*keyboard, keyboard->use_gate(), Inputs({"gm_0", "gm_1", "gm_2"}), {}, nullptr);

  EXPECT_EQ(out.writes, (std::vector<ProfileWrite>{{What::kProfileBlock, 1, kDeviceOk, true},
                                                   {What::kKeyTable, 1, kDeviceOk, true},
                                                   {What::kMacroImage, 0, 0, true}}));
  // 104 positions: 312 bytes in 6 chunks; an empty macro list sends no image.
  EXPECT_EQ(kb_sim->commands(), Cat({{kPrepare, kBegin, kWriteMemory, kEnd, kPrepare, kReadConfig, kBegin},
                                     Times(kWriteKeyMap, 6),
                                     {kEnd, kPrepare, kReadConfig}}));
  EXPECT_EQ(kb_sim->memory(0, 2), (Bytes{7, 3}));
  EXPECT_EQ(KeyAt(*kb_sim, 0, Position(0)), kF4);
  EXPECT_TRUE(kb_sim->macro_image().empty());
}

TEST_F(ProfileApplyTest, MouseBlocksByteForByteAndMacrosNumberedOnFromTheFirstPass) {
  AttachMouse("V22QN");
  Macros({2, 1});
  const std::string stages = R"("DPIStages": {"StageActive": 1, "StageDPIs": [
      {"StageActive": 1, "StageXY": 0, "StageDPIX": 800, "StageDPIY": 800, "StageColorR": 255, "StageColorG": 0, "StageColorB": 0},
      {"StageActive": 1, "StageXY": 1, "StageDPIX": 1600, "StageDPIY": 1700, "StageColorR": 0, "StageColorG": 255, "StageColorB": 0}]},
      "ReportStages": {"StageActive": 2},
      "LightInfo": {"SelectItem": 9, "Light": 3, "Speed": 0, "Direction": false, "MultiColor": true, "Red": 4, "Green": 5, "Blue": 6})";
  Doc("gm_a", R"({}, {)" + stages +
                  R"(, "CorrectInfo": [{"CorrectSelect": false, "CorrectMinSq": 5, "CorrectPixThresh": 6},
      {"CorrectSelect": true, "CorrectMinSq": 7, "CorrectPixThresh": 8}],
      "KeyList": [)" +
                  Key({0x70, 1, 0}, {0x10, 1, 0}) + "," + Key({0x10, 2, 0}, {0x10, 2, 0}) + "]}");
  Doc("gm_b", R"({}, {)" + stages + R"(, "KeyList": [)" + Key({0x70, 0, 1}, {0x10, 1, 0}) + "," +
                  Key({0x70, 1, 2}, {0x10, 2, 0}) + "]}");

  ProfileApplyInputs in = Inputs({"gm_a", "gm_b"});
  in.active_slot = 1;
  const ProfileApplyOutcome out = ApplyDeviceProfile(*mouse, mouse->use_gate(), in, {}, nullptr);
  EXPECT_TRUE(AllWritten(out));

  Bytes a(74, 0);
  const Bytes head = {1, 0, 3, 2, 0, 1, 4, 5, 6, 0, 0, 2, 1, 0};
  std::copy(head.begin(), head.end(), a.begin());
  const Bytes stage0 = {1, 0, 0x20, 0x03, 0x20, 0x03, 255, 0, 0}, stage1 = {1, 1, 0x40, 0x06, 0xA4, 0x06, 0, 255, 0};
  std::copy(stage0.begin(), stage0.end(), a.begin() + 14);
  std::copy(stage1.begin(), stage1.end(), a.begin() + 23);
  const Bytes tail = {2, 0x80, 0x07, 0x38, 0x04, 7, 8};
  std::copy(tail.begin(), tail.end(), a.begin() + 59);
  a[71] = 0x11, a[72] = 0x22, a[73] = 0x33;
  EXPECT_EQ(ms_sim->memory(0, 74), a);
  // Mode b: no calibration set chosen, no card: bytes 64 and 65 are 0, the colour stays.
  Bytes b = a;
  b[64] = b[65] = 0;
  EXPECT_EQ(ms_sim->memory(128, 74), b);

  // 20 positions: 60 bytes in 2 chunks; the mouse sends no Prepare of its own.
  const Bytes block = {kBegin, kWriteMemory, kWriteMemory, kEnd};
  const Bytes table = {kReadConfig, kBegin, kWriteKeyMap, kWriteKeyMap, kEnd};
  EXPECT_EQ(ms_sim->commands(),
            Cat({block, block, {kPrepare, kReadConfig}, table, table, {kReadConfig, kBegin, kMacroImage, kEnd}}));
  // Pass 1 met macro 1, then 0: positions 0 and 1 in both tables, and the image in that order.
  const auto button = [&](int profile, int b) {
    // This model keeps its key tables 128 bytes apart.
    return KeyAt(*ms_sim, profile, mouse->button_positions()[static_cast<size_t>(b)], 128);
  };
  EXPECT_EQ(button(0, 0), (KeyCode{0x70, 0, 0}));
  EXPECT_EQ(button(0, 1), (KeyCode{0x10, 2, 0}));
  EXPECT_EQ(button(1, 0), (KeyCode{0x70, 1, 1}));
  EXPECT_EQ(button(1, 1), (KeyCode{0x70, 0, 2}));
  const int list[] = {1, 0};
  EXPECT_EQ(ms_sim->macro_image(), MacroImage::Build(*LoadMacroSet(list, user)));
}

TEST_F(ProfileApplyTest, PadBlocksInEveryModeOrOnlyTheFirst) {
  AttachPad(true);
  Doc("gm_a", R"({}, {}, {"LightInfo": {"SelectItem": 10, "Light": 2, "Speed": 2, "Direction": true, "MultiColor": true,
      "Red": 1, "Green": 2, "Blue": 3}})");
  Doc("gm_b", R"({}, {}, null)");
  Doc("gm_c", R"({}, {}, {"LightInfo": {"SelectItem": 4, "Light": 1, "Speed": 0, "Red": 9}})");
  const ProfileApplyOutcome out =
      ApplyDeviceProfile(*pad, pad->use_gate(), Inputs({"gm_a", "gm_b", "gm_c"}), {}, nullptr);
  EXPECT_EQ(out.writes, (std::vector<ProfileWrite>{{What::kProfileBlock, 0, kDeviceOk, true},
                                                   {What::kProfileBlock, 2, kDeviceOk, true}}));
  EXPECT_EQ(pad_sim->memory(0, 21), (Bytes{7, 0, 2, 0, 1, 1, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(pad_sim->memory(128, 9), (Bytes{7, 4, 1, 2, 0, 0, 9, 0, 0}));
  EXPECT_EQ(pad_sim->commands(), (Bytes{kBegin, kWriteMemory, kEnd, kBegin, kWriteMemory, kEnd}));

  // Without on-board profiles: the first mode that has a section, at 0, and no more.
  pad_sim->ClearRequests();
  pad->SetHasOnboardProfiles(0);
  const ProfileApplyOutcome single =
      ApplyDeviceProfile(*pad, pad->use_gate(), Inputs({"gm_b", "gm_c", "gm_a"}), {}, nullptr);
  EXPECT_EQ(single.writes, (std::vector<ProfileWrite>{{What::kProfileBlock, 1, kDeviceOk, true}}));
  EXPECT_EQ(pad_sim->requests()[1].offset(), 0);
  // A missing document ends the pad's apply with the message, before anything is sent.
  pad_sim->ClearRequests();
  EXPECT_EQ(ApplyDeviceProfile(*pad, pad->use_gate(), Inputs({"gm_none", "gm_a"}), {}, nullptr).notice,
            Notice::kMissingDefaults);
  EXPECT_TRUE(pad_sim->requests().empty());
}

TEST_F(ProfileApplyTest, MissingDocumentsAndSectionsAreFilledFromTheDefault) {
  AttachKeyboard("T607", true);
  const std::string default_doc = R"({"Device": [)" + KeyboardSection(5, Key(kF2, kF2)) + "]}";
  defaults_dir.Write("Default_Game1.json", default_doc);
  Doc("gm_b", R"(null, {"kept": 1})");

  const ProfileApplyOutcome out =
      ApplyDeviceProfile(*keyboard, keyboard->use_gate(), Inputs({"gm_a", "gm_b"}), {}, nullptr);
  EXPECT_EQ(out.notice, Notice::kNone);
  EXPECT_TRUE(AllWritten(out));
  // The missing document became a copy of the default before anything was sent for it; the
  // missing section was put into the document that lacked it, the other section kept.
  EXPECT_EQ(ReadJsonFile(user + "gm_a.json"), ReadJsonFile(defaults + "Default_Game1.json"));
  const Json::Value b = ReadJsonFile(user + "gm_b.json");
  EXPECT_EQ(b["Device"][0], ReadJsonFile(defaults + "Default_Game1.json")["Device"][0]);
  EXPECT_EQ(b["Device"][1]["kept"].asInt(), 1);
  EXPECT_EQ(kb_sim->memory(1, 1), Bytes{5});
  EXPECT_EQ(kb_sim->memory(26, 1), Bytes{5});
  EXPECT_EQ(KeyAt(*kb_sim, 1, Position(0)), kF2);

  // With the default missing too, nothing at all is sent and the user is told.
  kb_sim->ClearRequests();
  std::filesystem::remove(defaults + "Default_Game1.json");
  const ProfileApplyOutcome none = ApplyDeviceProfile(*keyboard, keyboard->use_gate(), Inputs({"gm_c"}), {}, nullptr);
  EXPECT_EQ(none.notice, Notice::kMissingDefaults);
  EXPECT_TRUE(none.writes.empty());
  EXPECT_TRUE(kb_sim->requests().empty());
  EXPECT_FALSE(std::filesystem::exists(user + "gm_c.json"));
}

TEST_F(ProfileApplyTest, BrokenAndHostileProfileNamesWriteNoFileOutside) {
  AttachKeyboard("T607", true);
  defaults_dir.Write("Default_Game1.json", R"({"Device": [)" + KeyboardSection(5, Key(kF2, kF2)) + "]}");
  Write("gm_broken.json", "{\"Device\": [");
  const ProfileApplyOutcome out =
      ApplyDeviceProfile(*keyboard, keyboard->use_gate(), Inputs({"../escape", "gm_broken"}), {}, nullptr);
  EXPECT_EQ(out.notice, Notice::kNone);
  // The unusable name gets the default for this apply only; the broken file is kept aside.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(user).parent_path().parent_path() / "escape.json"));
  EXPECT_EQ(ReadFileText(user + "gm_broken.json.broken-1"), "{\"Device\": [");
  EXPECT_EQ(ReadJsonFile(user + "gm_broken.json"), ReadJsonFile(defaults + "Default_Game1.json"));
  // Slot 0's document cannot be read again in the second pass: its keys are the device's own.
  EXPECT_EQ(Whats(out), (std::vector<What>{What::kProfileBlock, What::kProfileBlock, What::kKeyTable, What::kKeyTable,
                                           What::kMacroImage}));
  EXPECT_EQ(KeyAt(*kb_sim, 0, Position(0)), KeyboardKeyCodes[0]);
  EXPECT_EQ(KeyAt(*kb_sim, 1, Position(0)), kF2);
}

TEST_F(ProfileApplyTest, MacrosTooLargeForTheDeviceGiveDefaultsAndTheMessage) {
  AttachKeyboard("T607", true);
  auto config = kb_sim->config_block();
  config[6] = 1;  // 128 bytes of macro memory
  kb_sim->set_config_block(config);
  Macros({40});  // 16 + 6 + 160 = 182 bytes
  Doc("gm_a", KeyboardSection(0, Key({0x70, 0, 0}, kF1)));
  const ProfileApplyOutcome out = ApplyDeviceProfile(*keyboard, keyboard->use_gate(), Inputs({"gm_a"}), {}, nullptr);
  EXPECT_EQ(out.notice, Notice::kMacrosTooLarge);
  EXPECT_EQ(out.excess, (182 - 128) / 4 + 1);
  EXPECT_EQ(out.model_name, "T607 Keyboard");
  EXPECT_EQ(out.writes.back(), (ProfileWrite{What::kMacroImage, 0, 14, false}));
  EXPECT_EQ(KeyAt(*kb_sim, 0, Position(0)), kF1);
  EXPECT_TRUE(kb_sim->macro_image().empty());
  const Bytes commands = kb_sim->commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), kMacroImage), 0);
}

TEST_F(ProfileApplyTest, NoHardwareGameModesStillUploadsTheEmptyList) {
  AttachKeyboard("T607", true);
  const ProfileApplyOutcome out = ApplyDeviceProfile(*keyboard, keyboard->use_gate(), Inputs({}), {}, nullptr);
  EXPECT_EQ(out.writes, (std::vector<ProfileWrite>{{What::kMacroImage, 0, 0, true}}));
  EXPECT_EQ(kb_sim->commands(), (Bytes{kPrepare, kReadConfig}));
}

TEST_F(ProfileApplyTest, AKeyboardInSynchronisedLightingTakesItsBlockWithoutPrepare) {
  AttachKeyboard("T607", true);
  keyboard->command_channel().SetSynchro(true);
  Doc("gm_a", KeyboardSection(0, Key(kF2, kF1)));
  ApplyDeviceProfile(*keyboard, keyboard->use_gate(), Inputs({"gm_a"}), {}, nullptr);
  const Bytes commands = kb_sim->commands();
  EXPECT_EQ(Bytes(commands.begin(), commands.begin() + 3), (Bytes{kBegin, kWriteMemory, kEnd}));
}

TEST_F(ProfileApplyTest, ADevicePulledPartWayReportsNothingAfterAsWritten) {
  AttachKeyboard("T607", true);
  Macros({1});
  Doc("gm_a", KeyboardSection(0, Key({0x70, 0, 0}, kF1)));
  Doc("gm_b", KeyboardSection(0, Key(kF2, kF1)));
  // Requests: 2 × 4 for the blocks, 2 for the fit, 11 for slot 0's table; the device goes during
  // the third chunk of slot 1's table.
  kb_sim->InjectFault(sim::FaultKind::kUnplug, 8 + 2 + 11 + 6);
  const ProfileApplyOutcome out =
      ApplyDeviceProfile(*keyboard, keyboard->use_gate(), Inputs({"gm_a", "gm_b"}), {}, nullptr);
  ASSERT_EQ(Whats(out), (std::vector<What>{What::kProfileBlock, What::kProfileBlock, What::kKeyTable, What::kKeyTable,
                                           What::kMacroImage}));
  EXPECT_TRUE(out.writes[0].written && out.writes[1].written && out.writes[2].written);
  EXPECT_FALSE(out.writes[3].written) << "slot 1's table is half there";
  EXPECT_FALSE(out.writes[4].written) << "no image reached the device";
  EXPECT_EQ(out.notice, Notice::kMacroUploadFailed);
}

TEST(ProfileApplyMessages, TheOverflowCountFillsItsPlaceholderAndEveryTextIsShipped) {
  EXPECT_EQ(FormatCountMessage(": remove %d actions", 14), ": remove 14 actions");
  EXPECT_EQ(FormatCountMessage("%d%d", 2), "2%d");
  EXPECT_EQ(FormatCountMessage("too large", 3), "too large 3");
  for (const char* language : {"en", "zh_CN", "zh_TW"}) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((std::string(KAVULO_SKIN_DIR) + "lang/" + language + ".xml").c_str())) << language;
    std::map<std::string, std::string> texts;
    for (pugi::xml_node n : doc.document_element().children("Text"))
      texts[n.attribute("id").value()] = n.attribute("value").value();
    for (const char* key : {"message_text_7", "message_text_9", "message_text_16"})
      EXPECT_FALSE(texts[key].empty()) << language << " " << key;
    EXPECT_NE(texts["message_text_16"].find("%d"), std::string::npos) << language;
  }
}

// The mouse filter driver: takes every request.
class AcceptingFilter : public os::ControlDeviceHost {
 public:
  os::ControlResult OnControl(os::ControlRequest&) override { return {os::ERROR_SUCCESS, 0}; }
};

// A mouse in driver mode of the family that keeps its game modes as an on-board library.
class GameLibraryApplyTest : public ProfileApplyTest {
 protected:
  void SetUp() override {
    ProfileApplyTest::SetUp();
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    ASSERT_TRUE(os::RegisterControlDevice(kMouseFilterDeviceName, std::make_shared<AcceptingFilter>()));
    outside::InstallHidFilterStandIn();
    outside::InstallKeyboardFilterStandIn();
    ms_sim = Plug("V23QN");
    mouse = std::make_unique<CZolvarisMouseDevice>(&bus);
    mouse->SetDriverMode(1);
    Connect(*mouse, *ms_sim, 1, true);
    mouse->driver_mode().PrepareAttach(ms_sim->model().product_id, user);
    regs = ms_sim->registers();
    Write("krevo_gm_Q740.config",
          R"({"GmHardwareSelectIndex": 1, "gamemodeinfo": [{"game_uuid": "lib_0"}, {"game_uuid": "lib_1"}]})");
  }
  void TearDown() override {
    ProfileApplyTest::TearDown();
    os::UnregisterControlDevice(kMouseFilterDeviceName);
    outside::RemoveFilterStandIns();
    SetProgramFolderForTest("");
  }
  GameLibraryInputs Library(int slot) { return {slot, mouse.get(), mouse->use_gate(), 1}; }
  // DPI level of sensor stage s: the low nibble of its register and its bit of register 0x08.
  int StageLevel(int s) {
    return (regs->Get(1, static_cast<uint8_t>(0x02 + s)) & 0x0F) | ((regs->Get(1, 0x08) >> (5 - s) & 1) << 4);
  }
  std::shared_ptr<outside::MouseRegisterFile> regs;
};

TEST_F(GameLibraryApplyTest, TheSelectedLibraryModeGoesToTheSensor) {
  Macros({1, 1});
  Doc("lib_1", R"({}, {"KeyList": [)" + Key({0x70, 1, 0}, {0x10, 1, 0}) + "," + Key({0x70, 5, 0}, {0x10, 2, 0}) +
                   R"(], "DPIStages": {"StageActive": 3, "StageDPIs": [{"StageDPIX": 261}, {"StageDPIX": 10},
                   {"StageDPIX": 3075}, {"StageDPIX": 20}, {"StageDPIX": 2570}]}})");
  const ProfileApplyOutcome out = ApplyDeviceProfile(*mouse, mouse->use_gate(), Inputs({"gm_a"}), Library(1), nullptr);
  ASSERT_EQ(Whats(out), (std::vector<What>{What::kKeyTable, What::kStageDpi, What::kStageDpi, What::kStageDpi,
                                           What::kStageDpi, What::kStageDpi, What::kActiveStage, What::kActiveStage}));
  EXPECT_EQ(out.writes[0].slot, 1);
  for (size_t i = 1; i < out.writes.size(); ++i) EXPECT_TRUE(out.writes[i].written) << i;
  // Each stage's level is the sum of its value's two bytes: 1 + 5, 10, 3 + 12, 20, 10 + 10.
  const int levels[] = {6, 10, 15, 20, 20};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(StageLevel(s), levels[s]) << s;
  EXPECT_EQ(regs->Get(1, 0x09) >> 5, 3);
  EXPECT_TRUE(ms_sim->requests().empty()) << "nothing goes over the vendor channel, no macro image";

  // Another library slot than the selected one, or no device of the family: nothing.
  const uint8_t before = regs->Get(1, 0x02);
  EXPECT_TRUE(ApplyOnboardGameModeProfile(0, Inputs({}), Library(1), nullptr).writes.empty());
  EXPECT_TRUE(ApplyDeviceProfile(*mouse, mouse->use_gate(), Inputs({}), {}, nullptr).writes.empty());
  EXPECT_EQ(regs->Get(1, 0x02), before);
}

TEST_F(GameLibraryApplyTest, AMissingLibraryDocumentTakesItsDefault) {
  defaults_dir.Write("DefaultQ740Game.json", R"({"Device": [{}, {"KeyList": [], "DPIStages": {"StageActive": 2,
      "StageDPIs": [{"StageDPIX": 4}, {"StageDPIX": 4}, {"StageDPIX": 4}, {"StageDPIX": 4}, {"StageDPIX": 4}]}}]})");
  const ProfileApplyOutcome out = ApplyOnboardGameModeProfile(1, Inputs({}), Library(1), nullptr);
  EXPECT_EQ(out.notice, Notice::kNone);
  EXPECT_EQ(ReadJsonFile(user + "lib_1.json"), ReadJsonFile(defaults + "DefaultQ740Game.json"));
  EXPECT_EQ(StageLevel(4), 4);
  EXPECT_EQ(regs->Get(1, 0x09) >> 5, 2);
  std::filesystem::remove(user + "lib_1.json");
  std::filesystem::remove(defaults + "DefaultQ740Game.json");
  EXPECT_EQ(ApplyOnboardGameModeProfile(1, Inputs({}), Library(1), nullptr).notice, Notice::kMissingDefaults);
}

// A keyboard that notes the threads its device I/O ran on.
class ThreadNotingKeyboard : public CZolvarisKeyboardDevice {
 public:
  using CZolvarisKeyboardDevice::CZolvarisKeyboardDevice;
  int WriteKeyAssignments(int profile, const std::vector<KeyListRecord>& keys) override {
    Note();
    return CZolvarisKeyboardDevice::WriteKeyAssignments(profile, keys);
  }
  int UploadMacros(const std::vector<int>& macros) override {
    Note();
    return CZolvarisKeyboardDevice::UploadMacros(macros);
  }
  std::set<std::thread::id> threads() {
    std::lock_guard<std::mutex> lock(mu_);
    return threads_;
  }

 private:
  void Note() {
    std::lock_guard<std::mutex> lock(mu_);
    threads_.insert(std::this_thread::get_id());
  }
  std::mutex mu_;
  std::set<std::thread::id> threads_;
};

class ProfileApplyServiceTest : public ProfileApplyTest {
 protected:
  void Pump(size_t outcomes) {
    const uint64_t until = NowMs() + 10000;
    while (done.size() < outcomes && NowMs() < until) os::RunMessagesFor(5);
  }
  std::vector<ProfileApplyOutcome> done;
  std::set<std::thread::id> done_threads;
};

TEST_F(ProfileApplyServiceTest, DeviceIoRunsOnTheWorkerAndTheOutcomeComesBack) {
  kb_sim = Plug("T607");
  auto noting = std::make_unique<ThreadNotingKeyboard>(&bus);
  Connect(*noting, *kb_sim, 0, true);
  Doc("gm_a", KeyboardSection(0, Key(kF2, kF1)));
  ProfileApplyService service([&](const ProfileApplyOutcome& out) {
    done.push_back(out);
    done_threads.insert(std::this_thread::get_id());
  });
  service.ApplyDeviceProfile(noting.get(), Inputs({"gm_a"}), {});
  ASSERT_TRUE(service.WaitIdle(10000));
  Pump(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(AllWritten(done[0]));
  EXPECT_EQ(noting->threads(), (std::set<std::thread::id>{service.worker_thread_id()}));
  EXPECT_NE(service.worker_thread_id(), std::this_thread::get_id());
  EXPECT_EQ(done_threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
  EXPECT_EQ(KeyAt(*kb_sim, 0, noting->protocol().maps().key_position[0]), kF2);
}

TEST_F(ProfileApplyServiceTest, ADeviceDestroyedWhileWrittenStopsTheApply) {
  AttachKeyboard("T607", true);
  Doc("gm_a", KeyboardSection(0, Key(kF2, kF1)));
  Doc("gm_b", KeyboardSection(0, Key(kF2, kF1)));
  // The first key table's third chunk never completes until the channel closes.
  const size_t stalled = 8 + 3 + 3;
  kb_sim->InjectFault(sim::FaultKind::kStallWrite, static_cast<int>(stalled));
  ProfileApplyService service([&](const ProfileApplyOutcome& out) { done.push_back(out); });
  service.ApplyDeviceProfile(keyboard.get(), Inputs({"gm_a", "gm_b"}), {});
  const uint64_t until = NowMs() + 10000;
  while (kb_sim->request_count() < stalled && NowMs() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(kb_sim->request_count(), stalled);
  keyboard.reset();  // as the window does when the device's page goes
  ASSERT_TRUE(service.WaitIdle(10000));
  Pump(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].stopped);
  EXPECT_EQ(Whats(done[0]), (std::vector<What>{What::kProfileBlock, What::kProfileBlock, What::kKeyTable}));
  EXPECT_FALSE(done[0].writes.back().written);
  EXPECT_EQ(kb_sim->request_count(), stalled) << "nothing was sent after the object went";
}

TEST_F(ProfileApplyServiceTest, ANewerApplyOfTheSameDeviceReplacesOneStillWaiting) {
  AttachKeyboard("T607", true);
  AttachPad(true);
  Doc("gm_a", KeyboardSection(0, Key(kF2, kF1)));
  const size_t stalled = 3;
  pad_sim->InjectFault(sim::FaultKind::kStallWrite, static_cast<int>(stalled));
  Doc("gm_p", R"({}, {}, {"LightInfo": {"SelectItem": 1}})");
  ProfileApplyService service([&](const ProfileApplyOutcome& out) { done.push_back(out); });
  // The pad's apply holds the worker; the keyboard's first apply waits and is replaced.
  service.ApplyDeviceProfile(pad.get(), Inputs({"gm_p"}), {});
  const uint64_t until = NowMs() + 10000;
  while (pad_sim->request_count() < stalled && NowMs() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  service.ApplyDeviceProfile(keyboard.get(), Inputs({"gm_a", "gm_a"}), {});
  service.ApplyDeviceProfile(keyboard.get(), Inputs({"gm_a"}), {});
  pad->command_channel().ClosePath();
  ASSERT_TRUE(service.WaitIdle(10000));
  Pump(2);
  ASSERT_EQ(done.size(), 2u);
  const Bytes commands = kb_sim->commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), kWriteMemory), 1) << "one block: the apply of one game mode";
}

}  // namespace
}  // namespace kavulo
