#include "device/keyboard_records.h"

#include <gtest/gtest.h>

#include "device/key_tables.h"
#include "device/macro_image.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

// A key map holding the given codes at positions 0.., and a light map giving position p the
// slot `slot_base - p`.
struct Tables {
  KeyMap keys{};
  LightMap leds{};
  void Put(int p, KeyCode c, uint8_t slot) {
    keys[3 * p] = c.type;
    keys[3 * p + 1] = c.b1;
    keys[3 * p + 2] = c.b2;
    leds[p] = slot;
  }
};

TEST(KeyLedMaps, KeysTakeTheLowestMatchingPositionAndItsSlot) {
  Tables t;
  t.Put(0, KeyboardKeyCodes[64], 40);   // A
  t.Put(1, KeyboardKeyCodes[0], 41);    // Esc
  t.Put(2, KeyboardKeyCodes[64], 42);   // A again: the lower position wins
  t.Put(3, {32, 0, 0}, 43);             // the empty code, shared by keys 18, 19, 20, 62
  t.Put(4, KeyboardKeyCodes[125], 44);  // right Win: logical index far beyond the position count
  t.Put(5, {32, 0, 0}, 45);
  t.Put(6, {0x02, 9, 0}, 46);  // no logical key has it
  const KeyLedMaps m = BuildKeyLedMaps(t.keys, t.leds, 7);
  EXPECT_EQ(m.key_position[64], 0);
  EXPECT_EQ(m.key_led[64], 40);
  EXPECT_EQ(m.key_position[0], 1);
  EXPECT_EQ(m.key_led[0], 41);
  for (int k : {18, 19, 20, 62}) {
    EXPECT_EQ(m.key_position[k], 3) << k;
    EXPECT_EQ(m.key_led[k], 43) << k;
  }
  EXPECT_EQ(m.key_position[125], 4);
  EXPECT_EQ(m.key_led[125], 44);
  EXPECT_EQ(m.key_position[1], kNoKeySlot);
  EXPECT_EQ(m.key_led[1], kNoKeySlot);
  // Key notifications find the lowest logical key of a position.
  EXPECT_EQ(m.KeyAtPosition(3), 18);
  EXPECT_EQ(m.KeyAtPosition(0), 64);
  EXPECT_EQ(m.KeyAtPosition(6), kNoLogicalKey);
  EXPECT_EQ(m.KeyAtPosition(255), kNoLogicalKey);
  // Positions past the count are not looked at.
  const KeyLedMaps two = BuildKeyLedMaps(t.keys, t.leds, 2);
  EXPECT_EQ(two.key_position[125], kNoKeySlot);
  const KeyLedMaps none = BuildKeyLedMaps(t.keys, t.leds, 0);
  for (int k = 0; k < kLogicalKeyCount; ++k) EXPECT_EQ(none.key_position[k] & none.key_led[k], kNoKeySlot);
}

TEST(KeyTable, MappedKeysTakeTheirAssignmentOthersKeepTheDeviceCode) {
  Tables t;
  t.Put(0, KeyboardKeyCodes[64], 0);
  t.Put(1, {0x02, 9, 0}, 1);
  t.Put(2, KeyboardKeyCodes[0], 2);
  const KeyLedMaps m = BuildKeyLedMaps(t.keys, t.leds, 3);
  std::vector<KeyListRecord> list(kLogicalKeyCount);
  list[0].assignment[0] = 0x70;  // Esc becomes macro 3
  list[0].assignment[1] = 3;
  list[64].assignment[0] = 32;  // A becomes left Ctrl + C
  list[64].assignment[1] = 1;
  list[64].assignment[2] = 6;
  list[1].assignment[0] = 0x55;  // not on this keyboard
  t.keys[9] = 0xEE;              // past the positions: not written
  const KeyMap table = BuildKeyTable(t.keys, 3, m, list);
  const std::vector<uint8_t> head(table.begin(), table.begin() + 12);
  EXPECT_EQ(head, (std::vector<uint8_t>{32, 1, 6, 0x02, 9, 0, 0x70, 3, 0, 0, 0, 0}));
  // A short list leaves the keys past it as the device has them.
  const KeyMap short_table = BuildKeyTable(t.keys, 3, m, std::span(list).first(10));
  EXPECT_EQ(short_table[0], 32);
  EXPECT_EQ(short_table[2], KeyboardKeyCodes[64].b2);
  EXPECT_EQ(short_table[6], 0x70);
}

TEST(KeyboardProfileBlock, EncodingTable) {
  struct Case {
    const char* name;
    LightSettings light;
    KeyboardKeySettings keys;
    std::array<uint8_t, 9> head;
    std::array<uint8_t, 4> tail;  // bytes 19..22
  };
  const Case cases[] = {
      {"plain", {3, 2, 1, 1, 1, 10, 20, 30}, {5, 2, 1, 3, 1, 0}, {7, 3, 2, 1, 1, 1, 10, 20, 30}, {1, 1, 0, 3}},
      {"fastest speed is stored as 0", {0, 0, 2, 0, 0, 1, 2, 3}, {}, {7, 0, 0, 0, 0, 0, 1, 2, 3}, {0, 0, 0, 0}},
      {"mode 16 and above is stored as 0", {17, 1, 0, 0, 1, 0, 0, 0}, {}, {7, 0, 1, 2, 0, 1, 0, 0, 0}, {}},
      {"static mode has no colour cycle",
       {1, 3, 1, 1, 1, 9, 9, 9},
       {0, 0, 0, 0, 0, 1},
       {7, 1, 3, 1, 1, 0, 9, 9, 9},
       {0, 0, 1, 0}},
      {"mode 15 is kept", {15, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 1, 2, 1, 1}, {7, 15, 0, 2, 0, 1, 0, 0, 0}, {1, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyboardProfileBlock b = KeyboardProfileBlock::Build(7, c.light, c.keys);
    EXPECT_EQ(std::vector<uint8_t>(b.bytes.begin(), b.bytes.begin() + 9),
              std::vector<uint8_t>(c.head.begin(), c.head.end()));
    EXPECT_EQ(std::vector<uint8_t>(b.bytes.begin() + 19, b.bytes.begin() + 23),
              std::vector<uint8_t>(c.tail.begin(), c.tail.end()));
    for (int i : {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 23, 24}) EXPECT_EQ(b.bytes[i], 0) << i;

    // Reading it back gives the light settings as stored and the three flags the device keeps.
    LightSettings before;
    before.wheel_position = 77;
    const LightSettings back = b.Light(before);
    EXPECT_EQ(back.mode, c.head[1]);
    EXPECT_EQ(back.speed, c.light.speed);
    EXPECT_EQ(back.colour_cycle, c.head[5]);
    EXPECT_EQ(back.wheel_position, 77);
    const KeyboardKeySettings kept{11, 3, 0, 2, 0, 0};
    const KeyboardKeySettings flags = b.KeyFlags(kept);
    EXPECT_EQ(flags.w_flag, c.keys.w_flag);
    EXPECT_EQ(flags.key6_flag, c.keys.key6_flag);
    EXPECT_EQ(flags.win_lock, c.keys.win_lock);
    EXPECT_EQ(flags.repeat_rate, 11);
    EXPECT_EQ(flags.repeat_delay, 3);
    EXPECT_EQ(flags.polling_rate, 2);
  }
  // A stored speed of 0 reads as index 2; values past the tables are clamped.
  KeyboardProfileBlock stored;
  stored.bytes[2] = 9;
  EXPECT_EQ(stored.Light({}).speed, 2);
  EXPECT_EQ(stored.Light({}).brightness, 3);
}

TEST(KeyboardKeySettings, WordsRoundTrip) {
  const KeyboardKeySettings s{0x1234, 3, 1, 2, 0xFFFF, 1};
  const auto words = s.ToWords();
  EXPECT_EQ(words[0], 0x00031234u);
  EXPECT_EQ(words[1], 0x00020001u);
  EXPECT_EQ(words[2], 0x0001FFFFu);
  EXPECT_EQ(KeyboardKeySettings::FromWords(words), s);
}

TEST(KeyTables, TipTextsByType) {
  const auto translate = [](const std::string& key) { return "<" + key + ">"; };
  const std::vector<std::string> macros = {"first", "second"};
  struct Case {
    KeyCode code;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {{32, 0, 0x04}, "<keyboard_key_A>"},
      {{0, 0, 0x29}, "<keyboard_key_Esc>"},  // the plain lookup ignores the type
      {{32, 0x80, 0}, "<keyboard_key_RWin>"},
      {{32, 0x01, 0x06}, "<keyboard_key_LCtrl>+<keyboard_key_C>"},
      {{32, 0x03, 0x06}, "<keyboard_key_LCtrl>+<keyboard_key_LShift>+<keyboard_key_C>"},
      // Two bytes that another kind's row also holds are still named by their bits.
      {{32, 0x03, 0}, "<keyboard_key_LCtrl>+<keyboard_key_LShift>"},
      {{32, 0x92, 0x01}, "<keyboard_key_LShift>+<keyboard_key_RCtrl>+<keyboard_key_RWin>"},
      {{32, 0, 0}, std::nullopt},  // a zero modifier and usage match no row
      {{0, 0x01, 0x06}, std::nullopt},
      {{16, 0x02, 0}, "<mouse_key_right>"},
      {{16, 0x40, 0}, ""},
      {{17, 0, 0x80}, "<mouse_key_right_Swing>"},
      {{17, 0, 0x7F}, "<mouse_key_left_Swing>"},
      {{18, 0, 0x90}, "<mouse_key_down_Swing>"},
      {{18, 0, 0}, "<mouse_key_up_Swing>"},
      {{19, 3, 0}, "<mouse_key_DPI_loop>"},
      {{20, 0, 0}, "<mouse_key_fire_key>"},
      {{22, 0x20, 0x03}, "<mouse_key_DPI_shift>"},
      {{34, 0, 1}, "<custem_copy>"},
      {{35, 0, 0}, "<show_window>"},
      {{48, 0xCD, 0}, "<media_play>"},
      {{64, 2, 0}, "<system_sleep>"},
      {{0x70, 1, 0}, "second"},
      {{0x71, 0, 9}, "first"},
      {{0x70, 2, 0}, std::nullopt},  // only two macros are known
      {{160, 0x02, 5}, "<mouse_key_smart_key>"},
      {{160, 0x01, 0}, "<keyboard_key_FN>"},
      {{208, 0xA2, 3}, "<keyboard_key_M3>"},
      {{21, 0, 0}, std::nullopt},
      {{176, 0, 0}, std::nullopt},
      {{0x55, 0, 0}, "关闭"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code.type) << " " << int(c.code.b1) << " " << int(c.code.b2));
    EXPECT_EQ(KeyAssignmentText(c.code, macros, translate), c.text);
  }
  EXPECT_EQ(KeyAssignmentText({0x70, 0, 0}, {}, translate), std::nullopt);
}

TEST(KeyTables, LogicalKeyNames) {
  EXPECT_EQ(LogicalKeyName(0), "keyboard_key_Esc");
  EXPECT_EQ(LogicalKeyName(64), "keyboard_key_A");
  EXPECT_EQ(LogicalKeyName(105), "keyboard_key_LCtrl");
  EXPECT_EQ(LogicalKeyName(16), "Lightning_Manager");
  EXPECT_EQ(LogicalKeyName(124), "keyboard_key_M5");
  EXPECT_EQ(LogicalKeyName(18), "");  // the empty code has no name
  EXPECT_EQ(LogicalKeyName(126), "");
  // Every row is a distinct function.
  for (size_t i = 0; i < KeyboardKeyTable.size(); ++i) {
    for (size_t j = i + 1; j < KeyboardKeyTable.size(); ++j)
      EXPECT_NE(KeyboardKeyTable[i].code, KeyboardKeyTable[j].code);
  }
}

// Macro files in a folder of their own.
class MacroFiles : public ::testing::Test {
 protected:
  std::string folder() const { return dir_.path().string() + "/"; }
  void Library(const std::string& json) { dir_.Write("krevo_macro.config", json); }
  void Macro(const std::string& guid, int events) {
    std::string json = R"({"Events": [)";
    for (int i = 0; i < events; ++i) {
      json += std::string(i ? "," : "") + R"({"Action": "down", "Button": )" + std::to_string(i) +
              R"(, "Type": 1, "Delay": ")" + std::to_string(10 * i) + "\"}";
    }
    dir_.Write(guid + ".mac", json + "]}");
  }
  test::TempDir dir_;
};

TEST_F(MacroFiles, OneMacroImageByteForByte) {
  Library(R"({"MacroInfo": [{"MacroName": "one", "Guid": "m1"}]})");
  dir_.Write("m1.mac", R"({"Events": [{"Action": "down", "Button": 4, "Type": 10, "Delay": "50"}]})");
  const int list[] = {0};
  auto set = LoadMacroSet(list, folder());
  ASSERT_TRUE(set);
  const std::vector<uint8_t> image = MacroImage::Build(*set);
  const std::vector<uint8_t> expected = {0xAA, 0x55, 0x1A, 0x00, 0x01, 0x00, 0, 0, 0, 0,    0,    0,    0,
                                         0,    0,    0,    0x12, 0x00, 0x01, 0, 0, 0, 0x32, 0x00, 0x8A, 0x04};
  EXPECT_EQ(image, expected);
}

TEST_F(MacroFiles, RecordsFollowEachOtherInListOrder) {
  Library(R"({"MacroInfo": [{"Guid": "a"}, {"Guid": "b"}, {"Guid": "../b"}, {"MacroName": "no guid"}]})");
  Macro("a", 3);
  Macro("b", 5);
  const int list[] = {1, 0, 2, 3, 9, -1};
  auto set = LoadMacroSet(list, folder());
  ASSERT_TRUE(set);
  ASSERT_EQ(set->macros.size(), 6u);
  EXPECT_EQ(set->macros[0].size(), 5u);
  EXPECT_EQ(set->macros[1].size(), 3u);
  // An unsafe name, a missing Guid and indices past the library are macros without events.
  for (size_t k = 2; k < 6; ++k) EXPECT_TRUE(set->macros[k].empty()) << k;

  const int two[] = {0, 1};
  auto pair = LoadMacroSet(two, folder());
  ASSERT_TRUE(pair);
  EXPECT_EQ(MacroImage::Length(*pair), 60u);
  const std::vector<uint8_t> image = MacroImage::Build(*pair);
  ASSERT_EQ(image.size(), 60u);
  EXPECT_EQ(image[16] | image[17] << 8, 20);  // 16 + 2 × 2
  EXPECT_EQ(image[18] | image[19] << 8, 36);  // 20 + 4 + 3 × 4
  EXPECT_EQ(image[20], 3);
  EXPECT_EQ(image[36], 5);
  // Event 2 of macro b: delay 20, press of type 1, button 2.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 48, image.begin() + 52), (std::vector<uint8_t>{20, 0, 0x81, 2}));
}

TEST_F(MacroFiles, UnreadableLibraryAndTooLargeImages) {
  const int list[] = {0};
  EXPECT_FALSE(LoadMacroSet(list, folder()));
  Library("{ broken");
  EXPECT_FALSE(LoadMacroSet(list, folder()));
  // An image beyond its own 16-bit length field is never built.
  MacroSet huge;
  huge.macros.resize(2);
  huge.macros[0].resize(16378);  // 16 + 12 + 4 × 16378 = 65540
  EXPECT_EQ(MacroImage::Length(huge), 65540u);
  EXPECT_TRUE(MacroImage::Build(huge).empty());
  huge.macros[0].resize(16376);
  EXPECT_EQ(MacroImage::Build(huge).size(), 65532u);
}

}  // namespace
}  // namespace kavulo
