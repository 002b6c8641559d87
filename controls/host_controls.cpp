#include "controls/host_controls.h"

#include <cstring>

#include "platform/ui/builder.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {

// ---- Hosted window ----

const char* CWndUI::GetClass() const { return "Wnd"; }
void* CWndUI::GetInterface(const char* pstrName) {
  if (pstrName && std::strcmp(pstrName, "Wnd") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

void CWndUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  PlaceChildWindow();
}
void CWndUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  PlaceChildWindow();
}
void CWndUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  PlaceChildWindow();
}

void CWndUI::Attach(HWND hWnd) {
  m_hWnd = hWnd;
  PlaceChildWindow();
}

HWND CWndUI::Detach() {
  HWND h = m_hWnd;
  m_hWnd = nullptr;
  return h;
}

void CWndUI::PlaceChildWindow() {
  if (!m_hWnd || !os::IsWindow(m_hWnd)) return;
  if (m_pManager) {
    RECT rc = m_rcItem;
    HWND paint = m_pManager->GetPaintWindow();
    if (paint && os::GetParent(m_hWnd) != paint) {
      os::Rect screen;
      if (os::GetWindowRect(paint, &screen)) OffsetRect(&rc, screen.left, screen.top);
    }
    os::SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                     os::SWP_NOACTIVATE | os::SWP_NOZORDER);
  }
  os::ShowWindow(m_hWnd, IsVisible() ? os::ShowCommand::Show : os::ShowCommand::Hide);
}

// ---- Combo row ----

CComboEditContainerElementUI::~CComboEditContainerElementUI() { RemoveAll(); }

const char* CComboEditContainerElementUI::GetClass() const { return "ComboEditContainerElement"; }
void* CComboEditContainerElementUI::GetInterface(const char* pstrName) {
  if (pstrName && std::strcmp(pstrName, "ComboEditContainerElement") == 0) return this;
  return CListContainerElementUI::GetInterface(pstrName);
}
UINT CComboEditContainerElementUI::GetControlFlags() const { return CListContainerElementUI::GetControlFlags(); }

void CComboEditContainerElementUI::DoInit() {
  CDialogBuilder builder;
  CControlUI* content = builder.Create(STRINGorID(kItemLayout), STRINGorID(""), nullptr, m_pManager, nullptr);
  RemoveAll();
  if (content) Add(content);
  if (m_pManager) {
    m_pText1 = m_pManager->FindSubControlByName(this, "text1");
    m_pText2 = m_pManager->FindSubControlByName(this, "text2");
    m_pDelayEdit = m_pManager->FindSubControlByName(this, "delay_edit");
  }
}

void CComboEditContainerElementUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_KEYDOWN:
      if (IsEnabled() && event.chKey == VK_RETURN) {
        Activate();
        Invalidate();
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
        return;
      }
      break;
    case UIEVENT_TIMER:
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
      return;
    case UIEVENT_CONTEXTMENU:
      if (IsContextMenuUsed() && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
      return;
    default:
      break;
  }
  // Selection, click, activation and hover as every row of a list.
  CListContainerElementUI::DoEvent(event);
}

void CComboEditContainerElementUI::SetAttribute(const char* pstrName, const char* pstrValue) {
  if (pstrName && (std::strcmp(pstrName, "normalimage") == 0 || std::strcmp(pstrName, "hotimage") == 0 ||
                   std::strcmp(pstrName, "selectedimage") == 0)) {
    return;
  }
  CContainerUI::SetAttribute(pstrName, pstrValue);
}

void CComboEditContainerElementUI::PaintStatusImage(HDC) {}

void CComboEditContainerElementUI::Notify(TNotifyUI&) {}

}  // namespace DuiLib
