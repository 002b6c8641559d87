// Sliders.
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/attribute_table.h"
#include "platform/ui/controls_internal.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {
using namespace controls_detail;

CSliderUI::CSliderUI() { m_uTextStyle = DT_SINGLELINE | DT_CENTER; }
const char* CSliderUI::GetClass() const { return "SliderUI"; }
void* CSliderUI::GetInterface(const char* n) { return Is(n, "Slider") ? this : CProgressUI::GetInterface(n); }
UINT CSliderUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }
void CSliderUI::SetEnabled(bool b) {
  CProgressUI::SetEnabled(b);
  if (!b) m_uButtonState = 0;
}
RECT CSliderUI::GetThumbRect() const {
  SIZE t{Scale(m_szThumb.cx), Scale(m_szThumb.cy)};
  double f = m_nMax > m_nMin ? static_cast<double>(m_nValue - m_nMin) / (m_nMax - m_nMin) : 0;
  if (m_bHorizontal) {
    int left = m_rcItem.left + static_cast<int>(std::lround((m_rcItem.width() - t.cx) * f));
    int top = (m_rcItem.top + m_rcItem.bottom - t.cy) / 2;
    return RECT{left, top, left + t.cx, top + t.cy};
  }
  int top = m_rcItem.bottom - t.cy - static_cast<int>(std::lround((m_rcItem.height() - t.cy) * f));
  int left = (m_rcItem.left + m_rcItem.right - t.cx) / 2;
  return RECT{left, top, left + t.cx, top + t.cy};
}
int CSliderUI::ValueAtPoint(POINT pt) const {
  SIZE t{Scale(m_szThumb.cx), Scale(m_szThumb.cy)};
  double f;
  if (m_bHorizontal) {
    int span = std::max(1, m_rcItem.width() - t.cx);
    f = static_cast<double>(pt.x - m_rcItem.left - t.cx / 2) / span;
  } else {
    int span = std::max(1, m_rcItem.height() - t.cy);
    f = static_cast<double>(m_rcItem.bottom - pt.y - t.cy / 2) / span;
  }
  f = std::clamp(f, 0.0, 1.0);
  int v = m_nMin + static_cast<int>(std::lround(f * (m_nMax - m_nMin)));
  if (m_nStep > 1) v = m_nMin + (v - m_nMin + m_nStep / 2) / m_nStep * m_nStep;
  return std::clamp(v, m_nMin, m_nMax);
}
void CSliderUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled() && PtInRect(m_rcItem, event.ptMouse)) {
        m_uButtonState |= UISTATE_CAPTURED;
        if (!PtInRect(GetThumbRect(), event.ptMouse)) {
          SetValue(ValueAtPoint(event.ptMouse));
          if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED_MOVE);
        }
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) {
        int v = ValueAtPoint(event.ptMouse);
        if (v != m_nValue) {
          SetValue(v);
          if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED_MOVE);
        }
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~UISTATE_CAPTURED;
        SetValue(ValueAtPoint(event.ptMouse));
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
        Invalidate();
      }
      return;
    case UIEVENT_SCROLLWHEEL:
      if (IsEnabled()) {
        int delta = static_cast<int16_t>(HIWORD(event.wParam)) > 0 ? m_nStep : -m_nStep;
        int before = m_nValue;
        SetValue(m_nValue + delta);
        if (m_nValue != before && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) m_uButtonState |= UISTATE_HOT, Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_uButtonState &= ~UISTATE_HOT;
      Invalidate();
      return;
    default:
      break;
  }
  CProgressUI::DoEvent(event);
}
void CSliderUI::SetAttribute(const char* n, const char* v) {
  using C = CSliderUI;
  static const AttributeTable<C> kAttributes = {
      {"thumbimage", [](C& c, const char* v) { c.SetThumbImage(v); }},
      {"thumbhotimage", [](C& c, const char* v) { c.SetThumbHotImage(v); }},
      {"thumbpushedimage", [](C& c, const char* v) { c.SetThumbPushedImage(v); }},
      {"thumbsize", [](C& c, const char* v) { c.SetThumbSize(ParseSize(v)); }},
      {"step", [](C& c, const char* v) { c.SetChangeStep(ParseInt(v, 1)); }},
  };
  if (!kAttributes.Apply(*this, n, v)) CProgressUI::SetAttribute(n, v);
}
void CSliderUI::PaintStatusImage(HDC hDC) {
  CProgressUI::PaintStatusImage(hDC);
  RECT t = GetThumbRect();
  RECT dest{t.left - m_rcItem.left, t.top - m_rcItem.top, t.right - m_rcItem.left, t.bottom - m_rcItem.top};
  char modify[96];
  std::snprintf(modify, sizeof modify, "dest='%d,%d,%d,%d'", dest.left, dest.top, dest.right, dest.bottom);
  if ((m_uButtonState & UISTATE_CAPTURED) && !m_sThumbPushedImage.IsEmpty() &&
      DrawImage(hDC, m_sThumbPushedImage, modify))
    return;
  if ((m_uButtonState & UISTATE_HOT) && !m_sThumbHotImage.IsEmpty() && DrawImage(hDC, m_sThumbHotImage, modify)) return;
  if (!m_sThumbImage.IsEmpty()) DrawImage(hDC, m_sThumbImage, modify);
}

}  // namespace DuiLib
