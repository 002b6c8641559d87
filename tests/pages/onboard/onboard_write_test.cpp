// The on-board profile writers against emulated keyboards and mice, request by request and byte
// for byte: every slot's key map, block and the macro image against the game modes' files, one
// slot written beside others that stay, macro keys that point into an image numbered over every
// game mode, a macro memory overflow, and devices that fail part-way.
#include "pages/onboard/onboard_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/hid_command_channel.h"
#include "device/key_tables.h"
#include "device/macro_image.h"
#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "sim/sim_devices.h"

namespace kavulo {
namespace {

using Bytes = std::vector<uint8_t>;
using Notice = ProfileApplyOutcome::Notice;
using What = ProfileWrite::What;

constexpr uint8_t kBegin = 1, kEnd = 2, kReadConfig = 3, kWriteMemory = 6, kWriteKeyMap = 9, kMacroImage = 21,
                  kQueryLink = 0xAA;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Times(uint8_t command, size_t n) { return Bytes(n, command); }
size_t Chunks(size_t bytes, size_t chunk = 56) { return (bytes + chunk - 1) / chunk; }

std::string Code(KeyCode c) { return std::to_string(c.type << 16 | c.b1 << 8 | c.b2); }
// A key list entry; `def` is its "DefaultAssignment".
std::string Key(KeyCode now, KeyCode def = {}) {
  return R"({"Assignment": )" + Code(now) + R"(, "DefaultAssignment": )" + Code(def) + "}";
}
// A keyboard section: its light, system stages and keys.
std::string KeyboardSection(int select_item, int speed, int red, const std::string& keys) {
  return R"({"LightInfo": {"SelectItem": )" + std::to_string(select_item) + R"(, "Light": 2, "Speed": )" +
         std::to_string(speed) + R"(, "Direction": true, "MultiColor": true, "Red": )" + std::to_string(red) +
         R"(, "Green": 2, "Blue": 3},
     "SystemStages": {"WFlag": true, "Key6Flag": false, "WinFlag": 1, "PollingRate": 3, "Repeat": 20, "RepeatDelay": 2})" +
         (keys.empty() ? std::string() : R"(, "KeyList": [)" + keys + "]") + "}";
}
// The block such a section gives, in the device's form.
Bytes KeyboardBlock(uint8_t active, uint8_t mode, uint8_t device_speed, uint8_t red) {
  return {active, mode, 2, device_speed, 1, 1, red, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 3, 20, 2};
}

class OnboardWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = GetUserDataFolder();
    for (const auto& entry : std::filesystem::directory_iterator(user_)) std::filesystem::remove_all(entry.path());
  }
  void TearDown() override { bus_.UnplugAll(); }

  // A plugged device and an open channel to it, set for its key map as the window sets it.
  std::shared_ptr<sim::EmulatedDevice> Plug(const std::string& model, HidCommandChannel& ch) {
    auto plugged = sim::PlugDevices(bus_, model);
    EXPECT_EQ(plugged.size(), 1u);
    auto& d = *plugged[0];
    EXPECT_TRUE(ch.OpenPath(sim::FindCollectionPath(bus_, d, d.command_collection())));
    ch.SetTransferSize(3u * d.model().key_positions);
    return plugged[0];
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(user_ + name) << text; }
  void Doc(const std::string& stem, const std::string& keyboard, const std::string& mouse = "null") {
    Write(stem + ".json", R"({"Device": [)" + keyboard + "," + mouse + "]}");
  }
  // Macros "m<i>" with that many events each.
  void Macros(const std::vector<int>& counts) {
    std::string infos;
    for (size_t i = 0; i < counts.size(); ++i) {
      const std::string guid = "m" + std::to_string(i);
      infos += std::string(i ? "," : "") + R"({"Guid": ")" + guid + R"(", "MacroName": ")" + guid + "\"}";
      std::string events;
      for (int e = 0; e < counts[i]; ++e)
        events += std::string(e ? "," : "") + R"({"Action": "down", "Button": )" + std::to_string(4 + e) +
                  R"(, "Type": 10, "Delay": ")" + std::to_string(10 * (i + 1)) + "\"}";
      Write(guid + ".mac", R"({"Events": [)" + events + "]}");
    }
    Write("krevo_macro.config", R"({"MacroInfo": [)" + infos + "]}");
  }
  void Specials(int selected, const std::vector<std::string>& stems) {
    std::string entries;
    for (size_t i = 0; i < stems.size(); ++i)
      entries += std::string(i ? "," : "") + R"({"game_uuid": ")" + stems[i] + "\"}";
    Write("krevo_special_gm.config",
          R"({"SpecialGmSelectIndex": )" + std::to_string(selected) + R"(, "gamemodeinfo": [)" + entries + "]}");
  }

  // The keyboard's key map and key positions as the window reads them.
  void ReadKeyboard(sim::EmulatedDevice& d) {
    const Bytes map = d.key_memory(0, 512);
    std::copy(map.begin(), map.end(), key_map_.begin());
    const auto found = FindKeyPositions(key_map_, d.model().key_positions);
    for (size_t k = 0; k < found.size(); ++k) positions_[k] = found[k] == kNoKeySlot ? 256 : found[k];
  }
  OnboardInputs Inputs(int hardware_count, int active, std::vector<std::string> stems, int position_count) {
    OnboardInputs in;
    in.user_folder = user_;
    in.game_mode_stems = std::move(stems);
    in.hardware_count = hardware_count;
    in.active_slot = active;
    in.screen_width = 1920;
    in.screen_height = 1080;
    in.model_name = "KB ";
    in.device_key_map = key_map_;
    in.position_count = position_count;
    return in;
  }
  OnboardBuild BuildKeyboard(int slot, bool all, const OnboardInputs& in, uint32_t memory = 2048) {
    return BuildKeyboardOnboardWrite(slot, all, in, positions_, memory, images_);
  }
  static KeyCode KeyAt(const sim::EmulatedDevice& d, int slot, int position) {
    const Bytes b = d.key_memory(static_cast<size_t>(slot) * 512 + 3 * static_cast<size_t>(position), 3);
    return {b[0], b[1], b[2]};
  }
  int Position(int key) const { return positions_[static_cast<size_t>(key)]; }
  // The events of record `n` of a macro image: the event count, then each event's four bytes.
  static Bytes Record(const Bytes& image, size_t n) {
    const size_t at = image[16 + 2 * n] | image[17 + 2 * n] << 8;
    const size_t events = image[at] | image[at + 1] << 8;
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                 image.begin() + static_cast<std::ptrdiff_t>(at + 4 + 4 * events));
  }
  // Record of macro "m<i>" with `events` events, as the image holds it.
  static Bytes MacroRecord(int i, int events) {
    Bytes r = {static_cast<uint8_t>(events), 0, 0, 0};
    for (int e = 0; e < events; ++e)
      r.insert(r.end(), {static_cast<uint8_t>(10 * (i + 1)), 0, 0x8A, static_cast<uint8_t>(4 + e)});
    return r;
  }

  hid::SimBus bus_;
  std::string user_;
  KeyMap key_map_{};
  std::array<int, kLogicalKeyCount> positions_{};
  std::array<KeyboardSettingsImage, 10> images_{};
};

TEST_F(OnboardWriteTest, EveryHardwareSlotOfAKeyboardHoldsItsGameMode) {
  HidCommandChannel ch(&bus_);
  auto kb = Plug("keyboard", ch);
  ReadKeyboard(*kb);
  Macros({1, 2, 3});
  // Slot 0: macro 2 on Esc, a deleted macro (3) on F1 that takes its default; slot 1: macro 0 on
  // Esc and macro 2 on F1; slot 2 has no key list at all.
  Doc("a", KeyboardSection(16, 0, 10, Key({0x70, 2, 1}) + "," + Key({0x70, 3, 0}, {0x20, 0, 0x3E})));
  Doc("b", KeyboardSection(1, 2, 20, Key({0x71, 0, 5}) + "," + Key({0x70, 2, 0})));
  Doc("c", KeyboardSection(5, 1, 30, ""));

  const OnboardBuild build = BuildKeyboard(0, true, Inputs(3, 4, {"a", "b", "c"}, 104));
  ASSERT_TRUE(build.write);
  kb->ClearRequests();
  const OnboardOutcome out = RunOnboardWrite(*build.write, {&ch}, nullptr);

  EXPECT_EQ(out.result, kDeviceOk);
  EXPECT_EQ(out.notice, Notice::kNone);
  // Macros by first use over the slots: 2 → 0, 0 → 1; 104 positions are 312 bytes a key map;
  // the three blocks are 75 adjacent bytes.
  const size_t image = 16 + 6 * 2 + 4 * (3 + 1);
  EXPECT_EQ(kb->commands(), Cat({{kReadConfig, kBegin},
                                 Times(kMacroImage, Chunks(image)),
                                 Times(kWriteKeyMap, 2 * Chunks(312)),
                                 Times(kWriteMemory, Chunks(75)),
                                 {kEnd}}));
  const Bytes macros = kb->macro_image();
  ASSERT_EQ(macros.size(), image);
  EXPECT_EQ(Bytes(macros.begin(), macros.begin() + 6), (Bytes{0xAA, 0x55, static_cast<uint8_t>(image), 0, 2, 0}));
  EXPECT_EQ(Record(macros, 0), MacroRecord(2, 3));
  EXPECT_EQ(Record(macros, 1), MacroRecord(0, 1));

  EXPECT_EQ(KeyAt(*kb, 0, Position(0)), (KeyCode{0x70, 0, 1}));
  EXPECT_EQ(KeyAt(*kb, 0, Position(1)), (KeyCode{0x20, 0, 0x3E}));
  EXPECT_EQ(KeyAt(*kb, 1, Position(0)), (KeyCode{0x71, 1, 5}));
  EXPECT_EQ(KeyAt(*kb, 1, Position(1)), (KeyCode{0x70, 0, 0}));
  // Keys the lists do not reach keep their own codes; slot 2's map was not written.
  EXPECT_EQ(KeyAt(*kb, 1, Position(64)), KeyboardKeyCodes[64]);
  EXPECT_EQ(kb->key_memory(2 * 512, 312), kb->key_memory(3 * 512, 312)) << "slot 2 as the factory left it";

  // The blocks: a custom animation (16) as mode 0, speed 0 as 2, a static mode keeps its colour
  // cycle, the active slot in every byte 0.
  EXPECT_EQ(kb->memory(0, 25), KeyboardBlock(4, 0, 2, 10));
  EXPECT_EQ(kb->memory(25, 25), KeyboardBlock(4, 1, 0, 20));
  EXPECT_EQ(kb->memory(50, 25), KeyboardBlock(4, 5, 1, 30));
  // The images keep the profile form (the speed as the document has it).
  EXPECT_EQ(images_[0].bytes[3], 0);
  EXPECT_EQ(images_[1].bytes[3], 2);
}

TEST_F(OnboardWriteTest, OneSlotLeavesTheOthersAndMovesBlockZeroToTheActiveSlot) {
  HidCommandChannel ch(&bus_);
  auto kb = Plug("keyboard", ch);
  ReadKeyboard(*kb);
  Doc("a", KeyboardSection(3, 1, 10, Key(KeyboardKeyCodes[1])));
  Doc("b", KeyboardSection(4, 1, 20, Key(KeyboardKeyCodes[2])));
  Doc("c", KeyboardSection(5, 1, 30, Key(KeyboardKeyCodes[3])));
  ASSERT_TRUE(BuildKeyboard(0, true, Inputs(3, 0, {"a", "b", "c"}, 104)).write);  // images of the three
  const Bytes pattern(512, 0xEE);
  for (size_t s = 0; s < 10; ++s) {
    kb->set_key_memory(s * 512, pattern);
    kb->set_memory(s * 25, Bytes(25, 0xEE));
  }

  const OnboardBuild build = BuildKeyboard(2, false, Inputs(3, 2, {"a", "b", "c"}, 104));
  ASSERT_TRUE(build.write);
  kb->ClearRequests();
  EXPECT_EQ(RunOnboardWrite(*build.write, {&ch}, nullptr).result, kDeviceOk);

  EXPECT_EQ(kb->commands(),
            Cat({{kReadConfig, kBegin}, Times(kWriteKeyMap, Chunks(312)), {kWriteMemory, kWriteMemory, kEnd}}));
  EXPECT_EQ(KeyAt(*kb, 2, Position(0)), KeyboardKeyCodes[3]);
  for (int s : {0, 1, 3, 4}) EXPECT_EQ(kb->key_memory(static_cast<size_t>(s) * 512, 512), pattern) << s;
  for (int s : {1, 3, 4}) EXPECT_EQ(kb->memory(static_cast<size_t>(s) * 25, 25), Bytes(25, 0xEE)) << s;
  EXPECT_EQ(kb->memory(50, 25), KeyboardBlock(2, 5, 1, 30));
  // Block 0 is slot 0's image with the active slot in byte 0, the speed in the device's form.
  EXPECT_EQ(kb->memory(0, 25), KeyboardBlock(2, 3, 1, 10));
  EXPECT_EQ(images_[0].bytes[0], 2);
}

TEST_F(OnboardWriteTest, BlockZeroNeverFilledCarriesOnlyTheActiveSlot) {
  HidCommandChannel ch(&bus_);
  auto kb = Plug("keyboard", ch);
  ReadKeyboard(*kb);
  Doc("s", KeyboardSection(3, 1, 10, Key(KeyboardKeyCodes[1])));
  Specials(1, {"x", "s"});
  kb->set_memory(0, Bytes(25, 0xEE));

  // Without hardware game modes, special slot 7 takes the selected special game mode.
  const OnboardBuild build = BuildKeyboard(7, false, Inputs(0, 7, {}, 104));
  ASSERT_TRUE(build.write);
  EXPECT_EQ(RunOnboardWrite(*build.write, {&ch}, nullptr).result, kDeviceOk);
  EXPECT_EQ(kb->memory(7 * 25, 25), KeyboardBlock(7, 3, 1, 10));
  EXPECT_EQ(KeyAt(*kb, 7, Position(0)), KeyboardKeyCodes[1]);
  Bytes zero(25, 0xEE);
  zero[0] = 7;
  EXPECT_EQ(kb->memory(0, 25), zero);
}

TEST_F(OnboardWriteTest, MacroKeysOfEverySlotPointIntoTheImageWhicheverSlotIsWritten) {
  HidCommandChannel ch(&bus_);
  auto kb = Plug("keyboard", ch);
  ReadKeyboard(*kb);
  Macros({2, 3, 4});
  // Numbered over hardware slots 0, 1 and then the special game mode: 2, 0, 1.
  Doc("a", KeyboardSection(0, 0, 0, Key({0x70, 2, 0})));
  Doc("b", KeyboardSection(0, 0, 0, Key({0x70, 0, 0}) + "," + Key({0x70, 2, 0})));
  Doc("s", KeyboardSection(0, 0, 0, Key({0x71, 1, 0}) + "," + Key({0x70, 0, 0})));
  Specials(0, {"s"});
  const std::vector<std::string> stems = {"a", "b"};

  for (int slot : {1, 6}) {
    SCOPED_TRACE(slot);
    const OnboardBuild build = BuildKeyboard(slot, false, Inputs(2, 0, stems, 104));
    ASSERT_TRUE(build.write);
    EXPECT_EQ(RunOnboardWrite(*build.write, {&ch}, nullptr).result, kDeviceOk);
    const Bytes image = kb->macro_image();
    ASSERT_EQ(image.size(), 16u + 6 * 3 + 4 * (4 + 2 + 3));
    EXPECT_EQ(Record(image, 0), MacroRecord(2, 4));
    EXPECT_EQ(Record(image, 1), MacroRecord(0, 2));
    EXPECT_EQ(Record(image, 2), MacroRecord(1, 3));
  }
  EXPECT_EQ(KeyAt(*kb, 1, Position(0)), (KeyCode{0x70, 1, 0}));
  EXPECT_EQ(KeyAt(*kb, 1, Position(1)), (KeyCode{0x70, 0, 0}));
  EXPECT_EQ(KeyAt(*kb, 6, Position(0)), (KeyCode{0x71, 2, 0}));
  EXPECT_EQ(KeyAt(*kb, 6, Position(1)), (KeyCode{0x70, 1, 0}));
}

TEST_F(OnboardWriteTest, MissingEntriesTakeTheKeysDefaultAndMacrosOnUnmappedKeysTakeNoPlace) {
  HidCommandChannel ch(&bus_);
  auto kb = Plug("keyboard", ch);
  ReadKeyboard(*kb);
  Macros({1, 1});
  const Bytes remapped = {0x20, 0, 0x04};
  kb->set_key_memory(3 * static_cast<size_t>(Position(2)), remapped);
  ReadKeyboard(*kb);
  ASSERT_EQ(Position(2), 256) << "F2's position now holds A, so F2 has none";
  // Entry 1 is null and entry 3 lacks its assignment: both take their key's own code; F2 (no
  // position) holds a macro, which gets no place in the image.
  Doc("a", KeyboardSection(0, 0, 0,
                           Key(KeyboardKeyCodes[5]) + ",null," + Key({0x70, 0, 0}) + R"(,{"DefaultAssignment": 5},)" +
                               Key({0x70, 1, 0})));
  const OnboardBuild build = BuildKeyboard(0, false, Inputs(1, 0, {"a"}, 104));
  ASSERT_TRUE(build.write);
  EXPECT_EQ(RunOnboardWrite(*build.write, {&ch}, nullptr).result, kDeviceOk);
  EXPECT_EQ(KeyAt(*kb, 0, Position(0)), KeyboardKeyCodes[5]);
  EXPECT_EQ(KeyAt(*kb, 0, Position(1)), KeyboardKeyCodes[1]);
  EXPECT_EQ(KeyAt(*kb, 0, Position(3)), KeyboardKeyCodes[3]);
  EXPECT_EQ(KeyAt(*kb, 0, Position(4)), (KeyCode{0x70, 0, 0}));
  EXPECT_EQ(kb->macro_image().size(), 16u + 6 + 4) << "macro 1 alone";
}

TEST_F(OnboardWriteTest, AnImageLargerThanTheMacroMemoryIsToldAndNothingIsWritten) {
  HidCommandChannel ch(&bus_);
  auto kb = Plug("keyboard", ch);
  ReadKeyboard(*kb);
  auto config = kb->config_block();
  config[6] = 1;  // 128 bytes
  kb->set_config_block(config);
  struct Case {
    std::vector<int> events;
    int excess;  // 0: sent
  };
  // Two macros: 16 + 12 + 4 × their events bytes.
  for (const Case& c : {Case{{12, 13}, 0}, Case{{13, 13}, 2}, Case{{13, 14}, 3}}) {
    SCOPED_TRACE(c.excess);
    Macros(c.events);
    Doc("a", KeyboardSection(0, 0, 0, Key({0x70, 0, 0}) + "," + Key({0x70, 1, 0})));
    // The copy the window holds says more memory: the configuration read just before decides.
    const OnboardBuild build = BuildKeyboard(0, false, Inputs(1, 0, {"a"}, 104), 4096);
    ASSERT_TRUE(build.write);
    kb->ClearRequests();
    const OnboardOutcome out = RunOnboardWrite(*build.write, {&ch}, nullptr);
    if (c.excess == 0) {
      EXPECT_EQ(out.result, kDeviceOk);
      EXPECT_EQ(kb->macro_image().size(), 128u);
      continue;
    }
    EXPECT_EQ(out.notice, Notice::kMacrosTooLarge);
    EXPECT_EQ(out.excess, c.excess);
    EXPECT_EQ(out.model_name, "KB ");
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(kb->commands(), Bytes{kReadConfig});
  }
}

TEST_F(OnboardWriteTest, ADeviceFailingPartWayIsReportedAndNotClaimed) {
  HidCommandChannel ch(&bus_);
  auto kb = Plug("keyboard", ch);
  ReadKeyboard(*kb);
  Doc("a", KeyboardSection(1, 1, 10, Key(KeyboardKeyCodes[7])));
  Doc("b", KeyboardSection(2, 1, 20, Key(KeyboardKeyCodes[8])));
  const OnboardBuild build = BuildKeyboard(0, true, Inputs(2, 0, {"a", "b"}, 104));
  ASSERT_TRUE(build.write);

  // Refused: the third chunk of slot 0's key map. The rest still goes.
  kb->ClearRequests();
  kb->InjectFault(sim::FaultKind::kStatusFF, 5);
  OnboardOutcome out = RunOnboardWrite(*build.write, {&ch}, nullptr);
  EXPECT_EQ(out.result, kDeviceStatusFF);
  ASSERT_EQ(out.writes.size(), 3u);
  EXPECT_EQ(out.writes[0], (ProfileWrite{What::kKeyTable, 0, kDeviceStatusFF, false}));
  EXPECT_EQ(out.writes[1], (ProfileWrite{What::kKeyTable, 1, kDeviceOk, true}));
  EXPECT_EQ(out.writes[2], (ProfileWrite{What::kProfileBlock, 0, kDeviceOk, true}));
  EXPECT_EQ(KeyAt(*kb, 1, Position(0)), KeyboardKeyCodes[8]);
  EXPECT_EQ(kb->memory(25, 25), KeyboardBlock(0, 2, 1, 20));
  EXPECT_EQ(kb->commands().back(), kEnd);

  // No answer: nothing more is sent but End.
  kb->set_memory(0, Bytes(50, 0));
  kb->ClearRequests();
  kb->InjectFault(sim::FaultKind::kNoReply, 4);
  out = RunOnboardWrite(*build.write, {&ch}, nullptr);
  EXPECT_EQ(out.result, kDeviceNoReply);
  ASSERT_EQ(out.writes.size(), 1u);
  EXPECT_FALSE(out.writes[0].written);
  EXPECT_EQ(kb->commands(), Cat({{kReadConfig, kBegin}, Times(kWriteKeyMap, 2), {kEnd}}));
  EXPECT_EQ(kb->memory(0, 50), Bytes(50, 0));

  // A closed channel: every command fails at once.
  ch.ClosePath();
  out = RunOnboardWrite(*build.write, {&ch}, nullptr);
  EXPECT_EQ(out.result, kDeviceNoReply);
  EXPECT_TRUE(out.writes.empty());
}

TEST_F(OnboardWriteTest, SlotsThatAreNoGameModeOrLackTheirDocumentWriteNothing) {
  HidCommandChannel ch(&bus_);
  auto kb = Plug("keyboard", ch);
  ReadKeyboard(*kb);
  Doc("a", KeyboardSection(0, 0, 0, ""));
  struct Case {
    int slot, hardware_count;
    bool all;
    std::vector<std::string> stems;
    bool specials;
    Notice notice;
  };
  const Case cases[] = {
      {0, 0, false, {}, false, Notice::kNone},               // no hardware game mode
      {0, 0, true, {}, false, Notice::kNone},                //
      {-1, 2, false, {"a", "a"}, false, Notice::kNone},      // no game mode shown
      {3, 3, false, {"a", "a", "a"}, false, Notice::kNone},  // past the hardware slots
      {4, 5, false, {"a", "a", "a", "a", "a"}, true, Notice::kNone},
      {10, 0, false, {}, true, Notice::kNone},
      {1, 2, false, {"a", "missing"}, false, Notice::kMissingDefaults},
      {0, 2, true, {"a", "../a"}, false, Notice::kMissingDefaults},  // a stem that names no file
      {6, 1, false, {"a"}, false, Notice::kMissingDefaults},         // no special game modes file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    if (c.specials)
      Specials(0, {"a"});
    else
      std::filesystem::remove(user_ + "krevo_special_gm.config");
    const OnboardBuild build = BuildKeyboard(c.slot, c.all, Inputs(c.hardware_count, 0, c.stems, 104));
    EXPECT_EQ(build.write.has_value(), c.slot == 4) << "slot 4 of five is a hardware slot";
    EXPECT_EQ(build.notice, c.notice);
  }
}

// The mouse: its keys at the positions of its key map, the factory functions at the first ten.
class OnboardMouseTest : public OnboardWriteTest {
 protected:
  std::shared_ptr<sim::EmulatedDevice> PlugMouse(const std::string& model, HidCommandChannel& ch) {
    auto ms = Plug(model, ch);
    Bytes map(60, 0x02);
    for (size_t j = 0; j < 10; ++j)
      std::copy(MouseKeyCodes[j].begin(), MouseKeyCodes[j].end(), map.begin() + 3 * (9 - j));
    ms->set_key_memory(0, map);
    std::copy(map.begin(), map.end(), key_map_.begin());
    index_ = EmptyMouseKeyMapIndex();
    IndexMouseKeyMap(key_map_, 20, index_);
    return ms;
  }
  static std::string MouseSection(int select_item, int speed, const std::string& keys, int selected_set) {
    std::string stages;
    for (int s = 0; s < 5; ++s)
      stages += std::string(s ? "," : "") + R"({"StageActive": )" + (s < 3 ? "true" : "false") +
                R"(, "StageXY": false, "StageDPIX": )" + std::to_string(800 * (s + 1)) + R"(, "StageDPIY": )" +
                std::to_string(400 * (s + 1)) + R"(, "StageColorR": 1, "StageColorG": 2, "StageColorB": )" +
                std::to_string(s) + "}";
    std::string sets;
    for (int i = 0; i < 3; ++i)
      sets += std::string(i ? "," : "") + R"({"CorrectName": "c", "CorrectMinSq": )" + std::to_string(10 + i) +
              R"(, "CorrectPixThresh": )" + std::to_string(20 + i) + R"(, "CorrectSelect": )" +
              (i == selected_set ? "true" : "false") + "}";
    return R"({"LightInfo": {"SelectItem": )" + std::to_string(select_item) + R"(, "Light": 1, "Speed": )" +
           std::to_string(speed) + R"(, "Direction": false, "MultiColor": true, "Red": 9, "Green": 8, "Blue": 7},
       "ReportStages": {"StageActive": 2}, "DPIStages": {"StageActive": 1, "StageDPIs": [)" +
           stages + R"(]}, "CorrectInfo": [)" + sets + R"(], "KeyList": [)" + keys + "]}";
  }
  // The 69 bytes such a section gives, in the device's form.
  static Bytes MouseBlock(uint8_t active, uint8_t mode, uint8_t device_speed, uint8_t count, int selected_set) {
    Bytes b = {active, mode, 1, device_speed, 0, 1, 9, 8, 7, 0, 0, 2, 1, 0};
    for (int s = 0; s < 5; ++s) {
      const int x = 800 * (s + 1), y = 400 * (s + 1);
      b.insert(b.end(), {static_cast<uint8_t>(s < 3), 0, static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                         static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8), 1, 2, static_cast<uint8_t>(s)});
    }
    b.insert(b.end(), {count, 0x80, 0x07, 0x38, 0x04});
    const bool set = selected_set >= 0;
    b.insert(b.end(), {static_cast<uint8_t>(set ? 10 + selected_set : 0),
                       static_cast<uint8_t>(set ? 20 + selected_set : 0), 0, 0, 0});
    return b;
  }
  OnboardBuild BuildMouse(int slot, const OnboardInputs& in) {
    return BuildMouseOnboardWrite(slot, in, index_, std::span(places_));
  }

  MouseKeyMapIndexTable index_{};
  std::array<std::array<uint8_t, 128>, 10> places_{};
};

TEST_F(OnboardMouseTest, ASlotOfTheMouseAndBlockZeroWithTheActiveSlot) {
  HidCommandChannel ch(&bus_);
  auto ms = PlugMouse("mouse", ch);
  Macros({2, 3});
  // Keys: left takes macro 1, right a deleted macro (its default), middle keeps its own code.
  const std::string keys = Key({0x70, 1, 0}) + "," + Key({0x70, 2, 0}, {0x10, 4, 0}) + "," + Key({0x10, 4, 0});
  Doc("g0", "null", MouseSection(2, 0, Key({0x70, 0, 0}), -1));
  Doc("g3", "null", MouseSection(9, 2, keys, 1));
  // An earlier block in place 0.
  for (size_t i = 1; i < 74; ++i) places_[0][i] = static_cast<uint8_t>(i);
  places_[0][3] = 1;

  const OnboardBuild build = BuildMouse(3, Inputs(4, 3, {"g0", "x", "y", "g3"}, 20));
  ASSERT_TRUE(build.write);
  ms->ClearRequests();
  EXPECT_EQ(RunOnboardWrite(*build.write, {&ch, nullptr}, nullptr).result, kDeviceOk);

  // The image numbers slot 0's macro first: macro 0 → 0, macro 1 → 1.
  const size_t image = 16 + 2 * 6 + 4 * 5;
  EXPECT_EQ(ms->commands(), Cat({{kReadConfig, kBegin},
                                 Times(kMacroImage, Chunks(image)),
                                 Times(kWriteKeyMap, Chunks(60)),
                                 Times(kWriteMemory, 2 * Chunks(69)),
                                 {kEnd}}));
  EXPECT_EQ(Record(ms->macro_image(), 1), MacroRecord(1, 3));
  const auto key = [&](int j) {
    const Bytes b = ms->key_memory(3 * 512 + 3 * static_cast<size_t>(index_[static_cast<size_t>(j)]), 3);
    return KeyCode{b[0], b[1], b[2]};
  };
  EXPECT_EQ(key(0), (KeyCode{0x70, 1, 0}));
  EXPECT_EQ(key(1), (KeyCode{0x10, 4, 0}));
  EXPECT_EQ(key(2), (KeyCode{0x10, 4, 0}));
  EXPECT_EQ(key(3), (KeyCode{0x10, 16, 0})) << "keys past the list keep their codes";
  EXPECT_EQ(ms->key_memory(3 * 512 + 30, 30), Bytes(30, 0x02)) << "positions without a key stay";

  // Slot 3's record at 384: custom mode 9 as 0, speed 2 as 0, the second calibration set.
  EXPECT_EQ(ms->memory(384, 69), MouseBlock(3, 0, 0, 4, 1));
  EXPECT_EQ(ms->memory(384 + 69, 5), Bytes(5, 0));
  // Block 0: the earlier block with the active slot and the game-mode count, speed 1 as 1.
  Bytes zero(places_[0].begin(), places_[0].begin() + 69);
  EXPECT_EQ(zero[0], 3);
  EXPECT_EQ(zero[59], 4);
  zero[3] = 1;
  EXPECT_EQ(ms->memory(0, 69), zero);
  // The place of slot 3 keeps the profile form.
  EXPECT_EQ(places_[3][3], 2);
  EXPECT_EQ(places_[3][59], 4);
}

TEST_F(OnboardMouseTest, TheReceiverIsAskedForItsMouseBeforeEveryStep) {
  HidCommandChannel wired(&bus_), receiver(&bus_);
  auto rx = PlugMouse("receiver", receiver);
  receiver.SetTimeoutMode(HidCommandChannel::SlowLinkMode);
  Doc("g0", "null", MouseSection(1, 1, Key({0x10, 2, 0}), 0));
  const OnboardBuild build = BuildMouse(0, Inputs(1, 0, {"g0"}, 20));
  ASSERT_TRUE(build.write);

  // Linked: a query before the configuration read, Begin, the key map with its block, and End;
  // the link carries 24 bytes a report.
  rx->ClearRequests();
  EXPECT_EQ(RunOnboardWrite(*build.write, {&wired, &receiver}, nullptr).result, kDeviceOk);
  EXPECT_EQ(rx->commands(), Cat({{kQueryLink},
                                 Times(kReadConfig, Chunks(40, 24)),
                                 {kQueryLink, kBegin, kQueryLink},
                                 Times(kWriteKeyMap, Chunks(60, 24)),
                                 Times(kWriteMemory, Chunks(69, 24)),
                                 {kQueryLink, kEnd}}));
  EXPECT_EQ(rx->memory(0, 69), MouseBlock(0, 1, 1, 1, 0));

  // No mouse behind it: nothing but the queries, and nothing failed.
  rx->set_linked(false);
  rx->ClearRequests();
  const OnboardOutcome out = RunOnboardWrite(*build.write, {&wired, &receiver}, nullptr);
  EXPECT_EQ(out.result, kDeviceOk);
  EXPECT_EQ(rx->commands(), Times(kQueryLink, 4));
}

TEST_F(OnboardMouseTest, TheMouseMacroMemoryIs3072Bytes) {
  HidCommandChannel ch(&bus_);
  auto ms = PlugMouse("mouse", ch);
  // 16 + 6 × macros + 4 × events: 3072, 3074 and 3076 bytes.
  struct Case {
    std::vector<int> events;
    int excess;
  };
  for (const Case& c : {Case{{380, 381}, 0}, Case{{763}, 1}, Case{{381, 381}, 2}}) {
    SCOPED_TRACE(c.excess);
    Macros(c.events);
    Doc("g0", "null", MouseSection(1, 1, Key({0x70, 0, 0}) + "," + Key({0x70, 1, 0}), 0));
    const OnboardBuild build = BuildMouse(0, Inputs(1, 0, {"g0"}, 20));
    ASSERT_TRUE(build.write);
    const OnboardOutcome out = RunOnboardWrite(*build.write, {&ch, nullptr}, nullptr);
    EXPECT_EQ(out.excess, c.excess);
    if (c.excess == 0) {
      EXPECT_EQ(ms->macro_image().size(), 3072u);
    }
  }
}

}  // namespace
}  // namespace kavulo
