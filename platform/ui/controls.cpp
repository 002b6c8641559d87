#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/utf8.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/resource.h"

namespace DuiLib {
namespace {

bool Is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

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
UINT ParseAlign(const char* v, UINT style, bool vertical) {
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

// Image and group setters show the new value at once.
void SetAndRedraw(CControlUI* control, CDuiString& field, const char* value) {
  field = value ? value : "";
  control->Invalidate();
}
}  // namespace

// ---- label ----
const char* CLabelUI::GetClass() const { return "LabelUI"; }
void* CLabelUI::GetInterface(const char* n) { return Is(n, "Label") ? this : CControlUI::GetInterface(n); }
void CLabelUI::SetTextStyle(UINT s) {
  m_uTextStyle = s;
  Invalidate();
}
void CLabelUI::SetTextColor(DWORD c) {
  m_dwTextColor = c;
  Invalidate();
}
void CLabelUI::SetDisabledTextColor(DWORD c) {
  m_dwDisabledTextColor = c;
  Invalidate();
}
void CLabelUI::SetFont(int i) {
  m_iFont = i;
  Invalidate();
}
RECT CLabelUI::GetTextPadding() const { return ScaleRect(m_rcTextPadding); }
void CLabelUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}
void CLabelUI::SetShowHtml(bool b) {
  m_bShowHtml = b;
  Invalidate();
}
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
  if (Is(n, "align"))
    SetTextStyle(ParseAlign(v, m_uTextStyle, false));
  else if (Is(n, "valign"))
    SetTextStyle(ParseAlign(v, m_uTextStyle, true));
  else if (Is(n, "endellipsis"))
    SetTextStyle(ParseBool(v) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS));
  else if (Is(n, "wordbreak"))
    SetTextStyle(ParseBool(v) ? ((m_uTextStyle | DT_WORDBREAK) & ~DT_SINGLELINE)
                              : ((m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE));
  else if (Is(n, "font"))
    SetFont(ParseInt(v, -1));
  else if (Is(n, "textcolor"))
    SetTextColor(ParseColor(v));
  else if (Is(n, "disabledtextcolor"))
    SetDisabledTextColor(ParseColor(v));
  else if (Is(n, "textpadding"))
    SetTextPadding(ParseRect(v));
  else if (Is(n, "showhtml"))
    SetShowHtml(ParseBool(v));
  else if (Is(n, "autocalcwidth"))
    SetAutoCalcWidth(ParseBool(v));
  else
    CControlUI::SetAttribute(n, v);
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

// ---- button ----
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
  if (Is(n, "normalimage"))
    SetNormalImage(v);
  else if (Is(n, "hotimage"))
    SetHotImage(v);
  else if (Is(n, "pushedimage"))
    SetPushedImage(v);
  else if (Is(n, "focusedimage"))
    SetFocusedImage(v);
  else if (Is(n, "disabledimage"))
    SetDisabledImage(v);
  else if (Is(n, "hotforeimage"))
    SetHotForeImage(v);
  else if (Is(n, "hotbkcolor"))
    SetHotBkColor(ParseColor(v));
  else if (Is(n, "pushedbkcolor"))
    SetPushedBkColor(ParseColor(v));
  else if (Is(n, "disabledbkcolor"))
    SetDisabledBkColor(ParseColor(v));
  else if (Is(n, "hottextcolor"))
    SetHotTextColor(ParseColor(v));
  else if (Is(n, "pushedtextcolor"))
    SetPushedTextColor(ParseColor(v));
  else if (Is(n, "focusedtextcolor"))
    SetFocusedTextColor(ParseColor(v));
  else
    CLabelUI::SetAttribute(n, v);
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

// ---- option ----
const char* COptionUI::GetClass() const { return "OptionUI"; }
void* COptionUI::GetInterface(const char* n) { return Is(n, "Option") ? this : CButtonUI::GetInterface(n); }
bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  bool before = m_bSelected;
  if (!m_sGroupName.IsEmpty())
    Selected(true);
  else
    Selected(!m_bSelected);
  if (m_bSelected != before && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CHECKCLICK);
  return true;
}

namespace {
struct GroupSearch {
  const std::string* group;
  COptionUI* self;
  std::vector<COptionUI*> found;
};
CControlUI* CollectGroup(CControlUI* c, void* data) {
  auto* s = static_cast<GroupSearch*>(data);
  auto* o = static_cast<COptionUI*>(c->GetInterface("Option"));
  if (o && o != s->self && o->IsSelected() && o->GetGroup().str() == *s->group) s->found.push_back(o);
  return nullptr;
}
}  // namespace

void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_bSelected)
    m_uButtonState |= UISTATE_SELECTED;
  else
    m_uButtonState &= ~UISTATE_SELECTED;
  if (m_bSelected && !m_sGroupName.IsEmpty() && m_pManager && m_pManager->GetRoot()) {
    GroupSearch s{&m_sGroupName.str(), this, {}};
    m_pManager->GetRoot()->FindControl(CollectGroup, &s, UIFIND_ALL);
    for (COptionUI* o : s.found) o->Selected(false, false);
  }
  if (m_bSelected) ShowBoundTab();
  if (bTriggerEvent && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED, m_bSelected ? 1 : 0);
  Invalidate();
}
void COptionUI::ShowBoundTab() {
  if (m_iBindTabIndex < 0 || m_sBindTabLayoutName.IsEmpty() || !m_pManager) return;
  CControlUI* c = m_pManager->FindControl(m_sBindTabLayoutName);
  if (auto* tab = c ? static_cast<CTabLayoutUI*>(c->GetInterface("TabLayout")) : nullptr)
    tab->SelectItem(m_iBindTabIndex);
}
// An option selected by its layout shows its page once the tree is there.
void COptionUI::DoInit() {
  if (m_bSelected) ShowBoundTab();
}
void COptionUI::SetGroup(const char* g) { SetAndRedraw(this, m_sGroupName, g); }
void COptionUI::SetSelectedImage(const char* s) { SetAndRedraw(this, m_sSelectedImage, s); }
void COptionUI::SetSelectedHotImage(const char* s) { SetAndRedraw(this, m_sSelectedHotImage, s); }
void COptionUI::SetSelectedForeImage(const char* s) { SetAndRedraw(this, m_sSelectedForeImage, s); }
void COptionUI::SetAttribute(const char* n, const char* v) {
  if (Is(n, "group"))
    SetGroup(v);
  else if (Is(n, "selected"))
    Selected(ParseBool(v), false);
  else if (Is(n, "selectedimage"))
    SetSelectedImage(v);
  else if (Is(n, "selectedhotimage"))
    SetSelectedHotImage(v);
  else if (Is(n, "selectedforeimage") || Is(n, "foreselectedimage"))
    SetSelectedForeImage(v);
  else if (Is(n, "selectedbkcolor"))
    SetSelectedBkColor(ParseColor(v));
  else if (Is(n, "selectedtextcolor"))
    SetSelectedTextColor(ParseColor(v));
  else if (Is(n, "bindtablayoutname"))
    BindTabLayoutName(v);
  else if (Is(n, "bindtabindex"))
    BindTabIndex(ParseInt(v, -1));
  else
    CButtonUI::SetAttribute(n, v);
}
void COptionUI::PaintBkColor(HDC hDC) {
  if (m_bSelected && m_dwSelectedBkColor)
    CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(m_dwSelectedBkColor));
  else
    CButtonUI::PaintBkColor(hDC);
}
void COptionUI::PaintStatusImage(HDC hDC) {
  bool drawn = false;
  if (m_bSelected) {
    if ((m_uButtonState & UISTATE_HOT) && !m_sSelectedHotImage.IsEmpty()) drawn = DrawImage(hDC, m_sSelectedHotImage);
    if (!drawn && !m_sSelectedImage.IsEmpty()) drawn = DrawImage(hDC, m_sSelectedImage);
  }
  if (!drawn) CButtonUI::PaintStatusImage(hDC);
  if (m_bSelected && !m_sSelectedForeImage.IsEmpty()) DrawImage(hDC, m_sSelectedForeImage);
}
void COptionUI::PaintText(HDC hDC) {
  if (m_bSelected && m_dwSelectedTextColor && IsEnabled())
    PaintTextWith(hDC, m_dwSelectedTextColor);
  else
    CButtonUI::PaintText(hDC);
}

const char* CCheckBoxUI::GetClass() const { return "CheckBoxUI"; }
void* CCheckBoxUI::GetInterface(const char* n) { return Is(n, "CheckBox") ? this : COptionUI::GetInterface(n); }

// ---- edit ----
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
void CEditUI::SetReadOnly(bool b) {
  m_bReadOnly = b;
  Invalidate();
}
void CEditUI::SetPasswordMode(bool b) {
  m_bPasswordMode = b;
  Invalidate();
}
void CEditUI::SetMinMaxNumber(int nMin, int nMax) {
  m_nMinNumber = std::min(nMin, nMax);
  m_nMaxNumber = std::max(nMin, nMax);
  m_bBounded = true;
}
void CEditUI::SetSel(int start, int end) {
  int n = static_cast<int>(SplitUtf8(m_sText.str()).size());
  m_bSelAll = start == 0 && (end < 0 || end >= n) && n > 0;
  m_nCaret = (end < 0 || end > n) ? n : end;
}
void CEditUI::UserEdit(const std::string& text, int caret) {
  if (text == m_sText.str()) return;
  m_sText = text;
  m_nCaret = caret;
  Invalidate();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}
void CEditUI::ApplyNumberBounds() {
  if (!m_bBounded || !m_bDigitsOnly || m_sText.IsEmpty()) return;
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
  if (Is(n, "readonly"))
    SetReadOnly(ParseBool(v));
  else if (Is(n, "numberonly"))
    SetNumberOnly(ParseBool(v));
  else if (Is(n, "password"))
    SetPasswordMode(ParseBool(v));
  else if (Is(n, "maxchar"))
    SetMaxChar(static_cast<UINT>(std::max(0, ParseInt(v, 255))));
  else if (Is(n, "minnum"))
    SetMinMaxNumber(ParseInt(v), m_bBounded ? m_nMaxNumber : INT32_MAX);
  else if (Is(n, "maxnum"))
    SetMinMaxNumber(m_bBounded ? m_nMinNumber : INT32_MIN, ParseInt(v));
  else if (Is(n, "prompttext"))
    SetPromptText(v);
  else if (Is(n, "prompttextcolor"))
    m_dwPromptColor = ParseColor(v);
  else
    CLabelUI::SetAttribute(n, v);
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

// ---- progress ----
const char* CProgressUI::GetClass() const { return "ProgressUI"; }
void* CProgressUI::GetInterface(const char* n) { return Is(n, "Progress") ? this : CLabelUI::GetInterface(n); }
void CProgressUI::SetHorizontal(bool b) {
  m_bHorizontal = b;
  Invalidate();
}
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
  if (Is(n, "hor"))
    SetHorizontal(ParseBool(v));
  else if (Is(n, "min"))
    SetMinValue(ParseInt(v));
  else if (Is(n, "max"))
    SetMaxValue(ParseInt(v));
  else if (Is(n, "value"))
    SetValue(ParseInt(v));
  else
    CLabelUI::SetAttribute(n, v);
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

// ---- slider ----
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
  if (Is(n, "thumbimage"))
    SetThumbImage(v);
  else if (Is(n, "thumbhotimage"))
    SetThumbHotImage(v);
  else if (Is(n, "thumbpushedimage"))
    SetThumbPushedImage(v);
  else if (Is(n, "thumbsize"))
    SetThumbSize(ParseSize(v));
  else if (Is(n, "step"))
    SetChangeStep(ParseInt(v, 1));
  else
    CProgressUI::SetAttribute(n, v);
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

// ---- colour palette ----
namespace {
DWORD HsvToArgb(double h, double s, double v) {
  h = std::fmod(h, 360.0);
  if (h < 0) h += 360;
  double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  int seg = static_cast<int>(h / 60) % 6;
  switch (seg) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  auto to = [m](double v2) { return static_cast<DWORD>(std::lround((v2 + m) * 255)); };
  return 0xFF000000u | (to(r) << 16) | (to(g) << 8) | to(b);
}
}  // namespace

const char* CColorPaletteUI::GetClass() const { return "ColorPaletteUI"; }
void* CColorPaletteUI::GetInterface(const char* n) {
  return Is(n, "ColorPalette") ? this : CControlUI::GetInterface(n);
}
void CColorPaletteUI::SetSelectColor(DWORD c) {
  m_dwSelectColor = c | 0xFF000000u;
  Invalidate();
}
DWORD CColorPaletteUI::ColorAtPoint(POINT pt) const {
  int w = std::max(1, m_rcItem.width() - 1), h = std::max(1, m_rcItem.height() - 1);
  double fx = std::clamp(static_cast<double>(pt.x - m_rcItem.left) / w, 0.0, 1.0);
  double fy = std::clamp(static_cast<double>(pt.y - m_rcItem.top) / h, 0.0, 1.0);
  return HsvToArgb(fx * 360.0, 1.0 - fy, 1.0);
}
void CColorPaletteUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled() && PtInRect(m_rcItem, event.ptMouse)) {
        m_bDragging = true;
        SetSelectColor(ColorAtPoint(event.ptMouse));
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_bDragging) SetSelectColor(ColorAtPoint(event.ptMouse));
      return;
    case UIEVENT_BUTTONUP:
      if (m_bDragging) {
        m_bDragging = false;
        SetSelectColor(ColorAtPoint(event.ptMouse));
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_COLORCHANGED, m_dwSelectColor);
      }
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}
void CColorPaletteUI::PaintBkImage(HDC hDC) {
  int w = m_rcItem.width(), h = m_rcItem.height();
  if (w <= 0 || h <= 0) return;
  if (!m_pField || m_pField->width != w || m_pField->height != h) {
    m_pField = std::make_unique<UiImage>();
    m_pField->name = "colorpalette";
    m_pField->width = w;
    m_pField->height = h;
    m_pField->pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        m_pField->pixels[static_cast<size_t>(y) * w + x] = ColorAtPoint(POINT{m_rcItem.left + x, m_rcItem.top + y});
  }
  hDC->DrawImage(*m_pField, RECT{0, 0, w, h}, m_rcItem, 255);
  CControlUI::PaintBkImage(hDC);
}

// ---- animated picture ----
CGifAnimUI::CGifAnimUI() = default;
CGifAnimUI::~CGifAnimUI() {
  if (m_pManager) m_pManager->KillTimer(this, kFrameTimer);
}
const char* CGifAnimUI::GetClass() const { return "GifAnimUI"; }
void* CGifAnimUI::GetInterface(const char* n) { return Is(n, "GifAnim") ? this : CControlUI::GetInterface(n); }
void CGifAnimUI::DoInit() {
  if (m_bAutoPlay) PlayGif();
}
void CGifAnimUI::SetFrames(const char* list) {
  m_frames.clear();
  std::string s = list ? list : "";
  size_t p = 0;
  while (p <= s.size()) {
    size_t sc = s.find(';', p);
    std::string f = s.substr(p, sc == std::string::npos ? std::string::npos : sc - p);
    if (!f.empty()) m_frames.emplace_back(f);
    if (sc == std::string::npos) break;
    p = sc + 1;
  }
  m_nFrame = 0;
  Invalidate();
}
void CGifAnimUI::PlayGif() {
  if (m_bPlaying || m_frames.size() < 2 || !m_pManager) return;
  m_bPlaying = m_pManager->SetTimer(this, kFrameTimer, static_cast<UINT>(m_nInterval));
}
void CGifAnimUI::PauseGif() {
  if (m_pManager) m_pManager->KillTimer(this, kFrameTimer);
  m_bPlaying = false;
}
void CGifAnimUI::StopGif() {
  PauseGif();
  m_nFrame = 0;
  Invalidate();
}
void CGifAnimUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kFrameTimer) {
    if (!m_frames.empty()) m_nFrame = (m_nFrame + 1) % static_cast<int>(m_frames.size());
    Invalidate();
    // Armed again on every frame: a window may kill the timer ids it does not know of its own.
    if (m_bPlaying && m_pManager) m_pManager->SetTimer(this, kFrameTimer, static_cast<UINT>(m_nInterval));
    return;
  }
  CControlUI::DoEvent(event);
}
void CGifAnimUI::SetAttribute(const char* n, const char* v) {
  if (Is(n, "frames"))
    SetFrames(v);
  else if (Is(n, "interval"))
    SetInterval(ParseInt(v, 100));
  else if (Is(n, "autoplay"))
    m_bAutoPlay = ParseBool(v);
  else
    CControlUI::SetAttribute(n, v);
}
void CGifAnimUI::PaintBkImage(HDC hDC) {
  CControlUI::PaintBkImage(hDC);
  if (!m_frames.empty()) DrawImage(hDC, m_frames[static_cast<size_t>(m_nFrame) % m_frames.size()]);
}

}  // namespace DuiLib
