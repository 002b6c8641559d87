#include "platform/ui/scan_codes.h"

#include <array>
#include <utility>

namespace DuiLib {
namespace {

constexpr uint16_t kExtended = 0x100;

// Input keys past the first block, with their scan codes.
constexpr std::array<std::pair<unsigned, uint16_t>, 41> kFurtherKeys = {{
    {85, 0x76},               // Zenkaku/Hankaku
    {86, 0x56},               // the key left of Z on ISO keyboards
    {87, 0x57},               // F11
    {88, 0x58},               // F12
    {89, 0x73},               // Ro
    {90, 0x78},               // Katakana
    {91, 0x77},               // Hiragana
    {92, 0x79},               // Henkan
    {93, 0x70},               // Katakana/Hiragana
    {94, 0x7B},               // Muhenkan
    {95, 0x5C},               // keypad Japanese comma
    {96, kExtended | 0x1C},   // keypad Enter
    {97, kExtended | 0x1D},   // right Ctrl
    {98, kExtended | 0x35},   // keypad slash
    {99, kExtended | 0x37},   // Print Screen
    {100, kExtended | 0x38},  // right Alt
    {102, kExtended | 0x47},  // Home
    {103, kExtended | 0x48},  // Up
    {104, kExtended | 0x49},  // Page Up
    {105, kExtended | 0x4B},  // Left
    {106, kExtended | 0x4D},  // Right
    {107, kExtended | 0x4F},  // End
    {108, kExtended | 0x50},  // Down
    {109, kExtended | 0x51},  // Page Down
    {110, kExtended | 0x52},  // Insert
    {111, kExtended | 0x53},  // Delete
    {113, kExtended | 0x20},  // Mute
    {114, kExtended | 0x2E},  // Volume Down
    {115, kExtended | 0x30},  // Volume Up
    {116, kExtended | 0x5E},  // Power
    {117, 0x59},              // keypad equals
    {119, 0x45},              // Pause: reported without the extended flag
    {121, 0x7E},              // keypad comma
    {122, 0x72},              // Hangul
    {123, 0x71},              // Hanja
    {124, 0x7D},              // Yen
    {125, kExtended | 0x5B},  // left Windows
    {126, kExtended | 0x5C},  // right Windows
    {127, kExtended | 0x5D},  // Menu
    {142, kExtended | 0x5F},  // Sleep
    {143, kExtended | 0x63},  // Wake Up
}};

}  // namespace

std::optional<uint16_t> Set1ScanCodeOfInputKey(unsigned input_key) {
  // Escape to keypad dot share their numbers with set 1.
  if (input_key >= 1 && input_key <= 83) {
    // Right Shift and Num Lock are reported with the extended flag.
    if (input_key == 54) return kExtended | 0x36;
    if (input_key == 69) return kExtended | 0x45;
    return static_cast<uint16_t>(input_key);
  }
  for (const auto& [key, scan] : kFurtherKeys)
    if (key == input_key) return scan;
  return std::nullopt;
}

}  // namespace DuiLib
