#pragma once
// The key tab's two translations between a key function and the editor's function controls, and
// the write of a key's new function into the profile document. The window (the device function
// editor) owns the controls; these functions say what to show and read back what was chosen.
//
// Function options ("check_function_" N): 0..14 KeyFunctionTable rows, 15..32 ConsumerKeyTable
// rows, 33..42 OfficeKeyTable rows.
#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/key_tables.h"

namespace kavulo {

namespace AssignmentOption {
inline constexpr int kCombination = 6;
inline constexpr int kWindowsKey = 7;
inline constexpr int kSmartKey = 8;
inline constexpr int kDisabled = 9;
inline constexpr int kDpiShift = 13;
inline constexpr int kFirstConsumer = 15;
inline constexpr int kFirstOffice = 33;
inline constexpr int kLightingManager = 42;
inline constexpr int kCount = 43;
}  // namespace AssignmentOption

// The controls of the key tab, as the layout names them.
namespace AssignmentControl {
inline constexpr char kFunctionOptionPrefix[] = "check_function_";
inline constexpr char kModifierCheckPrefix[] = "check_com_key_";
inline constexpr char kNormalKeyEdit[] = "com_kbNormalkey_edit";
inline constexpr char kSmartKeyEdit[] = "smart_key_edit";
inline constexpr char kDpiShiftEdit[] = "key_DPI_shift_edit";
inline constexpr char kKeyFunctionTabs[] = "device_keyfuntion_select";
inline constexpr char kMultimediaOption[] = "key_multimedia_select";
inline constexpr char kOfficeOption[] = "key_office_select";
inline constexpr char kFunctionTabs[] = "device_funtion_select";
inline constexpr char kMacroTabOption[] = "macro_select_option";
inline constexpr char kMacroList[] = "macro_name_list";
inline constexpr char kStopWayCombo[] = "macro_stop_way_combo";
inline constexpr char kRepeatEdit[] = "macro_repeat_time_edit";
}  // namespace AssignmentControl

// The "macro_stop_way_combo" entry that repeats a macro a number of times (code 0x71); entries
// 0..3 are the stop ways of a macro code 0x70.
inline constexpr int kRepeatStopWayEntry = 4;
// A DPI shift below this is raised to it.
inline constexpr int kLowestDpiShift = 50;

// One step of showing a code in the controls. The window carries the steps out in order; a
// select raises the control's select event before the next step runs (the steps after one that
// fills a field the event clears come after it).
struct AssignmentStep {
  enum class Kind {
    kSelect,            // select the option `control`, with its select event
    kSetText,           // put `text` into the edit `control`
    kSetPendingB2,      // the pending code's b2 := `value`
    kSelectTab,         // switch the tab layout `control` to page `value`
    kMacroMode,         // the editor's assignment mode becomes macro
    kSelectMacroItem,   // select the option of item `value` of "macro_name_list"
    kSelectComboEntry,  // set the combo `control` to entry `value`
  };
  Kind kind = Kind::kSelect;
  std::string control;
  int value = 0;
  std::string text;
  bool operator==(const AssignmentStep&) const = default;
};

// What SelectAssignmentOption shows for the key's current code, given how many macros the macro
// list holds. Empty for a code no option shows.
std::vector<AssignmentStep> AssignmentOptionSteps(KeyCode current, size_t macro_count);

// IsAssignmentDefault: all three bytes of the current code equal the default code's.
constexpr bool IsAssignmentDefault(KeyCode current, KeyCode default_code) { return current == default_code; }

// What the controls hold when the user saves (SaveKeyAssignment).
struct AssignmentChoice {
  bool macro_mode = false;
  // Function mode: the chosen option N while its radio option is selected (nullopt when not).
  std::optional<int> option;
  // The first selected "check_com_key_" 0..4, if any.
  std::optional<int> modifier_check;
  // The pending code's b2: the usage of the combination's key.
  uint8_t pending_b2 = 0;
  std::string smart_key_text;
  std::string dpi_shift_text;
  // The DPI values the edited mouse takes; a DPI shift outside is brought to the nearer end.
  int dpi_lowest = kLowestDpiShift;
  int dpi_highest = 0xFFFF;
  // Macro mode: the first item of "macro_name_list" whose option is selected, if any.
  std::optional<int> macro_item;
  int stop_way_entry = 0;
  std::string repeat_text;
};

struct PendingAssignment {
  KeyCode code;
  // Set when the DPI-shift field must show another text (a value brought into its range).
  std::optional<std::string> dpi_shift_text;
};

// The pending code SaveKeyAssignment builds from the controls. Texts are read as decimal numbers
// (text that is no number gives 0): the smart-key count and repeat count kept in 1..255, the DPI
// shift raised to 50 and kept in the choice's DPI range. An option that names nothing (not selected, a
// combination of no modifier and no key, a number past the tables) gives the default code; macro
// mode without a selected macro keeps the current code, unless that is a macro, which goes back
// to the default.
PendingAssignment BuildPendingAssignment(const AssignmentChoice& choice, KeyCode current, KeyCode default_code);

// Stores `code` as the "Assignment" of "Device"[device_index]."KeyList"[key_index] of the profile
// document at `path`, under the document's lock (read whole, changed, written whole). Returns the
// document as written; nullopt, with nothing written, when the document does not read (missing,
// empty, broken), has no such key, or cannot be written.
std::optional<Json::Value> WriteKeyAssignment(const std::string& path, int device_index, int key_index, KeyCode code);

}  // namespace kavulo
