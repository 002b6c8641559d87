#pragma once
// Shared between the parts of the window-system layer; not for the programs.
#include <vector>

#include "platform/os/window.h"

namespace os {

struct PostedMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};

// Live top-level windows of this process, in creation order.
std::vector<HWND> TopLevelWindows();

}  // namespace os
