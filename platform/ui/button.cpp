// Push buttons.
#include "platform/ui/controls.h"

#include "platform/ui/attribute_table.h"
#include "platform/ui/controls_internal.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {
using namespace controls_detail;

CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }
const char* CButtonUI::GetClass() const { return "ButtonUI"; }
void* CButtonUI::GetInterface(const char* n) { return Is(n, "Button") ? this : CLabelUI::GetInterface(n); }
UINT CButtonUI::GetControlFlags() const {
  return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0);
}
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
  return true;
}
void CButtonUI::SetEnabled(bool b) {
  CControlUI::SetEnabled(b);
  if (!b) m_uButtonState = 0;
}
void CButtonUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      CControlUI::DoEvent(event);
      return;
    case UIEVENT_KEYDOWN:
      // Space presses a focused button; Enter stays the window's default key.
      if (IsKeyboardEnabled() && event.chKey == VK_SPACE) {
        Activate();
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (PtInRect(m_rcItem, event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (PtInRect(m_rcItem, event.ptMouse))
          m_uButtonState |= UISTATE_PUSHED;
        else
          m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        if (PtInRect(m_rcItem, event.ptMouse)) Activate();
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      if (m_uButtonState & UISTATE_HOT) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}
void CButtonUI::SetNormalImage(const char* s) { SetAndRedraw(this, m_sNormalImage, s); }
void CButtonUI::SetHotImage(const char* s) { SetAndRedraw(this, m_sHotImage, s); }
void CButtonUI::SetPushedImage(const char* s) { SetAndRedraw(this, m_sPushedImage, s); }
void CButtonUI::SetFocusedImage(const char* s) { SetAndRedraw(this, m_sFocusedImage, s); }
void CButtonUI::SetDisabledImage(const char* s) { SetAndRedraw(this, m_sDisabledImage, s); }
void CButtonUI::SetHotForeImage(const char* s) { SetAndRedraw(this, m_sHotForeImage, s); }
void CButtonUI::SetAttribute(const char* n, const char* v) {
  using C = CButtonUI;
  static const AttributeTable<C> kAttributes = {
      {"normalimage", [](C& c, const char* v) { c.SetNormalImage(v); }},
      {"hotimage", [](C& c, const char* v) { c.SetHotImage(v); }},
      {"pushedimage", [](C& c, const char* v) { c.SetPushedImage(v); }},
      {"focusedimage", [](C& c, const char* v) { c.SetFocusedImage(v); }},
      {"disabledimage", [](C& c, const char* v) { c.SetDisabledImage(v); }},
      {"hotforeimage", [](C& c, const char* v) { c.SetHotForeImage(v); }},
      {"hotbkcolor", [](C& c, const char* v) { c.SetHotBkColor(ParseColor(v)); }},
      {"pushedbkcolor", [](C& c, const char* v) { c.SetPushedBkColor(ParseColor(v)); }},
      {"disabledbkcolor", [](C& c, const char* v) { c.SetDisabledBkColor(ParseColor(v)); }},
      {"hottextcolor", [](C& c, const char* v) { c.SetHotTextColor(ParseColor(v)); }},
      {"pushedtextcolor", [](C& c, const char* v) { c.SetPushedTextColor(ParseColor(v)); }},
      {"focusedtextcolor", [](C& c, const char* v) { c.SetFocusedTextColor(ParseColor(v)); }},
  };
  if (!kAttributes.Apply(*this, n, v)) CLabelUI::SetAttribute(n, v);
}
void CButtonUI::PaintBkColor(HDC hDC) {
  DWORD c = m_dwBackColor;
  if (!IsEnabled() && m_dwDisabledBkColor)
    c = m_dwDisabledBkColor;
  else if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedBkColor)
    c = m_dwPushedBkColor;
  else if ((m_uButtonState & UISTATE_HOT) && m_dwHotBkColor)
    c = m_dwHotBkColor;
  if (c) CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(c));
}
void CButtonUI::PaintText(HDC hDC) {
  DWORD c = m_dwTextColor;
  if (!IsEnabled())
    c = m_dwDisabledTextColor ? m_dwDisabledTextColor : c;
  else if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor)
    c = m_dwPushedTextColor;
  else if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor)
    c = m_dwHotTextColor;
  else if (IsFocused() && m_dwFocusedTextColor)
    c = m_dwFocusedTextColor;
  PaintTextWith(hDC, c);
}
void CButtonUI::PaintStatusImage(HDC hDC) {
  if (IsFocused())
    m_uButtonState |= UISTATE_FOCUSED;
  else
    m_uButtonState &= ~UISTATE_FOCUSED;
  if (!IsEnabled())
    m_uButtonState |= UISTATE_DISABLED;
  else
    m_uButtonState &= ~UISTATE_DISABLED;
  const CDuiString* image = nullptr;
  if ((m_uButtonState & UISTATE_DISABLED) && !m_sDisabledImage.IsEmpty())
    image = &m_sDisabledImage;
  else if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedImage.IsEmpty())
    image = &m_sPushedImage;
  else if ((m_uButtonState & UISTATE_HOT) && !m_sHotImage.IsEmpty())
    image = &m_sHotImage;
  else if ((m_uButtonState & UISTATE_FOCUSED) && !m_sFocusedImage.IsEmpty())
    image = &m_sFocusedImage;
  if (!image || !DrawImage(hDC, *image)) {
    if (!m_sNormalImage.IsEmpty()) DrawImage(hDC, m_sNormalImage);
  }
  if ((m_uButtonState & UISTATE_HOT) && !m_sHotForeImage.IsEmpty()) DrawImage(hDC, m_sHotForeImage);
}

}  // namespace DuiLib
