#pragma once
// The game-mode store: the three list files and the profile document of each game mode in the
// user data folder, and the rules that keep the hardware entries first and at most five.
#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/game_modes.h"
#include "platform/os/file_dialog.h"

namespace kavulo {

inline constexpr int kMaxHardwareEntries = 5;

enum class GameModeListFile { kGameModes, kGameLibrary, kSpecial };
// "krevo_gm.config", "krevo_gm_Q740.config", "krevo_special_gm.config".
const char* ListFileName(GameModeListFile file);

// Entries of a "gamemodeinfo" array.
// "GamePosition" true, the integer 1 and the boolean true being the same.
bool IsHardwareEntry(const Json::Value& entry);
// The entry's LED colour as 0xFF000000 | R << 16 | G << 8 | B (each part limited to 0..255).
uint32_t EntryColour(const Json::Value& entry);
// The entry's "game_uuid" when it may name a file; empty (traced) otherwise.
std::string EntryStem(const Json::Value& entry);

// Lists ("gamemodeinfo" and the selection index).
// The entries; an empty array for a list that has none or is no list.
const Json::Value& ListEntries(const Json::Value& list);
int EntryCount(const Json::Value& list);
// Hardware entries counted over the whole array.
int CountHardwareEntries(const Json::Value& list);
// An index outside 0 .. count − 1 becomes 0.
int CorrectSelection(int index, int count);
// "GmHardwareSelectIndex" corrected against `count`.
int SelectionIndex(const Json::Value& list, int count);
// Index of another entry named `name` (letter case ignored), -1 when none; `except` is skipped.
int FindEntryByName(const Json::Value& list, std::string_view name, int except = -1);

// What is stored of a program the user picked: a file inside a Wine prefix's drive folders by its
// Windows path (as the running program is seen), anything else as it is.
std::string LinkedProgramPath(const std::string& chosen);
// The file-name part of a path ('/' or '\\' separated); empty when it has no separator.
std::string ProgramFileName(const std::string& path);

// The open-file dialog of the game-mode editors: one filter, owned by `owner`; the file must exist.
bool ShowGameModeFileDialog(const os::FileFilter& filter, os::HWND owner, std::string* path);

// Places an entry the editor saved. `index` is the edited entry's place, -1 for a new entry;
// `picked_row` the hardware slot picked in the editor, -1 when none was. Returns the entry's new
// index, -1 (nothing changed) for an edit of an index the list does not hold.
int PlaceEntry(Json::Value& list, Json::Value entry, int index, bool hardware, int picked_row);
// Takes entry n out; the entries behind it move up. Returns it (null when n is no entry).
Json::Value TakeEntry(Json::Value& list, int n);
// Appends a downloaded game mode as a software entry.
void AppendDownloadedEntry(Json::Value& list, Json::Value entry);

// The store's files in one folder. Every writer of a list file takes the store's lock, reads the
// file afresh, changes it and writes it back whole, so no writer loses another's change, in this
// process or another.
class GameModeStore {
 public:
  // The user data folder (trailing '/').
  GameModeStore();
  explicit GameModeStore(std::string folder);

  const std::string& folder() const { return folder_; }
  std::string ListPath(GameModeListFile file) const { return folder_ + ListFileName(file); }
  // "<folder><stem>.json"; empty for a stem that may not name a file.
  std::string ProfilePath(const std::string& stem) const;
  // The lock file every writer of the lists holds, also those outside this class.
  std::string LockPath() const { return folder_ + kGameModeStoreLockFile; }

  // The list as stored; null when missing or unreadable.
  Json::Value Read(GameModeListFile file) const;
  // Read-modify-write under the lock: `change` gets the fresh document (null when there is none)
  // and returns whether to write it. False when nothing was written (refused or failed, traced).
  // `after` (when given) gets the document as it stands after the call.
  bool Update(GameModeListFile file, const std::function<bool(Json::Value&)>& change, Json::Value* after = nullptr);
  // "GmHardwareSelectIndex" (the special list: "SpecialGmSelectIndex") := index.
  bool StoreSelection(GameModeListFile file, int index);
  // Removes entry n and deletes its profile document unless an entry of any of the three lists
  // still names it. Returns the removed entry; null when there was none or the list was not written.
  Json::Value RemoveEntry(GameModeListFile file, int n);
  // Appends a downloaded game mode to "krevo_gm.config" as a software entry.
  bool AppendDownloaded(const Json::Value& entry);
  // Some entry of the three lists names this profile stem.
  bool StemInUse(const std::string& stem) const;

 private:
  // Update, with the lock held by the caller (flock locks of one process exclude each other too).
  bool UpdateLocked(GameModeListFile file, const std::function<bool(Json::Value&)>& change, Json::Value* after);
  std::string folder_;
};

}  // namespace kavulo
