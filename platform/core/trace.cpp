#include "platform/core/trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kavulo {
namespace {
std::mutex g_capture_mu;
TraceCapture* g_capture = nullptr;

bool TraceToStderr() {
  static const bool enabled = std::getenv("KAVULO_TRACE") != nullptr;
  return enabled;
}
}  // namespace

void DebugTraceFrom(const char* layer, const char* format, va_list args) {
  std::string line = layer && *layer ? std::string(layer) + ": " : std::string();
  const size_t head = line.size();
  va_list again;
  va_copy(again, args);
  char buffer[1024];
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n >= 0 && static_cast<size_t>(n) < sizeof buffer) {
    line += buffer;
  } else if (n >= 0) {
    line.resize(head + static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data() + head, static_cast<size_t>(n) + 1, format, again);
    line.resize(head + static_cast<size_t>(n));
  }
  va_end(again);
  if (n < 0) return;
  while (line.size() > head && line.back() == '\n') line.pop_back();
  {
    std::lock_guard<std::mutex> lock(g_capture_mu);
    if (g_capture) g_capture->Add(line);
  }
  if (TraceToStderr()) {
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  }
}

std::string HexDump(const void* data, size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  const auto* p = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve(size * 3);
  for (size_t i = 0; i < size; ++i) {
    if (i) out += ' ';
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

TraceCapture::TraceCapture() {
  std::lock_guard<std::mutex> lock(g_capture_mu);
  previous_ = g_capture;
  g_capture = this;
}

TraceCapture::~TraceCapture() {
  std::lock_guard<std::mutex> lock(g_capture_mu);
  g_capture = previous_;
}

void TraceCapture::Add(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.push_back(text);
}

std::vector<std::string> TraceCapture::lines() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

bool TraceCapture::Contains(const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

bool TraceCapture::HasLine(const std::string& line) const {
  std::lock_guard<std::mutex> lock(mu_);
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

void TraceCapture::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.clear();
}

}  // namespace kavulo
