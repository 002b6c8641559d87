#pragma once
// The program's modal message box.
#include "platform/os/window.h"

namespace kavulo {

// Shows the box over `owner` and returns 1 when "confirm_btn" closed it, 0 for "cancel_btn" or
// the close button. `is_language_key`: the text is a language key to translate; button mode 0
// one button, 1 two buttons.
int ShowMessageBox(os::HWND owner, const char* title, const char* text, int ui_dpi, bool is_language_key,
                   int button_mode);

}  // namespace kavulo
