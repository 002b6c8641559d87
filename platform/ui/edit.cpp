// Single- and multi-line edits.
#include "platform/ui/controls.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/utf8.h"
#include "platform/ui/attribute_table.h"
#include "platform/ui/controls_internal.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/resource.h"

namespace DuiLib {
using namespace controls_detail;

namespace {
// Code points of a UTF-8 text, each as its own byte string.
std::vector<std::string> SplitUtf8(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    kavulo::DecodeUtf8(s, i);
    out.push_back(s.substr(start, i - start));
  }
  return out;
}
std::string Utf8Of(uint32_t cp) {
  std::string out;
  kavulo::AppendUtf8(out, cp);
  return out;
}
std::string Join(const std::vector<std::string>& parts, size_t from = 0, size_t to = std::string::npos) {
  std::string out;
  for (size_t i = from; i < parts.size() && i < to; ++i) out += parts[i];
  return out;
}
}  // namespace

CEditUI::CEditUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER; }
const char* CEditUI::GetClass() const { return "EditUI"; }
void* CEditUI::GetInterface(const char* n) { return Is(n, "Edit") ? this : CLabelUI::GetInterface(n); }
UINT CEditUI::GetControlFlags() const { return IsEnabled() ? (UIFLAG_SETCURSOR | UIFLAG_TABSTOP) : 0; }
void CEditUI::SetText(const char* t) {
  auto parts = SplitUtf8(t ? t : "");
  if (parts.size() > m_uMaxChar) parts.resize(m_uMaxChar);
  CLabelUI::SetText(Join(parts).c_str());
  m_nCaret = static_cast<int>(parts.size());
}
void CEditUI::SetMaxChar(UINT m) {
  m_uMaxChar = m;
  auto parts = SplitUtf8(m_sText.str());
  if (parts.size() > m_uMaxChar) SetText(Join(parts).c_str());
}
void CEditUI::SetReadOnly(bool b) { SetShown(this, m_bReadOnly, b); }
void CEditUI::SetPasswordMode(bool b) { SetShown(this, m_bPasswordMode, b); }
void CEditUI::SetMinMaxNumber(int nMin, int nMax) {
  m_nMinNumber = std::min(nMin, nMax);
  m_nMaxNumber = std::max(nMin, nMax);
  m_bBounded = true;
}
void CEditUI::SetSel(int start, int end) {
  int n = static_cast<int>(SplitUtf8(m_sText.str()).size());
  const bool was = m_bSelAll;
  m_bSelAll = start == 0 && (end < 0 || end >= n) && n > 0;
  m_nCaret = (end < 0 || end > n) ? n : end;
  if (was != m_bSelAll) Invalidate();
}
void CEditUI::UserEdit(const std::string& text, int caret) {
  if (text == m_sText.str()) return;
  m_sText = text;
  m_nCaret = caret;
  Invalidate();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}
void CEditUI::ApplyNumberBounds() {
  if (!m_bBounded || !(m_bDigitsOnly || m_bRanged) || m_sText.IsEmpty()) return;
  long long v = std::atoll(m_sText.GetData());
  long long c = std::clamp<long long>(v, m_nMinNumber, m_nMaxNumber);
  if (c != v || std::to_string(v) != m_sText.str())
    UserEdit(std::to_string(c), static_cast<int>(std::to_string(c).size()));
}
void CEditUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      Invalidate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SETFOCUS);
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      m_bSelAll = false;
      ApplyNumberBounds();
      Invalidate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_KILLFOCUS);
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) SetSel(-1, -1);
      return;
    case UIEVENT_BUTTONUP:
    case UIEVENT_MOUSEMOVE:
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      return;
    case UIEVENT_CHAR: {
      if (!IsEnabled() || m_bReadOnly || event.chKey < 0x20 || event.chKey == 0x7F) return;
      if (m_bDigitsOnly && (event.chKey < '0' || event.chKey > '9')) return;
      auto parts = SplitUtf8(m_sText.str());
      if (m_bSelAll) {
        parts.clear();
        m_nCaret = 0;
        m_bSelAll = false;
      }
      if (parts.size() >= m_uMaxChar) return;
      int caret = std::clamp(m_nCaret, 0, static_cast<int>(parts.size()));
      parts.insert(parts.begin() + caret, Utf8Of(event.chKey));
      UserEdit(Join(parts), caret + 1);
      return;
    }
    case UIEVENT_KEYDOWN: {
      auto parts = SplitUtf8(m_sText.str());
      int n = static_cast<int>(parts.size());
      int caret = std::clamp(m_nCaret, 0, n);
      switch (event.chKey) {
        case VK_RETURN:
          if (WantsReturn() && !m_bReadOnly && IsEnabled()) {
            if (parts.size() < m_uMaxChar) {
              parts.insert(parts.begin() + caret, "\n");
              UserEdit(Join(parts), caret + 1);
            }
          } else if (m_pManager) {
            // What was typed is confirmed within the bounds.
            if (m_bRanged) ApplyNumberBounds();
            m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
          }
          return;
        case VK_BACK:
          if (m_bReadOnly || !IsEnabled()) return;
          if (m_bSelAll) {
            m_bSelAll = false;
            UserEdit("", 0);
          } else if (caret > 0) {
            parts.erase(parts.begin() + caret - 1);
            UserEdit(Join(parts), caret - 1);
          }
          return;
        case VK_DELETE:
          if (m_bReadOnly || !IsEnabled()) return;
          if (m_bSelAll) {
            m_bSelAll = false;
            UserEdit("", 0);
          } else if (caret < n) {
            parts.erase(parts.begin() + caret);
            UserEdit(Join(parts), caret);
          }
          return;
        case VK_LEFT:
          m_bSelAll = false;
          m_nCaret = std::max(0, caret - 1);
          return;
        case VK_RIGHT:
          m_bSelAll = false;
          m_nCaret = std::min(n, caret + 1);
          return;
        case VK_HOME:
          m_bSelAll = false;
          m_nCaret = 0;
          return;
        case VK_END:
          m_bSelAll = false;
          m_nCaret = n;
          return;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}
void CEditUI::SetAttribute(const char* n, const char* v) {
  using C = CEditUI;
  static const AttributeTable<C> kAttributes = {
      {"readonly", [](C& c, const char* v) { c.SetReadOnly(ParseBool(v)); }},
      {"numberonly", [](C& c, const char* v) { c.SetNumberOnly(ParseBool(v)); }},
      {"password", [](C& c, const char* v) { c.SetPasswordMode(ParseBool(v)); }},
      {"maxchar", [](C& c, const char* v) { c.SetMaxChar(static_cast<UINT>(std::max(0, ParseInt(v, 255)))); }},
      {"minnum",
       [](C& c, const char* v) { c.SetMinMaxNumber(ParseInt(v), c.m_bBounded ? c.m_nMaxNumber : INT32_MAX); }},
      {"maxnum",
       [](C& c, const char* v) { c.SetMinMaxNumber(c.m_bBounded ? c.m_nMinNumber : INT32_MIN, ParseInt(v)); }},
      {"range",
       [](C& c, const char* v) {
         // "min,max": the bounds of what is typed, whatever the edit accepts as characters.
         const std::string range = v ? v : "";
         const size_t comma = range.find(',');
         if (comma != std::string::npos) {
           c.SetMinMaxNumber(ParseInt(range.substr(0, comma).c_str()), ParseInt(range.substr(comma + 1).c_str()));
           c.m_bRanged = true;
         }
       }},
      {"prompttext", [](C& c, const char* v) { c.SetPromptText(v); }},
      {"prompttextcolor", [](C& c, const char* v) { c.m_dwPromptColor = ParseColor(v); }},
  };
  if (!kAttributes.Apply(*this, n, v)) CLabelUI::SetAttribute(n, v);
}
void CEditUI::PaintText(HDC hDC) {
  if (m_sText.IsEmpty()) {
    if (!m_sPromptText.IsEmpty() && !m_bFocused) {
      RECT pad = GetTextPadding();
      RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right,
              m_rcItem.bottom - pad.bottom};
      CDuiString prompt = m_bResourceText ? CResourceManager::GetInstance().GetText(m_sPromptText) : m_sPromptText;
      CRenderEngine::DrawText(hDC, m_pManager, rc, prompt, m_dwPromptColor, m_iFont, m_uTextStyle);
    }
    return;
  }
  if (m_bPasswordMode) {
    std::string masked(SplitUtf8(m_sText.str()).size(), '*');
    RECT pad = GetTextPadding();
    RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right, m_rcItem.bottom - pad.bottom};
    CRenderEngine::DrawText(hDC, m_pManager, rc, masked.c_str(), m_dwTextColor ? m_dwTextColor : 0xFF000000, m_iFont,
                            m_uTextStyle);
    return;
  }
  if (m_bFocused && m_pManager) {
    RECT pad = GetTextPadding();
    RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right, m_rcItem.bottom - pad.bottom};
    const CDuiString text = GetDisplayText();
    const SIZE size = CRenderEngine::GetTextSize(m_pManager, text, m_iFont);
    // While typing, the end of a text wider than the field stays in view.
    UINT style = m_uTextStyle;
    if (size.cx > rc.right - rc.left) style = (style & ~(DT_CENTER | DT_END_ELLIPSIS)) | DT_RIGHT;
    if (m_bSelAll) {
      const int w = std::min<int>(size.cx, rc.right - rc.left);
      const int top = (rc.top + rc.bottom - size.cy) / 2;
      RECT sel{(style & DT_RIGHT) ? rc.right - w : rc.left, top, (style & DT_RIGHT) ? rc.right : rc.left + w,
               top + size.cy};
      CRenderEngine::DrawColor(
          hDC, sel, CRenderEngine::AdjustAlpha(m_dwFocusBorderColor ? m_dwFocusBorderColor : 0xFF3399FF, 0x60));
    }
    CRenderEngine::DrawText(hDC, m_pManager, rc, text, GetAdjustColor(m_dwTextColor ? m_dwTextColor : 0xFF000000),
                            m_iFont, style);
    return;
  }
  CLabelUI::PaintText(hDC);
}

const char* CRichEditUI::GetClass() const { return "RichEditUI"; }
void* CRichEditUI::GetInterface(const char* n) { return Is(n, "RichEdit") ? this : CEditUI::GetInterface(n); }
void CRichEditUI::SetAttribute(const char* n, const char* v) {
  if (Is(n, "wantreturn"))
    m_bWantReturn = ParseBool(v);
  else if (Is(n, "multiline")) {
    if (ParseBool(v)) SetTextStyle((m_uTextStyle & ~(DT_SINGLELINE | DT_VCENTER)) | DT_WORDBREAK);
  } else
    CEditUI::SetAttribute(n, v);
}

}  // namespace DuiLib
