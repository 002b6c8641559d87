#pragma once
// The user's macros on disk: the library "krevo_macro.config" lists them in order (a macro's
// position is the macro index that key functions 0x70 and 0x71 carry in b1), and each macro's
// actions live in "<Guid>.mac". The device models build their macro images from these files, the
// pages count the library, and the editor and the cloud read and write both.
//
// Library: {"MacroInfo": [{"Guid": text, "MacroName": text, ...}, ...] or null, ...}.
// Macro file: {"Events": [event, ...] (absent without actions), "Guid", "MacroName", "Version": 64}.
// Event: {"Action": "down" or "up", "Button": int, "Delay": decimal text, "Type": int}.
#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavulo {

inline constexpr char kMacroLibraryFileName[] = "krevo_macro.config";
inline constexpr char kMacroFileSuffix[] = ".mac";
inline constexpr int kMacroFileVersion = 64;

// The kinds of action ("Type") and the meaning of "Button" for each.
namespace MacroEventType {
inline constexpr int kMouseButton = 1;     // button bit: 1 left, 2 right, 4 middle, 8 back, 16 forward
inline constexpr int kMoveHorizontal = 4;  // a count; press = left, release = right
inline constexpr int kMoveVertical = 5;    // a count; press = up, release = down
inline constexpr int kModifierKey = 9;     // the modifier's bit of the HID modifier byte
inline constexpr int kKeyboardKey = 10;    // the HID keyboard usage
}  // namespace MacroEventType

// One action. Types other than those above are kept as they were read.
struct MacroEvent {
  static constexpr uint32_t kMaxDelayMs = 0xFFFF;
  bool press = false;  // "Action" "down"; any other text is a release
  int type = 0;
  int button = 0;
  uint16_t delay_ms = 0;  // the wait after the action
  bool operator==(const MacroEvent&) const = default;
};

// An event as it is stored: a "Delay" held as decimal text or as a number is the same wait, and a
// wait outside 0..65535 is clamped to it (a negative one is 0). No object reads as a release of
// type 0 with no wait.
MacroEvent ReadMacroEvent(const Json::Value& value);
// The stored form; the delay is written as decimal text.
Json::Value MacroEventJson(const MacroEvent& event);
// The wait a delay text gives: its decimal value as ReadDecimal reads it, clamped to 0..65535.
uint16_t ParseMacroDelay(std::string_view text);

// One macro file.
struct MacroFile {
  std::string guid;
  std::string name;
  std::vector<MacroEvent> events;
};

// "<folder><guid>.mac", or empty when the Guid is no plain file name (a path separator, a colon,
// ".." or nothing): such a macro opens and writes no file.
std::string MacroFilePath(const std::string& folder, const std::string& guid);
// The macro's file. A Guid that names no file gives nullopt (traced); a file that is missing,
// empty or broken is a macro without actions.
std::optional<MacroFile> ReadMacroFile(const std::string& folder, const std::string& guid);
// Replaces "<folder><Guid>.mac" atomically with the file's stored form (a broken file there is
// kept aside first). False (traced, nothing written) for a Guid that names no file or a failed
// write.
bool WriteMacroFile(const std::string& folder, const MacroFile& file);

// One entry of the library as it was read; the other members of its object are kept in `stored`.
struct MacroLibraryEntry {
  std::string guid;
  std::string name;
  Json::Value stored = Json::Value(Json::objectValue);
};

// The library: its entries in order and the whole document (other top-level members are written
// back unchanged).
struct MacroLibrary {
  bool found = false;  // the file was read as a library
  std::vector<MacroLibraryEntry> entries;
  Json::Value document = Json::Value(Json::objectValue);
};

// "<folder>krevo_macro.config"; a missing, empty or broken file is a library without macros.
MacroLibrary ReadMacroLibrary(const std::string& folder);
// The number of macros in the library (0 when it cannot be read).
size_t CountLibraryMacros(const std::string& folder);
// Writes the document with "MacroInfo" replaced by the entries (null when there are none), under
// the file's lock; a broken file there is kept aside first. False (traced) when not written.
bool WriteMacroLibrary(const std::string& folder, const MacroLibrary& library);

}  // namespace kavulo
