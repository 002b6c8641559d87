#include "editor/keys/key_codes.h"

#include <span>

namespace kavulo {

const std::array<ScanCodeRow, 113> ScanCodeKeyTable = {{
    {0x01D, 0},   {0x02A, 1},   {0x038, 2},   {0x15B, 3},   {0x11D, 4},   {0x136, 5},   {0x138, 6},   {0x15C, 7},
    {0x01E, 8},   {0x030, 9},   {0x02E, 10},  {0x020, 11},  {0x012, 12},  {0x021, 13},  {0x022, 14},  {0x023, 15},
    {0x017, 16},  {0x024, 17},  {0x025, 18},  {0x026, 19},  {0x032, 20},  {0x031, 21},  {0x018, 22},  {0x019, 23},
    {0x010, 24},  {0x013, 25},  {0x01F, 26},  {0x014, 27},  {0x016, 28},  {0x02F, 29},  {0x011, 30},  {0x02D, 31},
    {0x015, 32},  {0x02C, 33},  {0x002, 34},  {0x003, 35},  {0x004, 36},  {0x005, 37},  {0x006, 38},  {0x007, 39},
    {0x008, 40},  {0x009, 41},  {0x00A, 42},  {0x00B, 43},  {0x01C, 44},  {0x001, 45},  {0x00E, 46},  {0x00F, 47},
    {0x039, 48},  {0x00C, 49},  {0x00D, 50},  {0x01A, 51},  {0x01B, 52},  {0x02B, 53},  {0x027, 54},  {0x028, 55},
    {0x029, 56},  {0x033, 57},  {0x034, 58},  {0x035, 59},  {0x03A, 60},  {0x03B, 61},  {0x03C, 62},  {0x03D, 63},
    {0x03E, 64},  {0x03F, 65},  {0x040, 66},  {0x041, 67},  {0x042, 68},  {0x043, 69},  {0x044, 70},  {0x057, 71},
    {0x058, 72},  {0x137, 73},  {0x046, 74},  {0x045, 75},  {0x152, 76},  {0x147, 77},  {0x149, 78},  {0x153, 79},
    {0x14F, 80},  {0x151, 81},  {0x14D, 82},  {0x14B, 83},  {0x150, 84},  {0x148, 85},  {0x145, 86},  {0x135, 87},
    {0x037, 88},  {0x04A, 89},  {0x04E, 90},  {0x11C, 91},  {0x04F, 92},  {0x050, 93},  {0x051, 94},  {0x04B, 95},
    {0x04C, 96},  {0x04D, 97},  {0x047, 98},  {0x048, 99},  {0x049, 100}, {0x052, 101}, {0x053, 102}, {0x15D, 103},
    {0x056, 104}, {0x073, 105}, {0x07D, 106}, {0x07E, 107}, {0x07B, 109}, {0x079, 110}, {0x070, 111}, {0x071, 112},
    {0x072, 113},
}};

const std::array<MouseMessageRow, 15> MouseMessageTable = {{
    {MouseMessage::kLeftDown, {0x10, 0x01, 0x81}, "mouse_key_left"},
    {MouseMessage::kLeftUp, {0x10, 0x01, 0x01}, "mouse_key_left"},
    {MouseMessage::kRightDown, {0x10, 0x02, 0x81}, "mouse_key_right"},
    {MouseMessage::kRightUp, {0x10, 0x02, 0x01}, "mouse_key_right"},
    {MouseMessage::kMiddleDown, {0x10, 0x04, 0x81}, "mouse_key_middle"},
    {MouseMessage::kMiddleUp, {0x10, 0x04, 0x01}, "mouse_key_middle"},
    {MouseMessage::kExtraDown, {0x10, 0x10, 0x81}, "mouse_key_forward"},
    {MouseMessage::kExtraUp, {0x10, 0x10, 0x01}, "mouse_key_forward"},
    {MouseMessage::kExtraDown, {0x10, 0x08, 0x81}, "mouse_key_back"},
    {MouseMessage::kExtraUp, {0x10, 0x08, 0x01}, "mouse_key_back"},
    {4, {0x15, 0, 0x84}, "mouse_move_to_left_text"},
    {4, {0x15, 0, 0x04}, "mouse_move_to_right_text"},
    {5, {0x15, 0, 0x85}, "mouse_move_to_up_text"},
    {5, {0x15, 0, 0x05}, "mouse_move_to_down_text"},
    {MouseMessage::kWheel, {0x12, 0, 0}, "mouse_cursor_text"},
}};

const std::array<const char*, 16> MouseMessageNames = {
    "mouse_key_left",        "mouse_key_left",          "mouse_key_right",         "mouse_key_right",
    "mouse_key_middle",      "mouse_key_middle",        "mouse_key_forward",       "mouse_key_forward",
    "mouse_key_back",        "mouse_key_back",          "mouse_move_to_left_text", "mouse_move_to_right_text",
    "mouse_move_to_up_text", "mouse_move_to_down_text", "mouse_cursor_text",       "mouse_text",
};

namespace {

constexpr char kCombinationJoin = '+';

struct WheelName {
  const char* name;
  KeyCode code;
};
constexpr WheelName kWheelNames[] = {
    {"mouse_key_left_Swing", {KeyAssignmentType::kWheelTilt, 0, 0}},
    {"mouse_key_right_Swing", {KeyAssignmentType::kWheelTilt, 0, 0x80}},
    {"mouse_key_up_Swing", {KeyAssignmentType::kWheelTurn, 0, 0}},
    {"mouse_key_down_Swing", {KeyAssignmentType::kWheelTurn, 0, 0x80}},
};

std::string Identity(const std::string& key) { return key; }

// The keyboard's own key (type 0x20) whose name starts `text` and is followed by its end or by
// the join; the longest such name, since a name may itself hold a "+" ("keyboard_key_Num +").
const KeyTableRow* LeadingKeyRow(std::string_view text) {
  const KeyTableRow* best = nullptr;
  for (const KeyTableRow& row : KeyboardKeyTable) {
    const std::string_view name = row.name;
    if (row.code.type != KeyAssignmentType::kKeyCombination || !text.starts_with(name)) continue;
    if (name.size() < text.size() && text[name.size()] != kCombinationJoin) continue;
    if (!best || name.size() > std::string_view(best->name).size()) best = &row;
  }
  return best;
}

std::optional<KeyCode> ParseCombination(std::string_view name) {
  KeyCode code{KeyAssignmentType::kKeyCombination, 0, 0};
  for (;;) {
    const KeyTableRow* row = LeadingKeyRow(name);
    if (!row) return std::nullopt;
    if (row->code.b2 != 0) {
      if (code.b2 != 0) return std::nullopt;  // one key at most
      code.b2 = row->code.b2;
    }
    code.b1 |= row->code.b1;
    name.remove_prefix(std::string_view(row->name).size());
    if (name.empty()) return code;
    name.remove_prefix(1);  // the join
    if (name.empty()) return std::nullopt;
  }
}

}  // namespace

std::string KeyAssignmentName(KeyCode code, const std::vector<std::string>& macro_names) {
  return KeyAssignmentText(code, macro_names, Identity).value_or(std::string());
}

std::optional<KeyCode> ParseKeyAssignmentName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::span<const KeyTableRow> tables[] = {KeyboardKeyTable,  KeyFunctionTable, OfficeKeyTable,
                                                 MouseButtonTable,  DpiFunctionTable, ConsumerKeyTable,
                                                 SystemControlTable};
  for (std::span<const KeyTableRow> table : tables) {
    for (const KeyTableRow& row : table) {
      if (name == row.name) return row.code;
    }
  }
  // The wheel's names, which no table row carries: bit 7 of b2 gives the direction.
  for (const WheelName& wheel : kWheelNames) {
    if (name == wheel.name) return wheel.code;
  }
  return ParseCombination(name);
}

std::optional<int> KeyRowForScanCode(uint16_t scan_code, size_t first_scan_row) {
  for (size_t i = first_scan_row; i < ScanCodeKeyTable.size(); ++i) {
    if (ScanCodeKeyTable[i].scan_code == scan_code) return ScanCodeKeyTable[i].key_row;
  }
  return std::nullopt;
}

std::optional<int> MouseMessageRowFor(uint16_t message, int extra_button) {
  if (message == MouseMessage::kExtraDown || message == MouseMessage::kExtraUp) {
    const int up = message == MouseMessage::kExtraUp ? 1 : 0;
    if (extra_button == kExtraButtonBack) return 8 + up;
    if (extra_button == kExtraButtonForward) return 6 + up;
    return std::nullopt;
  }
  for (int row = 0; row < 6; ++row) {
    if (MouseMessageTable[static_cast<size_t>(row)].event_key == message) return row;
  }
  return std::nullopt;
}

}  // namespace kavulo
