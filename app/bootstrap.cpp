#include "app/bootstrap.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "app/game_modes.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr const char* kGameLibraryList = "krevo_gm_Q740.config";
constexpr const char* kGameLibraryGame = "DefaultQ740Game.json";
// The first is the one whose state decides; the others are copied with it, in this order.
constexpr std::array<const char*, 5> kSpecialFiles = {"krevo_special_gm.config", "vigil_oxas.json",
                                                      "special_game_mode1.json", "special_game_mode2.json",
                                                      "special_game_mode3.json"};
constexpr const char* kGameModeList = "krevo_gm.config";
constexpr std::array<const char*, 5> kDefaultGames = {"Default_Game1.json", "Default_Game2.json", "Default_Game3.json",
                                                      "Default_Game4.json", "Default_Game5.json"};
constexpr const char* kSoftVersionFile = "soft_ver.json";

bool IsNull(const std::string& path) { return ReadJsonFile(path).isNull(); }

bool WriteSoftVersion(const std::string& user) {
  Json::Value v(Json::objectValue);
  v["soft_ver"] = kSoftVersion;
  return ReplaceJsonFile(user + kSoftVersionFile, v);
}

bool CopyDefault(const std::string& defaults, const std::string& name, const std::string& to, DefaultCopies* ahead) {
  std::optional<std::string> text = ahead ? ahead->Text(name) : DefaultCopyText(defaults, name);
  // A default that is missing or broken gives nothing to copy; the user's file stays as it is.
  return text && ReplaceJsonFileText(to, *text);
}

void CopyDefaultGames(const std::string& user, const std::string& defaults, DefaultCopies* ahead) {
  for (const char* name : kDefaultGames) CopyDefaultDataFile(user, defaults, name, ahead);
}

}  // namespace

std::optional<std::string> DefaultCopyText(const std::string& defaults, const std::string& name) {
  const std::string path = defaults + name;
  // Read past the documents kept in memory: a dozen large defaults read once would push out the
  // ones the window reads again.
  const Json::Value value = ParseJsonFileText(ReadFileText(path), nullptr, path);
  if (value.isNull()) {
    DebugTrace("bootstrap: default %s cannot be read; not copied", path.c_str());
    return std::nullopt;
  }
  return FormatJsonFileText(value);
}

DefaultCopies::DefaultCopies(const std::string& user, const std::string& defaults) : defaults_(defaults) {
  // What a first start (or an upgrade) shows: the file the seeding tests is not there. Anything
  // else is worked out when it is asked for.
  auto missing = [&user](const char* name) {
    std::error_code ec;
    return !user.empty() && !std::filesystem::exists(user + name, ec) && !ec;
  };
  std::vector<const char*> names;
  if (missing(kGameLibraryList)) names.insert(names.end(), {kGameLibraryList, kGameLibraryGame});
  if (missing(kSpecialFiles[0])) names.insert(names.end(), kSpecialFiles.begin(), kSpecialFiles.end());
  const bool fresh = missing(kGameModeList);
  if (fresh) names.push_back(kGameModeList);
  if (fresh || missing(kSoftVersionFile)) names.insert(names.end(), kDefaultGames.begin(), kDefaultGames.end());
  for (const char* name : names) items_.push_back(Item{name});
  if (items_.empty()) return;
  try {
    helper_ = std::jthread([this](const std::stop_token& stop) { Work(stop); });
  } catch (const std::system_error&) {
    // No thread to spare: each copy is worked out when it is asked for.
    DebugTrace("bootstrap: no helper for the default copies");
  }
}

DefaultCopies::~DefaultCopies() = default;

void DefaultCopies::Work(const std::stop_token& stop) {
  std::unique_lock lock(mu_);
  // The list is never resized: its items stay where they are while the lock is let go.
  for (Item& item : items_) {
    if (stop.stop_requested()) return;
    if (item.state != State::kWaiting) continue;
    item.state = State::kWorking;
    lock.unlock();
    std::optional<std::string> text = DefaultCopyText(defaults_, item.name);
    lock.lock();
    item.text = std::move(text);
    item.state = State::kDone;
    done_.notify_all();
  }
}

std::optional<std::string> DefaultCopies::Text(const std::string& name) {
  std::unique_lock lock(mu_);
  auto it = std::find_if(items_.begin(), items_.end(), [&name](const Item& item) { return item.name == name; });
  if (it != items_.end() && it->state == State::kWaiting) {
    // Not reached by the helper yet: worked out here, while the helper goes on with the next.
    it->state = State::kTaken;
    lock.unlock();
    return DefaultCopyText(defaults_, name);
  }
  if (it != items_.end()) done_.wait(lock, [&it] { return it->state != State::kWorking; });
  if (it == items_.end() || it->state == State::kTaken) {
    lock.unlock();
    return DefaultCopyText(defaults_, name);
  }
  it->state = State::kTaken;
  return std::move(it->text);
}

bool CopyDefaultDataFile(const std::string& user, const std::string& defaults, const std::string& name,
                         DefaultCopies* ahead) {
  return CopyDefault(defaults, name, user + name, ahead);
}

void SeedGameLibrary(const std::string& user, const std::string& defaults, DefaultCopies* ahead) {
  FileLock store(user + kGameModeStoreLockFile);
  if (!IsNull(user + kGameLibraryList)) return;
  CopyDefaultDataFile(user, defaults, kGameLibraryList, ahead);
  Json::Value list = ReadJsonFile(defaults + kGameLibraryList);
  std::string uuid;
  if (list.isObject() && list["gamemodeinfo"].isArray() && !list["gamemodeinfo"].empty() &&
      list["gamemodeinfo"][0].isObject() && list["gamemodeinfo"][0]["game_uuid"].isString())
    uuid = list["gamemodeinfo"][0]["game_uuid"].asString();
  // The name comes from data: only a plain file name is written.
  if (!IsSafeFileName(uuid)) {
    DebugTrace("bootstrap: game library uuid \"%s\" is no safe file name; no game file written", uuid.c_str());
    return;
  }
  // The user's own profile of that game outlives a broken or deleted list.
  if (!IsNull(user + uuid + ".json")) return;
  CopyDefault(defaults, kGameLibraryGame, user + uuid + ".json", ahead);
}

bool SeedSpecialGameModes(const std::string& user, const std::string& defaults, UsageAdvisor& advisor,
                          DefaultCopies* ahead) {
  FileLock store(user + kGameModeStoreLockFile);
  Json::Value special = ReadJsonFile(user + kSpecialFiles[0]);
  if (special.isNull()) {
    advisor.SetTime(9, 0);
    for (const char* name : kSpecialFiles) CopyDefaultDataFile(user, defaults, name, ahead);
    return advisor.IsActivated();
  }
  const Json::Value& info = JsonMember(special, "VigilOxasInfo");
  ReadUsageAdvisorFlags(info, advisor);
  bool activated = advisor.IsActivated();
  if (info.isObject() && info["VigilOxaswHour"].isInt() && info["VigilOxaswMinute"].isInt())
    advisor.SetTime(info["VigilOxaswHour"].asInt(), info["VigilOxaswMinute"].asInt());
  return activated;
}

void ReadUsageAdvisorFlags(const Json::Value& info, UsageAdvisor& advisor) {
  advisor.SetActivated(JsonBool(info, "ActivateVigilOxas"));
  advisor.SetStarted(JsonBool(info, "StarteVigilOxas"));
  const Json::Value& sense = JsonArray(info, "VigilOxasSense");
  for (Json::ArrayIndex i = 0; i < sense.size(); ++i)
    advisor.SetSenseFlag(static_cast<int>(i), JsonBool(sense[i], "SenseFlags"));
}

void MergeDefaultGames(Json::Value& user_list, const Json::Value& default_list) {
  if (!user_list.isObject()) user_list = Json::Value(Json::objectValue);
  if (!user_list["gamemodeinfo"].isArray()) user_list["gamemodeinfo"] = Json::Value(Json::arrayValue);
  Json::Value& gu = user_list["gamemodeinfo"];
  const Json::Value& gd =
      default_list.isObject() && default_list["gamemodeinfo"].isArray() ? default_list["gamemodeinfo"] : Json::Value();
  int hardware = 0;
  for (const Json::Value& e : gu)
    if (JsonBool(e, "GamePosition")) ++hardware;
  const bool move_user = hardware != static_cast<int>(gu.size());
  for (int k = hardware; k <= 4; ++k) {
    auto index = static_cast<Json::ArrayIndex>(k);
    // A default list shorter than five leaves the user's entries where it has none.
    if (!gd.isArray() || index >= gd.size()) break;
    Json::Value moved;
    const bool has_user = index < gu.size();
    if (move_user && has_user) moved = gu[index];
    gu[index] = gd[index];
    if (move_user && has_user) {
      if (moved.isObject()) moved["GamePosition"] = 0;
      gu.append(moved);
    }
  }
}

void SeedGameModeList(const std::string& user, const std::string& defaults, DefaultCopies* ahead) {
  FileLock store(user + kGameModeStoreLockFile);
  const std::string list = user + kGameModeList;
  Json::Value user_list = ReadJsonFile(list);
  if (user_list.isNull()) {
    CopyDefaultDataFile(user, defaults, kGameModeList, ahead);
    CopyDefaultGames(user, defaults, ahead);
    if (IsNull(user + kSoftVersionFile)) WriteSoftVersion(user);
    return;
  }
  if (!IsNull(user + kSoftVersionFile)) return;
  // The version is written first, so the merge runs once even when a later step fails; without
  // it the merge would run again at every start and push the user's entries back each time.
  if (!WriteSoftVersion(user)) {
    DebugTrace("bootstrap: soft_ver.json not written; the default games are not merged");
    return;
  }
  MergeDefaultGames(user_list, ReadJsonFile(defaults + kGameModeList));
  ReplaceJsonFile(list, user_list);
  CopyDefaultGames(user, defaults, ahead);
}

}  // namespace kavulo
