#pragma once
// Documents parsed from files, kept for the next read of the same file while the file stays as it
// was, so that a file read again and again is parsed once.
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/core/files.h"

namespace kavulo {

// A file changed less than this before it was read may be written again without its stamp
// changing (the times are as coarse as a clock tick, two seconds on some file systems): its bytes
// are compared instead.
inline constexpr long long kCoarseFileClockNs = 2'000'000'000LL;

inline long long FileClockNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

template <typename Doc>
class KeptFiles {
 public:
  explicit KeptFiles(size_t capacity) : capacity_(capacity) {}

  // The document kept for `key` when the file's stamp `seen` tells for certain it is unchanged.
  std::shared_ptr<const Doc> Unchanged(const std::string& key, const FileStamp& seen) {
    std::lock_guard lock(mu_);
    auto it = kept_.find(key);
    if (it == kept_.end() || !(it->second.stamp == seen) || !StampTellsAll(it->second)) return nullptr;
    it->second.last_use = ++uses_;
    return it->second.doc;
  }
  // The document kept for `key` when the bytes just read (stamp `stamp`, read after the clock
  // showed `read_ns`) are the ones it was parsed from.
  std::shared_ptr<const Doc> SameText(const std::string& key, const std::string& text, const FileStamp& stamp,
                                      long long read_ns) {
    std::lock_guard lock(mu_);
    auto it = kept_.find(key);
    if (it == kept_.end() || it->second.text != text) return nullptr;
    it->second.stamp = stamp;
    it->second.checked_ns = std::max(it->second.checked_ns, read_ns);
    it->second.last_use = ++uses_;
    return it->second.doc;
  }
  void Keep(const std::string& key, const FileStamp& stamp, long long read_ns, std::string text,
            std::shared_ptr<const Doc> doc) {
    std::lock_guard lock(mu_);
    kept_.insert_or_assign(key, Entry{stamp, read_ns, std::move(text), std::move(doc), ++uses_});
    if (kept_.size() <= capacity_) return;
    auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                   [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
    kept_.erase(oldest);
  }
  void Forget(const std::string& key) {
    std::lock_guard lock(mu_);
    kept_.erase(key);
  }

 private:
  struct Entry {
    FileStamp stamp;
    long long checked_ns = 0;  // the clock before the last read whose bytes matched
    std::string text;
    std::shared_ptr<const Doc> doc;
    unsigned long long last_use = 0;
  };
  static bool StampTellsAll(const Entry& e) { return e.stamp.changed_ns + kCoarseFileClockNs < e.checked_ns; }

  const size_t capacity_;
  std::mutex mu_;
  std::unordered_map<std::string, Entry> kept_;
  unsigned long long uses_ = 0;
};

}  // namespace kavulo
