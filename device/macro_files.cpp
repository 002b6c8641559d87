#include "device/macro_files.h"

#include <algorithm>
#include <cmath>

#include "device/json_access.h"
#include "device/json_file.h"
#include "device/text_convert.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr char kMacroInfo[] = "MacroInfo";
constexpr char kGuid[] = "Guid";
constexpr char kMacroName[] = "MacroName";
constexpr char kEvents[] = "Events";
constexpr char kVersion[] = "Version";
constexpr char kAction[] = "Action";
constexpr char kButton[] = "Button";
constexpr char kDelay[] = "Delay";
constexpr char kType[] = "Type";
constexpr char kPress[] = "down";
constexpr char kRelease[] = "up";

uint16_t ClampDelay(double ms) {
  if (!(ms > 0)) return 0;  // also NaN
  return static_cast<uint16_t>(std::min(std::floor(ms), double{MacroEvent::kMaxDelayMs}));
}

}  // namespace

uint16_t ParseMacroDelay(std::string_view text) { return ClampDelay(ReadDecimal(text)); }

MacroEvent ReadMacroEvent(const Json::Value& value) {
  MacroEvent e;
  if (!value.isObject()) return e;
  e.press = JsonString(value, kAction) == kPress;
  e.type = JsonInt(value, kType);
  e.button = JsonInt(value, kButton);
  // The recorder writes the wait as text; a plain number means the same. Numbers too large for an
  // int still clamp to the longest wait instead of reading as none.
  const Json::Value& delay = JsonGet(value, kDelay);
  e.delay_ms = delay.isString() ? ParseMacroDelay(JsonToString(delay)) : ClampDelay(JsonToDouble(delay));
  return e;
}

Json::Value MacroEventJson(const MacroEvent& event) {
  Json::Value v(Json::objectValue);
  v[kAction] = event.press ? kPress : kRelease;
  v[kButton] = event.button;
  v[kDelay] = std::to_string(event.delay_ms);
  v[kType] = event.type;
  return v;
}

std::string MacroFilePath(const std::string& folder, const std::string& guid) {
  if (!IsSafeFileName(guid)) return {};
  return folder + guid + kMacroFileSuffix;
}

std::optional<MacroFile> ReadMacroFile(const std::string& folder, const std::string& guid) {
  const std::string path = MacroFilePath(folder, guid);
  if (path.empty()) {
    DebugTrace("macro Guid \"%s\" names no file; no actions read", guid.c_str());
    return std::nullopt;
  }
  const Json::Value doc = ReadJsonFile(path);
  MacroFile file;
  file.guid = guid;
  file.name = JsonString(doc, kMacroName);
  const Json::Value& events = JsonArray(doc, kEvents);
  file.events.reserve(events.size());
  for (const Json::Value& e : events) file.events.push_back(ReadMacroEvent(e));
  return file;
}

bool WriteMacroFile(const std::string& folder, const MacroFile& file) {
  const std::string path = MacroFilePath(folder, file.guid);
  if (path.empty()) {
    DebugTrace("macro Guid \"%s\" names no file; actions not saved", file.guid.c_str());
    return false;
  }
  Json::Value doc(Json::objectValue);
  if (!file.events.empty()) {
    Json::Value& events = doc[kEvents] = Json::Value(Json::arrayValue);
    for (const MacroEvent& e : file.events) events.append(MacroEventJson(e));
  }
  doc[kGuid] = file.guid;
  doc[kMacroName] = file.name;
  doc[kVersion] = kMacroFileVersion;
  return ReplaceJsonFile(path, doc);
}

MacroLibrary ReadMacroLibrary(const std::string& folder) {
  MacroLibrary library;
  Json::Value doc = ReadJsonFile(folder + kMacroLibraryFileName);
  if (!doc.isObject()) return library;
  const Json::Value& infos = JsonArray(doc, kMacroInfo);
  // Every element keeps its place, usable or not: a position is a macro index that keys carry.
  library.entries.reserve(infos.size());
  for (const Json::Value& info : infos) {
    MacroLibraryEntry entry;
    entry.guid = JsonString(info, kGuid);
    entry.name = JsonString(info, kMacroName);
    if (info.isObject()) entry.stored = info;
    library.entries.push_back(std::move(entry));
  }
  library.document = std::move(doc);
  library.found = true;
  return library;
}

size_t CountLibraryMacros(const std::string& folder) {
  return JsonArray(ReadJsonFile(folder + kMacroLibraryFileName), kMacroInfo).size();
}

bool WriteMacroLibrary(const std::string& folder, const MacroLibrary& library) {
  Json::Value doc = library.document.isObject() ? library.document : Json::Value(Json::objectValue);
  Json::Value infos;  // null when empty
  for (const MacroLibraryEntry& entry : library.entries) {
    Json::Value v = entry.stored.isObject() ? entry.stored : Json::Value(Json::objectValue);
    v[kGuid] = entry.guid;
    v[kMacroName] = entry.name;
    infos.append(std::move(v));
  }
  doc[kMacroInfo] = std::move(infos);
  const std::string path = folder + kMacroLibraryFileName;
  FileLock lock(path);
  return ReplaceJsonFile(path, doc);
}

}  // namespace kavulo
