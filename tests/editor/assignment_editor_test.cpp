// The key tab's translations: a code shown as option steps, the controls built back into a code,
// and the code written into the profile document.
#include "editor/keys/assignment_editor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "device/json_file.h"
#include "platform/core/files.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using Kind = AssignmentStep::Kind;

AssignmentStep Option(int n) { return {Kind::kSelect, "check_function_" + std::to_string(n), n, {}}; }
AssignmentStep Select(const std::string& name) { return {Kind::kSelect, name, 0, {}}; }
AssignmentStep Text(const std::string& control, const std::string& text) { return {Kind::kSetText, control, 0, text}; }
AssignmentStep Tab(const std::string& control, int page) { return {Kind::kSelectTab, control, page, {}}; }
AssignmentStep B2(int v) { return {Kind::kSetPendingB2, {}, v, {}}; }
AssignmentStep Combo(int entry) { return {Kind::kSelectComboEntry, "macro_stop_way_combo", entry, {}}; }

std::string Describe(const std::vector<AssignmentStep>& steps) {
  std::string out;
  for (const AssignmentStep& s : steps) {
    out += "[" + std::to_string(static_cast<int>(s.kind)) + " " + s.control + " " + std::to_string(s.value) + " '" +
           s.text + "'] ";
  }
  return out;
}

TEST(AssignmentOptionSteps, EachTypeShowsItsOption) {
  const std::vector<AssignmentStep> macro_tab = {
      Select("macro_select_option"), Tab("device_funtion_select", 1), {Kind::kMacroMode, {}, 0, {}}};
  const auto cat = [](std::vector<AssignmentStep> a, const std::vector<AssignmentStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    KeyCode code;
    std::vector<AssignmentStep> steps;
  } cases[] = {
      {{0x10, 0x04, 0}, {Option(2)}},
      {{0x10, 0x20, 0}, {}},
      {{0x14, 0x50, 0x02}, {Option(5)}},
      {{0x14, 0x00, 0x00}, {}},  // only the editor's own fire-key code has an option
      {{0x23, 0, 0}, {Option(14)}},
      {{0x13, 0x03, 0}, {Option(10)}},
      {{0x16, 0xE8, 0x03}, {Option(13), Text("key_DPI_shift_edit", "1000")}},
      {{0x20, 0x80, 0}, {Option(7)}},
      {{0x20, 0x00, 0x04},
       {Option(6), Select("check_com_key_0"), Text("com_kbNormalkey_edit", ""), B2(4),
        Text("com_kbNormalkey_edit", "keyboard_key_A")}},
      {{0x20, 0x08, 0x3A},
       {Option(6), Select("check_com_key_4"), Text("com_kbNormalkey_edit", ""), B2(0x3A),
        Text("com_kbNormalkey_edit", "keyboard_key_F1")}},
      // The right-hand modifiers show as their left-hand checks.
      {{0x20, 0x20, 0x04},
       {Option(6), Select("check_com_key_2"), Text("com_kbNormalkey_edit", ""), B2(4),
        Text("com_kbNormalkey_edit", "keyboard_key_A")}},
      {{0x20, 0x01, 0x00}, {Option(6), Select("check_com_key_1"), Text("com_kbNormalkey_edit", "")}},
      {{0x20, 0x03, 0x04}, {Option(6)}},  // two left-hand modifiers: the option alone
      {{0x20, 0x0A, 0x04}, {}},
      {{0x22, 0, 2}, {Option(35), Select("key_office_select"), Tab("device_keyfuntion_select", 2)}},
      {{0x22, 3, 0}, {}},
      {{0x30, 0x83, 0x01}, {Option(15), Select("key_multimedia_select"), Tab("device_keyfuntion_select", 1)}},
      {{0x30, 0x8A, 0x01}, {Option(32), Select("key_multimedia_select"), Tab("device_keyfuntion_select", 1)}},
      {{0x70, 1, 2}, cat(macro_tab, {{Kind::kSelectMacroItem, {}, 1, {}}, Combo(2)})},
      {{0x71, 5, 9}, cat(macro_tab, {Combo(4), Text("macro_repeat_time_edit", "9")})},  // past the list
      {{0xA0, 0x02, 7}, {Option(8), Text("smart_key_edit", "7")}},
      {{0xA0, 0x00, 0}, {Option(9)}},
      {{0xA0, 0x03, 0}, {Option(42)}},
      {{0xD0, 0xA2, 1}, {}},
      {{0x40, 0x01, 0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code.type) << " " << int(c.code.b1) << " " << int(c.code.b2));
    const std::vector<AssignmentStep> steps = AssignmentOptionSteps(c.code, 3);
    EXPECT_EQ(steps, c.steps) << Describe(steps);
  }
}

TEST(BuildPendingAssignment, EveryOptionBuildsItsCode) {
  const KeyCode current{0x10, 0x01, 0}, def{0x10, 0x02, 0};
  const auto function = [](std::optional<int> option) {
    AssignmentChoice c;
    c.option = option;
    return c;
  };
  const auto combination = [](std::optional<int> check, uint8_t b2) {
    AssignmentChoice c;
    c.option = 6;
    c.modifier_check = check;
    c.pending_b2 = b2;
    return c;
  };
  const auto with = [](AssignmentChoice c, auto set) {
    set(c);
    return c;
  };
  const auto macro = [](std::optional<int> item, int stop, const char* repeat) {
    AssignmentChoice c;
    c.macro_mode = true;
    c.macro_item = item;
    c.stop_way_entry = stop;
    c.repeat_text = repeat;
    return c;
  };
  const struct {
    const char* name;
    AssignmentChoice choice;
    KeyCode current;
    KeyCode expected;
    std::optional<std::string> dpi_text;
  } cases[] = {
      {"nothing chosen", function(std::nullopt), current, def, {}},
      {"left button", function(0), current, {0x10, 0x01, 0}, {}},
      {"forward button", function(3), current, {0x10, 0x10, 0}, {}},
      {"Windows key", function(7), current, {0x20, 0x80, 0}, {}},
      {"show window", function(14), current, {0x23, 0, 0}, {}},
      {"combination of nothing", combination(0, 0), current, def, {}},
      {"key A alone on a mouse button", combination(0, 4), current, {0x20, 0x00, 0x04}, {}},
      {"Shift and A", combination(2, 4), current, {0x20, 0x02, 0x04}, {}},
      {"Windows modifier alone", combination(4, 0), current, {0x20, 0x08, 0x00}, {}},
      {"no check at all", combination(std::nullopt, 0x3A), current, {0x20, 0x00, 0x3A}, {}},
      {"smart key", with(function(8), [](auto& c) { c.smart_key_text = "12"; }), current, {0xA0, 0x02, 12}, {}},
      {"smart key count above 255",
       with(function(8), [](auto& c) { c.smart_key_text = "300"; }),
       current,
       {0xA0, 0x02, 255},
       {}},
      {"smart key count 0", with(function(8), [](auto& c) { c.smart_key_text = ""; }), current, {0xA0, 0x02, 1}, {}},
      {"DPI shift below the mouse's range",
       with(function(13),
            [](auto& c) {
              c.dpi_shift_text = "30";
              c.dpi_lowest = 200;
              c.dpi_highest = 12800;
            }),
       current,
       {0x16, 200, 0},
       "200"},
      {"DPI shift above the mouse's range",
       with(function(13),
            [](auto& c) {
              c.dpi_shift_text = "20000";
              c.dpi_lowest = 200;
              c.dpi_highest = 12800;
            }),
       current,
       {0x16, 0x00, 0x32},
       "12800"},
      {"DPI shift raised", with(function(13), [](auto& c) { c.dpi_shift_text = "30"; }), current, {0x16, 50, 0}, "50"},
      {"DPI shift 1000",
       with(function(13), [](auto& c) { c.dpi_shift_text = "1000"; }),
       current,
       {0x16, 0xE8, 0x03},
       {}},
      {"DPI shift no number",
       with(function(13), [](auto& c) { c.dpi_shift_text = "fast"; }),
       current,
       {0x16, 50, 0},
       "50"},
      {"first consumer", function(15), current, {0x30, 0x83, 0x01}, {}},
      {"last consumer", function(32), current, {0x30, 0x8A, 0x01}, {}},
      {"office paste", function(35), current, {0x22, 0, 2}, {}},
      {"lighting manager", function(42), current, {0xA0, 0x03, 0}, {}},
      {"past the tables", function(43), current, def, {}},
      {"negative", function(-1), current, def, {}},
      {"macro with stop way", macro(2, 1, ""), current, {0x70, 2, 1}, {}},
      {"macro repeated", macro(0, 4, "7"), current, {0x71, 0, 7}, {}},
      {"macro repeated past 255", macro(0, 4, "300"), current, {0x71, 0, 255}, {}},
      {"no macro keeps a plain key", macro(std::nullopt, 0, ""), current, current, {}},
      {"no macro clears a macro key", macro(std::nullopt, 0, ""), {0x71, 1, 3}, def, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PendingAssignment p = BuildPendingAssignment(c.choice, c.current, def);
    EXPECT_EQ(p.code, c.expected);
    EXPECT_EQ(p.dpi_shift_text, c.dpi_text);
  }
}

// The window's part, as far as these translations need it: the steps carried out on a choice.
AssignmentChoice ChoiceAfterShowing(const std::vector<AssignmentStep>& steps) {
  AssignmentChoice c;
  for (const AssignmentStep& s : steps) {
    if (s.kind == Kind::kSelect && s.control.starts_with("check_function_")) c.option = s.value;
    if (s.kind == Kind::kSelect && s.control.starts_with("check_com_key_")) c.modifier_check = s.control.back() - '0';
    if (s.kind == Kind::kSetPendingB2) c.pending_b2 = static_cast<uint8_t>(s.value);
    if (s.kind == Kind::kSetText && s.control == "key_DPI_shift_edit") c.dpi_shift_text = s.text;
    if (s.kind == Kind::kSetText && s.control == "smart_key_edit") c.smart_key_text = s.text;
    if (s.kind == Kind::kSetText && s.control == "macro_repeat_time_edit") c.repeat_text = s.text;
    if (s.kind == Kind::kMacroMode) c.macro_mode = true;
    if (s.kind == Kind::kSelectMacroItem) c.macro_item = s.value;
    if (s.kind == Kind::kSelectComboEntry) c.stop_way_entry = s.value;
  }
  return c;
}

TEST(BuildPendingAssignment, ShownCodesSaveAsTheyWere) {
  const KeyCode def{0x10, 0x01, 0};
  for (const KeyCode code :
       {KeyCode{0x10, 0x08, 0}, KeyCode{0x16, 0xE8, 0x03}, KeyCode{0x20, 0x04, 0x2C}, KeyCode{0x30, 0x21, 0x02},
        KeyCode{0x22, 0, 8}, KeyCode{0x70, 2, 3}, KeyCode{0x71, 1, 200}, KeyCode{0xA0, 0x02, 9}, KeyCode{0xA0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << int(code.type) << " " << int(code.b1) << " " << int(code.b2));
    EXPECT_EQ(BuildPendingAssignment(ChoiceAfterShowing(AssignmentOptionSteps(code, 3)), code, def).code, code);
  }
  // A right-hand modifier is shown as the left-hand check, and saved as that.
  const KeyCode right_shift_a{0x20, 0x20, 0x04};
  EXPECT_EQ(
      BuildPendingAssignment(ChoiceAfterShowing(AssignmentOptionSteps(right_shift_a, 0)), right_shift_a, def).code,
      (KeyCode{0x20, 0x02, 0x04}));
}

class WriteKeyAssignmentTest : public ::testing::Test {
 protected:
  std::string Profile(const std::string& json) { return dir.Write("gm.json", json).string(); }
  std::string Read(const std::string& path) { return ReadFileText(path); }
  test::TempDir dir;
};

TEST_F(WriteKeyAssignmentTest, ChangesOnlyThatKey) {
  const std::string path = Profile(R"({"game_mode": "x", "Device": [{"KeyList": [{"Assignment": 1}]}, {
      "LightInfo": {"Red": 9},
      "KeyList": [{"Assignment": 1048832, "DefaultAssignment": 1048832, "Note": "kept"},
                  {"Assignment": 1049088, "DefaultAssignment": 1049088}]}]})");
  const std::optional<Json::Value> doc = WriteKeyAssignment(path, 1, 0, {0x20, 0x02, 0x04});
  ASSERT_TRUE(doc);
  const Json::Value stored = ReadJsonFile(path);
  EXPECT_EQ(stored, *doc);
  const Json::Value& key = stored["Device"][1]["KeyList"][0];
  EXPECT_EQ(key["Assignment"].asInt(), 0x200204);
  EXPECT_EQ(key["DefaultAssignment"].asInt(), 1048832);
  EXPECT_EQ(key["Note"].asString(), "kept");
  EXPECT_EQ(stored["Device"][1]["KeyList"][1]["Assignment"].asInt(), 1049088);
  EXPECT_EQ(stored["Device"][0]["KeyList"][0]["Assignment"].asInt(), 1);
  EXPECT_EQ(stored["Device"][1]["LightInfo"]["Red"].asInt(), 9);
  EXPECT_EQ(stored["game_mode"].asString(), "x");
}

TEST_F(WriteKeyAssignmentTest, WritesNothingWhereTheKeyIsNotThere) {
  const std::string good = R"({"Device": [{"KeyList": [{"Assignment": 1}]}, null, {"KeyList": {}}]})";
  const struct {
    const char* name;
    std::string text;  // empty: no file
    int device, key;
  } cases[] = {
      {"missing file", "", 0, 0},
      {"empty file", " ", 0, 0},
      {"broken file", "{\"Device\": [", 0, 0},
      {"key past the list", good, 0, 1},
      {"negative key", good, 0, -1},
      {"section past the array", good, 5, 0},
      {"null section", good, 1, 0},
      {"key list of the wrong kind", good, 2, 0},
      {"no device array", R"({"Device": {"KeyList": []}})", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = dir / "case.json";
    std::filesystem::remove(path);
    if (!c.text.empty() || std::string(c.name) == "empty file") dir.Write("case.json", c.text);
    const bool existed = std::filesystem::exists(path);
    EXPECT_FALSE(WriteKeyAssignment(path.string(), c.device, c.key, {0x20, 0, 4}));
    EXPECT_EQ(std::filesystem::exists(path), existed);
    if (existed) {
      EXPECT_EQ(ReadFileText(path), c.text);
    }
  }
}

}  // namespace
}  // namespace kavulo
