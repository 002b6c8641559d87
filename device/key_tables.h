#pragma once
// The fixed tables of key functions that the device pages, the editor and the macro tools share,
// with the language key that names each row, and the text a keyboard key's tooltip shows for a
// key function.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/keyboard_records.h"

namespace kavulo {

// One row: a key function and the language key of its name (empty where a row has none).
struct KeyTableRow {
  KeyCode code;
  const char* name;
};

// 143 rows: the modifiers, the plain keys, consumer and system keys, the macro keys and the
// special functions.
extern const std::array<KeyTableRow, 143> KeyboardKeyTable;
// The editor's 15 plain functions (rows 0..4 are named through MouseButtonTable).
extern const std::array<KeyTableRow, 15> KeyFunctionTable;
extern const std::array<KeyTableRow, 10> OfficeKeyTable;
extern const std::array<KeyTableRow, 5> MouseButtonTable;
extern const std::array<KeyTableRow, 3> DpiFunctionTable;
extern const std::array<KeyTableRow, 18> ConsumerKeyTable;
extern const std::array<KeyTableRow, 3> SystemControlTable;

// The language key of a logical key's own name: the first KeyboardKeyTable row equal to its
// factory code; empty when none.
std::string LogicalKeyName(int key);

// The text a key's tooltip shows for a key function. Names from the tables are language keys and
// go through `translate`; a macro shows its own name. nullopt: the tooltip keeps its text.
std::optional<std::string> KeyAssignmentText(KeyCode code, const std::vector<std::string>& macro_names,
                                             const std::function<std::string(const std::string&)>& translate);

// The entry of the mouse page's key list for a key function: a language key, or plain text (a
// macro's name, a key combination of translated names). nullopt: no entry for the key.
std::optional<std::string> MouseKeyInfoText(KeyCode code, const std::vector<std::string>& macro_names,
                                            const std::function<std::string(const std::string&)>& translate);

}  // namespace kavulo
