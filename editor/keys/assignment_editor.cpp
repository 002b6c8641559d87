#include "editor/keys/assignment_editor.h"

#include <algorithm>
#include <span>

#include "device/json_access.h"
#include "device/json_file.h"
#include "device/profile_data.h"
#include "device/text_convert.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

namespace T = KeyAssignmentType;
namespace C = AssignmentControl;
using Step = AssignmentStep;
using Kind = AssignmentStep::Kind;

std::string NumberedName(const char* prefix, int n) { return prefix + std::to_string(n); }

Step SelectOption(int n) { return {Kind::kSelect, NumberedName(C::kFunctionOptionPrefix, n), n, {}}; }
Step Select(std::string control) { return {Kind::kSelect, std::move(control), 0, {}}; }
Step SetText(const char* control, std::string text) { return {Kind::kSetText, control, 0, std::move(text)}; }
Step SelectTab(const char* control, int page) { return {Kind::kSelectTab, control, page, {}}; }

// The first row of `table` for which `match` holds, or -1.
template <typename Match>
int FirstRow(std::span<const KeyTableRow> table, Match match) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (match(table[i].code)) return static_cast<int>(i);
  }
  return -1;
}

// The key of a combination: its usage and name from the keyboard's plain keys (rows 8 on); the
// field is emptied first in any case.
void ShowCombinationKey(uint8_t usage, std::vector<Step>& steps) {
  steps.push_back(SetText(C::kNormalKeyEdit, ""));
  if (usage == 0) return;
  for (size_t row = 8; row < KeyboardKeyTable.size(); ++row) {
    const KeyCode& c = KeyboardKeyTable[row].code;
    if (c.type != T::kKeyCombination || c.b2 != usage) continue;
    steps.push_back({Kind::kSetPendingB2, {}, usage, {}});
    steps.push_back(SetText(C::kNormalKeyEdit, KeyboardKeyTable[row].name));
    return;
  }
}

// A combination is shown by option 6, its modifier as the left-hand check of its kind (the
// right-hand modifiers have none of their own) and its key.
void ShowCombination(KeyCode code, std::vector<Step>& steps) {
  if (code.b1 == 0x80) {
    steps.push_back(SelectOption(AssignmentOption::kWindowsKey));
    return;
  }
  int check = -1;
  if (code.b1 == 0) {
    check = 0;
  } else if (code.b1 <= 8) {
    check = code.b1 == 0x01 ? 1 : code.b1 == 0x02 ? 2 : code.b1 == 0x04 ? 3 : code.b1 == 0x08 ? 4 : 5;
  } else if (code.b1 >= 16 && code.b1 <= 64) {
    check = code.b1 == 0x10 ? 1 : code.b1 == 0x20 ? 2 : code.b1 == 0x40 ? 3 : 4;
  } else {
    return;  // no option shows several modifiers of both hands
  }
  steps.push_back(SelectOption(AssignmentOption::kCombination));
  // Several left-hand modifiers: the option alone.
  if (check == 5) return;
  steps.push_back(Select(NumberedName(C::kModifierCheckPrefix, check)));
  ShowCombinationKey(code.b2, steps);
}

void ShowMacro(KeyCode code, size_t macro_count, std::vector<Step>& steps) {
  steps.push_back(Select(C::kMacroTabOption));
  steps.push_back(SelectTab(C::kFunctionTabs, 1));
  steps.push_back({Kind::kMacroMode, {}, 0, {}});
  if (code.b1 < macro_count) steps.push_back({Kind::kSelectMacroItem, {}, code.b1, {}});
  if (code.type == T::kMacro) {
    steps.push_back({Kind::kSelectComboEntry, C::kStopWayCombo, code.b2, {}});
  } else {
    steps.push_back({Kind::kSelectComboEntry, C::kStopWayCombo, kRepeatStopWayEntry, {}});
    steps.push_back(SetText(C::kRepeatEdit, std::to_string(code.b2)));
  }
}

}  // namespace

std::vector<AssignmentStep> AssignmentOptionSteps(KeyCode code, size_t macro_count) {
  std::vector<Step> steps;
  const auto same_params = [&](const KeyCode& c) { return c.b1 == code.b1 && c.b2 == code.b2; };
  switch (code.type) {
    case T::kMouseButton:
    case T::kFireKey:
    case T::kShowWindow:
    case T::kDpiFunction:
      if (int row = FirstRow(KeyFunctionTable, [&](const KeyCode& c) { return c == code; }); row >= 0)
        steps.push_back(SelectOption(row));
      break;
    case T::kDpiShift:
      steps.push_back(SelectOption(AssignmentOption::kDpiShift));
      steps.push_back(SetText(C::kDpiShiftEdit, std::to_string(code.b1 | code.b2 << 8)));
      break;
    case T::kKeyCombination:
      ShowCombination(code, steps);
      break;
    case T::kOffice:
      // Only the office rows themselves: the table's last row is a special function.
      if (int row = FirstRow(OfficeKeyTable, [&](const KeyCode& c) { return c.type == T::kOffice && same_params(c); });
          row >= 0) {
        steps.push_back(SelectOption(AssignmentOption::kFirstOffice + row));
        steps.push_back(Select(C::kOfficeOption));
        steps.push_back(SelectTab(C::kKeyFunctionTabs, 2));
      }
      break;
    case T::kConsumer:
      if (int row = FirstRow(ConsumerKeyTable, same_params); row >= 0) {
        steps.push_back(SelectOption(AssignmentOption::kFirstConsumer + row));
        steps.push_back(Select(C::kMultimediaOption));
        steps.push_back(SelectTab(C::kKeyFunctionTabs, 1));
      }
      break;
    case T::kMacro:
    case T::kMacroRepeat:
      ShowMacro(code, macro_count, steps);
      break;
    case T::kSpecial:
      if (code.b1 == 0x02) {
        steps.push_back(SelectOption(AssignmentOption::kSmartKey));
        steps.push_back(SetText(C::kSmartKeyEdit, std::to_string(code.b2)));
      } else if (code.b1 == 0) {
        steps.push_back(SelectOption(AssignmentOption::kDisabled));
      }
      if (code.type == OfficeKeyTable.back().code.type && code.b1 == OfficeKeyTable.back().code.b1)
        steps.push_back(SelectOption(AssignmentOption::kLightingManager));
      break;
    default:
      break;
  }
  return steps;
}

namespace {
// A count field (smart key, repeat count): its decimal value kept in 1..255.
uint8_t CountOf(const std::string& text) { return static_cast<uint8_t>(std::clamp(ReadDecimal(text), 1, 255)); }
}  // namespace

PendingAssignment BuildPendingAssignment(const AssignmentChoice& choice, KeyCode current, KeyCode default_code) {
  PendingAssignment pending{default_code, std::nullopt};
  if (choice.macro_mode) {
    if (choice.macro_item && *choice.macro_item >= 0 && *choice.macro_item <= 0xFF) {
      const auto b1 = static_cast<uint8_t>(*choice.macro_item);
      if (choice.stop_way_entry == kRepeatStopWayEntry) {
        pending.code = {T::kMacroRepeat, b1, CountOf(choice.repeat_text)};
      } else {
        pending.code = {T::kMacro, b1, static_cast<uint8_t>(choice.stop_way_entry & 0xFF)};
      }
    } else if (!IsMacroAssignment(current)) {
      pending.code = current;
    }
    return pending;
  }
  if (!choice.option) return pending;
  const int n = *choice.option;
  if (n == AssignmentOption::kCombination) {
    const int check = choice.modifier_check.value_or(0);
    const uint8_t b1 = check >= 1 && check <= 4 ? static_cast<uint8_t>(1 << (check - 1)) : 0;
    if (b1 != 0 || choice.pending_b2 != 0) pending.code = {T::kKeyCombination, b1, choice.pending_b2};
  } else if (n == AssignmentOption::kSmartKey) {
    pending.code = {T::kSpecial, 0x02, CountOf(choice.smart_key_text)};
  } else if (n == AssignmentOption::kDpiShift) {
    const auto typed = static_cast<uint16_t>(ReadDecimal(choice.dpi_shift_text));
    const int lowest = std::max<int>(kLowestDpiShift, choice.dpi_lowest);
    const auto value = static_cast<uint16_t>(std::clamp<int>(typed, lowest, std::max(lowest, choice.dpi_highest)));
    if (value != typed || choice.dpi_shift_text != std::to_string(typed))
      pending.dpi_shift_text = std::to_string(value);
    pending.code = {T::kDpiShift, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  } else if (n >= AssignmentOption::kFirstConsumer && n < AssignmentOption::kFirstOffice) {
    pending.code = ConsumerKeyTable[static_cast<size_t>(n - AssignmentOption::kFirstConsumer)].code;
  } else if (n >= AssignmentOption::kFirstOffice && n < AssignmentOption::kCount) {
    pending.code = OfficeKeyTable[static_cast<size_t>(n - AssignmentOption::kFirstOffice)].code;
  } else if (n >= 0 && static_cast<size_t>(n) < KeyFunctionTable.size()) {
    pending.code = KeyFunctionTable[static_cast<size_t>(n)].code;
  } else {
    DebugTrace("function option %d names no function; the key gets its default", n);
  }
  return pending;
}

std::optional<Json::Value> WriteKeyAssignment(const std::string& path, int device_index, int key_index, KeyCode code) {
  if (path.empty() || device_index < 0 || key_index < 0) return std::nullopt;
  FileLock lock(path);
  Json::Value doc = ReadJsonFile(path);
  const Json::Value& section = JsonAt(JsonArray(doc, ProfileJson::kDevice), static_cast<size_t>(device_index));
  const Json::Value& list = JsonArray(section, ProfileJson::kKeyList);
  if (!section.isObject() || static_cast<size_t>(key_index) >= list.size()) {
    DebugTrace("profile %s has no key %d in section %d; the key function is not saved", path.c_str(), key_index,
               device_index);
    return std::nullopt;
  }
  // Checked above: every step below indexes what is there.
  Json::Value& entry = doc[ProfileJson::kDevice][static_cast<Json::ArrayIndex>(device_index)][ProfileJson::kKeyList]
                          [static_cast<Json::ArrayIndex>(key_index)];
  if (!entry.isObject()) entry = Json::Value(Json::objectValue);
  entry[ProfileJson::kAssignment] = static_cast<Json::Int>(PackKeyAssignment(code));
  if (!ReplaceJsonFile(path, doc)) return std::nullopt;
  return doc;
}

}  // namespace kavulo
