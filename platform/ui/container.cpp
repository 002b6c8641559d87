#include "platform/ui/container.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/ui/attribute_table.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {
namespace {
// A coordinate as far out as a 64-bit sum put it, held within what an int takes with room for
// the sizes still added to it.
int Coordinate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); }
}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  // The manager forgets the children before they go, so nothing points at them afterwards.
  std::vector<CControlUI*> items;
  items.swap(m_items);
  if (m_bAutoDestroy)
    for (CControlUI* c : items) delete c;
}

const char* CContainerUI::GetClass() const { return "ContainerUI"; }
void* CContainerUI::GetInterface(const char* n) {
  if (n && std::strcmp(n, "Container") == 0) return this;
  return CControlUI::GetInterface(n);
}

CControlUI* CContainerUI::GetItemAt(int i) const {
  if (i < 0 || i >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<size_t>(i)];
}
int CContainerUI::GetItemIndex(CControlUI* c) const {
  auto it = std::find(m_items.begin(), m_items.end(), c);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}
bool CContainerUI::SetItemIndex(CControlUI* c, int i) {
  int cur = GetItemIndex(c);
  if (cur < 0 || i < 0 || i >= GetCount()) return false;
  m_items.erase(m_items.begin() + cur);
  m_items.insert(m_items.begin() + i, c);
  NeedUpdate();
  return true;
}
int CContainerUI::GetCount() const { return static_cast<int>(m_items.size()); }

bool CContainerUI::Add(CControlUI* c) { return AddAt(c, GetCount()); }
bool CContainerUI::AddAt(CControlUI* c, int i) {
  if (!c || i < 0 || i > GetCount() || GetItemIndex(c) >= 0) return false;
  // In the tree before its DoInit runs, so that it can find its neighbours.
  m_items.insert(m_items.begin() + i, c);
  if (m_pManager)
    m_pManager->InitControls(c, this);
  else
    c->SetManager(nullptr, this, false);
  // A child added to a hidden container (a tab's page not shown) is hidden with it.
  c->SetInternVisible(IsVisible());
  NeedUpdate();
  if (m_pManager) m_pManager->NeedUpdate();
  return true;
}
bool CContainerUI::Remove(CControlUI* c, bool bDoNotDestroy) {
  int i = GetItemIndex(c);
  if (i < 0) return false;
  return RemoveAt(i, bDoNotDestroy);
}
bool CContainerUI::RemoveAt(int i, bool bDoNotDestroy) {
  CControlUI* c = GetItemAt(i);
  if (!c) return false;
  m_items.erase(m_items.begin() + i);
  NeedUpdate();
  if (m_pManager) m_pManager->NeedUpdate();
  if (bDoNotDestroy || !m_bAutoDestroy) return true;
  if (m_pManager && m_pManager->IsDispatching())
    m_pManager->AddDelayedCleanup(c);
  else
    delete c;
  return true;
}
void CContainerUI::RemoveAll() {
  while (!m_items.empty()) RemoveAt(GetCount() - 1);
  m_szScrollPos = SIZE{};
}

void CContainerUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SCROLLWHEEL && m_bScrollable) {
    // wParam high word: wheel delta, positive away from the user; low word: the keys held.
    const bool away = static_cast<int16_t>(HIWORD(event.wParam)) > 0;
    const SIZE range = GetScrollRange();
    // Content wider than the container scrolls sideways with Shift held, or without it where
    // nothing around scrolls down.
    if (range.cx > 0 && ((LOWORD(event.wParam) & MK_SHIFT) || (range.cy == 0 && !AncestorScrollsDown()))) {
      const int step = m_nScrollLine > 0 ? m_nScrollLine : 8;
      SetScrollPos(SIZE{m_szScrollPos.cx + (away ? -step : step), m_szScrollPos.cy});
      return;
    }
    if (range.cy > 0 || range.cx == 0) {
      if (away)
        LineUp();
      else
        LineDown();
      return;
    }
  }
  CControlUI::DoEvent(event);
}

bool CContainerUI::AncestorScrollsDown() const {
  for (CControlUI* p = GetParent(); p; p = p->GetParent()) {
    auto* c = static_cast<CContainerUI*>(p->GetInterface("Container"));
    if (c && c->m_bScrollable && c->GetScrollRange().cy > 0) return true;
  }
  return false;
}

void CContainerUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}
void CContainerUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}
void CContainerUI::SetMouseEnabled(bool b) { CControlUI::SetMouseEnabled(b); }
void CContainerUI::SetMouseChildEnabled(bool b) { m_bMouseChildEnabled = b; }

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  for (CControlUI* c : m_items) c->SetManager(pManager, this, bInit);
  CControlUI::SetManager(pManager, pParent, bInit);
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC proc, void* pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  if ((uFlags & UIFIND_HITTEST)) {
    if (!PtInRect(m_rcItem, *static_cast<POINT*>(pData))) return nullptr;
    if (!m_bMouseChildEnabled) return m_bMouseEnabled ? proc(this, pData) : nullptr;
  }
  if (uFlags & UIFIND_ME_FIRST) {
    if (CControlUI* r = CControlUI::FindControl(proc, pData, uFlags)) return r;
  }
  if (uFlags & UIFIND_TOP_FIRST) {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
      if (CControlUI* r = (*it)->FindControl(proc, pData, uFlags)) return r;
  } else {
    for (CControlUI* c : m_items)
      if (CControlUI* r = c->FindControl(proc, pData, uFlags)) return r;
  }
  if (!(uFlags & UIFIND_ME_FIRST)) return CControlUI::FindControl(proc, pData, uFlags);
  return nullptr;
}

void CContainerUI::SetAttribute(const char* n, const char* v) {
  using C = CContainerUI;
  static const AttributeTable<C> kAttributes = {
      {"inset", [](C& c, const char* v) { c.SetInset(ParseRect(v)); }},
      {"childpadding",
       [](C& c, const char* v) {
         if (int length = 0; ParseLength(v, &length)) c.SetChildPadding(length);
       }},
      {"childalign",
       [](C& c, const char* v) {
         std::string_view s = v;
         c.SetChildAlign(s == "center" ? DT_CENTER : s == "right" ? DT_RIGHT : DT_LEFT);
       }},
      {"childvalign",
       [](C& c, const char* v) {
         std::string_view s = v;
         c.SetChildVAlign(s == "vcenter" || s == "center" ? DT_VCENTER : s == "bottom" ? DT_BOTTOM : DT_TOP);
       }},
      {"mousechild", [](C& c, const char* v) { c.SetMouseChildEnabled(ParseBool(v)); }},
      {"autodestroy", [](C& c, const char* v) { c.SetAutoDestroy(ParseBool(v)); }},
      {"vscrollbar", [](C& c, const char* v) { c.m_bScrollable = c.m_bScrollable || ParseBool(v); }},
      {"hscrollbar", [](C& c, const char* v) { c.m_bScrollable = c.m_bScrollable || ParseBool(v); }},
  };
  if (!kAttributes.Apply(*this, n, v ? v : "")) CControlUI::SetAttribute(n, v);
}

RECT CContainerUI::GetInset() const { return ScaleRect(m_rcInset); }
void CContainerUI::SetInset(RECT rc) {
  m_rcInset = rc;
  NeedUpdate();
}
int CContainerUI::GetChildPadding() const { return Scale(m_iChildPadding); }
void CContainerUI::SetChildPadding(int p) {
  m_iChildPadding = std::max(0, p);
  NeedUpdate();
}
void CContainerUI::SetChildAlign(UINT a) {
  m_iChildAlign = a;
  NeedUpdate();
}
void CContainerUI::SetChildVAlign(UINT a) {
  m_iChildVAlign = a;
  NeedUpdate();
}

SIZE CContainerUI::GetScrollRange() const {
  RECT in = InnerRect();
  return SIZE{std::max(0, m_szContent.cx - in.width()), std::max(0, m_szContent.cy - in.height())};
}
void CContainerUI::SetScrollPos(SIZE pos) {
  SIZE range = GetScrollRange();
  pos.cx = std::clamp(pos.cx, 0, range.cx);
  pos.cy = std::clamp(pos.cy, 0, range.cy);
  if (pos.cx == m_szScrollPos.cx && pos.cy == m_szScrollPos.cy) return;
  m_szScrollPos = pos;
  SetPos(m_rcItem, true);
}
void CContainerUI::LineUp() {
  int step = m_nScrollLine > 0 ? m_nScrollLine : 8;
  SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy - step});
}
void CContainerUI::LineDown() {
  int step = m_nScrollLine > 0 ? m_nScrollLine : 8;
  SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy + step});
}

RECT CContainerUI::InnerRect() const {
  RECT in = GetInset();
  RECT rc = m_rcItem;
  rc.left += in.left;
  rc.top += in.top;
  rc.right -= in.right;
  rc.bottom -= in.bottom;
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

void CContainerUI::SetFloatPos(int i) {
  CControlUI* c = GetItemAt(i);
  if (!c || !c->IsFloat()) return;
  RECT f = ScaleRect(c->GetFloatPos());
  auto at = [](int origin, int offset) { return Coordinate(int64_t{origin} + offset); };
  RECT rc{at(m_rcItem.left, f.left), at(m_rcItem.top, f.top), at(m_rcItem.left, f.right), at(m_rcItem.top, f.bottom)};
  c->SetPos(rc, false);
}

void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT in = InnerRect();
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[static_cast<size_t>(i)];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    RECT pad = c->GetPadding();
    c->SetPos(RECT{in.left + pad.left, in.top + pad.top, in.right - pad.right, in.bottom - pad.bottom}, false);
  }
  m_szContent = SIZE{in.width(), in.height()};
}

void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT rcTemp;
  if (!IntersectRect(&rcTemp, rcPaint, m_rcItem)) return;
  CControlUI::DoPaint(hDC, rcPaint);
  RECT inner = InnerRect();
  RECT clip;
  if (!IntersectRect(&clip, rcTemp, inner)) return;
  hDC->PushClip(clip);
  for (CControlUI* c : m_items) {
    if (!c->IsVisible()) continue;
    RECT r;
    if (!IntersectRect(&r, clip, c->GetPos())) {
      if (!c->IsFloat()) continue;
    }
    c->DoPaint(hDC, c->IsFloat() ? rcTemp : clip);
  }
  hDC->PopClip();
}

// ---- vertical and horizontal layouts ----
namespace {

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// One axis of a line of children: the vertical one (heights, top and bottom) or the horizontal.
struct Axis {
  bool vertical;
  int& Of(SIZE& s) const { return vertical ? s.cy : s.cx; }
  int Lead(const RECT& r) const { return vertical ? r.top : r.left; }
  int Trail(const RECT& r) const { return vertical ? r.bottom : r.right; }
  int Min(const CControlUI* c) const { return vertical ? c->GetMinHeight() : c->GetMinWidth(); }
  int Max(const CControlUI* c) const { return vertical ? c->GetMaxHeight() : c->GetMaxWidth(); }
};

}  // namespace

// Children follow one another along `vertical` or across; those with no size of their own along
// it share the room the others leave, the last of them taking what the division leaves over.
void CContainerUI::LayOutInLine(bool vertical) {
  const Axis main{vertical}, cross{!vertical};
  auto align_shift = [this](Axis axis, int spare) {
    if (axis.vertical) return m_iChildVAlign == DT_VCENTER ? spare / 2 : m_iChildVAlign == DT_BOTTOM ? spare : 0;
    return m_iChildAlign == DT_CENTER ? spare / 2 : m_iChildAlign == DT_RIGHT ? spare : 0;
  };
  RECT in = InnerRect();
  SIZE avail{in.width(), in.height()};
  const int room = main.Of(avail), breadth = cross.Of(avail);
  // Sums over many children are taken in 64 bits; a child that lies beyond any screen is placed
  // at the far edge of the coordinates, not wrapped around.
  int adjustables = 0;
  int64_t fixed = 0, counted = 0;
  for (CControlUI* c : m_items) {
    if (!c->IsVisible() || c->IsFloat()) continue;
    SIZE sz = c->EstimateSize(avail);
    RECT pad = c->GetPadding();
    if (main.Of(sz) == 0)
      ++adjustables;
    else
      fixed += Clamp(main.Of(sz), main.Min(c), main.Max(c));
    fixed += main.Lead(pad) + main.Trail(pad);
    ++counted;
  }
  if (counted > 1) fixed += (counted - 1) * GetChildPadding();
  const int expand = adjustables > 0 ? static_cast<int>(std::max<int64_t>(0, (room - fixed) / adjustables)) : 0;
  const int remainder =
      adjustables > 0 ? static_cast<int>(std::max<int64_t>(0, room - fixed - int64_t{expand} * adjustables)) : 0;
  int64_t pos = int64_t{main.Lead(in)} - main.Of(m_szScrollPos);
  if (adjustables == 0 && fixed < room) pos += align_shift(main, static_cast<int>(room - fixed));
  int64_t needed = 0;
  int seen = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[static_cast<size_t>(i)];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    SIZE sz = c->EstimateSize(avail);
    RECT pad = c->GetPadding();
    int& length = main.Of(sz);
    int& width = cross.Of(sz);
    if (length == 0) length = expand + (++seen == adjustables ? remainder : 0);
    length = Clamp(length, main.Min(c), main.Max(c));
    const int cross_room = breadth - cross.Lead(pad) - cross.Trail(pad);
    if (width == 0) width = cross_room;
    width = Clamp(width, cross.Min(c), cross.Max(c));
    width = std::min(width, std::max(0, cross_room));
    const int at = cross.Lead(in) + cross.Lead(pad) + align_shift(cross, cross_room - width);
    const int start = Coordinate(pos + main.Lead(pad)), end = Coordinate(int64_t{start} + length);
    c->SetPos(vertical ? RECT{at, start, at + width, end} : RECT{start, at, end, at + width}, false);
    const int64_t step = int64_t{length} + main.Lead(pad) + main.Trail(pad) + GetChildPadding();
    pos += step;
    needed += step;
  }
  if (needed > 0) needed -= GetChildPadding();
  m_szContent = avail;
  main.Of(m_szContent) = Coordinate(needed);
}

const char* CVerticalLayoutUI::GetClass() const { return "VerticalLayoutUI"; }
void* CVerticalLayoutUI::GetInterface(const char* n) {
  if (n && std::strcmp(n, "VerticalLayout") == 0) return this;
  return CContainerUI::GetInterface(n);
}

void CVerticalLayoutUI::SetSepHeight(int iHeight) { m_iSepHeight = iHeight; }
RECT CVerticalLayoutUI::GetSeparatorRect() const {
  int h = Scale(m_iSepHeight);
  if (h >= 0) return RECT{m_rcItem.left, m_rcItem.bottom - h, m_rcItem.right, m_rcItem.bottom};
  return RECT{m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.top - h};
}
void CVerticalLayoutUI::DoEvent(TEventUI& event) {
  if (m_iSepHeight != 0 && IsEnabled()) {
    if (event.Type == UIEVENT_BUTTONDOWN && PtInRect(GetSeparatorRect(), event.ptMouse)) {
      m_uButtonState |= UISTATE_CAPTURED;
      m_ptLastMouse = event.ptMouse;
      return;
    }
    if (event.Type == UIEVENT_BUTTONUP && IsSeparatorCaptured()) {
      m_uButtonState &= ~UISTATE_CAPTURED;
      return;
    }
    if (event.Type == UIEVENT_MOUSEMOVE && IsSeparatorCaptured()) {
      int dy = event.ptMouse.y - m_ptLastMouse.y;
      m_ptLastMouse = event.ptMouse;
      int dpi = m_pManager ? m_pManager->GetDPIObj()->GetDPI() : 96;
      int cy = GetFixedHeight() + (m_iSepHeight >= 0 ? dy : -dy);
      if (cy < GetMinHeight()) cy = GetMinHeight();
      if (cy > GetMaxHeight()) cy = GetMaxHeight();
      SetFixedHeight(cy * 96 / dpi);
      return;
    }
  }
  CContainerUI::DoEvent(event);
}
void CVerticalLayoutUI::SetAttribute(const char* n, const char* v) {
  if (int length = 0; n && std::strcmp(n, "sepheight") == 0) {
    if (ParseLength(v, &length)) SetSepHeight(length);
  } else
    CContainerUI::SetAttribute(n, v);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  LayOutInLine(true);
  if (m_szScrollPos.cy > GetScrollRange().cy) {
    m_szScrollPos.cy = GetScrollRange().cy;
    SetPos(rc, bNeedInvalidate);
  }
}

const char* CHorizontalLayoutUI::GetClass() const { return "HorizontalLayoutUI"; }
void* CHorizontalLayoutUI::GetInterface(const char* n) {
  if (n && std::strcmp(n, "HorizontalLayout") == 0) return this;
  return CContainerUI::GetInterface(n);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  LayOutInLine(false);
}

const char* CTileLayoutUI::GetClass() const { return "TileLayoutUI"; }
void* CTileLayoutUI::GetInterface(const char* n) {
  if (n && std::strcmp(n, "TileLayout") == 0) return this;
  return CContainerUI::GetInterface(n);
}
void CTileLayoutUI::SetColumns(int columns) {
  m_nColumns = std::max(1, columns);
  NeedUpdate();
}
void CTileLayoutUI::SetAttribute(const char* n, const char* v) {
  if (n && std::strcmp(n, "columns") == 0)
    SetColumns(std::atoi(v ? v : "1"));
  else
    CContainerUI::SetAttribute(n, v);
}
void CTileLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const RECT in = InnerRect();
  const SIZE avail{in.width(), in.height()};
  const int cell = std::max(0, (in.width() - (m_nColumns - 1) * GetChildPadding()) / m_nColumns);
  const int64_t start = int64_t{in.top} - m_szScrollPos.cy;
  int64_t top = start, row_height = 0, needed = 0;
  int column = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[static_cast<size_t>(i)];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const SIZE sz = c->EstimateSize(avail);
    const int width = std::min(cell, sz.cx > 0 ? sz.cx : cell);
    const int height = sz.cy > 0 ? sz.cy : cell;
    const int left = in.left + column * (cell + GetChildPadding());
    const int at = Coordinate(top);
    c->SetPos(RECT{left, at, left + width, Coordinate(int64_t{at} + height)}, false);
    row_height = std::max<int64_t>(row_height, height);
    needed = std::max(needed, top + height - start);
    if (++column == m_nColumns) {
      column = 0;
      top += row_height + GetChildPadding();
      row_height = 0;
    }
  }
  m_szContent = SIZE{avail.cx, Coordinate(needed)};
  if (m_szScrollPos.cy > GetScrollRange().cy) {
    m_szScrollPos.cy = GetScrollRange().cy;
    SetPos(rc, bNeedInvalidate);
  }
}

// ---- tab layout ----
const char* CTabLayoutUI::GetClass() const { return "TabLayoutUI"; }
void* CTabLayoutUI::GetInterface(const char* n) {
  if (n && std::strcmp(n, "TabLayout") == 0) return this;
  return CContainerUI::GetInterface(n);
}
bool CTabLayoutUI::Add(CControlUI* c) { return AddAt(c, GetCount()); }
bool CTabLayoutUI::AddAt(CControlUI* c, int i) {
  if (!CContainerUI::AddAt(c, i)) return false;
  if (m_iCurSel == -1 && c->IsOwnVisible() && m_iPendingSel <= i) {
    m_iCurSel = GetItemIndex(c);
  } else {
    if (i <= m_iCurSel) ++m_iCurSel;
    c->SetVisible(false);
  }
  if (m_iPendingSel == i) {
    m_iPendingSel = -1;
    SelectItem(i, false);
  }
  return true;
}
bool CTabLayoutUI::Remove(CControlUI* c, bool bDoNotDestroy) {
  int i = GetItemIndex(c);
  if (i < 0) return false;
  bool was_current = i == m_iCurSel;
  if (!CContainerUI::Remove(c, bDoNotDestroy)) return false;
  if (was_current) {
    m_iCurSel = -1;
    if (GetCount() > 0) SelectItem(std::min(i, GetCount() - 1), false);
  } else if (i < m_iCurSel) {
    --m_iCurSel;
  }
  return true;
}
void CTabLayoutUI::RemoveAll() {
  CContainerUI::RemoveAll();
  m_iCurSel = -1;
}
bool CTabLayoutUI::SelectItem(int iIndex, bool) {
  if (iIndex < 0 || iIndex >= GetCount()) return false;
  if (iIndex == m_iCurSel) return true;
  m_iCurSel = iIndex;
  // A focused control on a page going out of view loses the focus as it is hidden; one
  // elsewhere keeps it.
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == iIndex);
  NeedUpdate();
  return true;
}
bool CTabLayoutUI::SelectItem(CControlUI* c, bool bTriggerEvent) { return SelectItem(GetItemIndex(c), bTriggerEvent); }
void CTabLayoutUI::SetAttribute(const char* n, const char* v) {
  if (n && std::strcmp(n, "selectedid") == 0) {
    int i = ParseInt(v, 0);
    if (i >= GetCount())
      m_iPendingSel = i;
    else
      SelectItem(i, false);
  } else
    CContainerUI::SetAttribute(n, v);
}

}  // namespace DuiLib
