#include "platform/ui/menu.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/core/trace.h"
#include "platform/os/window.h"
#include "platform/ui/builder.h"
#include "platform/ui/controls_internal.h"

namespace DuiLib {
namespace {

using controls_detail::Is;

std::mutex g_menus_mu;
std::vector<CMenuWnd*>& Menus() {
  static std::vector<CMenuWnd*> v;
  return v;
}

CMenuWnd* MenuOf(CPaintManagerUI* pm) {
  std::lock_guard lock(g_menus_mu);
  for (CMenuWnd* m : Menus())
    if (&m->GetPaintManager() == pm) return m;
  return nullptr;
}

CControlUI* CreateMenuControl(const char* cls) {
  if (Is(cls, "Menu")) return new CMenuUI;
  if (Is(cls, "MenuElement")) return new CMenuElementUI;
  return nullptr;
}

class MenuClasses : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(const char* cls) override { return CreateMenuControl(cls); }
};

}  // namespace

std::vector<MenuEntry> ReadMenuEntries(STRINGorID xml, const MenuCheckInfo* checks) {
  MenuClasses classes;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root(builder.Create(xml, STRINGorID(""), &classes));
  auto* list = root ? static_cast<CContainerUI*>(root->GetInterface("Container")) : nullptr;
  if (!list) {
    kavulo::DebugTrace("menu %s cannot be read: %s", xml.str().c_str(), builder.GetLastErrorMessage().c_str());
    return {};
  }
  std::vector<MenuEntry> entries;
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* item = static_cast<CMenuElementUI*>(list->GetItemAt(i)->GetInterface("MenuElement"));
    if (!item) continue;
    MenuEntry e;
    e.name = item->GetName().str();
    e.user_data = item->GetUserData().str();
    e.text = item->GetText().str();
    e.enabled = item->IsEnabled();
    e.visible = item->IsOwnVisible();
    e.check_item = item->IsCheckItem();
    if (e.check_item && checks) {
      auto it = checks->find(item->GetName());
      e.checked = it != checks->end() && it->second;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

bool PostMenuCommand(HWND owner, MenuCmd cmd) {
  MenuCmd* rec = CPaintManagerUI::NewPtr(std::move(cmd));
  if (owner && os::PostMessage(owner, UIMSG_MENUCLICK, reinterpret_cast<WPARAM>(rec), 0)) return true;
  kavulo::DebugTrace("menu item %s has no owner to go to", rec->szName.GetData());
  CPaintManagerUI::DeletePtr(rec);
  return false;
}

const char* CMenuUI::GetClass() const { return "MenuUI"; }
void* CMenuUI::GetInterface(const char* n) { return Is(n, "Menu") ? this : CListUI::GetInterface(n); }

const char* CMenuElementUI::GetClass() const { return "MenuElementUI"; }
void* CMenuElementUI::GetInterface(const char* n) {
  return Is(n, "MenuElement") ? this : CListContainerElementUI::GetInterface(n);
}
void CMenuElementUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_BUTTONUP) {
    CListContainerElementUI::DoEvent(event);
    if (PtInRect(m_rcItem, event.ptMouse)) Activate();
    return;
  }
  CListContainerElementUI::DoEvent(event);
}
bool CMenuElementUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (CMenuWnd* menu = MenuOf(m_pManager)) menu->Choose(this);
  return true;
}
void CMenuElementUI::SetAttribute(const char* n, const char* v) {
  if (Is(n, "checkbox") || Is(n, "checkitem"))
    m_bCheckItem = ParseBool(v);
  else if (Is(n, "textcolor"))
    m_dwTextColor = ParseColor(v);
  else
    CListContainerElementUI::SetAttribute(n, v);
}
bool CMenuElementUI::GetChecked() const {
  CMenuWnd* menu = MenuOf(m_pManager);
  if (!m_bCheckItem || !menu || !menu->GetMenuCheckInfo()) return false;
  auto it = menu->GetMenuCheckInfo()->find(GetName());
  return it != menu->GetMenuCheckInfo()->end() && it->second;
}
void CMenuElementUI::SetChecked(bool bCheck) {
  CMenuWnd* menu = MenuOf(m_pManager);
  if (!m_bCheckItem || !menu || !menu->GetMenuCheckInfo()) return;
  (*menu->GetMenuCheckInfo())[GetName()] = bCheck;
  Invalidate();
}
void CMenuElementUI::PaintText(HDC hDC) {
  CDuiString t = GetText();
  if (t.IsEmpty()) return;
  RECT rc = m_rcItem;
  rc.left += Scale(GetChecked() ? 24 : 12);
  CRenderEngine::DrawText(hDC, m_pManager, rc, t, m_dwTextColor ? m_dwTextColor : 0xFF000000, -1,
                          DT_SINGLELINE | DT_VCENTER);
}

CMenuWnd::CMenuWnd() {
  std::lock_guard lock(g_menus_mu);
  Menus().push_back(this);
}
CMenuWnd::~CMenuWnd() {
  std::lock_guard lock(g_menus_mu);
  auto& v = Menus();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
std::vector<CMenuWnd*> CMenuWnd::GetOpenMenus() {
  std::lock_guard lock(g_menus_mu);
  std::vector<CMenuWnd*> out;
  for (CMenuWnd* m : Menus())
    if (m->GetHWND() && os::IsWindow(m->GetHWND())) out.push_back(m);
  return out;
}

bool CMenuWnd::Init(CMenuElementUI*, STRINGorID xml, POINT point, CPaintManagerUI* pMainPaintManager,
                    MenuCheckInfo* pMenuCheckInfo, DWORD dwAlignment) {
  if (m_hWnd && os::IsWindow(m_hWnd)) DestroyMenu();
  m_xml = xml.str();
  m_point = point;
  m_dwAlignment = dwAlignment;
  m_hOwner = pMainPaintManager ? pMainPaintManager->GetPaintWindow() : nullptr;
  m_pMenuCheckInfo = pMenuCheckInfo;
  if (!Create(m_hOwner, "menu", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST)) return false;
  // The menu's size: the layout's, else the items' heights under a default width.
  CControlUI* root = m_pm.GetRoot();
  SIZE sz = m_pm.GetInitSize();
  if (root && (sz.cx <= 0 || sz.cy <= 0)) {
    int w = root->GetFixedWidth() > 0 ? root->GetFixedWidth() : m_pm.GetDPIObj()->Scale(160);
    int h = 0;
    if (auto* list = static_cast<CContainerUI*>(root->GetInterface("Container"))) {
      RECT in = list->GetInset();
      h = in.top + in.bottom;
      for (int i = 0; i < list->GetCount(); ++i) {
        CControlUI* item = list->GetItemAt(i);
        if (!item->IsOwnVisible()) continue;
        RECT pad = item->GetPadding();
        h += (item->GetFixedHeight() > 0 ? item->GetFixedHeight() : m_pm.GetDPIObj()->Scale(28)) + pad.top + pad.bottom;
      }
    }
    sz = SIZE{w, std::max(h, 1)};
  }
  int x = (dwAlignment & eMenuAlignment_Right) ? point.x - sz.cx : point.x;
  int y = (dwAlignment & eMenuAlignment_Bottom) ? point.y - sz.cy : point.y;
  RECT work = os::GetWorkArea();
  if (work.width() > 0 && work.height() > 0) {
    x = std::clamp(x, work.left, std::max(work.left, work.right - sz.cx));
    y = std::clamp(y, work.top, std::max(work.top, work.bottom - sz.cy));
  }
  os::SetWindowPos(m_hWnd, os::HWND_TOPMOST, x, y, sz.cx, sz.cy, os::SWP_SHOWWINDOW);
  m_pm.SetClientSize(sz);
  os::SetForegroundWindow(m_hWnd);
  return true;
}

void CMenuWnd::DestroyMenu() {
  if (m_hWnd && os::IsWindow(m_hWnd)) os::DestroyWindow(m_hWnd);
}

void CMenuWnd::Choose(CMenuElementUI* pItem) {
  if (!pItem) return;
  MenuCmd cmd;
  cmd.szName = pItem->GetName();
  cmd.szUserData = pItem->GetUserData();
  cmd.szText = pItem->GetText();
  if (pItem->IsCheckItem() && m_pMenuCheckInfo) {
    bool now = !pItem->GetChecked();
    pItem->SetChecked(now);
    cmd.bChecked = now;
  }
  PostMenuCommand(m_hOwner, std::move(cmd));
  Close(0);
}

CControlUI* CMenuWnd::CreateControl(const char* cls) { return CreateMenuControl(cls); }

void CMenuWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  if (m_bAutoDelete) delete this;
}

LRESULT CMenuWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;
  // A menu goes away when the user turns to another window.
  if (uMsg == os::WM_ACTIVATE && wParam == 0) Close(0);
  return 0;
}

LRESULT CMenuWnd::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_ESCAPE) {
    Close(0);
    return 1;
  }
  if (wParam == VK_RETURN) {
    if (auto* list = m_pm.GetRoot() ? static_cast<CListUI*>(m_pm.GetRoot()->GetInterface("List")) : nullptr) {
      if (CControlUI* item = list->GetItemAt(list->GetCurSel())) item->Activate();
    }
    return 1;
  }
  return 0;
}

}  // namespace DuiLib
