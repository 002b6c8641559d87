#include "app/bootstrap.h"

#include "app/game_modes.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

bool IsNull(const std::string& path) { return ReadJsonFile(path).isNull(); }

bool WriteSoftVersion(const std::string& user) {
  Json::Value v(Json::objectValue);
  v["soft_ver"] = kSoftVersion;
  return ReplaceJsonFile(user + "soft_ver.json", v);
}

void CopyDefaultGames(const std::string& user, const std::string& defaults) {
  for (int i = 1; i <= 5; ++i) CopyDefaultDataFile(user, defaults, "Default_Game" + std::to_string(i) + ".json");
}

}  // namespace

bool CopyDefaultDataFile(const std::string& user, const std::string& defaults, const std::string& name) {
  Json::Value value = ReadJsonFile(defaults + name);
  // A default that is missing or broken gives nothing to copy; the user's file stays as it is.
  if (value.isNull()) {
    DebugTrace("bootstrap: default %s%s cannot be read; not copied", defaults.c_str(), name.c_str());
    return false;
  }
  return ReplaceJsonFile(user + name, value);
}

void SeedGameLibrary(const std::string& user, const std::string& defaults) {
  FileLock store(user + kGameModeStoreLockFile);
  if (!IsNull(user + "krevo_gm_Q740.config")) return;
  CopyDefaultDataFile(user, defaults, "krevo_gm_Q740.config");
  Json::Value list = ReadJsonFile(defaults + "krevo_gm_Q740.config");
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
  Json::Value game = ReadJsonFile(defaults + "DefaultQ740Game.json");
  if (!game.isNull()) ReplaceJsonFile(user + uuid + ".json", game);
}

bool SeedSpecialGameModes(const std::string& user, const std::string& defaults, UsageAdvisor& advisor) {
  FileLock store(user + kGameModeStoreLockFile);
  Json::Value special = ReadJsonFile(user + "krevo_special_gm.config");
  if (special.isNull()) {
    advisor.SetTime(9, 0);
    for (const char* name : {"krevo_special_gm.config", "vigil_oxas.json", "special_game_mode1.json",
                             "special_game_mode2.json", "special_game_mode3.json"})
      CopyDefaultDataFile(user, defaults, name);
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

void SeedGameModeList(const std::string& user, const std::string& defaults) {
  FileLock store(user + kGameModeStoreLockFile);
  const std::string list = user + "krevo_gm.config";
  Json::Value user_list = ReadJsonFile(list);
  if (user_list.isNull()) {
    CopyDefaultDataFile(user, defaults, "krevo_gm.config");
    CopyDefaultGames(user, defaults);
    if (IsNull(user + "soft_ver.json")) WriteSoftVersion(user);
    return;
  }
  if (!IsNull(user + "soft_ver.json")) return;
  // The version is written first, so the merge runs once even when a later step fails; without
  // it the merge would run again at every start and push the user's entries back each time.
  if (!WriteSoftVersion(user)) {
    DebugTrace("bootstrap: soft_ver.json not written; the default games are not merged");
    return;
  }
  MergeDefaultGames(user_list, ReadJsonFile(defaults + "krevo_gm.config"));
  ReplaceJsonFile(list, user_list);
  CopyDefaultGames(user, defaults);
}

}  // namespace kavulo
