#pragma once
// The macro memory image that keyboards and mice keep: a header, an offset table and one record
// of 4-byte events per macro, built from the user's macro files.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Json {
class Value;
}  // namespace Json

namespace kavulo {

class DeviceRecordIo;
struct MacroEvent;

// One event as the device keeps it: delay (16-bit little-endian), type with bit 7 for a press,
// button.
using MacroImageEvent = std::array<uint8_t, 4>;
// Bit 7 is the press flag alone: a type that large keeps its low seven bits.
MacroImageEvent ToImageEvent(const MacroEvent& event);
// One stored macro event {"Action", "Button", "Type", "Delay"} as the 4 bytes the device keeps.
// False (and four zero bytes) when the event is no object.
bool ParseMacroImageEvent(const Json::Value& event, uint8_t out[4]);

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

// The image of the macros of `list` (positions in "<folder>krevo_macro.config") to the device,
// in the device kind's upload transaction. 0 when the image was sent (or there is nothing to send:
// empty list, unreadable library), k > 0 when it is too large by (k − 1) × 4 .. k × 4 − 1 bytes
// (nothing sent), -1 when no buffer could be had or a mouse's link went, a negative device result
// when the device refused it.
int UploadMacroList(DeviceRecordIo& io, std::span<const int> list, const std::string& folder);
// 1 when the image of the list fits the macro memory (read fresh); 0 otherwise, for an empty list
// and for an unreadable library. Nothing is written.
int MacroListFits(DeviceRecordIo& io, std::span<const int> list, const std::string& folder);

}  // namespace kavulo
