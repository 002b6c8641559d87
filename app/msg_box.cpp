#include "app/msg_box.h"

#include "platform/core/trace.h"

namespace kavulo {

// Until the box's own window exists the text is traced and the answer is "cancel", which every
// caller takes as the safe choice.
int ShowMessageBox(os::HWND, const char* title, const char* text, int, bool, int) {
  DebugTrace("message box: %s: %s", title ? title : "", text ? text : "");
  return 0;
}

}  // namespace kavulo
