#pragma once
// Helpers the control families of this folder share; nothing outside platform/ui includes this.
#include <cstring>
#include <string>

#include "platform/ui/control.h"

namespace DuiLib::controls_detail {

inline bool Is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

inline UINT ParseAlign(const char* v, UINT style, bool vertical) {
  std::string s = v ? v : "";
  if (!vertical) {
    style &= ~(DT_CENTER | DT_RIGHT);
    if (s == "center")
      style |= DT_CENTER;
    else if (s == "right")
      style |= DT_RIGHT;
  } else {
    style &= ~(DT_VCENTER | DT_BOTTOM);
    if (s == "center" || s == "vcenter")
      style |= DT_VCENTER;
    else if (s == "bottom")
      style |= DT_BOTTOM;
  }
  return style;
}

// Stores a value the control shows; it repaints only when the value changed.
template <typename T, typename U>
void SetShown(CControlUI* control, T& field, const U& value) {
  if (field == value) return;
  field = value;
  control->Invalidate();
}

// Image and group setters show the new value at once.
inline void SetAndRedraw(CControlUI* control, CDuiString& field, const char* value) {
  SetShown(control, field, CDuiString(value ? value : ""));
}

}  // namespace DuiLib::controls_detail
