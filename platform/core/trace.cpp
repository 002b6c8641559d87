#include "platform/core/trace.h"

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

void DebugTraceText(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(g_capture_mu);
    if (g_capture) g_capture->Add(text);
  }
  if (TraceToStderr()) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }
}

void DebugTrace(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buffer) {
    DebugTraceText(buffer);
    return;
  }
  std::string text(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(static_cast<size_t>(n));
  DebugTraceText(text);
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

void TraceCapture::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.clear();
}

}  // namespace kavulo
