#pragma once
// Key messages carry the key's set-1 scan code as the desktop system this layer stands in for
// reports it: lParam bits 16..23 the make code, bit 24 the extended flag (the keys reported with
// the E0 prefix), bits 30 and 31 set on a release, the repeat count 1 in the low word.
#include <cstdint>
#include <optional>

#include "platform/ui/ui_types.h"

namespace DuiLib {

// The set-1 scan code of a Linux input key code (an X key code less 8): the make code, plus 0x100
// for an extended key; nullopt for a key that has none.
std::optional<uint16_t> Set1ScanCodeOfInputKey(unsigned input_key);

// The lParam of a key message for that scan code.
constexpr LPARAM KeyMessageInfo(uint16_t scan_code, bool release) {
  LPARAM info = 1 | static_cast<LPARAM>(scan_code & 0xFF) << 16 | static_cast<LPARAM>((scan_code >> 8) & 1) << 24;
  if (release) info |= static_cast<LPARAM>(3) << 30;
  return info;
}
// The scan code a key message carries (make code, plus 0x100 for an extended key).
constexpr uint16_t ScanCodeOfKeyMessage(LPARAM info) {
  return static_cast<uint16_t>(((info >> 16) & 0xFF) | (((info >> 24) & 1) << 8));
}

}  // namespace DuiLib
