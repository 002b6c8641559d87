#include "platform/ui/paint_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/os/cursor.h"
#include "platform/os/window.h"
#include "platform/ui/font_faces.h"
#include "platform/ui/resource.h"
#include "platform/ui/screen.h"
#include "platform/ui/tooltip.h"

namespace DuiLib {
namespace {

struct Shared {
  std::mutex mu;
  void* instance = nullptr;
  std::string instance_path;
  std::string resource_path;
  int resource_type = UILIB_FILE;
  std::vector<CPaintManagerUI*> managers;
  std::map<int, TFontInfo> fonts;
  TFontInfo default_font;
  std::map<std::string, std::string> default_attrs;
  std::atomic<bool> any_default_attrs{false};  // lets a build skip the lock for every control
  std::map<std::string, std::string> styles;
  std::map<void*, std::function<void()>> records;
};
Shared& S() {
  static Shared s;
  return s;
}

DWORD Now() {
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

CControlUI* FindByName(CControlUI* c, void* data) {
  return c->GetName().CompareNoCase(static_cast<const char*>(data)) == 0 ? c : nullptr;
}
// Names match whatever the case of their ASCII letters.
std::string FoldName(std::string_view name) {
  std::string out(name);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return out;
}
// Whether the tree walk from `top` reaches `c`: each step up must be one of its container's
// items (a control removed without being destroyed keeps its parent; one built but not yet
// added has none). A control held some other way counts as outside; the walk decides then.
bool IsInside(CControlUI* c, const CControlUI* top) {
  for (CControlUI* p = c; p;) {
    if (p == top) return true;
    CControlUI* parent = p->GetParent();
    auto* box = parent ? static_cast<CContainerUI*>(parent->GetInterface("Container")) : nullptr;
    if (!box || box->GetItemIndex(p) < 0) return false;
    p = parent;
  }
  return false;
}
CControlUI* FindHit(CControlUI* c, void*) {
  if (!c->IsMouseEnabled()) return nullptr;
  return c;
}
struct ClassSearch {
  const char* cls;
  int index;
};
CControlUI* FindByClass(CControlUI* c, void* data) {
  auto* s = static_cast<ClassSearch*>(data);
  if (std::strcmp(c->GetClass(), s->cls) != 0) return nullptr;
  return s->index-- == 0 ? c : nullptr;
}

std::string Key(const char* s) {
  std::string k = s ? s : "";
  for (auto& ch : k)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return k;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() {
  std::lock_guard lock(S().mu);
  S().managers.push_back(this);
}

CPaintManagerUI::~CPaintManagerUI() {
  RemoveAllTimers();
  m_pToolTip.reset();
  {
    std::lock_guard lock(S().mu);
    auto& v = S().managers;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  for (CControlUI* c : m_delayedCleanup) delete c;
  m_delayedCleanup.clear();
  CControlUI* root = m_pRoot;
  m_pRoot = nullptr;
  m_pFocus = m_pEventHover = m_pEventClick = nullptr;
  delete root;
}

void CPaintManagerUI::Init(HWND hWnd, const char* pstrName) {
  m_hWndPaint = hWnd;
  m_sName = pstrName ? pstrName : "";
  // A window on a display starts at the display's DPI.
  if (IScreen* screen = GetScreen(); screen && hWnd) SetDPI(screen->Dpi());
}

// ---- paths ----
void CPaintManagerUI::SetInstance(void* hInstance) {
  std::lock_guard lock(S().mu);
  S().instance = hInstance;
}
void* CPaintManagerUI::GetInstance() {
  std::lock_guard lock(S().mu);
  return S().instance;
}
CDuiString CPaintManagerUI::GetInstancePath() {
  std::lock_guard lock(S().mu);
  if (!S().instance_path.empty()) return S().instance_path;
  return kavulo::GetProgramFolder();
}
namespace {
// Callers append file and folder names straight to these paths.
std::string FolderPath(const char* p) {
  std::string path = p ? p : "";
  for (auto& ch : path)
    if (ch == '\\') ch = '/';
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}
}  // namespace
void CPaintManagerUI::SetInstancePath(const char* path) {
  std::string folder = FolderPath(path);
  std::lock_guard lock(S().mu);
  S().instance_path = folder;
}
CDuiString CPaintManagerUI::GetResourcePath() {
  std::lock_guard lock(S().mu);
  return S().resource_path;
}
void CPaintManagerUI::SetResourcePath(const char* p) {
  std::string path = FolderPath(p);
  std::lock_guard lock(S().mu);
  S().resource_path = path;
}
int CPaintManagerUI::GetResourceType() {
  std::lock_guard lock(S().mu);
  return S().resource_type;
}
void CPaintManagerUI::SetResourceType(int type) {
  if (type != UILIB_FILE) kavulo::DebugTrace("resource type %d is not supported; files are used", type);
  std::lock_guard lock(S().mu);
  S().resource_type = UILIB_FILE;
}
std::string CPaintManagerUI::ResolveResourcePath(const char* name) {
  std::string n = name ? name : "";
  for (auto& ch : n)
    if (ch == '\\') ch = '/';
  if (n.empty()) return {};
  // Names from layouts stay inside the resource folder.
  if (n.find("/../") != std::string::npos || n.rfind("../", 0) == 0 || n == "..") return {};
  if (n[0] == '/') return n;
  return GetResourcePath().str() + n;
}

// ---- tree ----
bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
  if (!pControl) return false;
  if (m_pRoot && m_pRoot != pControl) {
    CControlUI* old = m_pRoot;
    m_pRoot = nullptr;
    m_pFocus = m_pEventHover = m_pEventClick = nullptr;
    if (IsDispatching())
      AddDelayedCleanup(old);
    else
      delete old;
  }
  m_pRoot = pControl;
  m_bUpdateNeeded = true;
  m_bWindowInitSent = false;
  InitControls(pControl, nullptr);
  if (m_hWndPaint) os::PostMessage(m_hWndPaint, UIMSG_WINDOWINIT, 0, 0);
  return true;
}
bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (!pControl) return false;
  // While a part joins, its controls that come later are not in the index yet, and the starts of
  // the earlier ones may already look for them.
  ++m_nJoining;
  pControl->SetManager(this, pParent ? pParent : pControl->GetParent(), true);
  --m_nJoining;
  return true;
}
CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  if (!m_pRoot) return nullptr;
  return m_pRoot->FindControl(FindHit, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}
CControlUI* CPaintManagerUI::FindControl(const char* pstrName) const {
  if (!m_pRoot || !pstrName || !*pstrName) return nullptr;
  return FindNamed(m_pRoot, pstrName);
}
CControlUI* CPaintManagerUI::FindNamed(CControlUI* top, const char* name) const {
  const auto* known = m_names.Find(FoldName(name));
  if (!known) {
    // Every control of this window's tree joined it through SetManager and is in the index, so
    // a name it lacks is nowhere below the root, unless a part is joining right now. A part not
    // in the tree is walked.
    if (m_nJoining == 0 && (top == m_pRoot || (top->GetManager() == this && IsInside(top, m_pRoot)))) return nullptr;
  } else {
    CControlUI* only = nullptr;
    int inside = 0;
    for (CControlUI* c : *known)
      if (IsInside(c, top)) {
        only = c;
        if (++inside > 1) break;
      }
    if (inside == 1) return only;
  }
  // None inside, or several (the model pages repeat their names): the first in the tree's order.
  return top->FindControl(FindByName, const_cast<char*>(name), UIFIND_ALL);
}
CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* pParent, POINT pt) const {
  if (!pParent) pParent = m_pRoot;
  if (!pParent) return nullptr;
  return pParent->FindControl(FindHit, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}
CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, const char* pstrName) const {
  if (!pParent) pParent = m_pRoot;
  if (!pParent || !pstrName || !*pstrName) return nullptr;
  return FindNamed(pParent, pstrName);
}
CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* pParent, const char* pstrClass, int iIndex) {
  if (!pParent) pParent = m_pRoot;
  if (!pParent || !pstrClass) return nullptr;
  ClassSearch s{pstrClass, iIndex};
  return pParent->FindControl(FindByClass, &s, UIFIND_ALL);
}
void CPaintManagerUI::IndexControl(CControlUI* c) { m_names.Set(c, FoldName(c->GetName().str())); }
void CPaintManagerUI::IndexOptionGroup(CControlUI* c, const CDuiString& group) { m_optionGroups.Set(c, group.str()); }
void CPaintManagerUI::UnindexControl(CControlUI* c) {
  m_names.Drop(c);
  m_optionGroups.Drop(c);
}
std::vector<CControlUI*> CPaintManagerUI::FindOptionGroup(const CDuiString& group) const {
  std::vector<CControlUI*> out;
  if (!m_pRoot) return out;
  if (const auto* members = m_optionGroups.Find(group.str()))
    for (CControlUI* c : *members)
      if (IsInside(c, m_pRoot)) out.push_back(c);
  return out;
}
void CPaintManagerUI::ReapObjects(CControlUI* c) {
  UnindexControl(c);
  if (c == m_pFocus) m_pFocus = nullptr;
  if (c == m_pEventHover) {
    m_pEventHover = nullptr;
    HideToolTip();
  }
  if (c == m_pEventClick) m_pEventClick = nullptr;
  if (c == m_pRoot) m_pRoot = nullptr;
  KillTimer(c);
}
void CPaintManagerUI::AddDelayedCleanup(CControlUI* c) {
  if (!c) return;
  ReapObjects(c);
  // The controls inside go as quietly as when they are deleted at once: no focus or mouse
  // state is left pointing into the removed part, so hiding it sends nothing.
  auto inside = [c](CControlUI* p) {
    for (; p; p = p->GetParent())
      if (p == c) return true;
    return false;
  };
  if (inside(m_pFocus)) m_pFocus = nullptr;
  if (inside(m_pEventHover)) {
    m_pEventHover = nullptr;
    HideToolTip();
  }
  if (inside(m_pEventClick)) m_pEventClick = nullptr;
  c->SetVisible(false);
  m_delayedCleanup.push_back(c);
}
bool CPaintManagerUI::IsBeingRemoved(const CControlUI* c) const {
  for (; c; c = c->GetParent())
    if (std::find(m_delayedCleanup.begin(), m_delayedCleanup.end(), c) != m_delayedCleanup.end()) return true;
  return false;
}
void CPaintManagerUI::EndDispatch() {
  if (--m_nDispatchDepth > 0) return;
  while (!m_delayedCleanup.empty()) {
    std::vector<CControlUI*> batch;
    batch.swap(m_delayedCleanup);
    for (CControlUI* c : batch) delete c;
  }
}

// ---- layout and painting ----
void CPaintManagerUI::Invalidate() {
  ++m_nInvalidate;
  SIZE sz = GetClientSize();
  ScreenInvalidate(this, RECT{0, 0, sz.cx, sz.cy});
}
void CPaintManagerUI::Invalidate(const RECT& rcItem) {
  ++m_nInvalidate;
  // A control not yet placed (every control while a layout is built) has nothing to show again.
  if (!IsRectEmpty(rcItem)) ScreenInvalidate(this, rcItem);
}
SIZE CPaintManagerUI::GetClientSize() const {
  if (m_bClientSet) return m_szClient;
  return SIZE{m_dpi.Scale(m_szInitWindowSize.cx), m_dpi.Scale(m_szInitWindowSize.cy)};
}
void CPaintManagerUI::SetClientSize(SIZE sz) {
  m_szClient = sz;
  m_bClientSet = true;
  m_bUpdateNeeded = true;
}
SIZE CPaintManagerUI::GetInitSize() { return m_dpi.Scale(m_szInitWindowSize); }
void CPaintManagerUI::SetInitSize(int cx, int cy) {
  m_szInitWindowSize = SIZE{cx, cy};
  m_bUpdateNeeded = true;
}
RECT CPaintManagerUI::GetCaptionRect() const { return m_dpi.Scale(m_rcCaption); }
SIZE CPaintManagerUI::GetRoundCorner() const { return m_dpi.Scale(m_szRoundCorner); }
void CPaintManagerUI::UpdateLayout() {
  if (!m_pRoot) return;
  if (!m_bUpdateNeeded && !m_pRoot->IsUpdateNeeded()) return;
  m_bUpdateNeeded = false;
  SIZE sz = GetClientSize();
  m_pRoot->SetPos(RECT{0, 0, sz.cx, sz.cy}, true);
}
void CPaintManagerUI::Paint(HDC hDC, const RECT& rcPaint) {
  UpdateLayout();
  if (m_pRoot && hDC) m_pRoot->DoPaint(hDC, rcPaint);
}
void CPaintManagerUI::Paint(HDC hDC) {
  SIZE sz = GetClientSize();
  Paint(hDC, RECT{0, 0, sz.cx, sz.cy});
}
bool CPaintManagerUI::RenderToPng(const std::string& path) {
  UpdateLayout();
  SIZE sz = GetClientSize();
  if (sz.cx <= 0 || sz.cy <= 0) return false;
  CCairoCanvas canvas(sz.cx, sz.cy);
  Paint(&canvas);
  return canvas.WritePng(path);
}

// ---- notifications ----
namespace {
// Notifiers and message filters are registered once each.
template <typename T>
bool Register(std::vector<T*>& list, T* p) {
  if (!p || std::find(list.begin(), list.end(), p) != list.end()) return false;
  list.push_back(p);
  return true;
}
template <typename T>
bool Unregister(std::vector<T*>& list, T* p) {
  auto it = std::find(list.begin(), list.end(), p);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}
}  // namespace

bool CPaintManagerUI::AddNotifier(INotifyUI* p) { return Register(m_notifiers, p); }
bool CPaintManagerUI::RemoveNotifier(INotifyUI* p) { return Unregister(m_notifiers, p); }
void CPaintManagerUI::SendNotify(TNotifyUI& Msg) {
  Msg.ptMouse = m_ptLastMousePos;
  Msg.dwTimestamp = Now();
  if (Msg.pSender && Msg.sVirtualWnd.IsEmpty()) Msg.sVirtualWnd = Msg.pSender->GetVirtualWnd();
  if (m_notifyObserver) m_notifyObserver(Msg);
  ++m_nDispatchDepth;
  // A notifier may remove notifiers (or itself) while it runs; only those still registered
  // are called.
  std::vector<INotifyUI*> notifiers = m_notifiers;
  for (INotifyUI* n : notifiers) {
    if (std::find(m_notifiers.begin(), m_notifiers.end(), n) == m_notifiers.end()) continue;
    n->Notify(Msg);
  }
  EndDispatch();
}
void CPaintManagerUI::SendNotify(CControlUI* pControl, const char* pstrMessage, WPARAM wParam, LPARAM lParam) {
  TNotifyUI msg;
  msg.pSender = pControl;
  msg.sType = pstrMessage ? pstrMessage : "";
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg);
}
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* p) { return Register(m_filters, p); }
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* p) { return Unregister(m_filters, p); }

// ---- focus and events ----
void CPaintManagerUI::DispatchEvent(CControlUI* c, TEventUI& event) {
  if (!c) return;
  event.pSender = c;
  event.dwTimestamp = Now();
  ++m_nDispatchDepth;
  c->Event(event);
  EndDispatch();
}
void CPaintManagerUI::SetFocus(CControlUI* pControl) {
  if (pControl == m_pFocus) return;
  if (m_pFocus) {
    CControlUI* old = m_pFocus;
    m_pFocus = nullptr;
    TEventUI e;
    e.Type = UIEVENT_KILLFOCUS;
    e.wParam = reinterpret_cast<WPARAM>(pControl);
    DispatchEvent(old, e);
  }
  if (pControl && pControl->GetManager() == this && pControl->IsVisible() && pControl->IsEnabled()) {
    m_pFocus = pControl;
    TEventUI e;
    e.Type = UIEVENT_SETFOCUS;
    DispatchEvent(pControl, e);
  }
}
void CPaintManagerUI::SetHover(CControlUI* c, POINT pt) {
  if (c == m_pEventHover) return;
  HideToolTip();
  if (m_pEventHover) {
    TEventUI e;
    e.Type = UIEVENT_MOUSELEAVE;
    e.ptMouse = pt;
    CControlUI* old = m_pEventHover;
    m_pEventHover = nullptr;
    DispatchEvent(old, e);
    if (c && IsBeingRemoved(c)) c = nullptr;
  }
  m_pEventHover = c;
  if (c) {
    TEventUI e;
    e.Type = UIEVENT_MOUSEENTER;
    e.ptMouse = pt;
    DispatchEvent(c, e);
  }
  // Only a control that has something to say arms the timer: moving over the rest costs nothing.
  if (m_hWndPaint && m_pEventHover && !m_pEventHover->GetToolTip().IsEmpty())
    os::SetTimer(m_hWndPaint, kToolTipTimerId, m_iHoverTime);
}

// ---- tooltips ----
void CPaintManagerUI::ShowToolTip() {
  CControlUI* c = m_pEventHover;
  if (!c || !m_hWndPaint || !c->IsVisible()) return;
  std::string text = c->GetToolTip().str();
  if (text.empty()) return;
  os::Point at{m_ptLastMousePos.x, m_ptLastMousePos.y};
  if (!os::ClientToScreen(m_hWndPaint, &at)) return;
  if (!m_pToolTip) m_pToolTip = std::make_unique<CToolTipWnd>();
  m_pToolTip->Show(m_hWndPaint, text, POINT{at.x, at.y}, GetUnscaledFontInfo(-1), m_dpi.GetDPI());
}
void CPaintManagerUI::HideToolTip() {
  if (m_hWndPaint) os::KillTimer(m_hWndPaint, kToolTipTimerId);
  if (m_pToolTip) m_pToolTip->Hide();
}
CDuiString CPaintManagerUI::GetShownToolTip() const {
  return m_pToolTip && m_pToolTip->IsShown() ? CDuiString(m_pToolTip->GetText()) : CDuiString();
}

// ---- timers ----
bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
  if (!pControl) return false;
  uintptr_t os_id = 0;
  {
    std::lock_guard lock(m_timerMutex);
    for (auto& t : m_timers)
      if (t.control == pControl && t.local_id == nTimerID) os_id = t.os_id;
    if (os_id == 0) {
      // Ids go round the range, so a late tick of a killed timer is not taken for a new one;
      // once round, an id a live timer still holds is passed over.
      auto in_use = [this](uintptr_t id) {
        return std::any_of(m_timers.begin(), m_timers.end(), [id](const TimerInfo& t) { return t.os_id == id; });
      };
      for (uintptr_t tries = kControlTimerLastId - kControlTimerFirstId + 1; tries > 0 && os_id == 0; --tries) {
        uintptr_t id = m_nextTimerId;
        m_nextTimerId = m_nextTimerId == kControlTimerLastId ? kControlTimerFirstId : m_nextTimerId + 1;
        if (!in_use(id)) os_id = id;
      }
      if (os_id == 0) return false;  // every id of the range is armed
      m_timers.push_back(TimerInfo{pControl, nTimerID, os_id});
    }
  }
  if (!m_hWndPaint) return true;
  return os::SetTimer(m_hWndPaint, os_id, static_cast<int>(uElapse));
}
bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
  uintptr_t os_id = 0;
  {
    std::lock_guard lock(m_timerMutex);
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
      if (it->control == pControl && it->local_id == nTimerID) {
        os_id = it->os_id;
        m_timers.erase(it);
        break;
      }
  }
  if (os_id && m_hWndPaint) os::KillTimer(m_hWndPaint, os_id);
  return os_id != 0;
}
void CPaintManagerUI::KillTimer(CControlUI* pControl) {
  std::vector<uintptr_t> ids;
  {
    std::lock_guard lock(m_timerMutex);
    for (auto it = m_timers.begin(); it != m_timers.end();) {
      if (it->control == pControl) {
        ids.push_back(it->os_id);
        it = m_timers.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (m_hWndPaint)
    for (uintptr_t id : ids) os::KillTimer(m_hWndPaint, id);
}
void CPaintManagerUI::RemoveAllTimers() {
  std::vector<uintptr_t> ids;
  {
    std::lock_guard lock(m_timerMutex);
    for (auto& t : m_timers) ids.push_back(t.os_id);
    m_timers.clear();
  }
  if (m_hWndPaint && os::IsWindow(m_hWndPaint))
    for (uintptr_t id : ids) os::KillTimer(m_hWndPaint, id);
}
bool CPaintManagerUI::HasTimer(CControlUI* pControl, UINT nTimerID) const {
  std::lock_guard lock(m_timerMutex);
  for (auto& t : m_timers)
    if (t.control == pControl && t.local_id == nTimerID) return true;
  return false;
}
void CPaintManagerUI::FireControlTimer(WPARAM id) {
  CControlUI* control = nullptr;
  UINT local = 0;
  {
    std::lock_guard lock(m_timerMutex);
    for (auto& t : m_timers)
      if (t.os_id == id) {
        control = t.control;
        local = t.local_id;
      }
  }
  if (!control) return;  // killed meanwhile
  TEventUI e;
  e.Type = UIEVENT_TIMER;
  e.wParam = local;
  e.ptMouse = m_ptLastMousePos;
  DispatchEvent(control, e);
}

// ---- DPI ----
void CPaintManagerUI::SetDPI(int iDPI) {
  if (iDPI <= 0 || iDPI == m_dpi.GetDPI()) return;
  m_dpi.SetScale(iDPI);
  ResetDPIAssets();
  if (m_pRoot) m_pRoot->NeedUpdate();
  m_bUpdateNeeded = true;
}
void CPaintManagerUI::SetAllDPI(int iDPI) {
  for (CPaintManagerUI* pm : GetPaintManagers()) pm->SetDPI(iDPI);
}
void CPaintManagerUI::ResetDPIAssets() {
  // Fonts are scaled when they are asked for; images are drawn into scaled rectangles. Only the
  // layout needs to be redone.
  m_bUpdateNeeded = true;
  Invalidate();
}

// ---- fonts ----
int CPaintManagerUI::AddFont(int id, const char* name, int nSize, bool bBold, bool bUnderline, bool bItalic,
                             bool bShared) {
  TFontInfo f{name ? name : "", nSize, bBold, bUnderline, bItalic};
  if (bShared) {
    std::lock_guard lock(S().mu);
    S().fonts[id] = f;
  } else {
    m_fonts[id] = f;
  }
  return id;
}
void CPaintManagerUI::SetDefaultFont(const char* name, int nSize, bool bBold, bool bUnderline, bool bItalic,
                                     bool bShared) {
  TFontInfo f{name ? name : "", nSize, bBold, bUnderline, bItalic};
  if (bShared) {
    std::lock_guard lock(S().mu);
    S().default_font = f;
  } else {
    m_defaultFont = f;
    m_bOwnDefaultFont = true;
  }
}
void CPaintManagerUI::RemoveAllFonts(bool bShared) {
  if (bShared) {
    std::lock_guard lock(S().mu);
    S().fonts.clear();
  } else {
    m_fonts.clear();
  }
}
bool CPaintManagerUI::HasFont(int id) const {
  if (m_fonts.count(id)) return true;
  std::lock_guard lock(S().mu);
  return S().fonts.count(id) != 0;
}
TFontInfo CPaintManagerUI::GetFontInfo(int id) const {
  TFontInfo f = GetUnscaledFontInfo(id);
  f.iSize = m_dpi.Scale(f.iSize);
  return f;
}
void CPaintManagerUI::PrepareFontFacesAside() const {
  std::vector<TFontInfo> fonts;
  auto add = [&fonts](TFontInfo f) {
    f.iSize = 0;  // a face serves every size
    for (const TFontInfo& known : fonts)
      if (known.sFontName == f.sFontName && known.bBold == f.bBold && known.bItalic == f.bItalic) return;
    fonts.push_back(f);
  };
  for (const auto& [id, f] : m_fonts) add(f);
  {
    std::lock_guard lock(S().mu);
    for (const auto& [id, f] : S().fonts) add(f);
    if (!m_bOwnDefaultFont) add(S().default_font);
  }
  if (m_bOwnDefaultFont) add(m_defaultFont);
  WarmFontFaces(std::move(fonts), CResourceManager::GetInstance().GetLanguage().str());
}
TFontInfo CPaintManagerUI::GetUnscaledFontInfo(int id) const {
  TFontInfo f;
  bool found = false;
  if (auto it = m_fonts.find(id); it != m_fonts.end()) {
    f = it->second;
    found = true;
  } else {
    std::lock_guard lock(S().mu);
    if (auto it2 = S().fonts.find(id); it2 != S().fonts.end()) {
      f = it2->second;
      found = true;
    } else if (!m_bOwnDefaultFont) {
      f = S().default_font;
      found = true;
    }
  }
  if (!found) f = m_defaultFont;
  return f;
}

// ---- images ----
const UiImage* CPaintManagerUI::GetImageEx(const char* bitmap, const char*, DWORD mask) {
  if (!bitmap || !*bitmap) return nullptr;
  std::string key = bitmap;
  if (mask) key += "#" + std::to_string(mask);
  if (auto it = m_images.find(key); it != m_images.end()) return it->second.get();
  if (m_failedImages.count(key)) return nullptr;
  std::string path = ResolveResourcePath(bitmap);
  if (path.empty()) {
    kavulo::DebugTrace("refused image name %s", bitmap);
    m_failedImages.insert(key);
    return nullptr;
  }
  auto img = UiImage::Load(path, mask);
  if (!img) {
    kavulo::DebugTrace("cannot load image %s", path.c_str());
    m_failedImages.insert(key);
    return nullptr;
  }
  img->name = bitmap;
  const UiImage* out = img.get();
  m_images[key] = std::move(img);
  return out;
}
void CPaintManagerUI::RemoveImage(const char* bitmap) {
  std::string name = bitmap ? bitmap : "";
  std::erase_if(m_failedImages, [&](const std::string& k) { return k == name || k.rfind(name + "#", 0) == 0; });
  for (auto it = m_images.begin(); it != m_images.end();) {
    if (it->first == name || it->first.rfind(name + "#", 0) == 0)
      it = m_images.erase(it);
    else
      ++it;
  }
}
void CPaintManagerUI::RemoveAllImages() {
  m_images.clear();
  m_failedImages.clear();
}
TDrawInfo CPaintManagerUI::GetDrawInfo(const char* pStrImage, const char* pStrModify) const {
  TDrawInfo info;
  info.Parse(pStrImage, pStrModify);
  return info;
}

// ---- defaults and styles ----
void CPaintManagerUI::AddDefaultAttributeList(const char* cls, const char* list, bool bShared) {
  if (bShared) {
    std::lock_guard lock(S().mu);
    S().default_attrs[Key(cls)] = list ? list : "";
    S().any_default_attrs.store(true, std::memory_order_release);
  } else {
    m_defaultAttrs[Key(cls)] = list ? list : "";
  }
}
const char* CPaintManagerUI::GetDefaultAttributeList(const char* cls) const {
  if (m_defaultAttrs.empty() && !S().any_default_attrs.load(std::memory_order_acquire)) return nullptr;
  if (auto it = m_defaultAttrs.find(Key(cls)); it != m_defaultAttrs.end()) return it->second.c_str();
  std::lock_guard lock(S().mu);
  if (auto it = S().default_attrs.find(Key(cls)); it != S().default_attrs.end()) return it->second.c_str();
  return nullptr;
}
void CPaintManagerUI::AddStyle(const char* name, const char* style, bool bShared) {
  if (bShared) {
    std::lock_guard lock(S().mu);
    S().styles[name ? name : ""] = style ? style : "";
  } else {
    // Every device page adds its styles again, mostly unchanged.
    Style& kept = m_styles[name ? name : ""];
    if (kept.text == (style ? style : "") && !kept.text.empty()) return;
    kept.text = style ? style : "";
    kept.attributes = ParseAttributeList(kept.text.c_str());
  }
}
const char* CPaintManagerUI::GetStyle(const char* name) const {
  if (auto it = m_styles.find(std::string_view(name ? name : "")); it != m_styles.end()) return it->second.text.c_str();
  std::lock_guard lock(S().mu);
  if (auto it = S().styles.find(name ? name : ""); it != S().styles.end()) return it->second.c_str();
  return nullptr;
}
const AttributeList* CPaintManagerUI::GetStyleAttributes(const char* name) const {
  auto it = m_styles.find(std::string_view(name ? name : ""));
  return it == m_styles.end() ? nullptr : &it->second.attributes;
}
bool CPaintManagerUI::GetSharedStyle(const char* name, std::string* style) {
  std::lock_guard lock(S().mu);
  auto it = S().styles.find(name ? name : "");
  if (it == S().styles.end()) return false;
  if (style) *style = it->second;
  return true;
}
void CPaintManagerUI::RemoveAllShared() {
  std::lock_guard lock(S().mu);
  S().fonts.clear();
  S().default_font = TFontInfo{};
  S().default_attrs.clear();
  S().any_default_attrs.store(false, std::memory_order_release);
  S().styles.clear();
}

// ---- records ----
void CPaintManagerUI::RegisterPtr(void* p, std::function<void()> deleter) {
  std::lock_guard lock(S().mu);
  S().records[p] = std::move(deleter);
}
void CPaintManagerUI::DeletePtr(void* ptr) {
  if (!ptr) return;
  std::function<void()> deleter;
  {
    std::lock_guard lock(S().mu);
    auto it = S().records.find(ptr);
    if (it == S().records.end()) {
      kavulo::DebugTrace("DeletePtr of a pointer the layer did not hand out");
      return;
    }
    deleter = std::move(it->second);
    S().records.erase(it);
  }
  deleter();
}

std::vector<CPaintManagerUI*> CPaintManagerUI::GetPaintManagers() {
  std::lock_guard lock(S().mu);
  return S().managers;
}

bool CPaintManagerUI::IsAlive(const CPaintManagerUI* pm) {
  std::lock_guard lock(S().mu);
  return std::find(S().managers.begin(), S().managers.end(), pm) != S().managers.end();
}

int CPaintManagerUI::MessageLoop() { return os::RunMessageLoop(); }

// ---- messages ----
bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  // One message may send several events in turn (leave, enter, kill focus, press); a control
  // removed by one of them is deleted only once the whole message is handled, and is passed
  // over by the steps after.
  DispatchScope scope(*this);
  if (RunMessageFilters(uMsg, wParam, lParam, lRes)) return true;
  switch (uMsg) {
    case UIMSG_WINDOWINIT:
      return OnWindowInit(lRes);
    case os::WM_SIZE:
      return OnSizeMessage(lParam);
    case os::WM_PAINT:
      return OnPaintMessage();
    case os::WM_TIMER:
      return OnTimerMessage(wParam, lRes);
    case os::WM_MOUSEMOVE:
      return OnMouseMoveMessage(wParam, lParam);
    case os::WM_LBUTTONDOWN:
    case os::WM_LBUTTONDBLCLK:
      return OnLeftButtonDown(uMsg, wParam, lParam);
    case os::WM_LBUTTONUP:
      return OnLeftButtonUp(wParam, lParam);
    case os::WM_RBUTTONDOWN:
      return OnRightButtonDown(wParam, lParam);
    case os::WM_RBUTTONUP:
      return OnRightButtonUp(wParam, lParam);
    case os::WM_MOUSEWHEEL:
      return OnMouseWheelMessage(wParam, lParam, lRes);
    case WM_MOUSELEAVE:
      return OnMouseLeaveMessage();
    case os::WM_KEYDOWN:
    case os::WM_KEYUP:
    case os::WM_CHAR:
      return OnKeyMessage(uMsg, wParam, lParam);
    case WM_SETCURSOR:
      return OnSetCursorMessage(lRes);
    case os::WM_KILLFOCUS:
      return OnKillFocusMessage();
    case os::WM_DESTROY:
      return OnDestroyMessage();
    case os::WM_SHOWWINDOW:
      if (wParam == 0) HideToolTip();
      return false;
    default:
      return false;
  }
}

// The window's message filters see each message first; the first that handles it ends it.
bool CPaintManagerUI::RunMessageFilters(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  for (IMessageFilterUI* f : std::vector<IMessageFilterUI*>(m_filters)) {
    if (std::find(m_filters.begin(), m_filters.end(), f) == m_filters.end()) continue;
    bool handled = false;
    LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = r;
      return true;
    }
  }
  return false;
}

// A mouse event to `target`, unless it is gone or on its way out.
void CPaintManagerUI::SendMouseEvent(int type, CControlUI* target, WPARAM wParam, LPARAM lParam) {
  if (!target || IsBeingRemoved(target)) return;
  TEventUI e;
  e.Type = type;
  e.ptMouse = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  e.wParam = wParam;
  e.lParam = lParam;
  e.wKeyState = static_cast<WORD>(wParam);
  DispatchEvent(target, e);
}

// The enabled control under `pt` after a fresh layout, or null.
CControlUI* CPaintManagerUI::EnabledControlAt(POINT pt) {
  UpdateLayout();
  CControlUI* c = FindControl(pt);
  return c && c->IsEnabled() ? c : nullptr;
}

bool CPaintManagerUI::OnWindowInit(LRESULT& lRes) {
  if (m_pRoot) {
    UpdateLayout();
    m_bWindowInitSent = true;
    SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT);
  }
  lRes = 0;
  return true;
}

bool CPaintManagerUI::OnSizeMessage(LPARAM lParam) {
  SetClientSize(SIZE{LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam))});
  UpdateLayout();
  if (m_pRoot && m_pFocus) {
    TEventUI e;
    e.Type = UIEVENT_WINDOWSIZE;
    DispatchEvent(m_pFocus, e);
  }
  // "windowinit" is the first notification a window sends.
  if (m_pRoot && (m_bWindowInitSent || !m_hWndPaint)) SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWSIZE);
  return false;
}

bool CPaintManagerUI::OnPaintMessage() {
  UpdateLayout();
  ScreenPaint(this);
  return false;
}

bool CPaintManagerUI::OnTimerMessage(WPARAM wParam, LRESULT& lRes) {
  if (wParam == kToolTipTimerId) {
    os::KillTimer(m_hWndPaint, wParam);
    ShowToolTip();
    lRes = 0;
    return true;
  }
  if (wParam == kScreenPaintTimerId) {
    os::KillTimer(m_hWndPaint, wParam);
    ScreenPaint(this);
    lRes = 0;
    return true;
  }
  if (wParam < kControlTimerFirstId || wParam > kControlTimerLastId) return false;
  FireControlTimer(wParam);
  lRes = 0;
  return true;
}

bool CPaintManagerUI::OnMouseMoveMessage(WPARAM wParam, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  m_ptLastMousePos = pt;
  CControlUI* c = EnabledControlAt(pt);
  SetHover(c, pt);
  if (!m_pEventClick) UpdateCursor(c, pt);
  SendMouseEvent(UIEVENT_MOUSEMOVE, m_pEventClick ? m_pEventClick : c, wParam, lParam);
  return false;
}

bool CPaintManagerUI::OnLeftButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  m_ptLastMousePos = pt;
  HideToolTip();
  if (ScreenCaptionPress(this, pt)) return true;
  CControlUI* c = EnabledControlAt(pt);
  if (!c) return false;
  SetHover(c, pt);
  if (IsBeingRemoved(c)) return false;
  m_pEventClick = c;
  TakeWindowFocus();
  SetFocus(c);
  SetCapture();
  SendMouseEvent(uMsg == os::WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, m_pEventClick, wParam, lParam);
  return false;
}

bool CPaintManagerUI::OnLeftButtonUp(WPARAM wParam, LPARAM lParam) {
  m_ptLastMousePos = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ReleaseCapture();
  CControlUI* c = m_pEventClick;
  m_pEventClick = nullptr;
  SendMouseEvent(UIEVENT_BUTTONUP, c, wParam, lParam);
  return false;
}

bool CPaintManagerUI::OnRightButtonDown(WPARAM wParam, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  m_ptLastMousePos = pt;
  HideToolTip();
  CControlUI* c = EnabledControlAt(pt);
  if (!c) return false;
  TakeWindowFocus();
  SetFocus(c);
  SendMouseEvent(UIEVENT_RBUTTONDOWN, c, wParam, lParam);
  return false;
}

bool CPaintManagerUI::OnRightButtonUp(WPARAM wParam, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  m_ptLastMousePos = pt;
  CControlUI* c = FindControl(pt);
  if (!c || !c->IsEnabled()) return false;
  SendMouseEvent(UIEVENT_RBUTTONUP, c, wParam, lParam);
  SendMouseEvent(UIEVENT_CONTEXTMENU, c, wParam, lParam);
  return false;
}

bool CPaintManagerUI::OnMouseWheelMessage(WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  HideToolTip();
  CControlUI* c = m_pEventHover ? m_pEventHover : FindControl(m_ptLastMousePos);
  if (!c) return false;
  TEventUI e;
  e.Type = UIEVENT_SCROLLWHEEL;
  e.ptMouse = m_ptLastMousePos;
  e.wParam = wParam;
  e.lParam = lParam;
  DispatchEvent(c, e);
  lRes = 0;
  return true;
}

bool CPaintManagerUI::OnMouseLeaveMessage() {
  SetHover(nullptr, m_ptLastMousePos);
  return false;
}

bool CPaintManagerUI::OnKeyMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == os::WM_KEYDOWN) HideToolTip();
  if (!m_pFocus) return false;
  TEventUI e;
  e.Type = uMsg == os::WM_KEYDOWN ? UIEVENT_KEYDOWN : uMsg == os::WM_KEYUP ? UIEVENT_KEYUP : UIEVENT_CHAR;
  e.chKey = static_cast<uint32_t>(wParam);
  e.wParam = wParam;
  e.lParam = lParam;
  DispatchEvent(m_pFocus, e);
  return false;
}

// A click gives the window the keyboard focus, as the system does; the window that had it hears
// WM_KILLFOCUS (a popup that closes then).
void CPaintManagerUI::TakeWindowFocus() {
  if (m_hWndPaint && os::GetFocus() != m_hWndPaint) os::SetFocus(m_hWndPaint);
}

void CPaintManagerUI::UpdateCursor(CControlUI* pControl, POINT pt) {
  if (pControl && (pControl->GetControlFlags() & UIFLAG_SETCURSOR)) {
    TEventUI e;
    e.Type = UIEVENT_SETCURSOR;
    e.ptMouse = pt;
    DispatchEvent(pControl, e);
    return;
  }
  os::SetCursor(os::LoadCursor(nullptr, os::IDC_ARROW));
}

bool CPaintManagerUI::OnSetCursorMessage(LRESULT& lRes) {
  UpdateCursor(EnabledControlAt(m_ptLastMousePos), m_ptLastMousePos);
  lRes = 1;
  return true;
}

bool CPaintManagerUI::OnKillFocusMessage() {
  HideToolTip();
  ReleaseCapture();
  m_pEventClick = nullptr;
  return false;
}

bool CPaintManagerUI::OnDestroyMessage() {
  RemoveAllTimers();
  HideToolTip();
  return false;
}

}  // namespace DuiLib
