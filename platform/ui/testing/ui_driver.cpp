#include "platform/ui/testing/ui_driver.h"

#include <chrono>
#include <map>

#include "platform/os/window.h"
#include "platform/ui/scan_codes.h"

namespace DuiLib::testing {
namespace {

std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// One hidden window per thread carries the tasks: its messages are pumped by every loop of the
// thread, the modal ones included.
struct TaskWindow {
  HWND hwnd = nullptr;
  uintptr_t next_id = 1;
  std::map<uintptr_t, std::function<void()>> tasks;
};
thread_local TaskWindow t_tasks;

HWND TaskHwnd() {
  if (t_tasks.hwnd && os::IsWindow(t_tasks.hwnd)) return t_tasks.hwnd;
  os::CreateParams p;
  p.class_name = "UiDriverTasks";
  t_tasks.hwnd = os::CreateWindowObject(p, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == os::WM_TIMER) {
      os::KillTimer(h, w);
      auto it = t_tasks.tasks.find(w);
      if (it == t_tasks.tasks.end()) return 0;
      auto task = std::move(it->second);
      t_tasks.tasks.erase(it);
      task();
      return 0;
    }
    return os::DefWindowProc(h, m, w, l);
  });
  return t_tasks.hwnd;
}

}  // namespace

void RunSoon(std::function<void()> task, int delay_ms) {
  HWND h = TaskHwnd();
  uintptr_t id = t_tasks.next_id++;
  t_tasks.tasks[id] = std::move(task);
  os::SetTimer(h, id, delay_ms > 0 ? delay_ms : 1);
}

namespace {
void LookForWindow(std::string class_name, std::function<void(WindowImplBase*)> task,
                   std::chrono::steady_clock::time_point give_up) {
  if (WindowImplBase* window = FindWindowByClass(class_name)) {
    const HWND hwnd = window->GetHWND();
    // A window gone before its init is looked for again, never handed over.
    RunSoonAfterInit(window,
                     [window, hwnd, class_name = std::move(class_name), task = std::move(task), give_up]() mutable {
                       if (os::IsWindow(hwnd))
                         task(window);
                       else
                         LookForWindow(std::move(class_name), std::move(task), give_up);
                     });
    return;
  }
  if (std::chrono::steady_clock::now() >= give_up) {
    task(nullptr);
    return;
  }
  RunSoon([class_name = std::move(class_name), task = std::move(task),
           give_up]() mutable { LookForWindow(std::move(class_name), std::move(task), give_up); },
          10);
}
}  // namespace

void RunWhenShown(const std::string& class_name, std::function<void(WindowImplBase*)> task, int timeout_ms) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  RunSoon(
      [class_name, task = std::move(task), give_up]() mutable { LookForWindow(class_name, std::move(task), give_up); });
}

void RunSoonAfterInit(WindowImplBase* window, std::function<void()> task) {
  const HWND hwnd = window->GetHWND();
  RunSoon([window, hwnd, task = std::move(task)]() mutable {
    if (os::IsWindow(hwnd) && !window->GetPaintManager().IsWindowInitSent())
      RunSoonAfterInit(window, std::move(task));
    else
      task();
  });
}

WindowImplBase* FindWindowByClass(const std::string& class_name) {
  return dynamic_cast<WindowImplBase*>(CWindowWnd::FindByClass(class_name.c_str()));
}

UiDriver::UiDriver(WindowImplBase* window) : pm_(&window->GetPaintManager()), hwnd_(window->GetHWND()) { Attach(); }
UiDriver::UiDriver(CPaintManagerUI* manager) : pm_(manager), hwnd_(manager->GetPaintWindow()) { Attach(); }
UiDriver::~UiDriver() {
  if (!hwnd_ || os::IsWindow(hwnd_)) pm_->SetNotifyObserver(std::move(previous_));
}
void UiDriver::Attach() {
  // Drivers of one window nest: each records, then hands on to the one made before it.
  previous_ = pm_->SetNotifyObserver(nullptr);
  pm_->SetNotifyObserver([this](const TNotifyUI& m) {
    sent_.push_back(
        SentNotify{m.sType.str(), m.pSender ? m.pSender->GetName().str() : std::string(), m.wParam, m.lParam});
    if (previous_) previous_(m);
  });
}

LRESULT UiDriver::Send(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (hwnd_) {
    if (!os::IsWindow(hwnd_)) return 0;
    r = os::SendMessage(hwnd_, msg, wParam, lParam);
    Pump();
  } else {
    pm_->MessageHandler(msg, wParam, lParam, r);
  }
  return r;
}
void UiDriver::Pump(int max_ms) {
  if (hwnd_) os::PumpMessages(max_ms);
}

CControlUI* UiDriver::Find(const std::string& name) const {
  if (hwnd_ && !os::IsWindow(hwnd_)) return nullptr;
  return pm_->FindControl(name.c_str());
}
bool UiDriver::CentreOf(const std::string& name, POINT* pt) const {
  if (hwnd_ && !os::IsWindow(hwnd_)) return false;
  pm_->UpdateLayout();
  CControlUI* c = Find(name);
  if (!c || !c->IsVisible()) return false;
  // The centre of the part a user can see: cut by every parent (a scrolled list hides rows).
  RECT rc = c->GetPos();
  for (CControlUI* p = c->GetParent(); p; p = p->GetParent())
    if (!IntersectRect(&rc, rc, p->GetPos())) return false;
  if (IsRectEmpty(rc)) return false;
  *pt = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  return true;
}

bool UiDriver::MoveTo(POINT pt) {
  Send(os::WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
  return true;
}
bool UiDriver::ClickAt(POINT pt, WORD keys) {
  MoveTo(pt);
  Send(os::WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(pt.x, pt.y));
  Send(os::WM_LBUTTONUP, keys, MAKELPARAM(pt.x, pt.y));
  return true;
}
bool UiDriver::CtrlClick(const std::string& name) {
  POINT pt;
  return CentreOf(name, &pt) && ClickAt(pt, MK_CONTROL);
}
bool UiDriver::Click(const std::string& name) {
  POINT pt;
  return CentreOf(name, &pt) && ClickAt(pt);
}
bool UiDriver::DoubleClick(const std::string& name) {
  POINT pt;
  if (!CentreOf(name, &pt)) return false;
  ClickAt(pt);
  Send(os::WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
  Send(os::WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
  return true;
}
bool UiDriver::RightClick(const std::string& name) {
  POINT pt;
  if (!CentreOf(name, &pt)) return false;
  MoveTo(pt);
  Send(os::WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
  Send(os::WM_RBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
  return true;
}
void UiDriver::Leave() { Send(WM_MOUSELEAVE, 0, 0); }
std::string UiDriver::ToolTip() const { return pm_->GetShownToolTip().str(); }
std::string UiDriver::WaitForToolTip(int max_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  while (ToolTip().empty() && std::chrono::steady_clock::now() < deadline) os::RunMessagesFor(5);
  return ToolTip();
}
bool UiDriver::Hover(const std::string& name) {
  POINT pt;
  return CentreOf(name, &pt) && MoveTo(pt);
}
bool UiDriver::Drag(POINT from, POINT to, int steps) {
  MoveTo(from);
  Send(os::WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    Send(os::WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  }
  Send(os::WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  return true;
}
bool UiDriver::DragSlider(const std::string& name, int value) {
  pm_->UpdateLayout();
  auto* s = FindAs<CSliderUI>(name, "Slider");
  if (!s || !s->IsVisible()) return false;
  RECT thumb = s->GetThumbRect();
  POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  // The point whose value is `value`: search along the track.
  const RECT& rc = s->GetPos();
  POINT to = from;
  int best = -1;
  if (s->IsHorizontal()) {
    for (int x = rc.left; x < rc.right; ++x) {
      int d = std::abs(s->ValueAtPoint(POINT{x, from.y}) - value);
      if (best < 0 || d < best) best = d, to.x = x;
    }
  } else {
    for (int y = rc.top; y < rc.bottom; ++y) {
      int d = std::abs(s->ValueAtPoint(POINT{from.x, y}) - value);
      if (best < 0 || d < best) best = d, to.y = y;
    }
  }
  return Drag(from, to);
}

void UiDriver::TypeText(const std::string& utf8) {
  for (uint32_t cp : CodePoints(utf8)) Send(os::WM_CHAR, cp, 0);
}
bool UiDriver::Type(const std::string& name, const std::string& utf8) {
  if (!Click(name)) return false;
  TypeText(utf8);
  return true;
}
void UiDriver::PressKey(WPARAM vk) {
  Send(os::WM_KEYDOWN, vk, 0);
  Send(os::WM_KEYUP, vk, 0);
}
void UiDriver::PressScanKey(WPARAM vk, uint16_t scan_code) {
  Send(os::WM_KEYDOWN, vk, KeyMessageInfo(scan_code, false));
  Send(os::WM_KEYUP, vk, KeyMessageInfo(scan_code, true));
}

bool UiDriver::ChooseComboItem(const std::string& combo, int index) {
  auto* c = FindAs<CComboUI>(combo, "Combo");
  if (!c || !c->IsVisible() || !c->IsEnabled()) return false;
  if (!c->IsDropped()) Click(combo);
  CControlUI* item = c->GetItemAt(index);
  if (!item || !item->IsEnabled()) return false;
  // The drop list is a window of its own in a desktop build; here the row gets the press and
  // release it would get there, as one message: a handler that refills the combo deletes the
  // old rows only after both.
  bool chosen = false;
  {
    CPaintManagerUI::DispatchScope scope(*pm_);
    TEventUI down;
    down.Type = UIEVENT_BUTTONDOWN;
    down.pSender = item;
    item->Event(down);
    if (!pm_->IsBeingRemoved(item)) {
      TEventUI up;
      up.Type = UIEVENT_BUTTONUP;
      up.pSender = item;
      item->Event(up);
    }
    c->CloseDrop();
    chosen = c->GetCurSel() == index;
  }
  Pump();
  return chosen;
}
bool UiDriver::SelectListItem(const std::string& list, int index) {
  auto* l = FindAs<CListUI>(list, "List");
  if (!l) return false;
  l->EnsureVisible(index);
  pm_->UpdateLayout();
  CControlUI* item = l->GetItemAt(index);
  if (!item || !item->IsVisible()) return false;
  const RECT& rc = item->GetPos();
  return ClickAt(POINT{rc.left + 2, (rc.top + rc.bottom) / 2});
}
bool UiDriver::ChooseMenuItem(const std::string& item) {
  auto menus = CMenuWnd::GetOpenMenus();
  if (menus.empty()) return false;
  CMenuWnd* menu = menus.back();
  UiDriver d(menu);
  bool ok = d.Click(item);
  os::PumpMessages(200);
  return ok;
}

std::string UiDriver::Text(const std::string& name) const {
  CControlUI* c = Find(name);
  return c ? c->GetText().str() : std::string();
}
bool UiDriver::IsSelected(const std::string& name) const {
  CControlUI* c = Find(name);
  if (!c) return false;
  if (auto* o = static_cast<COptionUI*>(c->GetInterface("Option"))) return o->IsSelected();
  if (auto* r = static_cast<IListItemUI*>(c->GetInterface("ListItem"))) return r->IsSelected();
  return false;
}
bool UiDriver::IsVisible(const std::string& name) const {
  CControlUI* c = Find(name);
  return c && c->IsVisible();
}
bool UiDriver::IsEnabled(const std::string& name) const {
  CControlUI* c = Find(name);
  return c && c->IsEnabled();
}
int UiDriver::Value(const std::string& name) const {
  auto* p = FindAs<CProgressUI>(name, "Progress");
  return p ? p->GetValue() : 0;
}
int UiDriver::CurSel(const std::string& name) const {
  CControlUI* c = Find(name);
  if (!c) return -1;
  if (auto* o = static_cast<IListOwnerUI*>(c->GetInterface("ListOwner"))) return o->GetCurSel();
  if (auto* t = static_cast<CTabLayoutUI*>(c->GetInterface("TabLayout"))) return t->GetCurSel();
  return -1;
}
std::vector<std::string> UiDriver::PaintedTexts() {
  std::vector<std::string> out;
  if (hwnd_ && !os::IsWindow(hwnd_)) return out;
  CRecordingCanvas canvas;
  pm_->Paint(&canvas);
  for (const auto& e : canvas.Find(CRecordingCanvas::Op::Text)) out.push_back(e.text);
  return out;
}
std::vector<std::string> UiDriver::Log() const {
  std::vector<std::string> out;
  for (const auto& s : sent_) out.push_back(s.type + ":" + s.sender);
  return out;
}
bool UiDriver::RenderPng(const std::string& path) {
  if (hwnd_ && !os::IsWindow(hwnd_)) return false;
  return pm_->RenderToPng(path);
}

}  // namespace DuiLib::testing
