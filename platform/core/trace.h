#pragma once
// The one diagnostic channel. Silent unless KAVULO_TRACE is set (then stderr) or a test
// captures it.
//
// Every trace is one line "<layer>: <text>". The layer is the folder of the calling code ("ui",
// "hid", "device", ...): cmake/Kavulo.cmake defines KAVULO_TRACE_LAYER for each library and
// program. The line end is added here; callers write none (a trailing one is dropped, so no
// trace leaves a blank line).
#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#ifndef KAVULO_TRACE_LAYER
#define KAVULO_TRACE_LAYER ""
#endif

namespace kavulo {

// The formatting path every trace takes: formats, prefixes `layer` (none when empty), ends
// the line, hands it to the capture and to stderr.
void DebugTraceFrom(const char* layer, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

namespace {
// Each translation unit traces under the layer it was built for.
[[maybe_unused]] __attribute__((format(printf, 1, 2))) inline void DebugTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DebugTraceFrom(KAVULO_TRACE_LAYER, format, args);
  va_end(args);
}
}  // namespace

// Upper-case hex dump "AA BB CC" of a byte range, as traces of reports show them.
std::string HexDump(const void* data, size_t size);

// Collects every trace line, without its line end, while it lives (one capture at a time;
// nested captures stack).
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  std::vector<std::string> lines() const;
  bool Contains(const std::string& fragment) const;
  // Whether one line is exactly `line` (prefix included, line end not).
  bool HasLine(const std::string& line) const;
  void Clear();

 private:
  friend void DebugTraceFrom(const char*, const char*, va_list);
  void Add(const std::string& text);
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
  TraceCapture* previous_;
};

}  // namespace kavulo
