#include "device/key_tables.h"

namespace kavulo {

KeyCode AssignmentOf(const KeyListRecord& r) { return {r.assignment[0], r.assignment[1], r.assignment[2]}; }
KeyCode DefaultAssignmentOf(const KeyListRecord& r) {
  return {r.default_assignment[0], r.default_assignment[1], r.default_assignment[2]};
}
void SetAssignment(KeyListRecord& r, KeyCode code) {
  r.assignment[0] = code.type;
  r.assignment[1] = code.b1;
  r.assignment[2] = code.b2;
}

const std::array<KeyTableRow, 143> KeyboardKeyTable = {{
    {{0x20, 0x01, 0x00}, "keyboard_key_LCtrl"},
    {{0x20, 0x02, 0x00}, "keyboard_key_LShift"},
    {{0x20, 0x04, 0x00}, "keyboard_key_LAlt"},
    {{0x20, 0x08, 0x00}, "keyboard_key_LWin"},
    {{0x20, 0x10, 0x00}, "keyboard_key_RCtrl"},
    {{0x20, 0x20, 0x00}, "keyboard_key_RShift"},
    {{0x20, 0x40, 0x00}, "keyboard_key_RAlt"},
    {{0x20, 0x80, 0x00}, "keyboard_key_RWin"},
    {{0x20, 0x00, 0x04}, "keyboard_key_A"},
    {{0x20, 0x00, 0x05}, "keyboard_key_B"},
    {{0x20, 0x00, 0x06}, "keyboard_key_C"},
    {{0x20, 0x00, 0x07}, "keyboard_key_D"},
    {{0x20, 0x00, 0x08}, "keyboard_key_E"},
    {{0x20, 0x00, 0x09}, "keyboard_key_F"},
    {{0x20, 0x00, 0x0A}, "keyboard_key_G"},
    {{0x20, 0x00, 0x0B}, "keyboard_key_H"},
    {{0x20, 0x00, 0x0C}, "keyboard_key_I"},
    {{0x20, 0x00, 0x0D}, "keyboard_key_J"},
    {{0x20, 0x00, 0x0E}, "keyboard_key_K"},
    {{0x20, 0x00, 0x0F}, "keyboard_key_L"},
    {{0x20, 0x00, 0x10}, "keyboard_key_M"},
    {{0x20, 0x00, 0x11}, "keyboard_key_N"},
    {{0x20, 0x00, 0x12}, "keyboard_key_O"},
    {{0x20, 0x00, 0x13}, "keyboard_key_P"},
    {{0x20, 0x00, 0x14}, "keyboard_key_Q"},
    {{0x20, 0x00, 0x15}, "keyboard_key_R"},
    {{0x20, 0x00, 0x16}, "keyboard_key_S"},
    {{0x20, 0x00, 0x17}, "keyboard_key_T"},
    {{0x20, 0x00, 0x18}, "keyboard_key_U"},
    {{0x20, 0x00, 0x19}, "keyboard_key_V"},
    {{0x20, 0x00, 0x1A}, "keyboard_key_W"},
    {{0x20, 0x00, 0x1B}, "keyboard_key_X"},
    {{0x20, 0x00, 0x1C}, "keyboard_key_Y"},
    {{0x20, 0x00, 0x1D}, "keyboard_key_Z"},
    {{0x20, 0x00, 0x1E}, "keyboard_key_1"},
    {{0x20, 0x00, 0x1F}, "keyboard_key_2"},
    {{0x20, 0x00, 0x20}, "keyboard_key_3"},
    {{0x20, 0x00, 0x21}, "keyboard_key_4"},
    {{0x20, 0x00, 0x22}, "keyboard_key_5"},
    {{0x20, 0x00, 0x23}, "keyboard_key_6"},
    {{0x20, 0x00, 0x24}, "keyboard_key_7"},
    {{0x20, 0x00, 0x25}, "keyboard_key_8"},
    {{0x20, 0x00, 0x26}, "keyboard_key_9"},
    {{0x20, 0x00, 0x27}, "keyboard_key_0"},
    {{0x20, 0x00, 0x28}, "keyboard_key_Enter"},
    {{0x20, 0x00, 0x29}, "keyboard_key_Esc"},
    {{0x20, 0x00, 0x2A}, "keyboard_key_BackSpace"},
    {{0x20, 0x00, 0x2B}, "keyboard_key_Tab"},
    {{0x20, 0x00, 0x2C}, "keyboard_key_Space"},
    {{0x20, 0x00, 0x2D}, "keyboard_key_-"},
    {{0x20, 0x00, 0x2E}, "keyboard_key_="},
    {{0x20, 0x00, 0x2F}, "keyboard_key_["},
    {{0x20, 0x00, 0x30}, "keyboard_key_]"},
    {{0x20, 0x00, 0x31}, "keyboard_key_xiegang"},
    {{0x20, 0x00, 0x33}, "keyboard_key_;"},
    {{0x20, 0x00, 0x34}, "keyboard_key_'"},
    {{0x20, 0x00, 0x35}, "keyboard_key_`"},
    {{0x20, 0x00, 0x36}, "keyboard_key_<"},
    {{0x20, 0x00, 0x37}, "keyboard_key_."},
    {{0x20, 0x00, 0x38}, "keyboard_key_/"},
    {{0x20, 0x00, 0x39}, "keyboard_key_Caplk"},
    {{0x20, 0x00, 0x3A}, "keyboard_key_F1"},
    {{0x20, 0x00, 0x3B}, "keyboard_key_F2"},
    {{0x20, 0x00, 0x3C}, "keyboard_key_F3"},
    {{0x20, 0x00, 0x3D}, "keyboard_key_F4"},
    {{0x20, 0x00, 0x3E}, "keyboard_key_F5"},
    {{0x20, 0x00, 0x3F}, "keyboard_key_F6"},
    {{0x20, 0x00, 0x40}, "keyboard_key_F7"},
    {{0x20, 0x00, 0x41}, "keyboard_key_F8"},
    {{0x20, 0x00, 0x42}, "keyboard_key_F9"},
    {{0x20, 0x00, 0x43}, "keyboard_key_F10"},
    {{0x20, 0x00, 0x44}, "keyboard_key_F11"},
    {{0x20, 0x00, 0x45}, "keyboard_key_F12"},
    {{0x20, 0x00, 0x46}, "keyboard_key_Print Scr"},
    {{0x20, 0x00, 0x47}, "keyboard_key_Scroll Lock"},
    {{0x20, 0x00, 0x48}, "keyboard_key_Pause"},
    {{0x20, 0x00, 0x49}, "keyboard_key_Insert"},
    {{0x20, 0x00, 0x4A}, "keyboard_key_Home"},
    {{0x20, 0x00, 0x4B}, "keyboard_key_Page Up"},
    {{0x20, 0x00, 0x4C}, "keyboard_key_Delete"},
    {{0x20, 0x00, 0x4D}, "keyboard_key_End"},
    {{0x20, 0x00, 0x4E}, "keyboard_key_Page Down"},
    {{0x20, 0x00, 0x4F}, "keyboard_key_Right"},
    {{0x20, 0x00, 0x50}, "keyboard_key_Left"},
    {{0x20, 0x00, 0x51}, "keyboard_key_Down"},
    {{0x20, 0x00, 0x52}, "keyboard_key_Up"},
    {{0x20, 0x00, 0x53}, "keyboard_key_Num Lock"},
    {{0x20, 0x00, 0x54}, "keyboard_key_Num /"},
    {{0x20, 0x00, 0x55}, "keyboard_key_Num *"},
    {{0x20, 0x00, 0x56}, "keyboard_key_Num -"},
    {{0x20, 0x00, 0x57}, "keyboard_key_Num +"},
    {{0x20, 0x00, 0x58}, "keyboard_key_Num Enter"},
    {{0x20, 0x00, 0x59}, "keyboard_key_Num 1"},
    {{0x20, 0x00, 0x5A}, "keyboard_key_Num 2"},
    {{0x20, 0x00, 0x5B}, "keyboard_key_Num 3"},
    {{0x20, 0x00, 0x5C}, "keyboard_key_Num 4"},
    {{0x20, 0x00, 0x5D}, "keyboard_key_Num 5"},
    {{0x20, 0x00, 0x5E}, "keyboard_key_Num 6"},
    {{0x20, 0x00, 0x5F}, "keyboard_key_Num 7"},
    {{0x20, 0x00, 0x60}, "keyboard_key_Num 8"},
    {{0x20, 0x00, 0x61}, "keyboard_key_Num 9"},
    {{0x20, 0x00, 0x62}, "keyboard_key_Num 0"},
    {{0x20, 0x00, 0x63}, "keyboard_key_Decimal"},
    {{0x20, 0x00, 0x65}, "keyboard_key_App"},
    {{0x20, 0x00, 0x64}, "keyboard_key_K45"},
    {{0x20, 0x00, 0x87}, "keyboard_key_K56"},
    {{0x20, 0x00, 0x89}, "keyboard_key_K14"},
    {{0x20, 0x00, 0x85}, "keyboard_key_K107"},
    {{0x20, 0x00, 0x32}, "keyboard_key_K42"},
    {{0x20, 0x00, 0x8B}, "keyboard_key_K131"},
    {{0x20, 0x00, 0x8A}, "keyboard_key_K132"},
    {{0x20, 0x00, 0x88}, "keyboard_key_K133"},
    {{0x20, 0x00, 0x91}, "keyboard_key_K150"},
    {{0x20, 0x00, 0x90}, "keyboard_key_K151"},
    {{0x30, 0x92, 0x01}, "keyboard_key_Launch App2"},
    {{0x30, 0x23, 0x02}, "keyboard_key_Browaer Home"},
    {{0x30, 0xCD, 0x00}, "keyboard_key_Media Play Pause"},
    {{0x30, 0x21, 0x02}, "keyboard_key_Browser Search"},
    {{0x30, 0x8A, 0x01}, "keyboard_key_Launch Mail"},
    {{0x30, 0xE9, 0x00}, "keyboard_key_Volume Up"},
    {{0x30, 0xE2, 0x00}, "keyboard_key_Volume Mute"},
    {{0x30, 0xB7, 0x00}, "keyboard_key_Media Stop"},
    {{0x30, 0xEA, 0x00}, "keyboard_key_Volume Down"},
    {{0x30, 0x2A, 0x02}, "keyboard_key_Browser Favorites"},
    {{0x30, 0x25, 0x02}, "keyboard_key_Browser ForWard"},
    {{0x30, 0x24, 0x02}, "keyboard_key_Browser Back"},
    {{0x30, 0xB6, 0x00}, "keyboard_key_Media Prev Track"},
    {{0x30, 0xB5, 0x00}, "keyboard_key_Media Next Track"},
    {{0x30, 0x94, 0x01}, "keyboard_key_Computer"},
    {{0x30, 0x27, 0x02}, "keyboard_key_Browser Refresh"},
    {{0x30, 0x26, 0x02}, "wed_stop"},
    {{0x30, 0x83, 0x01}, "keyboard_key_Launch Media Select"},
    {{0x40, 0x01, 0x00}, "keyboard_key_Power"},
    {{0x40, 0x02, 0x00}, "keyboard_key_Sleep"},
    {{0x40, 0x04, 0x00}, "keyboard_key_Wakeup"},
    {{0xD0, 0xA2, 0x01}, "keyboard_key_M1"},
    {{0xD0, 0xA2, 0x02}, "keyboard_key_M2"},
    {{0xD0, 0xA2, 0x03}, "keyboard_key_M3"},
    {{0xD0, 0xA2, 0x04}, "keyboard_key_M4"},
    {{0xD0, 0xA2, 0x05}, "keyboard_key_M5"},
    {{0xA0, 0x01, 0x00}, "keyboard_key_FN"},
    {{0xA0, 0x03, 0x00}, "Lightning_Manager"},
    {{0xA0, 0x1B, 0x00}, "keyboard_key_GM"},
}};

const std::array<KeyTableRow, 15> KeyFunctionTable = {{
    {{0x10, 0x01, 0}, ""},
    {{0x10, 0x02, 0}, ""},
    {{0x10, 0x04, 0}, ""},
    {{0x10, 0x10, 0}, ""},
    {{0x10, 0x08, 0}, ""},
    {{0x14, 0x50, 0x02}, "mouse_key_fire_key"},
    {{0x20, 0, 0}, "mouse_key_shortcut_key"},
    {{0x20, 0x80, 0}, "win_key_text"},
    {{0xA0, 0x02, 0}, "mouse_key_smart_key"},
    {{0xA0, 0, 0}, "close_text"},
    {{0x13, 0x03, 0}, "mouse_key_DPI_loop"},
    {{0x13, 0x01, 0}, "mouse_key_DPI_add"},
    {{0x13, 0x02, 0}, "mouse_key_DPI_sub"},
    {{0x16, 0, 0}, "mouse_key_DPI_shift"},
    {{0x23, 0, 0}, "show_window"},
}};

const std::array<KeyTableRow, 10> OfficeKeyTable = {{
    {{0x22, 0, 0}, "custem_cut"},
    {{0x22, 0, 1}, "custem_copy"},
    {{0x22, 0, 2}, "custem_paste"},
    {{0x22, 0, 3}, "custem_undo"},
    {{0x22, 0, 4}, "custem_select_all"},
    {{0x22, 0, 5}, "custem_find"},
    {{0x22, 0, 6}, "custem_new"},
    {{0x22, 0, 7}, "custem_save"},
    {{0x22, 0, 8}, "custem_open"},
    {{0xA0, 0x03, 0}, ""},
}};

const std::array<KeyTableRow, 5> MouseButtonTable = {{
    {{0x10, 0x01, 0}, "mouse_key_left"},
    {{0x10, 0x04, 0}, "mouse_key_middle"},
    {{0x10, 0x02, 0}, "mouse_key_right"},
    {{0x10, 0x10, 0}, "mouse_key_forward"},
    {{0x10, 0x08, 0}, "mouse_key_back"},
}};

const std::array<KeyTableRow, 3> DpiFunctionTable = {{
    {{0x13, 1, 0}, "mouse_key_DPI_add"},
    {{0x13, 2, 0}, "mouse_key_DPI_sub"},
    {{0x13, 3, 0}, "mouse_key_DPI_loop"},
}};

const std::array<KeyTableRow, 18> ConsumerKeyTable = {{
    {{0x30, 0x83, 0x01}, "media_text"},
    {{0x30, 0xCD, 0x00}, "media_play"},
    {{0x30, 0xB7, 0x00}, "media_stop"},
    {{0x30, 0xB6, 0x00}, "media_prev"},
    {{0x30, 0xB5, 0x00}, "media_next"},
    {{0x30, 0xEA, 0x00}, "media_vol_sub"},
    {{0x30, 0xE9, 0x00}, "media_vol_add"},
    {{0x30, 0xE2, 0x00}, "media_mute"},
    {{0x30, 0x23, 0x02}, "web_text"},
    {{0x30, 0x27, 0x02}, "web_refresh"},
    {{0x30, 0x26, 0x02}, "wed_stop"},
    {{0x30, 0x24, 0x02}, "wed_back"},
    {{0x30, 0x25, 0x02}, "wed_forward"},
    {{0x30, 0x2A, 0x02}, "wed_favorite"},
    {{0x30, 0x21, 0x02}, "web_search"},
    {{0x30, 0x94, 0x01}, "media_mypc"},
    {{0x30, 0x92, 0x01}, "media_calc"},
    {{0x30, 0x8A, 0x01}, "media_mail"},
}};

const std::array<KeyTableRow, 3> SystemControlTable = {{
    {{0x40, 0x01, 0}, "system_power"},
    {{0x40, 0x02, 0}, "system_sleep"},
    {{0x40, 0x04, 0}, "system_wake_up"},
}};

namespace {

// The name of the first row for which `match` holds; empty when none.
template <size_t N, typename Match>
std::string FirstName(const std::array<KeyTableRow, N>& table, Match match) {
  for (const KeyTableRow& row : table) {
    if (match(row.code)) return row.name;
  }
  return {};
}

}  // namespace

std::string LogicalKeyName(int key) {
  if (key < 0 || key >= kLogicalKeyCount) return {};
  return FirstName(KeyboardKeyTable, [&](const KeyCode& c) { return c == KeyboardKeyCodes[static_cast<size_t>(key)]; });
}

namespace {

// Who shows the text: a keyboard key's tooltip takes translated names; the mouse's key list and
// the main keyboard page take language keys (translated where shown) and no text for a function no
// row names. The main page has no case for 0x16.
enum class KeyTextUse { Tooltip, MouseKeyList, KeyboardPage };

std::optional<std::string> AssignmentText(KeyCode code, const std::vector<std::string>& macro_names,
                                          const std::function<std::string(const std::string&)>& translate,
                                          KeyTextUse use) {
  const bool ids = use != KeyTextUse::Tooltip;
  const bool key_list = use == KeyTextUse::MouseKeyList;
  const auto text = [&](const std::string& name) -> std::optional<std::string> {
    if (name.empty()) return ids ? std::nullopt : std::optional<std::string>(std::string());
    return ids ? name : translate(name);
  };
  const auto same_params = [&](const KeyCode& c) { return c.b1 == code.b1 && c.b2 == code.b2; };
  const char* closed = key_list ? "keyset_close_text" : "关闭";
  switch (code.type) {
    case 0:
    case 32: {
      // Only the keyboard's own rows: a combination such as Ctrl+Shift shares its two bytes with
      // rows of other kinds (the lighting-manager key, a consumer key).
      const std::string name = FirstName(KeyboardKeyTable, [&](const KeyCode& c) {
        return c.type == KeyAssignmentType::kKeyCombination && same_params(c);
      });
      if (!name.empty()) return text(name);
      // A combination: each modifier bit it holds and its key, never the rows that merely share
      // a zero with it.
      std::string joined;
      for (const KeyTableRow& row : KeyboardKeyTable) {
        if (row.code.type != code.type) continue;
        const bool modifier = row.code.b1 != 0 && (row.code.b1 & code.b1) == row.code.b1;
        const bool usage = code.b2 != 0 && row.code.b2 == code.b2;
        if (!modifier && !usage) continue;
        joined += (joined.empty() ? "" : "+") + (row.name[0] ? translate(row.name) : std::string());
      }
      // The key list shows an empty text for a combination of nothing; a tooltip keeps its own.
      if (joined.empty() && !key_list) return std::nullopt;
      return joined;
    }
    case 16: {
      std::string name;  // with several rows, the last
      for (const KeyTableRow& row : MouseButtonTable) {
        if (row.code.b1 == code.b1) name = row.name;
      }
      return text(name);
    }
    case 17:
      return text(code.b2 >= 128 ? "mouse_key_right_Swing" : "mouse_key_left_Swing");
    case 18:
      return text(code.b2 >= 128 ? "mouse_key_down_Swing" : "mouse_key_up_Swing");
    case 19:
      return text(FirstName(DpiFunctionTable, [&](const KeyCode& c) { return c.b1 == code.b1; }));
    case 20:
      return text("mouse_key_fire_key");
    case 22:
      if (use == KeyTextUse::KeyboardPage) return std::string(closed);
      return text(FirstName(KeyFunctionTable, [](const KeyCode& c) { return c.type == 22; }));
    case 34:
      // The office table's last row has no name and names nothing.
      return text(FirstName(OfficeKeyTable, same_params));
    case 35:
      return text(FirstName(KeyFunctionTable, [&](const KeyCode& c) { return c.type == 35 && same_params(c); }));
    case 48:
      return text(FirstName(ConsumerKeyTable, same_params));
    case 64:
      return text(FirstName(SystemControlTable, same_params));
    case 112:
    case 113:
      if (code.b1 >= macro_names.size()) return std::nullopt;
      return macro_names[code.b1];
    case 160:
    case 208: {
      if (key_list && code.type == 208) return std::string(closed);  // the mouse has no such keys
      std::string name =
          FirstName(KeyFunctionTable, [&](const KeyCode& c) { return c.type == code.type && c.b1 == code.b1; });
      if (name.empty()) name = FirstName(KeyboardKeyTable, [&](const KeyCode& c) { return c == code; });
      return text(name);
    }
    case 21:
    case 33:
    case 80:
    case 96:
    case 176:
    case 192:
      return std::nullopt;
    default:
      return std::string(closed);
  }
}

}  // namespace

std::optional<std::string> KeyAssignmentText(KeyCode code, const std::vector<std::string>& macro_names,
                                             const std::function<std::string(const std::string&)>& translate) {
  return AssignmentText(code, macro_names, translate, KeyTextUse::Tooltip);
}

std::optional<std::string> MouseKeyInfoText(KeyCode code, const std::vector<std::string>& macro_names,
                                            const std::function<std::string(const std::string&)>& translate) {
  return AssignmentText(code, macro_names, translate, KeyTextUse::MouseKeyList);
}

std::optional<std::string> KeyboardPageKeyName(KeyCode code, const std::vector<std::string>& macro_names,
                                               const std::function<std::string(const std::string&)>& translate) {
  return AssignmentText(code, macro_names, translate, KeyTextUse::KeyboardPage);
}

}  // namespace kavulo
