#include "pages/game_mode_store.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "device/json_access.h"
#include "device/json_file.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {

namespace {

constexpr const char* kEntries = "gamemodeinfo";
constexpr const char* kSelection = "GmHardwareSelectIndex";
constexpr const char* kSpecialSelection = "SpecialGmSelectIndex";

const Json::Value& EmptyArray() {
  static const Json::Value empty(Json::arrayValue);
  return empty;
}

// The list as an object with an entry array, whatever it held before.
Json::Value& EntriesOf(Json::Value& list) {
  if (!list.isObject()) list = Json::Value(Json::objectValue);
  if (!list[kEntries].isArray()) list[kEntries] = Json::Value(Json::arrayValue);
  return list[kEntries];
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

void InsertAt(Json::Value& entries, Json::ArrayIndex at, Json::Value value) {
  entries.append(Json::Value());
  for (Json::ArrayIndex i = entries.size() - 1; i > at; --i) entries[i] = std::move(entries[i - 1]);
  entries[at] = std::move(value);
}

}  // namespace

const char* ListFileName(GameModeListFile file) {
  switch (file) {
    case GameModeListFile::kGameLibrary:
      return "krevo_gm_Q740.config";
    case GameModeListFile::kSpecial:
      return "krevo_special_gm.config";
    case GameModeListFile::kGameModes:
      break;
  }
  return "krevo_gm.config";
}

bool IsHardwareEntry(const Json::Value& entry) { return JsonBool(entry, "GamePosition"); }

uint32_t EntryColour(const Json::Value& entry) {
  auto part = [&](const char* key) { return static_cast<uint32_t>(std::clamp(JsonInt(entry, key), 0, 255)); };
  return 0xFF000000u | part("GameLEDColourRed") << 16 | part("GameLEDColourGreen") << 8 | part("GameLEDColourBlue");
}

std::string EntryStem(const Json::Value& entry) {
  std::string stem = JsonString(entry, "game_uuid");
  if (IsSafeFileName(stem)) return stem;
  if (!stem.empty()) DebugTrace("game mode with the profile name \"%s\" names no file", stem.c_str());
  return {};
}

const Json::Value& ListEntries(const Json::Value& list) {
  const Json::Value& entries = JsonArray(list, kEntries);
  return entries.isArray() ? entries : EmptyArray();
}

int EntryCount(const Json::Value& list) { return static_cast<int>(ListEntries(list).size()); }

int CountHardwareEntries(const Json::Value& list) {
  const Json::Value& entries = ListEntries(list);
  return static_cast<int>(std::count_if(entries.begin(), entries.end(), IsHardwareEntry));
}

int CorrectSelection(int index, int count) { return index >= 0 && index < count ? index : 0; }

int SelectionIndex(const Json::Value& list, int count) { return CorrectSelection(JsonInt(list, kSelection), count); }

int FindEntryByName(const Json::Value& list, std::string_view name, int except) {
  const Json::Value& entries = ListEntries(list);
  for (Json::ArrayIndex i = 0; i < entries.size(); ++i)
    if (static_cast<int>(i) != except && SameName(JsonString(entries[i], "game_mode"), name))
      return static_cast<int>(i);
  return -1;
}

int PlaceEntry(Json::Value& list, Json::Value entry, int index, bool hardware, int picked_row) {
  Json::Value& entries = EntriesOf(list);
  const int count = static_cast<int>(entries.size());
  const bool add = index < 0;
  if (!add && index >= count) return -1;
  if (!entry.isObject()) entry = Json::Value(Json::objectValue);
  const int hw = CountHardwareEntries(list);
  const bool was_hardware = !add && IsHardwareEntry(entries[static_cast<Json::ArrayIndex>(index)]);
  // The slot a new hardware entry takes: the one picked when the block is full, else the one
  // behind the block.
  const bool full = hw >= kMaxHardwareEntries;
  const int row = full && picked_row >= 0 && picked_row < kMaxHardwareEntries ? picked_row : hw;
  // No free slot and none picked: the entry stays what it was.
  if (hardware && !was_hardware && row >= kMaxHardwareEntries) hardware = false;
  entry["GamePosition"] = hardware ? 1 : 0;
  if (!add) {
    const auto at = static_cast<Json::ArrayIndex>(index);
    if (hardware == was_hardware) {
      entries[at] = std::move(entry);
      return index;
    }
    if (!hardware) {
      Json::Value removed;
      entries.removeIndex(at, &removed);
      entries.append(std::move(entry));
      return static_cast<int>(entries.size()) - 1;
    }
    // Software to hardware: the two places swap, and the one displaced is software.
    const auto to = static_cast<Json::ArrayIndex>(row);
    if (to != at) {
      Json::Value displaced = std::move(entries[to]);
      displaced["GamePosition"] = false;
      entries[at] = std::move(displaced);
    }
    entries[to] = std::move(entry);
    return row;
  }
  if (!hardware) {
    entries.append(std::move(entry));
    return count;
  }
  const auto to = static_cast<Json::ArrayIndex>(row);
  if (row < count) {
    // The entry at that place leaves for the end, as a software entry.
    Json::Value displaced;
    entries.removeIndex(to, &displaced);
    displaced["GamePosition"] = false;
    InsertAt(entries, to, std::move(entry));
    entries.append(std::move(displaced));
  } else {
    entries.append(std::move(entry));
  }
  return row;
}

Json::Value TakeEntry(Json::Value& list, int n) {
  Json::Value removed;
  if (n < 0 || n >= EntryCount(list)) return removed;
  EntriesOf(list).removeIndex(static_cast<Json::ArrayIndex>(n), &removed);
  return removed;
}

void AppendDownloadedEntry(Json::Value& list, Json::Value entry) {
  if (!entry.isObject()) entry = Json::Value(Json::objectValue);
  entry["GamePosition"] = false;
  EntriesOf(list).append(std::move(entry));
}

GameModeStore::GameModeStore() : GameModeStore(GetUserDataFolder()) {}

GameModeStore::GameModeStore(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

std::string GameModeStore::ProfilePath(const std::string& stem) const {
  if (!IsSafeFileName(stem)) {
    if (!stem.empty()) DebugTrace("profile name \"%s\" names no file", stem.c_str());
    return {};
  }
  return folder_ + stem + ".json";
}

Json::Value GameModeStore::Read(GameModeListFile file) const { return ReadJsonFile(ListPath(file)); }

bool GameModeStore::Update(GameModeListFile file, const std::function<bool(Json::Value&)>& change, Json::Value* after) {
  FileLock lock(LockPath());
  return UpdateLocked(file, change, after);
}

bool GameModeStore::UpdateLocked(GameModeListFile file, const std::function<bool(Json::Value&)>& change,
                                 Json::Value* after) {
  const std::string path = ListPath(file);
  JsonFileStatus status = JsonFileStatus::Ok;
  Json::Value doc = ReadJsonFileEx(path, &status);
  if (status == JsonFileStatus::Unreadable) {
    DebugTrace("%s cannot be read: left as it is", ListFileName(file));
    if (after) *after = doc;
    return false;
  }
  const bool write = change(doc);
  if (after) *after = doc;
  if (!write) return false;
  // A file that did not parse is kept aside before it is replaced.
  if (!ReplaceJsonFile(path, doc)) {
    DebugTrace("%s not written", ListFileName(file));
    return false;
  }
  return true;
}

bool GameModeStore::StoreSelection(GameModeListFile file, int index) {
  const char* key = file == GameModeListFile::kSpecial ? kSpecialSelection : kSelection;
  return Update(file, [&](Json::Value& doc) {
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);
    if (doc[key].isInt() && doc[key].asInt() == index) return false;
    doc[key] = index;
    return true;
  });
}

Json::Value GameModeStore::RemoveEntry(GameModeListFile file, int n) {
  FileLock lock(LockPath());
  Json::Value removed;
  const bool written = UpdateLocked(
      file,
      [&](Json::Value& doc) {
        removed = TakeEntry(doc, n);
        return !removed.isNull();
      },
      nullptr);
  if (!written) return Json::Value();
  const std::string stem = EntryStem(removed);
  if (!stem.empty() && !StemInUse(stem)) {
    std::error_code ec;
    std::filesystem::remove(ProfilePath(stem), ec);
    if (ec) DebugTrace("%s.json not deleted: %s", stem.c_str(), ec.message().c_str());
  }
  return removed;
}

bool GameModeStore::AppendDownloaded(const Json::Value& entry) {
  return Update(GameModeListFile::kGameModes, [&](Json::Value& doc) {
    AppendDownloadedEntry(doc, entry);
    return true;
  });
}

bool GameModeStore::StemInUse(const std::string& stem) const {
  for (GameModeListFile file :
       {GameModeListFile::kGameModes, GameModeListFile::kGameLibrary, GameModeListFile::kSpecial}) {
    const Json::Value list = Read(file);
    for (const Json::Value& e : ListEntries(list))
      if (JsonString(e, "game_uuid") == stem) return true;
  }
  return false;
}

std::string LinkedProgramPath(const std::string& chosen) {
  // ".../drive_c/Games/x.exe" and ".../dosdevices/c:/Games/x.exe" name C:\Games\x.exe.
  for (const char* marker : {"/drive_", "/dosdevices/"}) {
    const size_t at = chosen.rfind(marker);
    if (at == std::string::npos) continue;
    const size_t letter = at + std::strlen(marker);
    const bool dos = marker[1] == 'd' && marker[2] == 'o';
    if (letter >= chosen.size() || !std::isalpha(static_cast<unsigned char>(chosen[letter]))) continue;
    size_t rest = letter + 1;
    if (dos) {
      if (rest >= chosen.size() || chosen[rest] != ':') continue;
      ++rest;
    }
    if (rest >= chosen.size() || chosen[rest] != '/') continue;
    std::string windows(1, static_cast<char>(std::toupper(static_cast<unsigned char>(chosen[letter]))));
    windows += ":";
    for (size_t i = rest; i < chosen.size(); ++i) windows += chosen[i] == '/' ? '\\' : chosen[i];
    return windows;
  }
  return chosen;
}

std::string ProgramFileName(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? std::string() : path.substr(at + 1);
}

bool ShowGameModeFileDialog(const os::FileFilter& filter, os::HWND owner, std::string* path) {
  os::OpenFileRequest request;
  request.owner = owner;
  request.filters = {filter};
  request.filter_index = 1;
  request.default_extension = "*.*";
  request.flags = os::OFN_EXPLORER | os::OFN_FILEMUSTEXIST | os::OFN_PATHMUSTEXIST | os::OFN_READONLY;
  return os::GetOpenFileName(request, path);
}

}  // namespace kavulo
