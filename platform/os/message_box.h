#pragma once
// The system's own message box, for the few errors shown before any window of the program's
// exists. There is no desktop to show it on here: every box is traced and kept, and tests read
// what was shown.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/window.h"

namespace os {

inline constexpr uint32_t MB_OK = 0x0;
inline constexpr int IDOK = 1;

struct SystemMessageBoxRecord {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  uint32_t flags = 0;
};

// Shows the box and returns the button chosen (IDOK).
int SystemMessageBox(HWND owner, const std::string& text, const std::string& caption, uint32_t flags);
// The boxes shown so far, oldest first.
std::vector<SystemMessageBoxRecord> SystemMessageBoxesShown();
void ClearSystemMessageBoxes();

}  // namespace os
