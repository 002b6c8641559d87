// Key functions named and parsed back, and the recorders' scan-code and mouse-message tables.
#include "editor/keys/key_codes.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>
#include <span>

namespace kavulo {
namespace {

std::string Hex(KeyCode c) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X", c.type, c.b1, c.b2);
  return text;
}

struct NamedTable {
  const char* name;
  std::span<const KeyTableRow> rows;
};

const NamedTable kTables[] = {
    {"keyboard", KeyboardKeyTable},      {"functions", KeyFunctionTable}, {"office", OfficeKeyTable},
    {"mouse buttons", MouseButtonTable}, {"DPI", DpiFunctionTable},       {"consumer", ConsumerKeyTable},
    {"system", SystemControlTable},
};

TEST(KeyCodes, EveryTableRowIsNamedAndParsedBack) {
  int unnamed = 0;
  for (const NamedTable& table : kTables) {
    for (size_t i = 0; i < table.rows.size(); ++i) {
      const KeyCode code = table.rows[i].code;
      SCOPED_TRACE(testing::Message() << table.name << " row " << i << ": " << Hex(code));
      EXPECT_EQ(UnpackKeyAssignment(PackKeyAssignment(code)), code);
      const std::string name = KeyAssignmentName(code, {});
      if (name.empty()) {
        ++unnamed;
        continue;
      }
      const std::optional<KeyCode> parsed = ParseKeyAssignmentName(name);
      ASSERT_TRUE(parsed) << name;
      EXPECT_EQ(Hex(*parsed), Hex(code)) << name;
    }
  }
  // Only the editor's key-combination row (0x20 0 0) is a function without a name.
  EXPECT_EQ(unnamed, 1);
}

TEST(KeyCodes, NamesByTheRuleOfEachType) {
  const std::vector<std::string> macros = {"Reload", "Burst"};
  const struct {
    KeyCode code;
    const char* name;
  } cases[] = {
      {{0x20, 0x01, 0x04}, "keyboard_key_LCtrl+keyboard_key_A"},
      {{0x20, 0x00, 0x04}, "keyboard_key_A"},
      {{0x00, 0x00, 0x04}, "keyboard_key_A"},
      {{0x20, 0x80, 0x00}, "keyboard_key_RWin"},
      {{0x20, 0x22, 0x3A}, "keyboard_key_LShift+keyboard_key_RShift+keyboard_key_F1"},
      {{0x20, 0x03, 0x00}, "keyboard_key_LCtrl+keyboard_key_LShift"},  // not the lighting-manager row
      {{0x20, 0x00, 0x00}, ""},
      {{0x00, 0x01, 0x04}, ""},  // only type 0x20 combines
      {{0x10, 0x10, 0x00}, "mouse_key_forward"},
      {{0x11, 0x33, 0x80}, "mouse_key_right_Swing"},
      {{0x12, 0x00, 0x7F}, "mouse_key_up_Swing"},
      {{0x13, 0x02, 0x00}, "mouse_key_DPI_sub"},
      {{0x14, 0x01, 0x01}, "mouse_key_fire_key"},
      {{0x16, 0xE8, 0x03}, "mouse_key_DPI_shift"},
      {{0x22, 0x00, 0x08}, "custem_open"},
      {{0x22, 0x03, 0x00}, ""},  // the office table's last row is no office function
      {{0x23, 0x00, 0x00}, "show_window"},
      {{0x30, 0x26, 0x02}, "wed_stop"},
      {{0x40, 0x04, 0x00}, "system_wake_up"},
      {{0x70, 0x01, 0x03}, "Burst"},
      {{0x71, 0x00, 0x09}, "Reload"},
      {{0x70, 0x02, 0x00}, ""},  // past the macro list
      {{0xA0, 0x00, 0x00}, "close_text"},
      {{0xA0, 0x02, 0x05}, "mouse_key_smart_key"},
      {{0xA0, 0x1B, 0x00}, "keyboard_key_GM"},
      {{0xA0, 0x07, 0x00}, ""},
      {{0xD0, 0xA2, 0x05}, "keyboard_key_M5"},
      {{0x15, 0x00, 0x84}, ""},
      {{0xC0, 0x00, 0x00}, ""},
      {{0x99, 0x00, 0x00}, "关闭"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyAssignmentName(c.code, macros), c.name) << Hex(c.code);
}

TEST(KeyCodes, ParsesCombinationsAndRefusesWhatNoRowCarries) {
  const struct {
    const char* name;
    std::optional<KeyCode> code;
  } cases[] = {
      {"keyboard_key_LCtrl+keyboard_key_A", KeyCode{0x20, 0x01, 0x04}},
      {"keyboard_key_LCtrl+keyboard_key_LShift", KeyCode{0x20, 0x03, 0x00}},
      {"keyboard_key_RAlt+keyboard_key_F12", KeyCode{0x20, 0x40, 0x45}},
      {"keyboard_key_Num +", KeyCode{0x20, 0x00, 0x57}},
      {"keyboard_key_LCtrl+keyboard_key_Num +", KeyCode{0x20, 0x01, 0x57}},
      {"win_key_text", KeyCode{0x20, 0x80, 0x00}},
      {"mouse_key_down_Swing", KeyCode{0x12, 0x00, 0x80}},
      {"mouse_key_left_Swing", KeyCode{0x11, 0x00, 0x00}},
      {"keyboard_key_A+keyboard_key_B", std::nullopt},  // two keys
      {"keyboard_key_LCtrl+media_play", std::nullopt},
      {"keyboard_key_LCtrl+", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"关闭", std::nullopt},
      {"Reload", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<KeyCode> parsed = ParseKeyAssignmentName(c.name);
    ASSERT_EQ(parsed.has_value(), c.code.has_value());
    if (parsed) {
      EXPECT_EQ(Hex(*parsed), Hex(*c.code));
    }
  }
}

TEST(ScanCodes, RowsStandForTheirKeysAndK42HasNone) {
  std::set<uint16_t> codes;
  std::set<int> keys;
  for (const ScanCodeRow& row : ScanCodeKeyTable) {
    EXPECT_TRUE(codes.insert(row.scan_code).second) << std::hex << row.scan_code;
    keys.insert(row.key_row);
    EXPECT_EQ(KeyboardKeyTable[row.key_row].code.type, 0x20) << int(row.key_row);
  }
  for (int k = 0; k < 108; ++k) EXPECT_EQ(ScanCodeKeyTable[static_cast<size_t>(k)].key_row, k);
  EXPECT_EQ(keys.count(108), 0u) << "K42 has no scan row";

  // The five keys past K42: make codes 0x7B, 0x79, 0x70, 0x71, 0x72.
  const struct {
    uint8_t make;
    const char* name;
    uint8_t usage;
  } tail[] = {{0x7B, "keyboard_key_K131", 0x8B},
              {0x79, "keyboard_key_K132", 0x8A},
              {0x70, "keyboard_key_K133", 0x88},
              {0x71, "keyboard_key_K150", 0x91},
              {0x72, "keyboard_key_K151", 0x90}};
  for (const auto& t : tail) {
    const std::optional<int> row = KeyRowForScanCode(ScanCodeOf(t.make, false));
    ASSERT_TRUE(row) << t.name;
    EXPECT_STREQ(KeyboardKeyTable[static_cast<size_t>(*row)].name, t.name);
    EXPECT_EQ(KeyboardKeyTable[static_cast<size_t>(*row)].code.b2, t.usage);
  }

  EXPECT_EQ(KeyRowForScanCode(ScanCodeOf(0x1E, false)), 8);                // A
  EXPECT_EQ(KeyRowForScanCode(ScanCodeOf(0x1D, true)), 4);                 // right Ctrl
  EXPECT_EQ(KeyRowForScanCode(ScanCodeOf(0x1C, true)), 91);                // keypad Enter
  EXPECT_EQ(KeyRowForScanCode(ScanCodeOf(0x1D, false), 8), std::nullopt);  // a combination's key is no modifier
  EXPECT_EQ(KeyRowForScanCode(ScanCodeOf(0x2A, false), 8), std::nullopt);  // left Shift alone
  EXPECT_EQ(KeyRowForScanCode(ScanCodeOf(0x59, false)), std::nullopt);
}

TEST(MouseMessages, ButtonEventsFindTheirRows) {
  const struct {
    uint16_t message;
    int extra;
    std::optional<int> row;
  } cases[] = {
      {513, 0, 0}, {514, 0, 1}, {516, 0, 2}, {517, 0, 3},  {519, 0, 4},  {520, 0, 5},  {523, 1, 8},
      {524, 1, 9}, {523, 2, 6}, {524, 2, 7}, {523, 0, {}}, {524, 3, {}}, {522, 0, {}}, {512, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MouseMessageRowFor(c.message, c.extra), c.row) << c.message << " " << c.extra;
  }
  // Forward rows carry the forward button's bit, back rows the back button's; presses set bit 7.
  EXPECT_EQ(MouseMessageTable[6].code.b1, 0x10);
  EXPECT_EQ(MouseMessageTable[8].code.b1, 0x08);
  for (size_t row = 0; row < MouseMessageTable.size(); ++row) {
    EXPECT_STREQ(MouseMessageTable[row].name, MouseMessageNames[row]) << row;
    // Movements have no name as a key function.
    EXPECT_EQ(KeyAssignmentName(MouseMessageTable[row].code, {}).empty(), MouseMessageTable[row].code.type == 0x15)
        << row;
  }
  EXPECT_STREQ(MouseMessageNames[15], "mouse_text");
}

// Every name a key function can be given has its text in every language the program ships.
TEST(KeyCodes, EveryNameIsTranslatedInEveryLanguage) {
  std::set<std::string> names(MouseMessageNames.begin(), MouseMessageNames.end());
  for (const NamedTable& table : kTables)
    for (const KeyTableRow& row : table.rows)
      if (row.name[0]) names.insert(row.name);
  for (const char* wheel :
       {"mouse_key_left_Swing", "mouse_key_right_Swing", "mouse_key_up_Swing", "mouse_key_down_Swing"})
    names.insert(wheel);
  for (const char* language : {"en", "zh_CN", "zh_TW"}) {
    SCOPED_TRACE(language);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((std::string(KAVULO_SKIN_DIR) + "lang/" + language + ".xml").c_str()));
    std::set<std::string> texts;
    for (pugi::xml_node n : doc.document_element().children("Text"))
      if (n.attribute("value").value()[0]) texts.insert(n.attribute("id").value());
    for (const std::string& name : names) EXPECT_TRUE(texts.count(name)) << name;
  }
}

}  // namespace
}  // namespace kavulo
