#include "platform/os/cursor.h"

#include <array>
#include <atomic>
#include <cctype>

#include "platform/os/window_backend.h"

namespace os {
namespace {

constexpr std::array<CursorShape, 14> kCursors = {{
    {IDC_ARROW, "arrow"},
    {IDC_IBEAM, "ibeam"},
    {IDC_WAIT, "wait"},
    {IDC_CROSS, "cross"},
    {IDC_UPARROW, "uparrow"},
    {IDC_SIZE, "size"},
    {IDC_ICON, "icon"},
    {IDC_SIZENWSE, "sizenwse"},
    {IDC_SIZENESW, "sizenesw"},
    {IDC_SIZEWE, "sizewe"},
    {IDC_SIZENS, "sizens"},
    {IDC_SIZEALL, "sizeall"},
    {IDC_NO, "no"},
    {IDC_HAND, "hand"},
}};

std::atomic<HCURSOR> g_shape{&kCursors[0]};

}  // namespace

HCURSOR LoadCursor(void*, uintptr_t id) {
  for (const CursorShape& c : kCursors)
    if (c.id == id) return &c;
  return nullptr;
}

uintptr_t CursorIdFromName(std::string_view name) {
  for (const CursorShape& c : kCursors) {
    std::string_view n = c.name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < n.size() && same; ++i) same = n[i] == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return c.id;
  }
  return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = g_shape.exchange(cursor);
  if (previous != cursor)
    if (auto backend = GetWindowBackend()) backend->CursorChanged(cursor);
  return previous;
}

HCURSOR GetCursor() { return g_shape.load(); }

}  // namespace os
