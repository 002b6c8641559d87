#pragma once
// A window's controls by a text key (a name, an option group), kept as they join the window,
// are renamed and go: a find looks at the few with the key instead of walking the whole tree.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace DuiLib {

class CControlUI;

class KeyedControls {
 public:
  // `c` now goes by `key`; an empty key takes it out.
  void Set(CControlUI* c, std::string key) {
    auto old = key_of_.find(c);
    if (old != key_of_.end()) {
      if (old->second == key) return;
      Erase(c, old->second);
      key_of_.erase(old);
    }
    if (key.empty()) return;
    by_key_[key].push_back(c);
    key_of_.emplace(c, std::move(key));
  }
  void Drop(CControlUI* c) { Set(c, std::string()); }
  // Every control with the key, in no particular order; null when there is none.
  const std::vector<CControlUI*>* Find(const std::string& key) const {
    auto it = by_key_.find(key);
    return it == by_key_.end() ? nullptr : &it->second;
  }

 private:
  void Erase(CControlUI* c, const std::string& key) {
    auto it = by_key_.find(key);
    if (it == by_key_.end()) return;
    std::erase(it->second, c);
    if (it->second.empty()) by_key_.erase(it);
  }
  std::unordered_map<std::string, std::vector<CControlUI*>> by_key_;
  std::unordered_map<const CControlUI*, std::string> key_of_;
};

}  // namespace DuiLib
