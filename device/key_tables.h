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

// The type byte of a key function (bits 16..23 of its 24-bit code); b1 and b2 are its two
// parameter bytes.
namespace KeyAssignmentType {
inline constexpr uint8_t kKeyboardKey = 0x00;
inline constexpr uint8_t kMouseButton = 0x10;
inline constexpr uint8_t kWheelTilt = 0x11;
inline constexpr uint8_t kWheelTurn = 0x12;
inline constexpr uint8_t kDpiFunction = 0x13;
inline constexpr uint8_t kFireKey = 0x14;
inline constexpr uint8_t kMouseMove = 0x15;
inline constexpr uint8_t kDpiShift = 0x16;
inline constexpr uint8_t kKeyCombination = 0x20;
inline constexpr uint8_t kOffice = 0x22;
inline constexpr uint8_t kShowWindow = 0x23;
inline constexpr uint8_t kConsumer = 0x30;
inline constexpr uint8_t kSystemControl = 0x40;
inline constexpr uint8_t kMacro = 0x70;
inline constexpr uint8_t kMacroRepeat = 0x71;
inline constexpr uint8_t kSpecial = 0xA0;
inline constexpr uint8_t kMacroKey = 0xD0;
}  // namespace KeyAssignmentType

// The stored form of a key function: type << 16 | b1 << 8 | b2 ("Assignment", "DefaultAssignment").
constexpr uint32_t PackKeyAssignment(KeyCode code) {
  return uint32_t{code.type} << 16 | uint32_t{code.b1} << 8 | code.b2;
}
// Bits above the 24 of a code are ignored.
constexpr KeyCode UnpackKeyAssignment(uint32_t value) {
  return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}
// A macro or repeated macro; b1 is the macro's position in the macro library.
constexpr bool IsMacroAssignment(KeyCode code) {
  return code.type == KeyAssignmentType::kMacro || code.type == KeyAssignmentType::kMacroRepeat;
}
// The two codes of a key-list record, and its current code replaced.
KeyCode AssignmentOf(const KeyListRecord& record);
KeyCode DefaultAssignmentOf(const KeyListRecord& record);
void SetAssignment(KeyListRecord& record, KeyCode code);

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

// The name a key button of the main window's keyboard page takes for a key function: a language
// key, or plain text (a macro's name, a key combination of translated names). nullopt: the button
// keeps its label.
std::optional<std::string> KeyboardPageKeyName(KeyCode code, const std::vector<std::string>& macro_names,
                                               const std::function<std::string(const std::string&)>& translate);

}  // namespace kavulo
