#include "platform/os/message_box.h"

#include <mutex>

#include "platform/core/trace.h"

namespace os {

namespace {
std::mutex g_mu;
std::vector<SystemMessageBoxRecord> g_shown;
constexpr size_t kKept = 64;
}  // namespace

int SystemMessageBox(HWND owner, const std::string& text, const std::string& caption, uint32_t flags) {
  kavulo::DebugTrace("message box \"%s\": %s", caption.c_str(), text.c_str());
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_shown.size() >= kKept) g_shown.erase(g_shown.begin());
  g_shown.push_back(SystemMessageBoxRecord{owner, text, caption, flags});
  return IDOK;
}

std::vector<SystemMessageBoxRecord> SystemMessageBoxesShown() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_shown;
}

void ClearSystemMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_shown.clear();
}

}  // namespace os
