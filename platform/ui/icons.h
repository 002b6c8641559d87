#pragma once
// The pictures an icon id stands for, in the sizes a desktop picks from: a window's icon
// (CWindowWnd::SetIcon) and a tray icon (CTrayIcon) name the id, the program gives the pictures
// once at start-up.
#include <cstdint>
#include <vector>

#include "platform/ui/render.h"
#include "platform/ui/ui_types.h"

namespace DuiLib {

// Replaces the pictures of `id`; an empty list forgets them.
void SetIconPictures(UINT id, std::vector<UiImage> sizes);
// A copy of the pictures of `id`; empty when none were given.
std::vector<UiImage> IconPictures(UINT id);
// The picture's pixels as plain (not premultiplied) ARGB, the form desktops take icons in.
std::vector<uint32_t> StraightArgb(const UiImage& image);

}  // namespace DuiLib
