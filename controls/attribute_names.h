#pragma once
// How this folder's controls match the layout attributes they read.
#include <string_view>

#include "platform/ui/dui_string.h"

namespace DuiLib {

// Attribute names compare without regard to case, as the layout files spell them either way.
inline bool NameIs(const char* name, std::string_view expected) { return EqualsNoCase(name, expected); }

}  // namespace DuiLib
