// Labels and static texts.
#include "platform/ui/controls.h"

#include <algorithm>

#include "platform/ui/attribute_table.h"
#include "platform/ui/controls_internal.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/render.h"

namespace DuiLib {
using namespace controls_detail;

const char* CLabelUI::GetClass() const { return "LabelUI"; }
void* CLabelUI::GetInterface(const char* n) { return Is(n, "Label") ? this : CControlUI::GetInterface(n); }
void CLabelUI::SetTextStyle(UINT s) { SetShown(this, m_uTextStyle, s); }
void CLabelUI::SetTextColor(DWORD c) { SetShown(this, m_dwTextColor, c); }
void CLabelUI::SetDisabledTextColor(DWORD c) { SetShown(this, m_dwDisabledTextColor, c); }
void CLabelUI::SetFont(int i) { SetShown(this, m_iFont, i); }
RECT CLabelUI::GetTextPadding() const { return ScaleRect(m_rcTextPadding); }
void CLabelUI::SetTextPadding(RECT rc) { SetShown(this, m_rcTextPadding, rc); }
void CLabelUI::SetShowHtml(bool b) { SetShown(this, m_bShowHtml, b); }
SIZE CLabelUI::EstimateSize(SIZE avail) {
  SIZE sz = CControlUI::EstimateSize(avail);
  if (m_bAutoCalcWidth) {
    RECT pad = GetTextPadding();
    sz.cx = CRenderEngine::GetTextSize(m_pManager, GetDisplayText(), m_iFont).cx + pad.left + pad.right;
  }
  return sz;
}
CDuiString CLabelUI::GetDisplayText() const {
  std::string t = GetText().str();
  return m_bShowHtml ? CRenderEngine::HtmlPlainText(t) : t;
}
void CLabelUI::SetAttribute(const char* n, const char* v) {
  using C = CLabelUI;
  static const AttributeTable<C> kAttributes = {
      {"align", [](C& c, const char* v) { c.SetTextStyle(ParseAlign(v, c.m_uTextStyle, false)); }},
      {"valign", [](C& c, const char* v) { c.SetTextStyle(ParseAlign(v, c.m_uTextStyle, true)); }},
      {"endellipsis",
       [](C& c, const char* v) {
         c.SetTextStyle(ParseBool(v) ? (c.m_uTextStyle | DT_END_ELLIPSIS) : (c.m_uTextStyle & ~DT_END_ELLIPSIS));
       }},
      {"wordbreak",
       [](C& c, const char* v) {
         c.SetTextStyle(ParseBool(v) ? ((c.m_uTextStyle | DT_WORDBREAK) & ~DT_SINGLELINE)
                                     : ((c.m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE));
       }},
      {"font", [](C& c, const char* v) { c.SetFont(ParseInt(v, -1)); }},
      {"textcolor", [](C& c, const char* v) { c.SetTextColor(ParseColor(v)); }},
      {"disabledtextcolor", [](C& c, const char* v) { c.SetDisabledTextColor(ParseColor(v)); }},
      {"textpadding", [](C& c, const char* v) { c.SetTextPadding(ParseRect(v)); }},
      {"showhtml", [](C& c, const char* v) { c.SetShowHtml(ParseBool(v)); }},
      {"autocalcwidth", [](C& c, const char* v) { c.SetAutoCalcWidth(ParseBool(v)); }},
  };
  if (!kAttributes.Apply(*this, n, v)) CControlUI::SetAttribute(n, v);
}
void CLabelUI::PaintTextWith(HDC hDC, DWORD color) {
  CDuiString text = GetDisplayText();
  if (text.IsEmpty()) return;
  RECT pad = GetTextPadding();
  RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right, m_rcItem.bottom - pad.bottom};
  if (color == 0) color = 0xFF000000;
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, GetAdjustColor(color), m_iFont, m_uTextStyle);
}
void CLabelUI::PaintText(HDC hDC) {
  PaintTextWith(hDC, IsEnabled() || !m_dwDisabledTextColor ? m_dwTextColor : m_dwDisabledTextColor);
}

CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }
const char* CTextUI::GetClass() const { return "TextUI"; }
void* CTextUI::GetInterface(const char* n) { return Is(n, "Text") ? this : CLabelUI::GetInterface(n); }

}  // namespace DuiLib
