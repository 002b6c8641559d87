#pragma once
// The call log compiled into each stand-in library (one per library): a bounded list of text
// lines, exported through "<prefix>StandInLogCount/Read/Clear".
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace kavulo::outside {

class StandInLogStore {
 public:
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(mu_);
    if (lines_.size() >= kMaxLines) lines_.pop_front();
    lines_.emplace_back(line);
  }
  int Count() {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int>(lines_.size());
  }
  // Copies line `index` (zero-terminated, cut to size); returns its full length or -1.
  int Read(int index, char* buffer, int size) {
    std::lock_guard<std::mutex> lock(mu_);
    if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return -1;
    const std::string& line = lines_[static_cast<size_t>(index)];
    if (buffer && size > 0) {
      size_t n = std::min(line.size(), static_cast<size_t>(size - 1));
      std::memcpy(buffer, line.data(), n);
      buffer[n] = '\0';
    }
    return static_cast<int>(line.size());
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.clear();
  }

 private:
  static constexpr size_t kMaxLines = 100000;
  std::mutex mu_;
  std::deque<std::string> lines_;
};

}  // namespace kavulo::outside

#define KAVULO_STANDIN_LOG_EXPORTS(prefix, store)                                                                 \
  extern "C" __attribute__((visibility("default"))) int prefix##StandInLogCount(void) { return (store).Count(); } \
  extern "C" __attribute__((visibility("default"))) int prefix##StandInLogRead(int i, char* b, int n) {           \
    return (store).Read(i, b, n);                                                                                 \
  }                                                                                                               \
  extern "C" __attribute__((visibility("default"))) void prefix##StandInLogClear(void) { (store).Clear(); }
