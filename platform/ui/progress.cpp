// Progress bars.
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/attribute_table.h"
#include "platform/ui/controls_internal.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {
using namespace controls_detail;

const char* CProgressUI::GetClass() const { return "ProgressUI"; }
void* CProgressUI::GetInterface(const char* n) { return Is(n, "Progress") ? this : CLabelUI::GetInterface(n); }
void CProgressUI::SetHorizontal(bool b) { SetShown(this, m_bHorizontal, b); }
void CProgressUI::SetMinValue(int v) {
  m_nMin = v;
  if (m_nMax < m_nMin) m_nMax = m_nMin;
  m_nValue = std::clamp(m_nValue, m_nMin, m_nMax);
  Invalidate();
}
void CProgressUI::SetMaxValue(int v) {
  m_nMax = v;
  if (m_nMin > m_nMax) m_nMin = m_nMax;
  m_nValue = std::clamp(m_nValue, m_nMin, m_nMax);
  Invalidate();
}
void CProgressUI::SetValue(int v) {
  v = std::clamp(v, m_nMin, m_nMax);
  if (v == m_nValue) return;
  m_nValue = v;
  Invalidate();
}
void CProgressUI::SetAttribute(const char* n, const char* v) {
  using C = CProgressUI;
  static const AttributeTable<C> kAttributes = {
      {"hor", [](C& c, const char* v) { c.SetHorizontal(ParseBool(v)); }},
      {"min", [](C& c, const char* v) { c.SetMinValue(ParseInt(v)); }},
      {"max", [](C& c, const char* v) { c.SetMaxValue(ParseInt(v)); }},
      {"value", [](C& c, const char* v) { c.SetValue(ParseInt(v)); }},
  };
  if (!kAttributes.Apply(*this, n, v)) CLabelUI::SetAttribute(n, v);
}
RECT CProgressUI::ForeRect() const {
  RECT rc = m_rcItem;
  if (m_nMax <= m_nMin) return RECT{rc.left, rc.top, rc.left, rc.bottom};
  double f = static_cast<double>(m_nValue - m_nMin) / (m_nMax - m_nMin);
  if (m_bHorizontal)
    rc.right = rc.left + static_cast<int>(std::lround(rc.width() * f));
  else
    rc.top = rc.bottom - static_cast<int>(std::lround(rc.height() * f));
  return rc;
}
void CProgressUI::PaintForeColor(HDC hDC) {
  if (m_dwForeColor) CRenderEngine::DrawColor(hDC, ForeRect(), GetAdjustColor(m_dwForeColor));
}
void CProgressUI::PaintForeImage(HDC hDC) {
  if (m_sForeImage.IsEmpty()) return;
  RECT fore = ForeRect();
  if (IsRectEmpty(fore)) return;
  RECT dest{fore.left - m_rcItem.left, fore.top - m_rcItem.top, fore.right - m_rcItem.left, fore.bottom - m_rcItem.top};
  char modify[96];
  std::snprintf(modify, sizeof modify, "dest='%d,%d,%d,%d'", dest.left, dest.top, dest.right, dest.bottom);
  DrawImage(hDC, m_sForeImage, modify);
}

}  // namespace DuiLib
