#pragma once
// The user's settings store in place of the registry: keys named by paths with '\' separators
// ("SOFTWARE\Dovra"), each holding named string and integer values. Key and value names compare
// ignoring case, as the programs expect. Kept in "$XDG_CONFIG_HOME/Dovra/settings.json"
// (default "~/.config/Dovra/"); every change replaces the file atomically, under a lock shared
// with the other programs of the user. A file that cannot be read as a store reads as empty and
// is kept aside before the next write replaces it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace os {

// Where the store lives; tests may point it elsewhere (empty path: the default again).
std::filesystem::path SettingsFilePath();
void SetSettingsFileForTest(const std::filesystem::path& path);

bool SettingsKeyExists(const std::string& key);
// Creates the key (and its parents' names need not exist: keys are flat paths). False on a
// write failure.
bool CreateSettingsKey(const std::string& key);
bool DeleteSettingsKey(const std::string& key);

// Absent when the key or value is missing or holds the other type.
std::optional<std::string> GetSettingString(const std::string& key, const std::string& name);
std::optional<int64_t> GetSettingInt(const std::string& key, const std::string& name);
// Writing creates the key unless `create_key` is false (then a missing key fails the write, as
// opening a key without creating it does).
bool SetSettingString(const std::string& key, const std::string& name, const std::string& value,
                      bool create_key = true);
bool SetSettingInt(const std::string& key, const std::string& name, int64_t value, bool create_key = true);
bool DeleteSetting(const std::string& key, const std::string& name);
std::vector<std::string> SettingNames(const std::string& key);

}  // namespace os
