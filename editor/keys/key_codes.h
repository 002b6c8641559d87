#pragma once
// Key functions by name, and the two tables the macro recorders read captured input through.
//
// A key function (`KeyAssignment`) is three bytes, type, b1 and b2, stored as one integer
// type << 16 | b1 << 8 | b2 (PackKeyAssignment / UnpackKeyAssignment in device/key_tables.h, which
// also holds the type constants and the fixed tables of key functions this file names them by).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/key_tables.h"

namespace kavulo {

// The text every labeller shows for a code: a language key, several language keys joined by "+"
// (a key combination: its modifier rows by bit, then the row of its key), a macro's own name
// (types 0x70 and 0x71, by b1 in `macro_names`), "关闭" for a type outside the table, or empty when
// the code has no name (no row matches, a macro past the list, the mouse-movement and reserved
// types). The language keys are turned into display text by the caller.
std::string KeyAssignmentName(KeyCode code, const std::vector<std::string>& macro_names);

// The code a name from KeyAssignmentName stands for, for the names of the fixed tables: the first
// row that carries the name (a name the keyboard table and another table share is the same
// function in both), and for names joined by "+" the key combination of those keyboard rows.
// The DPI-shift and smart-key names give their rows' codes without a value. nullopt for a name
// no table row carries, a macro's name, "关闭" and a combination with a part that is no keyboard
// key or with two keys.
std::optional<KeyCode> ParseKeyAssignmentName(std::string_view name);

// A captured keyboard key: its 16-bit scan code (the set-1 make code a low-level keyboard hook
// reports, plus 0x100 for a key reported with the extended flag) and the KeyboardKeyTable row
// it stands for. 113 rows; the key K42 (row 108) has none.
struct ScanCodeRow {
  uint16_t scan_code;
  uint8_t key_row;
};
extern const std::array<ScanCodeRow, 113> ScanCodeKeyTable;
inline constexpr uint16_t kExtendedScanFlag = 0x100;
// The scan code of a hook's key event.
constexpr uint16_t ScanCodeOf(uint8_t make_code, bool extended) {
  return static_cast<uint16_t>(make_code | (extended ? kExtendedScanFlag : 0));
}
// The KeyboardKeyTable row of the first ScanCodeKeyTable row from `first_scan_row` on with that
// scan code; nullopt when none. (A key combination's key is looked up from row 8 on, past the
// modifiers.)
std::optional<int> KeyRowForScanCode(uint16_t scan_code, size_t first_scan_row = 0);

// A captured mouse event: the event key (the mouse message for buttons and the wheel, the axis 4
// or 5 for a movement), the key function it is recorded as (b2 is the macro event code: bits
// 0..6 the event type, bit 7 for a press and for a movement left or up), and its name.
struct MouseMessageRow {
  uint16_t event_key;
  KeyCode code;
  const char* name;
};
extern const std::array<MouseMessageRow, 15> MouseMessageTable;
// The names of MouseMessageTable by row, and a sixteenth, "mouse_text".
extern const std::array<const char*, 16> MouseMessageNames;
// The mouse messages of the button events the capture reports.
namespace MouseMessage {
inline constexpr uint16_t kLeftDown = 513, kLeftUp = 514, kRightDown = 516, kRightUp = 517;
inline constexpr uint16_t kMiddleDown = 519, kMiddleUp = 520, kExtraDown = 523, kExtraUp = 524, kWheel = 522;
}  // namespace MouseMessage
// The high word of the mouse data of an extra-button message.
inline constexpr int kExtraButtonBack = 1, kExtraButtonForward = 2;
// The MouseMessageTable row a recorded button message is: rows 0..5 by the message alone; an
// extra-button message by its button number (1 back: rows 8/9, 2 forward: rows 6/7). nullopt
// for any other message or extra-button number.
std::optional<int> MouseMessageRowFor(uint16_t message, int extra_button);

}  // namespace kavulo
