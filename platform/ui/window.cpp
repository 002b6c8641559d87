#include "platform/ui/window.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/trace.h"
#include "platform/os/window.h"
#include "platform/ui/icons.h"
#include "platform/ui/resource.h"
#include "platform/ui/screen.h"

namespace DuiLib {
namespace {
std::mutex g_objects_mu;
std::map<HWND, CWindowWnd*>& Objects() {
  static std::map<HWND, CWindowWnd*> m;
  return m;
}

// KAVULO_SNAPSHOT=file.png: the program writes a picture of its first top-level window to that
// file a while after the window first shows (once its devices had time to appear), then runs on.
constexpr uintptr_t kSnapshotTimer = 0x534E4150;
constexpr int kSnapshotDelayMs = 2000;
std::atomic<bool> g_snapshot_armed{false};

const char* SnapshotPath() {
  const char* path = std::getenv("KAVULO_SNAPSHOT");
  return path && *path ? path : nullptr;
}
}  // namespace

CWindowWnd* CWindowWnd::FromHandle(HWND hWnd) {
  std::lock_guard lock(g_objects_mu);
  auto it = Objects().find(hWnd);
  return it == Objects().end() ? nullptr : it->second;
}
CWindowWnd* CWindowWnd::FindByClass(const char* class_name) {
  std::vector<CWindowWnd*> mine;
  {
    std::lock_guard lock(g_objects_mu);
    for (auto& [h, w] : Objects())
      if (os::IsWindowOfCurrentThread(h)) mine.push_back(w);
  }
  for (CWindowWnd* w : mine)
    if (class_name && std::string(w->WindowClass()) == class_name) return w;
  return nullptr;
}
bool CWindowWnd::IsZoomed() const { return m_hWnd && os::IsZoomed(m_hWnd); }
bool CWindowWnd::IsIconic() const { return m_hWnd && os::IsIconic(m_hWnd); }

CWindowWnd::CWindowWnd() = default;
CWindowWnd::~CWindowWnd() {
  {
    std::lock_guard lock(g_objects_mu);
    for (auto it = Objects().begin(); it != Objects().end();)
      it = it->second == this ? Objects().erase(it) : std::next(it);
  }
  // A window object going away with its window still alive must not leave a procedure behind
  // that points at it.
  if (m_hWnd && os::IsWindow(m_hWnd)) {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    m_bFinalPending = false;
    m_nDepth = 1 << 20;  // no OnFinalMessage from a half-destroyed object
    os::DestroyWindow(h);
  }
}

HWND CWindowWnd::Create(HWND hwndParent, const char* pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx,
                        int cy, void*) {
  if (m_hWnd && os::IsWindow(m_hWnd)) return m_hWnd;
  SelectScreenFromEnvironment();
  os::CreateParams p;
  p.parent = hwndParent;
  p.class_name = WindowClass();
  p.title = pstrName ? pstrName : "";
  p.style = dwStyle;
  p.ex_style = dwExStyle;
  p.rect = RECT{x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y, 0, 0};
  p.rect.right = p.rect.left + (cx == CW_USEDEFAULT ? 0 : cx);
  p.rect.bottom = p.rect.top + (cy == CW_USEDEFAULT ? 0 : cy);
  m_dwStyle = dwStyle;
  m_dwExStyle = dwExStyle;
  m_bCreating = true;
  HWND h = os::CreateWindowObject(p, [this](HWND hw, UINT m, WPARAM w, LPARAM l) { return WndProc(hw, m, w, l); });
  m_bCreating = false;
  if (!h) {
    m_hWnd = nullptr;
    kavulo::DebugTrace("window %s was not created", p.class_name.c_str());
  }
  return h;
}
HWND CWindowWnd::Create(HWND hwndParent, const char* pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                        void* hMenu) {
  return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.width(), rc.height(), hMenu);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (!m_hWnd) return;
  os::ShowWindow(
      m_hWnd, bShow ? (bTakeFocus ? os::ShowCommand::Show : os::ShowCommand::ShowNoActivate) : os::ShowCommand::Hide);
}
int CWindowWnd::ShowModal() {
  HWND h = m_hWnd;
  if (!h || !os::IsWindow(h)) return -1;
  os::ShowWindow(h, os::ShowCommand::Show);
  // `this` may be deleted inside the loop; only the handle is used from here on.
  return os::RunModalLoop(h);
}
void CWindowWnd::Close(UINT nRet) {
  if (m_hWnd) os::PostMessage(m_hWnd, os::WM_CLOSE, nRet, 0);
}
void CWindowWnd::SetIcon(UINT nRes) {
  m_nIcon = nRes;
  IScreen* screen = GetScreen();
  if (!screen || !m_hWnd) return;
  std::vector<UiImage> sizes = IconPictures(nRes);
  if (sizes.empty())
    kavulo::DebugTrace("icon %u has no pictures; the desktop's own stands in", nRes);
  else
    screen->SetIcon(m_hWnd, sizes);
}

void CWindowWnd::CenterWindow() {
  if (m_hWnd) os::CenterWindow(m_hWnd);
}
void CWindowWnd::ResizeClient(int cx, int cy) {
  if (!m_hWnd) return;
  RECT rc;
  os::GetWindowRect(m_hWnd, &rc);
  if (cx < 0) cx = rc.width();
  if (cy < 0) cy = rc.height();
  os::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
}
LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? os::SendMessage(m_hWnd, uMsg, wParam, lParam) : 0;
}
bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return m_hWnd && os::PostMessage(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND h = m_hWnd ? m_hWnd : m_hDeadWnd;
  if (uMsg == os::WM_CLOSE) os::EndModalLoop(h, static_cast<int>(wParam));
  return os::DefWindowProc(h, uMsg, wParam, lParam);
}
void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CWindowWnd::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd && uMsg == os::WM_CREATE) {
    m_hWnd = hWnd;
    std::lock_guard lock(g_objects_mu);
    Objects()[hWnd] = this;
  }
  ++m_nDepth;
  LRESULT r = HandleMessage(uMsg, wParam, lParam);
  // A window that goes without a close code (destroyed by its owner or its own code) ends its
  // modal loop with 0, as a cancel; a code given to Close before stays.
  if (uMsg == os::WM_DESTROY) os::EndModalLoop(hWnd, 0);
  if (uMsg == os::WM_NCDESTROY) {
    {
      std::lock_guard lock(g_objects_mu);
      Objects().erase(hWnd);
    }
    m_hDeadWnd = hWnd;
    m_hWnd = nullptr;
    m_bFinalPending = true;
  }
  if (--m_nDepth == 0 && m_bFinalPending) {
    m_bFinalPending = false;
    // A window refused while being created never reached its caller: the object stays theirs.
    if (m_bCreating) return r;
    OnFinalMessage(hWnd);  // may delete this
  }
  return r;
}

// ---- WindowImplBase ----
DUI_BEGIN_MESSAGE_MAP(WindowImplBase, CNotifyPump)
DUI_ON_MSGTYPE(DuiLib::DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

WindowImplBase::WindowImplBase() = default;
WindowImplBase::~WindowImplBase() {
  // The resource manager must not ask a window that is gone for texts.
  CResourceManager::GetInstance().ForgetTextQueryInterface(this);
}

void WindowImplBase::OnFinalMessage(HWND) {
  m_pm.RemoveNotifier(this);
  m_pm.RemoveMessageFilter(this);
}
void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }
void WindowImplBase::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  CDuiString name = msg.pSender->GetName();
  if (name == "closebtn")
    Close(0);
  else if (name == "minbtn")
    SendMessage(os::WM_SYSCOMMAND, os::SC_MINIMIZE, 0);
  else if (name == "maxbtn")
    SendMessage(os::WM_SYSCOMMAND, os::SC_MAXIMIZE, 0);
  else if (name == "restorebtn")
    SendMessage(os::WM_SYSCOMMAND, os::SC_RESTORE, 0);
}
void WindowImplBase::FollowDpiChange(WPARAM wParam, LPARAM lParam) {
  m_pm.SetDPI(LOWORD(wParam));
  m_pm.ResetDPIAssets();
  if (const auto* suggested = reinterpret_cast<const RECT*>(lParam))
    os::SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top, suggested->width(), suggested->height(),
                     os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
}
CControlUI* WindowImplBase::CreateControl(const char*) { return nullptr; }
const char* WindowImplBase::QueryControlText(const char*, const char*) { return nullptr; }
LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool&) {
  if (uMsg == os::WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) return ResponseDefaultKeyEvent(wParam);
  return 0;
}
LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_ESCAPE) {
    Close(0);
    return 1;
  }
  return 0;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = true;
  m_pm.Init(m_hWnd, WindowClass());
  CDuiString folder = GetSkinFolder();
  CDuiString skin = folder.IsEmpty() ? SkinFileName() : folder + ("/" + SkinFileName().str());
  CDialogBuilder builder;
  CControlUI* root = builder.Create(skin, STRINGorID(""), this, &m_pm);
  if (!root) {
    kavulo::DebugTrace("%s: skin %s could not be built", WindowClass(), skin.GetData());
    return -1;
  }
  m_pm.AddNotifier(this);
  m_pm.AddMessageFilter(this);
  m_pm.AttachDialog(root);
  SIZE init = m_pm.GetInitSize();
  RECT rc;
  os::GetWindowRect(m_hWnd, &rc);
  if ((rc.width() == 0 || rc.height() == 0) && init.cx > 0 && init.cy > 0)
    os::SetWindowPos(m_hWnd, nullptr, 0, 0, init.cx, init.cy, os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  os::GetWindowRect(m_hWnd, &rc);
  m_pm.SetClientSize(SIZE{rc.width(), rc.height()});
  InitWindow();
  return 0;
}
LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnMouseHover(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = true;
  return wParam == 0 ? 1 : 0;
}
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = true;
  return 0;
}
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = true;
  return 0;
}
LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool& bHandled) {
  bHandled = true;
  // Screen coordinates in; the caption rectangle of the skin is relative to the window.
  RECT rc;
  if (!m_hWnd || !os::GetWindowRect(m_hWnd, &rc)) return HTCLIENT;
  int x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))) - rc.left;
  int y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))) - rc.top;
  RECT caption = m_pm.GetCaptionRect();
  if (x >= caption.left && x < rc.width() - caption.right && y >= caption.top && y < caption.bottom) {
    POINT pt{x, y};
    CControlUI* hit = m_pm.FindControl(pt);
    // Buttons and other active controls in the caption stay clickable.
    if (!hit || std::string(hit->GetClass()).find("Button") == std::string::npos) return HTCAPTION;
  }
  return HTCLIENT;
}
LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The window's own handlers change the tree too (a device gone, a page rebuilt) and may set
  // off notifications whose handlers remove the very control that sent them.
  CPaintManagerUI::DispatchScope scope(m_pm);
  if (uMsg == os::WM_SHOWWINDOW && wParam == 1 && !os::GetParent(m_hWnd) && SnapshotPath() &&
      !g_snapshot_armed.exchange(true))
    os::SetTimer(m_hWnd, kSnapshotTimer, kSnapshotDelayMs);
  if (uMsg == os::WM_TIMER && wParam == kSnapshotTimer) {
    os::KillTimer(m_hWnd, kSnapshotTimer);
    const char* path = SnapshotPath();
    if (path && m_pm.RenderToPng(path))
      kavulo::DebugTrace("snapshot of the window written to %s", path);
    else
      std::fprintf(stderr, "The picture of the window could not be written to %s\n", path ? path : "");
    return 0;
  }
  LRESULT lRes = 0;
  bool bHandled = true;
  switch (uMsg) {
    case os::WM_CREATE:
      lRes = OnCreate(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_CLOSE:
      lRes = OnClose(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_DESTROY:
      lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_SIZE:
      lRes = OnSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_GETMINMAXINFO:
      lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_SYSCOMMAND:
      lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_KEYDOWN:
      lRes = OnKeyDown(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_KILLFOCUS:
      lRes = OnKillFocus(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_SETFOCUS:
      lRes = OnSetFocus(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_LBUTTONDOWN:
      lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_LBUTTONUP:
      lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_MOUSEMOVE:
      lRes = OnMouseMove(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSEHOVER:
      lRes = OnMouseHover(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCACTIVATE:
      lRes = OnNcActivate(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCCALCSIZE:
      lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCPAINT:
      lRes = OnNcPaint(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCHITTEST:
      lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
      break;
    default:
      bHandled = false;
      break;
  }
  if (bHandled) return lRes;
  lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return lRes;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace DuiLib
