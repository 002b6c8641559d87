#pragma once
// Files and folders: the programs' data roots, names built from data, and whole-file writes
// that never leave a half-written file behind.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavulo {

// Folder of the running program (where its DefaultData/, skin/ and stand-in libraries lie),
// with a trailing '/'.
std::string GetProgramFolder();
// "$XDG_DATA_HOME/Dovra/" (default "~/.local/share/Dovra/"), created when missing; trailing '/'.
std::string GetUserDataFolder();
// "DefaultData/" beside the program; trailing '/'. Read only.
std::string GetDefaultDataFolder();
// Tests point the program folder elsewhere; an empty string restores the real one.
void SetProgramFolderForTest(const std::string& folder);

// A name built from data (a uuid, a Guid, a profile stem, a name a server gave) may become one
// plain component of a path only if this holds: not empty, not "." or "..", no '/' or '\\',
// no ':' and no control characters. Everything else is refused by the callers and traced.
bool IsSafeFileName(std::string_view name);

// Whole file as bytes; nullopt when it cannot be opened or read whole.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Writes to a temporary file in the same folder, flushes it to disk and renames it over the
// target, so a reader sees the old file or the new one, never a part. False (and traced) on
// any failure, with the old file untouched. A replaced file keeps its permissions; a new one gets
// 0666 less the umask.
bool AtomicWriteFile(const std::filesystem::path& path, std::string_view data);

// Moves an existing file that cannot be read as what it should be to "<name>.broken-<n>" beside
// it, so that a later write does not destroy it. Returns the new path, or empty on failure.
std::filesystem::path KeepAside(const std::filesystem::path& path);

}  // namespace kavulo
