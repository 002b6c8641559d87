#pragma once
// Mouse cursor shapes. There is no pointer on a screen here: the layer keeps the shape that was
// set last, as the programs set it, so that tests can read what the user would see.
#include <cstdint>
#include <string_view>

namespace os {

// The system's cursor ids, with their values.
inline constexpr uintptr_t IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
                           IDC_UPARROW = 32516, IDC_SIZE = 32640, IDC_ICON = 32641, IDC_SIZENWSE = 32642,
                           IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645, IDC_SIZEALL = 32646,
                           IDC_NO = 32648, IDC_HAND = 32649;

struct CursorShape {
  uintptr_t id;
  const char* name;
};
using HCURSOR = const CursorShape*;

// The shared cursor of one of the ids above; null for any other id.
HCURSOR LoadCursor(void* instance, uintptr_t id);
// The id of a cursor by its short name ("arrow", "ibeam", "wait", "cross", "uparrow", "size", "icon",
// "sizenwse", "sizenesw", "sizewe", "sizens", "sizeall", "no", "hand"), ignoring case; 0 for
// any other name.
uintptr_t CursorIdFromName(std::string_view name);
// Makes `cursor` the current shape (null hides the pointer); returns the one before.
HCURSOR SetCursor(HCURSOR cursor);
// The current shape; the arrow until something else is set.
HCURSOR GetCursor();

}  // namespace os
