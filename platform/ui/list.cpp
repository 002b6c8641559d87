#include "platform/ui/list.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/attribute_table.h"
#include "platform/ui/controls_internal.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {
namespace {

using controls_detail::Is;
IListItemUI* AsItem(CControlUI* c) { return c ? static_cast<IListItemUI*>(c->GetInterface("ListItem")) : nullptr; }

}  // namespace

// ---- list ----
CListUI::CListUI() { m_bScrollable = true; }
const char* CListUI::GetClass() const { return "ListUI"; }
void* CListUI::GetInterface(const char* n) {
  if (Is(n, "List")) return this;
  if (Is(n, "ListOwner")) return static_cast<IListOwnerUI*>(this);
  return CVerticalLayoutUI::GetInterface(n);
}
UINT CListUI::GetControlFlags() const { return UIFLAG_TABSTOP; }
bool CListUI::Add(CControlUI* c) { return AddAt(c, GetCount()); }
bool CListUI::AddAt(CControlUI* c, int i) {
  if (!CVerticalLayoutUI::AddAt(c, i)) return false;
  if (IListItemUI* item = AsItem(c)) item->SetOwner(this);
  if (m_iCurSel >= i) ++m_iCurSel;
  Reindex(i);
  return true;
}
bool CListUI::Remove(CControlUI* c, bool bDoNotDestroy) {
  int i = GetItemIndex(c);
  return i >= 0 && RemoveAt(i, bDoNotDestroy);
}
bool CListUI::RemoveAt(int i, bool bDoNotDestroy) {
  if (!GetItemAt(i)) return false;
  if (!CVerticalLayoutUI::RemoveAt(i, bDoNotDestroy)) return false;
  if (i == m_iCurSel)
    m_iCurSel = -1;
  else if (i < m_iCurSel)
    --m_iCurSel;
  Reindex(i);
  return true;
}
void CListUI::RemoveAll() {
  m_iCurSel = -1;
  CVerticalLayoutUI::RemoveAll();
}
void CListUI::Reindex(int from) {
  for (int j = std::max(0, from); j < GetCount(); ++j)
    if (IListItemUI* item = AsItem(GetItemAt(j))) item->SetIndex(j);
}
bool CListUI::SelectItem(int iIndex, bool bTriggerEvent, bool bTakeFocus) {
  if (iIndex == m_iCurSel && GetSelectItems().size() <= 1) return true;
  if (iIndex >= GetCount()) return false;
  int old = m_iCurSel;
  for (int i = 0; i < GetCount(); ++i)
    if (IListItemUI* item = AsItem(GetItemAt(i)); item && item->IsSelected()) item->Select(false, false);
  m_iCurSel = -1;
  if (iIndex < 0) return true;
  IListItemUI* item = AsItem(GetItemAt(iIndex));
  if (!item) return false;
  if (!item->Select(true, false)) return false;
  m_iCurSel = iIndex;
  EnsureVisible(iIndex);
  if (bTakeFocus) SetFocus();
  if (bTriggerEvent && m_pManager)
    m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), old);
  return true;
}
bool CListUI::SelectItemActivate(int iIndex) {
  if (!SelectItem(iIndex, true, true)) return false;
  CControlUI* c = GetItemAt(iIndex);
  return c && c->Activate();
}
void CListUI::UnSelectAllItems() {
  for (int i = 0; i < GetCount(); ++i)
    if (IListItemUI* item = AsItem(GetItemAt(i))) item->Select(false, false);
  m_iCurSel = -1;
}
void CListUI::SetMultiSelect(bool b) {
  m_bMultiSelect = b;
  if (!b && m_iCurSel >= 0) {
    int cur = m_iCurSel;
    m_iCurSel = -1;
    SelectItem(cur, false);
  }
}
bool CListUI::SelectMultiItem(int iIndex, bool bTakeFocus) {
  if (!m_bMultiSelect) return SelectItem(iIndex, true, bTakeFocus);
  IListItemUI* item = AsItem(GetItemAt(iIndex));
  if (!item) return false;
  if (item->IsSelected()) return true;
  if (!item->Select(true, false)) return false;
  int old = m_iCurSel;
  m_iCurSel = iIndex;
  EnsureVisible(iIndex);
  if (bTakeFocus) SetFocus();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(iIndex), old);
  return true;
}
bool CListUI::UnSelectItem(int iIndex) {
  IListItemUI* item = AsItem(GetItemAt(iIndex));
  if (!item || !item->IsSelected()) return false;
  item->Select(false, false);
  if (m_iCurSel == iIndex) {
    auto rest = GetSelectItems();
    m_iCurSel = rest.empty() ? -1 : rest.back();
  }
  return true;
}
std::vector<int> CListUI::GetSelectItems() const {
  std::vector<int> out;
  for (int i = 0; i < GetCount(); ++i)
    if (IListItemUI* item = AsItem(GetItemAt(i)); item && item->IsSelected()) out.push_back(i);
  return out;
}

void CListUI::EnsureVisible(int iIndex) {
  CControlUI* c = GetItemAt(iIndex);
  if (!c) return;
  RECT in = InnerRect();
  const RECT& rc = c->GetPos();
  SIZE pos = m_szScrollPos;
  if (rc.top < in.top)
    pos.cy -= in.top - rc.top;
  else if (rc.bottom > in.bottom)
    pos.cy += rc.bottom - in.bottom;
  SetScrollPos(pos);
}
void CListUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN && IsKeyboardEnabled()) {
    switch (event.chKey) {
      case VK_UP:
        SelectItem(std::max(0, m_iCurSel - 1), true, true);
        return;
      case VK_DOWN:
        SelectItem(std::min(GetCount() - 1, m_iCurSel + 1), true, true);
        return;
      case VK_HOME:
        SelectItem(0, true, true);
        return;
      case VK_END:
        SelectItem(GetCount() - 1, true, true);
        return;
      case VK_RETURN:
        if (CControlUI* c = GetItemAt(m_iCurSel)) c->Activate();
        return;
      default:
        break;
    }
  }
  CVerticalLayoutUI::DoEvent(event);
}
void CListUI::SetAttribute(const char* n, const char* v) {
  using C = CListUI;
  static const AttributeTable<C> kAttributes = {
      {"itemselectedbkcolor", [](C& c, const char* v) { c.m_dwSelectedBkColor = ParseColor(v); }},
      {"itemhotbkcolor", [](C& c, const char* v) { c.m_dwHotBkColor = ParseColor(v); }},
      {"itemdisabledbkcolor", [](C& c, const char* v) { c.m_dwDisabledBkColor = ParseColor(v); }},
      {"itemhotimage", [](C& c, const char* v) { c.m_sHotImage = v ? v : ""; }},
      {"itemtextcolor", [](C& c, const char* v) { c.m_dwItemTextColor = ParseColor(v); }},
      {"itemselectedtextcolor", [](C& c, const char* v) { c.m_dwSelectedTextColor = ParseColor(v); }},
      {"itemfont", [](C& c, const char* v) { c.m_iItemFont = ParseInt(v, -1); }},
      {"multiselect", [](C& c, const char* v) { c.SetMultiSelect(ParseBool(v)); }},
  };
  if (!kAttributes.Apply(*this, n, v)) CVerticalLayoutUI::SetAttribute(n, v);
}

// ---- rows ----
void CListElementBase::SetOwner(CControlUI* pOwner) {
  m_pOwnerCtl = pOwner;
  m_pOwner = pOwner ? static_cast<IListOwnerUI*>(pOwner->GetInterface("ListOwner")) : nullptr;
}
bool CListElementBase::SelectRow(CControlUI* self, bool bSelect, bool bTriggerEvent) {
  if (!self->IsEnabled()) return false;
  if (bSelect == m_bSelected) return true;
  m_bSelected = bSelect;
  if (bSelect && m_pOwner && bTriggerEvent) m_pOwner->SelectItem(m_iIndex, true);
  self->Invalidate();
  return true;
}
bool CListElementBase::ActivateRow(CControlUI* self) {
  if (!self->CControlUI::Activate()) return false;
  if (CPaintManagerUI* pm = self->GetManager()) pm->SendNotify(self, DUI_MSGTYPE_ITEMACTIVATE);
  return true;
}

namespace {
CListUI* AsList(CControlUI* owner) { return owner ? static_cast<CListUI*>(owner->GetInterface("List")) : nullptr; }

void DrawRowBk(CControlUI* row, CListElementBase& base, HDC hDC, const RECT& rcItem, DWORD own) {
  CListUI* list = AsList(base.GetOwner());
  DWORD c = own;
  bool hot = !base.IsSelected() && base.IsHot();
  if (list && !row->IsEnabled() && list->GetItemDisabledBkColor())
    c = list->GetItemDisabledBkColor();
  else if (list && base.IsSelected() && list->GetItemSelectedBkColor())
    c = list->GetItemSelectedBkColor();
  else if (list && hot && list->GetItemHotBkColor())
    c = list->GetItemHotBkColor();
  if (c) CRenderEngine::DrawColor(hDC, rcItem, row->GetAdjustColor(c));
  if (list && hot && !list->GetHotItemImage().IsEmpty())
    CRenderEngine::DrawImageString(hDC, row->GetManager(), rcItem, rcItem, list->GetHotItemImage());
}
}  // namespace

CListLabelElementUI::CListLabelElementUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER; }
const char* CListLabelElementUI::GetClass() const { return "ListLabelElementUI"; }
void* CListLabelElementUI::GetInterface(const char* n) {
  if (Is(n, "ListLabelElement") || Is(n, "ListElement")) return this;
  if (Is(n, "ListItem")) return static_cast<IListItemUI*>(this);
  return CLabelUI::GetInterface(n);
}
UINT CListLabelElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }
bool CListLabelElementUI::Select(bool bSelect, bool bTriggerEvent) { return SelectRow(this, bSelect, bTriggerEvent); }
bool CListLabelElementUI::Activate() { return ActivateRow(this); }

// Shared row behaviour for both row kinds.
template <typename Row>
static bool RowEvent(Row* row, CControlUI* self, CListElementBase& base, TEventUI& event, IListOwnerUI* owner,
                     UINT& state) {
  CPaintManagerUI* pm = self->GetManager();
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
      if (self->IsEnabled() && owner) {
        CListUI* list = base.GetOwner() ? static_cast<CListUI*>(base.GetOwner()->GetInterface("List")) : nullptr;
        if (list && list->IsMultiSelect() && (event.wKeyState & MK_CONTROL)) {
          if (base.IsSelected())
            list->UnSelectItem(base.GetIndex());
          else
            list->SelectMultiItem(base.GetIndex(), true);
        } else {
          owner->SelectItem(base.GetIndex(), true, true);
        }
        self->Invalidate();
      }
      return true;
    case UIEVENT_BUTTONUP:
      if (self->IsEnabled() && pm) {
        pm->SendNotify(self, DUI_MSGTYPE_ITEMCLICK);
        if (auto* combo = base.GetOwner() ? static_cast<CComboUI*>(base.GetOwner()->GetInterface("Combo")) : nullptr)
          combo->CloseDrop();
      }
      return true;
    case UIEVENT_DBLCLICK:
      if (self->IsEnabled()) {
        row->Activate();
        self->Invalidate();
      }
      return true;
    case UIEVENT_KEYDOWN:
      if (self->IsEnabled() && event.chKey == VK_RETURN) {
        row->Activate();
        self->Invalidate();
        return true;
      }
      if (owner) owner->DoEvent(event);
      return true;
    case UIEVENT_MOUSEMOVE:
      return true;
    case UIEVENT_MOUSEENTER:
      if (self->IsEnabled()) {
        state |= UISTATE_HOT;
        self->Invalidate();
      }
      return true;
    case UIEVENT_MOUSELEAVE:
      if (state & UISTATE_HOT) {
        state &= ~UISTATE_HOT;
        self->Invalidate();
      }
      return true;
    default:
      return false;
  }
}

void CListLabelElementUI::DoEvent(TEventUI& event) {
  if (!RowEvent(this, this, *this, event, m_pOwner, m_uButtonState)) CLabelUI::DoEvent(event);
}
SIZE CListLabelElementUI::EstimateSize(SIZE avail) {
  SIZE sz = CLabelUI::EstimateSize(avail);
  if (sz.cy == 0) sz.cy = CRenderEngine::GetTextSize(m_pManager, "Xg", m_iFont).cy + 8;
  return sz;
}
void CListLabelElementUI::PaintBkColor(HDC hDC) { DrawItemBk(hDC, m_rcItem); }
void CListLabelElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
  DrawRowBk(this, *this, hDC, rcItem, m_dwBackColor);
}
void CListLabelElementUI::PaintText(HDC hDC) {
  CListUI* list = AsList(m_pOwnerCtl);
  DWORD c = m_dwTextColor;
  if (list && !c) c = list->GetItemTextColor();
  if (list && m_bSelected && list->GetItemSelectedTextColor()) c = list->GetItemSelectedTextColor();
  PaintTextWith(hDC, c);
}

const char* CListContainerElementUI::GetClass() const { return "ListContainerElementUI"; }
void* CListContainerElementUI::GetInterface(const char* n) {
  if (Is(n, "ListContainerElement") || Is(n, "ListElement")) return this;
  if (Is(n, "ListItem")) return static_cast<IListItemUI*>(this);
  return CHorizontalLayoutUI::GetInterface(n);
}
UINT CListContainerElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }
bool CListContainerElementUI::Select(bool bSelect, bool bTriggerEvent) {
  return SelectRow(this, bSelect, bTriggerEvent);
}
bool CListContainerElementUI::Activate() { return ActivateRow(this); }
void CListContainerElementUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pOwner)
      m_pOwner->DoEvent(event);
    else
      CHorizontalLayoutUI::DoEvent(event);
    return;
  }
  if (!RowEvent(this, this, *this, event, m_pOwner, m_uButtonState)) CHorizontalLayoutUI::DoEvent(event);
}
void CListContainerElementUI::PaintBkColor(HDC hDC) { DrawItemBk(hDC, m_rcItem); }
void CListContainerElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
  DrawRowBk(this, *this, hDC, rcItem, m_dwBackColor);
}

// ---- combo ----
class CComboEditUI : public CEditUI {
 public:
  explicit CComboEditUI(CComboUI* combo) : combo_(combo) {}
  void DoEvent(TEventUI& event) override {
    if (event.Type == UIEVENT_KEYDOWN && event.chKey == VK_RETURN) {
      if (m_pManager) m_pManager->SendNotify(combo_, DUI_MSGTYPE_ITEMEDITRETURN);
      return;
    }
    CEditUI::DoEvent(event);
  }

 private:
  CComboUI* combo_;
};

CComboUI::CComboUI() {}
CComboUI::~CComboUI() { delete m_pEdit; }
const char* CComboUI::GetClass() const { return "ComboUI"; }
void* CComboUI::GetInterface(const char* n) {
  if (Is(n, "Combo")) return this;
  if (Is(n, "ListOwner")) return static_cast<IListOwnerUI*>(this);
  return CContainerUI::GetInterface(n);
}
UINT CComboUI::GetControlFlags() const { return UIFLAG_TABSTOP; }
bool CComboUI::Activate() {
  if (!CControlUI::Activate()) return false;
  m_bDropped = !m_bDropped;
  if (m_bDropped && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
  Invalidate();
  return true;
}
bool CComboUI::Add(CControlUI* c) { return AddAt(c, GetCount()); }
bool CComboUI::AddAt(CControlUI* c, int i) {
  if (!CContainerUI::AddAt(c, i)) return false;
  if (IListItemUI* item = AsItem(c)) item->SetOwner(this);
  if (m_iCurSel >= i) ++m_iCurSel;
  for (int j = i; j < GetCount(); ++j)
    if (IListItemUI* it = AsItem(GetItemAt(j))) it->SetIndex(j);
  return true;
}
bool CComboUI::Remove(CControlUI* c, bool bDoNotDestroy) {
  int i = GetItemIndex(c);
  return i >= 0 && RemoveAt(i, bDoNotDestroy);
}
bool CComboUI::RemoveAt(int i, bool bDoNotDestroy) {
  if (!CContainerUI::RemoveAt(i, bDoNotDestroy)) return false;
  if (i == m_iCurSel)
    m_iCurSel = -1;
  else if (i < m_iCurSel)
    --m_iCurSel;
  for (int j = i; j < GetCount(); ++j)
    if (IListItemUI* it = AsItem(GetItemAt(j))) it->SetIndex(j);
  return true;
}
void CComboUI::RemoveAll() {
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
}
bool CComboUI::SelectItem(int iIndex, bool bTriggerEvent, bool) {
  if (iIndex == m_iCurSel) return true;
  if (iIndex >= GetCount()) return false;
  int old = m_iCurSel;
  if (old >= 0)
    if (IListItemUI* item = AsItem(GetItemAt(old))) item->Select(false, false);
  m_iCurSel = -1;
  if (iIndex < 0) return true;
  IListItemUI* item = AsItem(GetItemAt(iIndex));
  if (!item || !item->Select(true, false)) return false;
  m_iCurSel = iIndex;
  if (m_pEdit) m_pEdit->SetText(GetItemAt(iIndex)->GetText());
  Invalidate();
  if (bTriggerEvent && m_pManager)
    m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), old);
  return true;
}
CDuiString CComboUI::GetText() const {
  if (m_pEdit) return m_pEdit->GetText();
  CControlUI* c = GetItemAt(m_iCurSel);
  return c ? c->GetText() : CDuiString();
}
void CComboUI::SetEditable(bool b) {
  if (b == (m_pEdit != nullptr)) return;
  if (b) {
    m_pEdit = new CComboEditUI(this);
    m_pEdit->SetManager(m_pManager, this, false);
    if (m_pManager) m_pManager->InitControls(m_pEdit, this);
  } else {
    delete m_pEdit;
    m_pEdit = nullptr;
  }
  NeedUpdate();
}
void CComboUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  if (m_pEdit) m_pEdit->SetManager(pManager, this, bInit);
  CContainerUI::SetManager(pManager, pParent, bInit);
}
void CComboUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled() && PtInRect(m_rcItem, event.ptMouse)) Activate();
      return;
    case UIEVENT_BUTTONUP:
    case UIEVENT_MOUSEMOVE:
      return;
    case UIEVENT_KEYDOWN:
      if (event.chKey == VK_UP) {
        SelectItem(std::max(0, m_iCurSel - 1));
        return;
      }
      if (event.chKey == VK_DOWN) {
        SelectItem(std::min(GetCount() - 1, m_iCurSel + 1));
        return;
      }
      break;
    case UIEVENT_SCROLLWHEEL: {
      bool up = static_cast<int16_t>(HIWORD(event.wParam)) > 0;
      SelectItem(up ? std::max(0, m_iCurSel - 1) : std::min(GetCount() - 1, m_iCurSel + 1));
      return;
    }
    default:
      break;
  }
  CControlUI::DoEvent(event);
}
void CComboUI::SetAttribute(const char* n, const char* v) {
  using C = CComboUI;
  static const AttributeTable<C> kAttributes = {
      {"editable", [](C& c, const char* v) { c.SetEditable(ParseBool(v)); }},
      {"textcolor", [](C& c, const char* v) { c.m_dwTextColor = ParseColor(v); }},
      {"font", [](C& c, const char* v) { c.m_iFont = ParseInt(v, -1); }},
      {"textpadding", [](C& c, const char* v) { c.m_rcTextPadding = ParseRect(v); }},
      // Known and ignored, so that they are not traced as unknown.
      {"dropbox", [](C&, const char*) {}},
      {"dropboxsize", [](C&, const char*) {}},
      {"itemfont", [](C&, const char*) {}},
      {"itemtextcolor", [](C&, const char*) {}},
  };
  if (!kAttributes.Apply(*this, n, v)) CContainerUI::SetAttribute(n, v);
}
void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (m_pEdit) {
    RECT pad = ScaleRect(m_rcTextPadding);
    m_pEdit->SetPos(RECT{rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom}, false);
  }
}
CControlUI* CComboUI::FindControl(FINDCONTROLPROC proc, void* pData, UINT uFlags) {
  if (uFlags & UIFIND_HITTEST) {
    if (m_pEdit)
      if (CControlUI* r = m_pEdit->FindControl(proc, pData, uFlags)) return r;
    return CControlUI::FindControl(proc, pData, uFlags);
  }
  if (m_pEdit)
    if (CControlUI* r = m_pEdit->FindControl(proc, pData, uFlags)) return r;
  return CContainerUI::FindControl(proc, pData, uFlags);
}
void CComboUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  CControlUI::DoPaint(hDC, rcPaint);
  if (m_pEdit) m_pEdit->DoPaint(hDC, rcPaint);
}
void CComboUI::PaintText(HDC hDC) {
  if (m_pEdit) return;
  CDuiString t = GetText();
  if (t.IsEmpty()) return;
  RECT pad = ScaleRect(m_rcTextPadding);
  RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right, m_rcItem.bottom - pad.bottom};
  CRenderEngine::DrawText(hDC, m_pManager, rc, t, m_dwTextColor ? m_dwTextColor : 0xFF000000, m_iFont,
                          DT_SINGLELINE | DT_VCENTER);
}

}  // namespace DuiLib
