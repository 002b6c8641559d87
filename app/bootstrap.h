#pragma once
// The user's data files at start-up: created from the default-data folder when missing, and the
// default hardware game modes merged once into the user's game-mode list.
#include <json/value.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavulo {

class UsageAdvisor;

inline constexpr const char* kSoftVersion = "0103.13";

// The text a copy of default `name` writes (the file read as one JSON value, indented); nullopt,
// traced, when the default is missing or broken.
std::optional<std::string> DefaultCopyText(const std::string& defaults, const std::string& name);

// The copies' texts, worked out ahead: a new user's first start copies a dozen defaults, most of
// them large, and a helper works out the next ones while the window is built and while the
// copies before are written. Only the groups whose user file is missing are worked out.
class DefaultCopies {
 public:
  DefaultCopies(const std::string& user, const std::string& defaults);
  ~DefaultCopies();
  DefaultCopies(const DefaultCopies&) = delete;
  DefaultCopies& operator=(const DefaultCopies&) = delete;
  // DefaultCopyText for `name`: the helper's, waited for while it works on it, else worked out here.
  std::optional<std::string> Text(const std::string& name);

 private:
  enum class State { kWaiting, kWorking, kDone, kTaken };
  struct Item {
    std::string name;
    State state = State::kWaiting;
    std::optional<std::string> text;
  };
  void Work(const std::stop_token& stop);

  const std::string defaults_;
  std::mutex mu_;
  std::condition_variable done_;
  std::vector<Item> items_;
  std::jthread helper_;  // last: stopped and joined first
};

// Copies a default file into the user folder as read (normalised); a user file that exists but
// cannot be read as JSON is kept aside first. False when the write failed. `ahead` (may be null)
// holds texts worked out already.
bool CopyDefaultDataFile(const std::string& user, const std::string& defaults, const std::string& name,
                         DefaultCopies* ahead = nullptr);
// The game library of the mouse family with on-board game modes: its list and first game file.
void SeedGameLibrary(const std::string& user, const std::string& defaults, DefaultCopies* ahead = nullptr);
// The special game modes and usage settings; the advisor takes the user's stored settings, or
// 9:00 when the defaults were copied. Returns whether the advisor is activated.
bool SeedSpecialGameModes(const std::string& user, const std::string& defaults, UsageAdvisor& advisor,
                          DefaultCopies* ahead = nullptr);
// The advisor's activation, start and sense flags from a "VigilOxasInfo" object (booleans or numbers).
void ReadUsageAdvisorFlags(const Json::Value& info, UsageAdvisor& advisor);
// The game-mode list: copied on a fresh install, merged once after an upgrade.
void SeedGameModeList(const std::string& user, const std::string& defaults, DefaultCopies* ahead = nullptr);
// The merge of the default hardware entries into a user list (in place).
void MergeDefaultGames(Json::Value& user_list, const Json::Value& default_list);

}  // namespace kavulo
