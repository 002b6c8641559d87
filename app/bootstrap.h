#pragma once
// The user's data files at start-up: created from the default-data folder when missing, and the
// default hardware game modes merged once into the user's game-mode list.
#include <json/value.h>

#include <string>

namespace kavulo {

class UsageAdvisor;

inline constexpr const char* kSoftVersion = "0103.13";

// Copies a default file into the user folder as read (normalised); a user file that exists but
// cannot be read as JSON is kept aside first. False when the write failed.
bool CopyDefaultDataFile(const std::string& user, const std::string& defaults, const std::string& name);
// The game library of the mouse family with on-board game modes: its list and first game file.
void SeedGameLibrary(const std::string& user, const std::string& defaults);
// The special game modes and usage settings; the advisor takes the user's stored settings, or
// 9:00 when the defaults were copied. Returns whether the advisor is activated.
bool SeedSpecialGameModes(const std::string& user, const std::string& defaults, UsageAdvisor& advisor);
// The advisor's activation, start and sense flags from a "VigilOxasInfo" object (booleans or numbers).
void ReadUsageAdvisorFlags(const Json::Value& info, UsageAdvisor& advisor);
// The game-mode list: copied on a fresh install, merged once after an upgrade.
void SeedGameModeList(const std::string& user, const std::string& defaults);
// The merge of the default hardware entries into a user list (in place).
void MergeDefaultGames(Json::Value& user_list, const Json::Value& default_list);

}  // namespace kavulo
