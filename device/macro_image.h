#pragma once
// The macro memory image that keyboards and mice keep: a header, an offset table and one record
// of 4-byte events per macro, built from the user's macro files.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavulo {

// One event as the device keeps it: delay (16-bit little-endian), type with bit 7 for a press,
// button.
using MacroImageEvent = std::array<uint8_t, 4>;

// The events of the macros of a list, in list order: each macro file is read once, so the image
// is sized and filled from the same data.
struct MacroSet {
  std::vector<std::vector<MacroImageEvent>> macros;
};

// Reads the macro library "<folder>krevo_macro.config" and, for each list entry (a position in
// its "MacroInfo"), the events of "<folder><Guid>.mac". nullopt when the library cannot be read; a
// macro whose entry, name or file is missing or unusable has no events.
std::optional<MacroSet> LoadMacroSet(std::span<const int> list, const std::string& folder);

class MacroImage {
 public:
  static constexpr uint16_t kSignature = 0x55AA;
  static constexpr uint32_t kHeaderSize = 16;
  // The image's own length and offsets are 16-bit.
  static constexpr uint32_t kMaxLength = 0xFFFF;

  // 16 + 6 × macros + 4 × all events.
  static uint64_t Length(const MacroSet& set);
  // The image; empty when it would be longer than kMaxLength (no device holds that much).
  static std::vector<uint8_t> Build(const MacroSet& set);
};

}  // namespace kavulo
