// Options (radio buttons of a group, or toggles) and check boxes.
#include "platform/ui/controls.h"

#include "platform/ui/attribute_table.h"
#include "platform/ui/controls_internal.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {
using namespace controls_detail;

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

void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_bSelected)
    m_uButtonState |= UISTATE_SELECTED;
  else
    m_uButtonState &= ~UISTATE_SELECTED;
  if (m_bSelected && !m_sGroupName.IsEmpty() && m_pManager) {
    for (CControlUI* c : m_pManager->FindOptionGroup(m_sGroupName)) {
      auto* o = static_cast<COptionUI*>(c->GetInterface("Option"));
      if (o && o != this && o->IsSelected()) o->Selected(false, false);
    }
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
void COptionUI::SetGroup(const char* g) {
  SetAndRedraw(this, m_sGroupName, g);
  if (m_pManager && CPaintManagerUI::IsAlive(m_pManager)) m_pManager->IndexOptionGroup(this, m_sGroupName);
}
void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  CButtonUI::SetManager(pManager, pParent, false);
  // Known by its group before its own start, which may select it.
  if (m_pManager) m_pManager->IndexOptionGroup(this, m_sGroupName);
  if (bInit) Init();
}
void COptionUI::SetSelectedImage(const char* s) { SetAndRedraw(this, m_sSelectedImage, s); }
void COptionUI::SetSelectedHotImage(const char* s) { SetAndRedraw(this, m_sSelectedHotImage, s); }
void COptionUI::SetSelectedForeImage(const char* s) { SetAndRedraw(this, m_sSelectedForeImage, s); }
void COptionUI::SetAttribute(const char* n, const char* v) {
  using C = COptionUI;
  static const AttributeTable<C> kAttributes = {
      {"group", [](C& c, const char* v) { c.SetGroup(v); }},
      {"selected", [](C& c, const char* v) { c.Selected(ParseBool(v), false); }},
      {"selectedimage", [](C& c, const char* v) { c.SetSelectedImage(v); }},
      {"selectedhotimage", [](C& c, const char* v) { c.SetSelectedHotImage(v); }},
      {"selectedforeimage", [](C& c, const char* v) { c.SetSelectedForeImage(v); }},
      {"foreselectedimage", [](C& c, const char* v) { c.SetSelectedForeImage(v); }},
      {"selectedbkcolor", [](C& c, const char* v) { c.SetSelectedBkColor(ParseColor(v)); }},
      {"selectedtextcolor", [](C& c, const char* v) { c.SetSelectedTextColor(ParseColor(v)); }},
      {"bindtablayoutname", [](C& c, const char* v) { c.BindTabLayoutName(v); }},
      {"bindtabindex", [](C& c, const char* v) { c.BindTabIndex(ParseInt(v, -1)); }},
  };
  if (!kAttributes.Apply(*this, n, v)) CButtonUI::SetAttribute(n, v);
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

}  // namespace DuiLib
