#pragma once
#include <string>

#include "platform/ui/control.h"

namespace kavulo {

// The text a language key shows in the window's language, read back through a hidden label that
// takes resource texts ("str_test" in the skins); the key itself when the window has no such label.
std::string TranslateThroughLabel(DuiLib::CControlUI* label, const char* key);

}  // namespace kavulo
