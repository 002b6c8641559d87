#include "platform/ui/tray.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/ui/paint_manager.h"
#include "platform/ui/status_notifier.h"

namespace DuiLib {
namespace {
std::mutex g_mu;
std::vector<CTrayIcon*>& Icons() {
  static std::vector<CTrayIcon*> v;
  return v;
}
}  // namespace

CTrayIcon::CTrayIcon() = default;
CTrayIcon::~CTrayIcon() { DeleteTrayIcon(); }

void CTrayIcon::CreateTrayIcon(HWND hWnd, UINT uIDResource, const char* lpszToolTip, UINT uMessage) {
  DeleteTrayIcon();
  if (!hWnd) return;
  m_hWnd = hWnd;
  m_uID = uIDResource;
  m_uMessage = uMessage == 0 ? UIMSG_TRAYICON : uMessage;
  m_sToolTip = lpszToolTip ? lpszToolTip : "";
  m_bEnabled = true;
  if (IsStatusNotifierTrayOn())
    m_pBusItem = StatusNotifierItem::Create(m_hWnd, m_uID, m_uMessage, m_sToolTip.str(), MenuEntries());
  std::lock_guard lock(g_mu);
  Icons().push_back(this);
}
void CTrayIcon::DeleteTrayIcon() {
  if (!m_bEnabled) return;
  m_bEnabled = false;
  m_pBusItem.reset();
  std::lock_guard lock(g_mu);
  auto& v = Icons();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
bool CTrayIcon::SetTooltipText(const char* text) {
  if (!m_bEnabled) return false;
  m_sToolTip = text ? text : "";
  if (m_pBusItem) m_pBusItem->SetToolTip(m_sToolTip.str());
  return true;
}
void CTrayIcon::SetMenuLayout(const char* xml, const MenuCheckInfo& checks) {
  m_sMenuXml = xml ? xml : "";
  m_MenuChecks = checks;
  if (m_pBusItem)
    if (auto entries = MenuEntries()) m_pBusItem->SetMenu(std::move(*entries));
}
std::optional<std::vector<MenuEntry>> CTrayIcon::MenuEntries() const {
  if (m_sMenuXml.empty()) return std::nullopt;
  return ReadMenuEntries(m_sMenuXml, &m_MenuChecks);
}
void CTrayIcon::ReloadMenus() {
  std::lock_guard lock(g_mu);
  for (CTrayIcon* t : Icons())
    if (t->m_pBusItem)
      if (auto entries = t->MenuEntries()) t->m_pBusItem->SetMenu(std::move(*entries));
}
bool CTrayIcon::RaiseMouseEvent(UINT uMouseMsg) {
  if (!m_bEnabled) return false;
  return os::PostMessage(m_hWnd, m_uMessage, m_uID, static_cast<LPARAM>(uMouseMsg));
}
CTrayIcon* CTrayIcon::FindForWindow(HWND hWnd) {
  std::lock_guard lock(g_mu);
  for (CTrayIcon* t : Icons())
    if (t->m_hWnd == hWnd) return t;
  return nullptr;
}

}  // namespace DuiLib
