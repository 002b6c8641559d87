#include "platform/ui/control.h"

#include "platform/ui/attribute_table.h"
#include "platform/ui/controls_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/trace.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/resource.h"

namespace DuiLib {
using controls_detail::SetShown;

DWORD ParseColor(const char* value) {
  if (!value) return 0;
  while (*value == ' ') ++value;
  const char* digits = value;
  if (*digits == '#')
    ++digits;
  else if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits += 2;
  size_t n = std::strlen(digits);
  if (n == 0 || n > 8) return 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(digits, &end, 16);
  if (!end || *end != '\0') return 0;
  DWORD c = static_cast<DWORD>(v);
  if (n <= 6) c |= 0xFF000000u;
  return c;
}

namespace {
// A number of a layout attribute as an int; one that does not fit is refused rather than cut to
// its low bits (4294967396 is not 100).
bool FitsInt(long v, bool overflowed, const char* value) {
  if (!overflowed && v >= INT_MIN && v <= INT_MAX) return true;
  kavulo::DebugTrace("number out of range in \"%s\" refused", value);
  return false;
}

bool Placeable(long v, const char* value) {
  if (v >= -kMaxLayoutValue && v <= kMaxLayoutValue) return true;
  kavulo::DebugTrace("layout value \"%s\" cannot be placed; refused", value);
  return false;
}
}  // namespace

RECT ParseRect(const char* value) {
  int v[4] = {0, 0, 0, 0};
  const char* p = value ? value : "";
  for (int i = 0; i < 4 && *p; ++i) {
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(p, &end, 10);
    if (end == p) break;
    if (!FitsInt(n, errno == ERANGE, value) || !Placeable(n, value)) return RECT{0, 0, 0, 0};
    v[i] = static_cast<int>(n);
    p = end;
    while (*p == ',' || *p == ' ') ++p;
  }
  return RECT{v[0], v[1], v[2], v[3]};
}

SIZE ParseSize(const char* value) {
  RECT r = ParseRect(value);
  return SIZE{r.left, r.top};
}

bool ParseBool(const char* value) { return value && std::strcmp(value, "true") == 0; }

bool ParseLength(const char* value, int* out) {
  if (!value || !*value) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(value, &end, 10);
  if (!end || *end != '\0' || !FitsInt(v, errno == ERANGE, value) || !Placeable(v, value)) return false;
  *out = static_cast<int>(v);
  return true;
}

int ParseInt(const char* value, int fallback) {
  if (!value || !*value) return fallback;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(value, &end, 10);
  if (!end || *end != '\0') return fallback;
  if (!FitsInt(v, errno == ERANGE, value)) return fallback;
  return static_cast<int>(v);
}

AttributeList ParseAttributeList(const char* list) {
  const std::string_view s = list ? list : "";
  AttributeList out;
  size_t p = 0;
  while (p < s.size()) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
    size_t eq = s.find('=', p);
    if (eq == std::string_view::npos || eq + 1 >= s.size()) break;
    size_t name_end = eq;
    while (name_end > p && s[name_end - 1] == ' ') --name_end;
    size_t q = eq + 1;
    while (q < s.size() && s[q] == ' ') ++q;
    if (q >= s.size() || (s[q] != '"' && s[q] != '\'')) break;
    char quote = s[q];
    size_t end = s.find(quote, q + 1);
    if (end == std::string_view::npos) break;
    out.emplace_back(s.substr(p, name_end - p), s.substr(q + 1, end - q - 1));
    p = end + 1;
  }
  return out;
}

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // A control kept after its window went (removed without being destroyed) outlives its manager.
  if (m_pManager && CPaintManagerUI::IsAlive(m_pManager)) m_pManager->ReapObjects(this);
}

const CDuiString& CControlUI::GetName() const { return m_sName; }
void CControlUI::SetName(const char* pstrName) {
  m_sName = pstrName ? pstrName : "";
  if (m_pManager && CPaintManagerUI::IsAlive(m_pManager)) m_pManager->IndexControl(this);
}
const char* CControlUI::GetClass() const { return "ControlUI"; }
void* CControlUI::GetInterface(const char* pstrName) {
  if (pstrName && std::strcmp(pstrName, "Control") == 0) return this;
  return nullptr;
}
UINT CControlUI::GetControlFlags() const { return 0; }
bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

CPaintManagerUI* CControlUI::GetManager() const { return m_pManager; }
void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  if (m_pManager != pManager && m_pManager && CPaintManagerUI::IsAlive(m_pManager)) m_pManager->UnindexControl(this);
  m_pManager = pManager;
  m_pParent = pParent;
  if (m_pManager) m_pManager->IndexControl(this);
  if (bInit) Init();
}
CControlUI* CControlUI::GetParent() const { return m_pParent; }

CDuiString CControlUI::GetText() const {
  if (!m_bResourceText) return m_sText;
  return CResourceManager::GetInstance().GetText(m_sText);
}
void CControlUI::SetText(const char* pstrText) {
  CDuiString t = pstrText ? pstrText : "";
  if (t == m_sText) return;
  m_sText = t;
  Invalidate();
}
void CControlUI::SetResourceText(bool bResource) {
  if (m_bResourceText == bResource) return;
  m_bResourceText = bResource;
  Invalidate();
}

void CControlUI::SetBkColor(DWORD c) {
  if (m_dwBackColor == c) return;
  m_dwBackColor = c;
  Invalidate();
}
void CControlUI::SetBorderColor(DWORD c) { SetShown(this, m_dwBorderColor, c); }
void CControlUI::SetFocusBorderColor(DWORD c) { SetShown(this, m_dwFocusBorderColor, c); }
void CControlUI::SetBorderSize(int n) { SetShown(this, m_nBorderSize, std::max(0, n)); }
void CControlUI::SetBorderRound(SIZE r) {
  if (m_cxyBorderRound.cx == r.cx && m_cxyBorderRound.cy == r.cy) return;
  m_cxyBorderRound = r;
  Invalidate();
}
void CControlUI::SetBkImage(const char* s) {
  CDuiString v = s ? s : "";
  if (v == m_sBkImage) return;
  m_sBkImage = v;
  Invalidate();
}
void CControlUI::SetForeImage(const char* s) {
  CDuiString v = s ? s : "";
  if (v == m_sForeImage) return;
  m_sForeImage = v;
  Invalidate();
}
void CControlUI::SetForeColor(DWORD c) { SetShown(this, m_dwForeColor, c); }
bool CControlUI::DrawImage(HDC hDC, const char* pStrImage, const char* pStrModify) {
  return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, pStrImage, pStrModify);
}

void CControlUI::SetIsChangerColor(bool b) { SetShown(this, m_bChangerColor, b); }
void CControlUI::SetChangerColor(DWORD c) { SetShown(this, m_dwChangerColor, c & 0xFFFFFF); }
void CControlUI::SetChangerAlpha(int a) { SetShown(this, m_nChangerAlpha, std::clamp(a, 0, 255)); }

const RECT& CControlUI::GetPos() const { return m_rcItem; }
void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  m_rcItem = rc;
  m_bUpdateNeeded = false;
  if (bNeedInvalidate) Invalidate();
}
int CControlUI::GetWidth() const { return m_rcItem.width(); }
int CControlUI::GetHeight() const { return m_rcItem.height(); }
int CControlUI::GetX() const { return m_rcItem.left; }
int CControlUI::GetY() const { return m_rcItem.top; }
int CControlUI::Scale(int v) const { return m_pManager ? m_pManager->GetDPIObj()->Scale(v) : v; }
RECT CControlUI::ScaleRect(RECT rc) const { return m_pManager ? m_pManager->GetDPIObj()->Scale(rc) : rc; }
RECT CControlUI::GetPadding() const { return ScaleRect(m_rcPadding); }
void CControlUI::SetPadding(RECT rc) {
  m_rcPadding = rc;
  NeedParentUpdate();
}
SIZE CControlUI::GetFixedXY() const { return SIZE{Scale(m_cXY.cx), Scale(m_cXY.cy)}; }
void CControlUI::SetFixedXY(SIZE s) {
  m_cXY = s;
  NeedParentUpdate();
}
int CControlUI::GetFixedWidth() const { return Scale(m_cxyFixed.cx); }
void CControlUI::SetFixedWidth(int cx) {
  if (cx < 0) return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetFixedHeight() const { return Scale(m_cxyFixed.cy); }
void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0) return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}
int CControlUI::GetMinWidth() const { return Scale(m_cxyMin.cx); }
void CControlUI::SetMinWidth(int cx) {
  if (cx >= 0) m_cxyMin.cx = cx, NeedParentUpdate();
}
int CControlUI::GetMaxWidth() const { return Scale(m_cxyMax.cx); }
void CControlUI::SetMaxWidth(int cx) {
  if (cx >= 0) m_cxyMax.cx = cx, NeedParentUpdate();
}
int CControlUI::GetMinHeight() const { return Scale(m_cxyMin.cy); }
void CControlUI::SetMinHeight(int cy) {
  if (cy >= 0) m_cxyMin.cy = cy, NeedParentUpdate();
}
int CControlUI::GetMaxHeight() const { return Scale(m_cxyMax.cy); }
void CControlUI::SetMaxHeight(int cy) {
  if (cy >= 0) m_cxyMax.cy = cy, NeedParentUpdate();
}
bool CControlUI::IsFloat() const { return m_bFloat; }
void CControlUI::SetFloat(bool b) {
  m_bFloat = b;
  NeedParentUpdate();
}
SIZE CControlUI::EstimateSize(SIZE) { return SIZE{GetFixedWidth(), GetFixedHeight()}; }

CDuiString CControlUI::GetToolTip() const {
  if (!m_bResourceText) return m_sToolTip;
  return CResourceManager::GetInstance().GetText(m_sToolTip);
}
void CControlUI::SetToolTip(const char* s) { m_sToolTip = s ? s : ""; }
CDuiString CControlUI::GetUserData() const { return m_sUserData; }
void CControlUI::SetUserData(const char* s) { m_sUserData = s ? s : ""; }
UINT_PTR CControlUI::GetTag() const { return m_pTag; }
void CControlUI::SetTag(UINT_PTR t) { m_pTag = t; }

bool CControlUI::IsVisible() const { return m_bVisible && m_bInternVisible; }
void CControlUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  bool was = IsVisible();
  m_bVisible = bVisible;
  if (m_bFocused && !bVisible) m_bFocused = false;
  if (!bVisible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
  if (IsVisible() != was) NeedParentUpdate();
}
void CControlUI::SetInternVisible(bool bVisible) {
  m_bInternVisible = bVisible;
  if (!bVisible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}
bool CControlUI::IsEnabled() const { return m_bEnabled; }
void CControlUI::SetEnabled(bool b) {
  if (m_bEnabled == b) return;
  m_bEnabled = b;
  Invalidate();
}
bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool b) { m_bMouseEnabled = b; }
bool CControlUI::IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool b) { m_bKeyboardEnabled = b; }
bool CControlUI::IsFocused() const { return m_bFocused; }
void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}
CDuiString CControlUI::GetVirtualWnd() const {
  CDuiString out;
  if (m_pParent) out = m_pParent->GetVirtualWnd();
  if (!m_sVirtualWnd.IsEmpty()) {
    if (!out.IsEmpty()) out += ".";
    out += m_sVirtualWnd.str();
  }
  return out;
}

CControlUI* CControlUI::FindControl(FINDCONTROLPROC proc, void* pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  if ((uFlags & UIFIND_HITTEST) && (!m_bMouseEnabled || !PtInRect(m_rcItem, *static_cast<POINT*>(pData))))
    return nullptr;
  return proc(this, pData);
}

void CControlUI::Invalidate() {
  if (IsVisible() && m_pManager) m_pManager->Invalidate(m_rcItem);
}
void CControlUI::NeedUpdate() {
  if (!IsVisible()) return;
  m_bUpdateNeeded = true;
  Invalidate();
  if (m_pManager) m_pManager->NeedUpdate();
}
void CControlUI::NeedParentUpdate() {
  if (m_pParent) {
    m_pParent->NeedUpdate();
    m_pParent->Invalidate();
  } else {
    NeedUpdate();
  }
  if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::Init() {
  // Once per control, however often it is attached.
  if (m_bInited) return;
  m_bInited = true;
  DoInit();
}
void CControlUI::DoInit() {}
void CControlUI::Event(TEventUI& event) { DoEvent(event); }
void CControlUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      Invalidate();
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      Invalidate();
      return;
    case UIEVENT_TIMER:
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
      return;
    case UIEVENT_CONTEXTMENU:
      if (IsContextMenuUsed() && m_pManager) {
        m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
        return;
      }
      break;
    default:
      break;
  }
  if (m_pParent) m_pParent->DoEvent(event);
}

void CControlUI::ApplyAttributeList(const char* pstrList) {
  for (const auto& [name, value] : ParseAttributeList(pstrList)) SetAttribute(name.c_str(), value.c_str());
}

namespace {
// An attribute no class of the control's chain knows (a misspelt "widht") is traced once per
// class and name: layouts built again and again (a row per device) say it once.
void TraceUnknownAttribute(const char* cls, const char* name) {
  static std::mutex mu;
  static std::set<std::pair<std::string, std::string>> seen;
  {
    std::lock_guard lock(mu);
    if (!seen.emplace(cls ? cls : "", name).second) return;
  }
  kavulo::DebugTrace("unknown attribute %s of %s", name, cls ? cls : "");
}
}  // namespace

void CControlUI::SetAttribute(const char* n, const char* v) {
  using C = CControlUI;
  static const AttributeTable<C> kAttributes = {
      {"bordersize", [](C& c, const char* v) { c.SetLengthAttribute(&C::SetBorderSize, v); }},
      {"width", [](C& c, const char* v) { c.SetLengthAttribute(&C::SetFixedWidth, v); }},
      {"height", [](C& c, const char* v) { c.SetLengthAttribute(&C::SetFixedHeight, v); }},
      {"minwidth", [](C& c, const char* v) { c.SetLengthAttribute(&C::SetMinWidth, v); }},
      {"minheight", [](C& c, const char* v) { c.SetLengthAttribute(&C::SetMinHeight, v); }},
      {"maxwidth", [](C& c, const char* v) { c.SetLengthAttribute(&C::SetMaxWidth, v); }},
      {"maxheight", [](C& c, const char* v) { c.SetLengthAttribute(&C::SetMaxHeight, v); }},
      {"pos",
       [](C& c, const char* v) {
         RECT rc = ParseRect(v);
         c.m_rcFloat = rc;
         c.m_cXY = SIZE{rc.left, rc.top};
         c.SetFixedWidth(rc.right - rc.left);
         c.SetFixedHeight(rc.bottom - rc.top);
       }},
      {"padding", [](C& c, const char* v) { c.SetPadding(ParseRect(v)); }},
      {"float", [](C& c, const char* v) { c.SetFloat(ParseBool(v)); }},
      {"name", [](C& c, const char* v) { c.SetName(v); }},
      {"text", [](C& c, const char* v) { c.SetText(v); }},
      {"resourcetext", [](C& c, const char* v) { c.SetResourceText(ParseBool(v)); }},
      {"tooltip", [](C& c, const char* v) { c.SetToolTip(v); }},
      {"userdata", [](C& c, const char* v) { c.SetUserData(v); }},
      {"tag", [](C& c, const char* v) { c.SetTag(static_cast<UINT_PTR>(ParseInt(v))); }},
      {"bkcolor", [](C& c, const char* v) { c.SetBkColor(ParseColor(v)); }},
      {"bkcolor1", [](C& c, const char* v) { c.SetBkColor(ParseColor(v)); }},
      {"forecolor", [](C& c, const char* v) { c.SetForeColor(ParseColor(v)); }},
      {"bordercolor", [](C& c, const char* v) { c.SetBorderColor(ParseColor(v)); }},
      {"focusbordercolor", [](C& c, const char* v) { c.SetFocusBorderColor(ParseColor(v)); }},
      {"borderround", [](C& c, const char* v) { c.SetBorderRound(ParseSize(v)); }},
      {"bkimage", [](C& c, const char* v) { c.SetBkImage(v); }},
      {"foreimage", [](C& c, const char* v) { c.SetForeImage(v); }},
      {"visible", [](C& c, const char* v) { c.SetVisible(ParseBool(v)); }},
      {"enabled", [](C& c, const char* v) { c.SetEnabled(ParseBool(v)); }},
      {"mouse", [](C& c, const char* v) { c.SetMouseEnabled(ParseBool(v)); }},
      {"keyboard", [](C& c, const char* v) { c.SetKeyboardEnabled(ParseBool(v)); }},
      {"menu", [](C& c, const char* v) { c.SetContextMenuUsed(ParseBool(v)); }},
      {"virtualwnd", [](C& c, const char* v) { c.SetVirtualWnd(v); }},
      {"colorchanger", [](C& c, const char* v) { c.SetIsChangerColor(ParseBool(v)); }},
      {"changercolor", [](C& c, const char* v) { c.SetChangerColor(ParseColor(v)); }},
      {"changeralpha", [](C& c, const char* v) { c.SetChangerAlpha(ParseInt(v)); }},
      {"style", [](C& c, const char* v) { c.ApplyStyle(v); }},
  };
  const char* value = v ? v : "";
  if (!kAttributes.Apply(*this, n ? n : "", value)) TraceUnknownAttribute(GetClass(), n ? n : "");
}

void CControlUI::SetLengthAttribute(void (CControlUI::*set)(int), const char* value) {
  if (int length = 0; ParseLength(value, &length)) (this->*set)(length);
}

void CControlUI::ApplyStyle(const char* value) {
  // A control styled before it joins a window can only take the styles all windows share.
  std::string shared;
  if (const AttributeList* style = m_pManager ? m_pManager->GetStyleAttributes(value) : nullptr) {
    for (const auto& [name, setting] : *style) SetAttribute(name.c_str(), setting.c_str());
  } else if (const char* shared_here = m_pManager ? m_pManager->GetStyle(value) : nullptr)
    ApplyAttributeList(shared_here);
  else if (!m_pManager && CPaintManagerUI::GetSharedStyle(value, &shared))
    ApplyAttributeList(shared.c_str());
  else
    kavulo::DebugTrace("style %s is unknown%s", value, m_pManager ? "" : " outside a window");
}

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  PaintBkColor(hDC);
  PaintBkImage(hDC);
  PaintStatusImage(hDC);
  PaintForeColor(hDC);
  PaintForeImage(hDC);
  PaintText(hDC);
  PaintBorder(hDC);
  PaintChangerColor(hDC);
}
void CControlUI::PaintBkColor(HDC hDC) {
  if (m_dwBackColor) CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(m_dwBackColor));
}
void CControlUI::PaintBkImage(HDC hDC) {
  if (!m_sBkImage.IsEmpty()) DrawImage(hDC, m_sBkImage);
}
void CControlUI::PaintStatusImage(HDC) {}
void CControlUI::PaintText(HDC) {}
void CControlUI::PaintForeColor(HDC hDC) {
  if (m_dwForeColor) CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(m_dwForeColor));
}
void CControlUI::PaintForeImage(HDC hDC) {
  if (!m_sForeImage.IsEmpty()) DrawImage(hDC, m_sForeImage);
}
void CControlUI::PaintBorder(HDC hDC) {
  DWORD color = (m_bFocused && m_dwFocusBorderColor) ? m_dwFocusBorderColor : m_dwBorderColor;
  if (m_nBorderSize > 0 && color)
    CRenderEngine::DrawRect(hDC, m_rcItem, Scale(m_nBorderSize), GetAdjustColor(color), m_cxyBorderRound.cx);
}
void CControlUI::PaintChangerColor(HDC hDC) {
  if (m_bChangerColor && m_nChangerAlpha > 0)
    CRenderEngine::DrawColor(hDC, m_rcItem, (static_cast<DWORD>(m_nChangerAlpha) << 24) | m_dwChangerColor);
}

}  // namespace DuiLib
