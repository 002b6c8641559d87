#pragma once
// The one diagnostic channel. Silent unless KAVULO_TRACE is set (then stderr) or a test
// captures it.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kavulo {

void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Hands the text on unchanged.
void DebugTraceText(const std::string& text);
// Upper-case hex dump "AA BB CC" of a byte range, as traces of reports show them.
std::string HexDump(const void* data, size_t size);

// Collects every trace while it lives (one capture at a time; nested captures stack).
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  std::vector<std::string> lines() const;
  bool Contains(const std::string& fragment) const;
  void Clear();

 private:
  friend void DebugTraceText(const std::string&);
  void Add(const std::string& text);
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
  TraceCapture* previous_;
};

}  // namespace kavulo
