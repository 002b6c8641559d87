#pragma once
// The macro library as the device function editor keeps it while its window is open: the file
// "krevo_macro.config" is read once, its list changed in memory, and the same document written
// back with only "MacroInfo" replaced. Each macro's actions live in "<Guid>.mac" (the formats
// and their readers are in device/macro_files.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/macro_files.h"

namespace kavulo {

// Macro names are unique in the library without regard to case (letters of the Latin, Greek and
// Cyrillic scripts; other scripts have no case).
bool SameMacroName(std::string_view a, std::string_view b);

class MacroLibraryDocument {
 public:
  // Reads "<folder>krevo_macro.config" (a missing, empty or broken file is a library without
  // macros). `folder` ends with a separator.
  explicit MacroLibraryDocument(std::string folder);

  const std::string& folder() const { return folder_; }
  // The macros in library order: entry i is macro index i.
  const std::vector<MacroLibraryEntry>& entries() const { return library_.entries; }
  std::vector<std::string> Names() const;
  // The index of the macro with that name, or -1.
  int FindByName(std::string_view name) const;

  // Appends a macro named `name` with a new Guid: the local time when it is created, as
  // FormatTimestamp gives it ("2019_05_07_13_45_02_123"), with "_1", "_2", ... appended while the
  // library already holds that Guid. nullopt (nothing added) for an empty name or one the
  // library holds already. Written only by Save.
  std::optional<size_t> AddMacro(const std::string& name);

  // The actions of macro i, from its file (none for a Guid that names no file, a missing file or
  // an index past the list).
  std::vector<MacroEvent> ReadEvents(size_t index) const;
  // Writes macro i's file with these actions and the macro's name. False (nothing written) for an
  // index past the list, a Guid that names no file or a failed write.
  bool SaveEvents(size_t index, const std::vector<MacroEvent>& events) const;

  // Writes the library back (other members of the document unchanged; "MacroInfo" null when the
  // list is empty). False when it could not be written.
  bool Save() const;

 private:
  std::string folder_;
  MacroLibrary library_;
};

}  // namespace kavulo
