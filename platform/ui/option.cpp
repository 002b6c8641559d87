// Options (radio buttons of a group, or toggles) and check boxes.
#include "platform/ui/controls.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

namespace {
// Every selected option of a group, with its group, across all windows. Selecting an option walks
// the whole tree for the others of its group only when one of them is selected somewhere: most
// selections (a group whose other member was just deselected, a new page's tabs) need no walk
// of thousands of controls.
struct SelectedOptions {
  std::mutex mu;
  std::vector<std::pair<const COptionUI*, std::string>> options;
};
SelectedOptions& Selections() {
  static auto* s = new SelectedOptions;  // options may outlive static destruction
  return *s;
}
void Track(const COptionUI* o, bool selected, const std::string& group) {
  SelectedOptions& s = Selections();
  std::lock_guard lock(s.mu);
  auto it = std::find_if(s.options.begin(), s.options.end(), [o](const auto& e) { return e.first == o; });
  if (!selected) {
    if (it != s.options.end()) s.options.erase(it);
  } else if (it == s.options.end()) {
    s.options.emplace_back(o, group);
  } else {
    it->second = group;
  }
}
bool AnotherSelectedIn(const COptionUI* self, const std::string& group) {
  SelectedOptions& s = Selections();
  std::lock_guard lock(s.mu);
  return std::any_of(s.options.begin(), s.options.end(),
                     [&](const auto& e) { return e.first != self && e.second == group; });
}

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

COptionUI::~COptionUI() {
  if (m_bSelected) Track(this, false, {});
}
void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  Track(this, m_bSelected && !m_sGroupName.IsEmpty(), m_sGroupName.str());
  if (m_bSelected)
    m_uButtonState |= UISTATE_SELECTED;
  else
    m_uButtonState &= ~UISTATE_SELECTED;
  if (m_bSelected && !m_sGroupName.IsEmpty() && m_pManager && m_pManager->GetRoot() &&
      AnotherSelectedIn(this, m_sGroupName.str())) {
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
void COptionUI::SetGroup(const char* g) {
  SetAndRedraw(this, m_sGroupName, g);
  if (m_bSelected) Track(this, !m_sGroupName.IsEmpty(), m_sGroupName.str());
}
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

}  // namespace DuiLib
