#include "platform/os/settings.h"

#include <json/json.h>

#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/core/utf8.h"

namespace os {
namespace fs = std::filesystem;
namespace {

std::mutex g_settings_mu;
fs::path g_override;

// The store's folder made ready for its lock file and its writes; false without a store path.
bool PrepareFolder(const fs::path& store) {
  if (store.empty()) return false;
  std::error_code ec;
  fs::create_directories(store.parent_path(), ec);
  return true;
}

struct Store {
  Json::Value root{Json::objectValue};
  bool broken = false;
  bool not_utf8 = false;  // reads, but a rewrite would change its text
  int unreadable = 0;     // the errno of a store that is there but cannot be read
};

Store Load(const fs::path& path) {
  Store s;
  int error = 0;
  auto text = kavulo::ReadWholeFile(path, &error);
  if (!text) {
    if (!kavulo::IsMissingFileError(error)) {
      kavulo::DebugTrace("settings store %s cannot be read: %s", path.c_str(), strerror(error));
      s.unreadable = error;
    }
    return s;  // no store yet, or one that reads as empty
  }
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  Json::Value root;
  bool ok = false;
  try {
    ok = reader->parse(text->data(), text->data() + text->size(), &root, &errors);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok || !root.isObject()) {
    kavulo::DebugTrace("settings store %s is unreadable; it reads as empty", path.c_str());
    s.broken = true;
    return s;
  }
  s.not_utf8 = !kavulo::IsValidUtf8(*text);
  if (s.not_utf8) kavulo::DebugTrace("settings store %s holds text that is not UTF-8", path.c_str());
  s.root = std::move(root);
  return s;
}

bool Save(const fs::path& path, Store& s) {
  if (s.unreadable) {
    // Replacing it would lose every value it holds, and the next write would do so again.
    kavulo::DebugTrace("settings store %s not written: it cannot be read (%s)", path.c_str(), strerror(s.unreadable));
    return false;
  }
  if ((s.broken || s.not_utf8) && fs::exists(path) && kavulo::KeepAside(path).empty())
    return false;  // never overwrite it
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  return kavulo::AtomicWriteFile(path, Json::writeString(builder, s.root) + "\n");
}

// The member of `object` whose name equals `name` ignoring case, or nullptr.
const Json::Value* FindMember(const Json::Value& object, const std::string& name, std::string* actual = nullptr) {
  if (!object.isObject()) return nullptr;
  for (const auto& member : object.getMemberNames()) {
    if (strcasecmp(member.c_str(), name.c_str()) == 0) {
      if (actual) *actual = member;
      return &object[member];
    }
  }
  return nullptr;
}

std::string NormaliseKey(std::string key) {
  for (auto& c : key)
    if (c == '/') c = '\\';
  while (!key.empty() && key.back() == '\\') key.pop_back();
  while (!key.empty() && key.front() == '\\') key.erase(key.begin());
  return key;
}

const Json::Value* FindValue(const Store& s, const std::string& key, const std::string& name) {
  const Json::Value* k = FindMember(s.root, NormaliseKey(key));
  if (!k || !k->isObject()) return nullptr;
  return FindMember(*k, name);
}

// Runs `change` on the key's object under the lock and saves; false when nothing may change.
bool Modify(const std::string& raw_key, bool create_key, const std::function<bool(Json::Value&)>& change) {
  std::string key = NormaliseKey(raw_key);
  if (key.empty()) return false;
  fs::path path = SettingsFilePath();
  if (!PrepareFolder(path)) return false;
  kavulo::FileLock lock(path);
  Store s = Load(path);
  std::string actual;
  const Json::Value* existing = FindMember(s.root, key, &actual);
  const bool had_key = existing && existing->isObject();
  if (!had_key) {
    if (!create_key) return false;
    actual = existing ? actual : key;
    s.root[actual] = Json::Value(Json::objectValue);
  }
  const Json::Value before = s.root[actual];
  if (!change(s.root[actual])) return false;
  // A value set to what it holds already leaves a sound store as it is: every start sets some.
  if (had_key && !s.not_utf8 && s.root[actual] == before) return true;
  return Save(path, s);
}

Store LoadLocked() {
  fs::path path = SettingsFilePath();
  if (!PrepareFolder(path)) return Store();
  kavulo::FileLock lock(path);
  return Load(path);
}

}  // namespace

fs::path SettingsFilePath() {
  {
    std::lock_guard lock(g_settings_mu);
    if (!g_override.empty()) return g_override;
  }
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    base = xdg;
  else if (std::string home = kavulo::GetHomeFolder(); !home.empty())
    base = fs::path(home) / ".config";
  else if (std::string own = kavulo::PrivateTempFolder("-home"); !own.empty())
    base = fs::path(own) / ".config";  // no home at all: never a folder other users can write to
  else
    return {};
  return base / "Dovra" / "settings.json";
}

void SetSettingsFileForTest(const fs::path& path) {
  std::lock_guard lock(g_settings_mu);
  g_override = path;
}

bool SettingsKeyExists(const std::string& key) {
  Store s = LoadLocked();
  const Json::Value* k = FindMember(s.root, NormaliseKey(key));
  return k && k->isObject();
}

bool CreateSettingsKey(const std::string& key) {
  return Modify(key, true, [](Json::Value&) { return true; });
}

bool DeleteSettingsKey(const std::string& raw_key) {
  std::string key = NormaliseKey(raw_key);
  fs::path path = SettingsFilePath();
  if (!PrepareFolder(path)) return false;
  kavulo::FileLock lock(path);
  Store s = Load(path);
  std::string actual;
  if (s.broken || !FindMember(s.root, key, &actual)) return false;
  s.root.removeMember(actual);
  return Save(path, s);
}

std::optional<std::string> GetSettingString(const std::string& key, const std::string& name) {
  Store s = LoadLocked();
  const Json::Value* v = FindValue(s, key, name);
  if (!v || !v->isString()) return std::nullopt;
  return v->asString();
}

std::optional<int64_t> GetSettingInt(const std::string& key, const std::string& name) {
  Store s = LoadLocked();
  const Json::Value* v = FindValue(s, key, name);
  if (!v || !v->isIntegral() || v->isBool()) return std::nullopt;
  if (v->isUInt64() && !v->isInt64()) return std::nullopt;
  return v->asInt64();
}

bool SetSettingString(const std::string& key, const std::string& name, const std::string& value, bool create_key) {
  return Modify(key, create_key, [&](Json::Value& k) {
    std::string actual = name;
    FindMember(k, name, &actual);
    k[actual] = value;
    return true;
  });
}

bool SetSettingInt(const std::string& key, const std::string& name, int64_t value, bool create_key) {
  return Modify(key, create_key, [&](Json::Value& k) {
    std::string actual = name;
    FindMember(k, name, &actual);
    k[actual] = Json::Value(static_cast<Json::Int64>(value));
    return true;
  });
}

bool DeleteSetting(const std::string& key, const std::string& name) {
  return Modify(key, false, [&](Json::Value& k) {
    std::string actual;
    if (!FindMember(k, name, &actual)) return false;
    k.removeMember(actual);
    return true;
  });
}

std::vector<std::string> SettingNames(const std::string& key) {
  Store s = LoadLocked();
  const Json::Value* k = FindMember(s.root, NormaliseKey(key));
  if (!k || !k->isObject()) return {};
  return k->getMemberNames();
}

}  // namespace os
