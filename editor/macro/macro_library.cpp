#include "editor/macro/macro_library.h"

#include "device/text_convert.h"
#include "platform/core/trace.h"
#include "platform/core/utf8.h"

namespace kavulo {
namespace {

// The lower-case letter of an upper-case one of the cased scripts the languages use.
char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F)) return c + 32;  // Latin-1, Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;                                             // Cyrillic Ѐ..Џ
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;                               // Greek
  return c;
}

}  // namespace

bool SameMacroName(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (FoldCase(DecodeUtf8(a, i)) != FoldCase(DecodeUtf8(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

MacroLibraryDocument::MacroLibraryDocument(std::string folder)
    : folder_(std::move(folder)), library_(ReadMacroLibrary(folder_)) {}

std::vector<std::string> MacroLibraryDocument::Names() const {
  std::vector<std::string> names;
  names.reserve(library_.entries.size());
  for (const MacroLibraryEntry& e : library_.entries) names.push_back(e.name);
  return names;
}

int MacroLibraryDocument::FindByName(std::string_view name) const {
  for (size_t i = 0; i < library_.entries.size(); ++i) {
    if (SameMacroName(library_.entries[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::optional<size_t> MacroLibraryDocument::AddMacro(const std::string& name) {
  if (name.empty() || FindByName(name) >= 0) {
    DebugTrace("macro name \"%s\" is empty or taken; no macro added", name.c_str());
    return std::nullopt;
  }
  const std::string stamp = FormatTimestamp();
  std::string guid = stamp;
  const auto taken = [&](const std::string& g) {
    for (const MacroLibraryEntry& e : library_.entries)
      if (e.guid == g) return true;
    return false;
  };
  for (int n = 1; taken(guid); ++n) guid = stamp + "_" + std::to_string(n);
  MacroLibraryEntry entry;
  entry.guid = std::move(guid);
  entry.name = name;
  library_.entries.push_back(std::move(entry));
  return library_.entries.size() - 1;
}

std::vector<MacroEvent> MacroLibraryDocument::ReadEvents(size_t index) const {
  if (index >= library_.entries.size()) return {};
  std::optional<MacroFile> file = ReadMacroFile(folder_, library_.entries[index].guid);
  return file ? std::move(file->events) : std::vector<MacroEvent>{};
}

bool MacroLibraryDocument::SaveEvents(size_t index, const std::vector<MacroEvent>& events) const {
  if (index >= library_.entries.size()) return false;
  const MacroLibraryEntry& entry = library_.entries[index];
  return WriteMacroFile(folder_, {entry.guid, entry.name, events});
}

bool MacroLibraryDocument::Save() const { return WriteMacroLibrary(folder_, library_); }

}  // namespace kavulo
