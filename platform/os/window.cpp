#include "platform/os/window.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/event.h"
#include "platform/core/trace.h"
#include "platform/os/window_backend.h"
#include "platform/os/window_internal.h"

namespace os {
namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

struct ThreadQueue;

// A message sent to another thread. Its state changes only under g_mu.
struct SentCall {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  // Work the owner thread carries out instead of the procedure (destroying from elsewhere).
  std::function<LRESULT()> action;
  enum class State { Queued, Running, Done, Abandoned } state = State::Queued;
  LRESULT result = 0;
  std::shared_ptr<ThreadQueue> sender;  // null: nobody waits
  std::shared_ptr<ThreadQueue> target;
};

struct Timer {
  HWND hwnd = nullptr;
  uintptr_t id = 0;
  SteadyClock::duration period{};
  TimePoint origin;
  TimePoint next;
};

struct ThreadQueue {
  kavulo::Event wake{kavulo::Event::Reset::Auto};
  std::deque<PostedMessage> posted;
  std::deque<std::shared_ptr<SentCall>> sent;
  std::map<std::pair<uintptr_t, uintptr_t>, Timer> timers;
  bool quit = false;
  int quit_code = 0;
  bool dead = false;
  bool last_was_timer = false;
  kavulo::Event* abort = nullptr;  // SendAbortScope of this thread
};

struct ModalLoop {
  bool ended = false;
  int result = -1;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<ThreadQueue> owner;
  std::shared_ptr<WindowProc> proc;
  HWND parent = nullptr;
  std::string class_name;
  std::string title;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  Rect rect;
  Rect normal_rect;
  bool visible = false;
  bool iconic = false;
  bool zoomed = false;
  bool enabled = true;
  bool topmost = false;
  bool destroying = false;
  std::vector<ModalLoop*> modal_loops;
  // Ended before its loop ran (a dialog that closes while it is set up); the next loop takes it.
  std::optional<int> early_modal_end;
};

// One lock for all shared state of the layer; procedures always run without it.
std::mutex g_mu;
// Ordered by handle value, that is by creation.
std::map<uintptr_t, std::shared_ptr<Window>>& Windows() {
  static auto* windows = new std::map<uintptr_t, std::shared_ptr<Window>>;
  return *windows;
}
uintptr_t g_next_handle = 0x10000;
HWND g_foreground = nullptr;
HWND g_focus = nullptr;
std::vector<MonitorInfo> g_monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
Point g_cursor{960, 540};
std::shared_ptr<WindowBackend> g_backend;

std::shared_ptr<WindowBackend> Backend() {
  std::lock_guard lock(g_mu);
  return g_backend;
}

// Lets the backend turn what the display sent into messages; called on every pass of a loop.
void DispatchDisplay() {
  if (auto b = Backend()) b->Dispatch();
}

void EndThread(const std::shared_ptr<ThreadQueue>& q);

struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) EndThread(queue);
  }
};
thread_local QueueHolder t_holder;

const std::shared_ptr<ThreadQueue>& CurrentQueue() {
  if (!t_holder.queue) t_holder.queue = std::make_shared<ThreadQueue>();
  return t_holder.queue;
}

uintptr_t Key(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

// Requires g_mu.
Window* FindLocked(HWND hwnd) {
  auto it = Windows().find(Key(hwnd));
  return it == Windows().end() ? nullptr : it->second.get();
}

// One of a window's state flags; false for a window that is gone.
bool ReadFlag(HWND hwnd, bool Window::*flag) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  return w && w->*flag;
}

void CompleteLocked(SentCall& call, LRESULT result, SentCall::State state) {
  if (call.state == SentCall::State::Done || call.state == SentCall::State::Abandoned) return;
  call.result = result;
  call.state = state;
  if (call.sender) call.sender->wake.Set();
}

std::mutex g_keyboard_hook_mu;
std::shared_ptr<const KeyboardHook> g_keyboard_hook;

bool IsKeyMessage(UINT msg) {
  return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP || msg == WM_CHAR;
}

// Calls the procedure on the current thread (which must own the window); 0 when it is gone.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<WindowProc> proc;
  {
    std::lock_guard lock(g_mu);
    Window* w = FindLocked(hwnd);
    if (!w || !w->proc) return 0;
    proc = w->proc;
  }
  if (IsKeyMessage(msg)) {
    std::shared_ptr<const KeyboardHook> hook;
    {
      std::lock_guard lock(g_keyboard_hook_mu);
      hook = g_keyboard_hook;
    }
    if (hook && (*hook)(hwnd, msg, wparam, lparam)) return 0;
  }
  return (*proc)(hwnd, msg, wparam, lparam);
}

// Tells a window about a change: sent on its own thread, posted from elsewhere.
void Notify(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (IsWindowOfCurrentThread(hwnd))
    CallProc(hwnd, msg, wparam, lparam);
  else
    PostMessage(hwnd, msg, wparam, lparam);
}

void EndThread(const std::shared_ptr<ThreadQueue>& q) {
  // Windows of a thread that ended are gone; whoever waits on it is released.
  std::vector<std::shared_ptr<Window>> dead;
  std::deque<std::shared_ptr<SentCall>> sent;
  {
    std::lock_guard lock(g_mu);
    q->dead = true;
    sent.swap(q->sent);
    for (auto& call : sent) CompleteLocked(*call, 0, SentCall::State::Abandoned);
    q->posted.clear();
    q->timers.clear();
    for (auto it = Windows().begin(); it != Windows().end();) {
      if (it->second->owner == q) {
        if (g_foreground == it->second->handle) g_foreground = nullptr;
        if (g_focus == it->second->handle) g_focus = nullptr;
        for (ModalLoop* loop : it->second->modal_loops) loop->ended = true;
        dead.push_back(std::move(it->second));
        it = Windows().erase(it);
      } else {
        ++it;
      }
    }
  }
  // Procedures (and what they hold) are released outside the lock.
  dead.clear();
}

enum class StepResult { None, Sent, Posted, Timer, Quit };

// Runs one message sent from another thread; whatever the handler does (even throw), the
// sender is released.
StepResult ServeSent(std::unique_lock<std::mutex>& lock, ThreadQueue& q) {
  auto call = q.sent.front();
  q.sent.pop_front();
  call->state = SentCall::State::Running;
  lock.unlock();
  struct Release {
    SentCall& call;
    LRESULT result = 0;
    ~Release() {
      std::lock_guard relock(g_mu);
      CompleteLocked(call, result, SentCall::State::Done);
    }
  } release{*call};
  release.result = call->action ? call->action() : CallProc(call->hwnd, call->msg, call->wparam, call->lparam);
  return StepResult::Sent;
}

StepResult ServePosted(std::unique_lock<std::mutex>& lock, ThreadQueue& q) {
  PostedMessage m = q.posted.front();
  q.posted.pop_front();
  q.last_was_timer = false;
  lock.unlock();
  CallProc(m.hwnd, m.msg, m.wparam, m.lparam);
  return StepResult::Posted;
}

// The next tick stays on the grid of the origin; ticks already missed are skipped, not
// delivered in a burst.
StepResult ServeTimer(std::unique_lock<std::mutex>& lock, ThreadQueue& q, Timer& due, TimePoint now) {
  auto elapsed = now - due.origin;
  auto k = elapsed / due.period + 1;
  due.next = due.origin + k * due.period;
  HWND hwnd = due.hwnd;
  uintptr_t id = due.id;
  q.last_was_timer = true;
  lock.unlock();
  CallProc(hwnd, WM_TIMER, id, 0);
  return StepResult::Timer;
}

void EarliestTimerLocked(const ThreadQueue& q, std::optional<TimePoint>* next_timer) {
  next_timer->reset();
  for (auto& [key, t] : q.timers)
    if (!*next_timer || t.next < **next_timer) *next_timer = t.next;
}

// Serves one item of the calling thread's queue: sent messages first, then posted messages and
// timers in turn (so neither starves the other), a pending quit before timers. With
// `sent_only` nothing but sent messages is served. `next_timer` receives the earliest deadline.
StepResult Step(ThreadQueue& q, bool sent_only, std::optional<TimePoint>* next_timer) {
  std::unique_lock lock(g_mu);
  if (!q.sent.empty()) return ServeSent(lock, q);
  if (sent_only) return StepResult::None;
  const TimePoint now = SteadyClock::now();
  Timer* due = nullptr;
  for (auto& [key, t] : q.timers)
    if (t.next <= now && (!due || t.next < due->next)) due = &t;
  if (!q.posted.empty() && (!due || q.last_was_timer)) return ServePosted(lock, q);
  if (q.quit && q.posted.empty()) return StepResult::Quit;
  if (due) return ServeTimer(lock, q, *due, now);
  if (next_timer) EarliestTimerLocked(q, next_timer);
  return StepResult::None;
}

// Sleeps until the queue is woken, `abort` is set or the earlier of the two times passes.
// Message loops (not threads waiting for a reply) also wake when the display has input.
void WaitForWork(ThreadQueue& q, kavulo::Event* abort, std::optional<TimePoint> a, std::optional<TimePoint> b,
                 bool watch_display = false) {
  std::optional<TimePoint> until = a;
  if (b && (!until || *b < *until)) until = b;
  int display_fd = -1;
  if (watch_display)
    if (auto backend = Backend()) display_fd = backend->Descriptor();
  pollfd fds[3] = {
      {q.wake.descriptor(), POLLIN, 0}, {abort ? abort->descriptor() : -1, POLLIN, 0}, {display_fd, POLLIN, 0}};
  timespec ts{};
  timespec* pts = nullptr;
  if (until) {
    auto left = std::max(SteadyClock::duration::zero(), *until - SteadyClock::now());
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    pts = &ts;
  }
  ppoll(fds, 3, pts, nullptr);
}

// Waits for the reply to `call` while serving messages sent to this thread, so two threads
// sending to each other never deadlock. Gives up at `deadline` or when the abort event is set.
bool WaitForReply(const std::shared_ptr<SentCall>& call, std::optional<TimePoint> deadline, LRESULT* result) {
  auto q = CurrentQueue();
  for (;;) {
    q->wake.ResetEvent();
    {
      std::lock_guard lock(g_mu);
      if (call->state == SentCall::State::Done) {
        if (result) *result = call->result;
        return true;
      }
      if (call->state == SentCall::State::Abandoned) return false;
      bool aborted = q->abort && q->abort->IsSet();
      bool late = deadline && SteadyClock::now() >= *deadline;
      // A closure already running may use what its sender holds: the sender waits for its end.
      bool closure_running = call->action && call->state == SentCall::State::Running;
      if ((aborted || late) && !closure_running) {
        // Not started yet: withdraw it, so it is not delivered after the sender gave up.
        call->state = SentCall::State::Abandoned;
        call->sender.reset();
        if (call->target) {
          auto& sent = call->target->sent;
          sent.erase(std::remove(sent.begin(), sent.end(), call), sent.end());
        }
        return false;
      }
    }
    if (Step(*q, true, nullptr) == StepResult::Sent) continue;
    WaitForWork(*q, q->abort, deadline, std::nullopt);
  }
}

// Queues `call` for the window's thread and waits; false when it could not be handled.
bool SendCrossThread(HWND hwnd, std::shared_ptr<SentCall> call, std::optional<TimePoint> deadline, LRESULT* result) {
  {
    std::lock_guard lock(g_mu);
    Window* w = FindLocked(hwnd);
    if (!w || w->owner->dead || (w->destroying && !call->action)) return false;
    call->sender = CurrentQueue();
    call->target = w->owner;
    w->owner->sent.push_back(call);
    w->owner->wake.Set();
  }
  return WaitForReply(call, deadline, result);
}

// Gives the keyboard focus to `hwnd` (null: nobody); the window losing it hears of it first.
HWND MoveFocus(HWND hwnd) {
  HWND previous;
  {
    std::lock_guard lock(g_mu);
    if (hwnd && !FindLocked(hwnd)) return nullptr;
    previous = g_focus;
    if (previous == hwnd) return previous;
    g_focus = hwnd;
  }
  if (previous && IsWindow(previous)) Notify(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) Notify(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

void Activate(HWND hwnd) {
  HWND previous;
  {
    std::lock_guard lock(g_mu);
    if (!FindLocked(hwnd) || g_foreground == hwnd) return;
    previous = g_foreground;
    g_foreground = hwnd;
  }
  if (previous) Notify(previous, WM_ACTIVATE, 0, 0);
  Notify(hwnd, WM_ACTIVATE, 1, 0);
  MoveFocus(hwnd);
  if (auto b = Backend()) b->WindowActivated(hwnd);
}

void Changed(HWND hwnd) {
  if (auto b = Backend()) b->WindowChanged(hwnd);
}

LPARAM SizeParam(const Rect& r) {
  return static_cast<LPARAM>((static_cast<uint32_t>(r.height()) & 0xFFFF) << 16 |
                             (static_cast<uint32_t>(r.width()) & 0xFFFF));
}

LPARAM PointParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF));
}

int Overlap(const Rect& a, const Rect& b) {
  int w = std::min(a.right, b.right) - std::max(a.left, b.left);
  int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

long Distance(const Rect& a, const Rect& b) {
  long dx = std::max({0, b.left - a.right, a.left - b.right});
  long dy = std::max({0, b.top - a.bottom, a.top - b.bottom});
  return dx * dx + dy * dy;
}

MonitorInfo MonitorOfRectLocked(const Rect& r) {
  const MonitorInfo* best = &g_monitors.front();
  int best_overlap = -1;
  long best_distance = 0;
  for (const auto& m : g_monitors) {
    int o = Overlap(r, m.monitor);
    long d = Distance(r, m.monitor);
    if (o > best_overlap || (o == 0 && best_overlap == 0 && d < best_distance)) {
      best = &m;
      best_overlap = o;
      best_distance = d;
    }
  }
  return *best;
}

}  // namespace

// ---- internal interface for the other parts of the layer ----

std::vector<HWND> TopLevelWindows() {
  std::lock_guard lock(g_mu);
  std::vector<HWND> out;
  for (auto& [key, w] : Windows())
    if (!w->parent && !w->destroying) out.push_back(w->handle);
  return out;
}

// ---- windows ----

HWND CreateWindowObject(const CreateParams& params, WindowProc proc) {
  auto w = std::make_shared<Window>();
  w->owner = CurrentQueue();
  w->proc = std::make_shared<WindowProc>(proc ? std::move(proc) : WindowProc(DefWindowProc));
  w->parent = params.parent;
  w->class_name = params.class_name;
  w->title = params.title;
  w->style = params.style;
  w->ex_style = params.ex_style;
  w->rect = params.rect;
  w->normal_rect = params.rect;
  w->visible = params.visible;
  {
    std::lock_guard lock(g_mu);
    g_next_handle += 0x10;
    w->handle = reinterpret_cast<HWND>(g_next_handle);
    Windows()[g_next_handle] = w;
  }
  HWND hwnd = w->handle;
  if (auto b = Backend()) b->WindowCreated(hwnd, params);
  if (CallProc(hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return hwnd;
}

bool IsWindow(HWND hwnd) {
  std::lock_guard lock(g_mu);
  return FindLocked(hwnd) != nullptr;
}

bool IsWindowOfCurrentThread(HWND hwnd) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  return w && t_holder.queue && w->owner == t_holder.queue;
}

bool DestroyWindow(HWND hwnd) {
  std::shared_ptr<SentCall> remote;
  std::vector<HWND> owned;
  {
    std::lock_guard lock(g_mu);
    Window* w = FindLocked(hwnd);
    if (!w || w->destroying) return false;
    if (w->owner != t_holder.queue) {
      if (w->owner->dead) return false;
      // Carried out by the owner thread, like any other message sent to it.
      remote = std::make_shared<SentCall>();
      remote->hwnd = hwnd;
      remote->action = [hwnd] { return static_cast<LRESULT>(DestroyWindow(hwnd)); };
    } else {
      w->destroying = true;
      for (auto& [key, other] : Windows())
        if (other->parent == hwnd && !other->destroying) owned.push_back(other->handle);
      // Senders still waiting are released now: the WM_DESTROY handler may well be stopping
      // the very threads that wait (the main window stops its workers there).
      auto& sent = w->owner->sent;
      for (auto it = sent.begin(); it != sent.end();) {
        if ((*it)->hwnd == hwnd && !(*it)->action) {
          CompleteLocked(**it, 0, SentCall::State::Abandoned);
          it = sent.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  if (remote) {
    LRESULT r = 0;
    SendCrossThread(hwnd, remote, std::nullopt, &r);
    return !IsWindow(hwnd);
  }
  // Owned windows go first, as the system does.
  for (HWND child : owned) {
    if (IsWindowOfCurrentThread(child)) {
      DestroyWindow(child);
    } else {
      std::lock_guard lock(g_mu);
      Window* c = FindLocked(child);
      if (c && !c->owner->dead) {
        auto call = std::make_shared<SentCall>();
        call->hwnd = child;
        call->action = [child] { return static_cast<LRESULT>(DestroyWindow(child)); };
        c->owner->sent.push_back(call);
        c->owner->wake.Set();
      }
    }
  }
  CallProc(hwnd, WM_DESTROY, 0, 0);
  CallProc(hwnd, WM_NCDESTROY, 0, 0);
  std::shared_ptr<Window> gone;
  {
    std::lock_guard lock(g_mu);
    auto it = Windows().find(Key(hwnd));
    if (it == Windows().end()) return true;
    gone = std::move(it->second);
    Windows().erase(it);
    auto& q = *gone->owner;
    q.posted.erase(
        std::remove_if(q.posted.begin(), q.posted.end(), [&](const PostedMessage& m) { return m.hwnd == hwnd; }),
        q.posted.end());
    for (auto sit = q.sent.begin(); sit != q.sent.end();) {
      if ((*sit)->hwnd == hwnd) {
        CompleteLocked(**sit, 0, SentCall::State::Abandoned);
        sit = q.sent.erase(sit);
      } else {
        ++sit;
      }
    }
    for (auto tit = q.timers.begin(); tit != q.timers.end();)
      tit = tit->first.first == Key(hwnd) ? q.timers.erase(tit) : std::next(tit);
    for (ModalLoop* loop : gone->modal_loops) loop->ended = true;
    if (g_foreground == hwnd) g_foreground = nullptr;
    if (g_focus == hwnd) g_focus = nullptr;
    q.wake.Set();
  }
  gone.reset();  // the procedure and what it captured go outside the lock
  if (auto b = Backend()) b->WindowDestroyed(hwnd);
  return true;
}

namespace {
LRESULT DefaultClose(HWND hwnd) {
  DestroyWindow(hwnd);
  return 0;
}

LRESULT DefaultSysCommand(HWND hwnd, WPARAM wparam) {
  switch (wparam & 0xFFF0) {
    case SC_MINIMIZE:
      ShowWindow(hwnd, ShowCommand::Minimize);
      break;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, ShowCommand::Maximize);
      break;
    case SC_RESTORE:
      ShowWindow(hwnd, ShowCommand::Restore);
      break;
    case SC_CLOSE:
      PostMessage(hwnd, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
  return 0;
}
}  // namespace

void SetKeyboardHook(KeyboardHook hook) {
  auto shared = hook ? std::make_shared<const KeyboardHook>(std::move(hook)) : nullptr;
  std::lock_guard lock(g_keyboard_hook_mu);
  g_keyboard_hook = std::move(shared);
}

bool GrabKeyboard(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) return false;
  auto backend = Backend();
  return backend ? backend->GrabKeyboard(hwnd) : true;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM) {
  switch (msg) {
    case WM_CLOSE:
      return DefaultClose(hwnd);
    case WM_SYSCOMMAND:
      return DefaultSysCommand(hwnd, wparam);
    default:
      return 0;
  }
}

// ---- messages ----

bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  if (!w || w->destroying || w->owner->dead) return false;
  w->owner->posted.push_back({hwnd, msg, wparam, lparam});
  w->owner->wake.Set();
  return true;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT r = 0;
  SendMessageTimeout(hwnd, msg, wparam, lparam, -1, &r);
  return r;
}

bool SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, int timeout_ms, LRESULT* result) {
  if (IsWindowOfCurrentThread(hwnd)) {
    LRESULT r = CallProc(hwnd, msg, wparam, lparam);
    if (result) *result = r;
    return true;
  }
  auto call = std::make_shared<SentCall>();
  call->hwnd = hwnd;
  call->msg = msg;
  call->wparam = wparam;
  call->lparam = lparam;
  std::optional<TimePoint> deadline;
  if (timeout_ms >= 0) deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  return SendCrossThread(hwnd, call, deadline, result);
}

bool RunOnWindowThread(HWND hwnd, std::function<void()> task) {
  if (!task) return false;
  if (IsWindowOfCurrentThread(hwnd)) {
    task();
    return true;
  }
  auto call = std::make_shared<SentCall>();
  call->hwnd = hwnd;
  call->action = [task = std::move(task)] {
    task();
    return LRESULT{1};
  };
  LRESULT done = 0;
  return SendCrossThread(hwnd, call, std::nullopt, &done) && done == 1;
}

SendAbortScope::SendAbortScope(kavulo::Event& stop) {
  auto& q = CurrentQueue();
  std::lock_guard lock(g_mu);
  previous_ = q->abort;
  q->abort = &stop;
}

SendAbortScope::~SendAbortScope() {
  auto& q = CurrentQueue();
  std::lock_guard lock(g_mu);
  q->abort = previous_;
}

void PostQuitMessage(int exit_code) {
  auto& q = CurrentQueue();
  std::lock_guard lock(g_mu);
  q->quit = true;
  q->quit_code = exit_code;
  q->wake.Set();
}

bool QuitPending(int* exit_code) {
  auto& q = CurrentQueue();
  std::lock_guard lock(g_mu);
  if (q->quit && exit_code) *exit_code = q->quit_code;
  return q->quit;
}

int RunMessageLoop() {
  auto q = CurrentQueue();
  for (;;) {
    q->wake.ResetEvent();
    // The display's input is read on every pass: a queue that never empties cannot starve it.
    DispatchDisplay();
    std::optional<TimePoint> next_timer;
    switch (Step(*q, false, &next_timer)) {
      case StepResult::Quit: {
        std::lock_guard lock(g_mu);
        q->quit = false;
        return q->quit_code;
      }
      case StepResult::None:
        WaitForWork(*q, nullptr, next_timer, std::nullopt, true);
        break;
      default:
        break;
    }
  }
}

int PumpMessages(int max_ms) {
  auto q = CurrentQueue();
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(max_ms > 0 ? max_ms : 10000);
  int handled = 0;
  bool display_read = false;
  for (;;) {
    q->wake.ResetEvent();
    StepResult r = Step(*q, false, nullptr);
    if (r == StepResult::None && !display_read) {
      // What the display has buffered is part of "what is queued now".
      display_read = true;
      DispatchDisplay();
      continue;
    }
    if (r == StepResult::None || r == StepResult::Quit) break;
    ++handled;
    if (SteadyClock::now() >= deadline) {
      if (max_ms <= 0) kavulo::DebugTrace("PumpMessages: queue still busy after 10 s; stopping");
      break;
    }
  }
  return handled;
}

int RunMessagesFor(int ms) {
  auto q = CurrentQueue();
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(ms, 0));
  int handled = 0;
  for (;;) {
    q->wake.ResetEvent();
    DispatchDisplay();
    std::optional<TimePoint> next_timer;
    StepResult r = Step(*q, false, &next_timer);
    if (r == StepResult::Quit) break;
    if (r != StepResult::None) ++handled;
    if (SteadyClock::now() >= deadline) break;
    if (r == StepResult::None) WaitForWork(*q, nullptr, next_timer, deadline, true);
  }
  return handled;
}

int RunModalLoop(HWND hwnd) {
  ModalLoop loop;
  HWND owner = nullptr;
  {
    std::lock_guard lock(g_mu);
    Window* w = FindLocked(hwnd);
    if (!w || w->owner != t_holder.queue) return -1;
    if (w->early_modal_end) {
      int result = *w->early_modal_end;
      w->early_modal_end.reset();
      return result;
    }
    w->modal_loops.push_back(&loop);
    owner = w->parent;
  }
  bool owner_was_disabled = owner ? EnableWindow(owner, false) : false;
  auto q = CurrentQueue();
  for (;;) {
    q->wake.ResetEvent();
    {
      std::lock_guard lock(g_mu);
      if (loop.ended) break;
    }
    DispatchDisplay();
    std::optional<TimePoint> next_timer;
    StepResult r = Step(*q, false, &next_timer);
    if (r == StepResult::Quit) break;  // left pending for the outer loop
    if (r == StepResult::None) WaitForWork(*q, nullptr, next_timer, std::nullopt, true);
  }
  {
    std::lock_guard lock(g_mu);
    if (Window* w = FindLocked(hwnd)) {
      auto& loops = w->modal_loops;
      loops.erase(std::remove(loops.begin(), loops.end(), &loop), loops.end());
    }
  }
  if (owner && !owner_was_disabled) EnableWindow(owner, true);
  return loop.ended ? loop.result : -1;
}

void EndModalLoop(HWND hwnd, int result) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  if (!w) return;
  if (w->modal_loops.empty()) {
    w->early_modal_end = result;
    return;
  }
  ModalLoop* loop = w->modal_loops.back();
  if (loop->ended) return;
  loop->ended = true;
  loop->result = result;
  w->owner->wake.Set();
}

// ---- timers ----

bool SetTimer(HWND hwnd, uintptr_t id, int period_ms) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  if (!w || w->destroying || w->owner->dead) return false;
  Timer t;
  t.hwnd = hwnd;
  t.id = id;
  t.period = std::chrono::milliseconds(std::max(period_ms, 1));
  t.origin = SteadyClock::now();
  t.next = t.origin + t.period;
  w->owner->timers[{Key(hwnd), id}] = t;
  w->owner->wake.Set();
  return true;
}

bool KillTimer(HWND hwnd, uintptr_t id) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  if (!w) return false;
  return w->owner->timers.erase({Key(hwnd), id}) > 0;
}

// ---- window state ----

bool ShowWindow(HWND hwnd, ShowCommand cmd) {
  bool was_visible = false, visibility_changed = false, activate = false;
  std::optional<std::pair<WPARAM, Rect>> size_change;
  {
    std::lock_guard lock(g_mu);
    Window* w = FindLocked(hwnd);
    if (!w) return false;
    was_visible = w->visible;
    switch (cmd) {
      case ShowCommand::Hide:
        w->visible = false;
        if (g_foreground == hwnd) g_foreground = nullptr;
        break;
      case ShowCommand::Show:
        w->visible = true;
        activate = true;
        break;
      case ShowCommand::ShowNoActivate:
        w->visible = true;
        break;
      case ShowCommand::Minimize:
        w->visible = true;
        if (!w->iconic) size_change = {{1, w->rect}};
        w->iconic = true;
        if (g_foreground == hwnd) g_foreground = nullptr;
        break;
      case ShowCommand::Maximize:
        w->visible = true;
        if (!w->zoomed && !w->iconic) w->normal_rect = w->rect;
        w->iconic = false;
        w->zoomed = true;
        w->rect = MonitorOfRectLocked(w->rect).work_area;
        size_change = {{2, w->rect}};
        activate = true;
        break;
      case ShowCommand::Restore:
        w->visible = true;
        if (w->iconic) {
          w->iconic = false;
          size_change = {{w->zoomed ? 2u : 0u, w->rect}};
        } else if (w->zoomed) {
          w->zoomed = false;
          w->rect = w->normal_rect;
          size_change = {{0, w->rect}};
        }
        activate = true;
        break;
    }
    visibility_changed = was_visible != w->visible;
  }
  if (visibility_changed) Notify(hwnd, WM_SHOWWINDOW, was_visible ? 0 : 1, 0);
  if (size_change) Notify(hwnd, WM_SIZE, size_change->first, SizeParam(size_change->second));
  Changed(hwnd);
  if (activate) Activate(hwnd);
  if ((cmd == ShowCommand::Hide || cmd == ShowCommand::Minimize) && GetFocus() == hwnd) MoveFocus(nullptr);
  return was_visible;
}

bool IsWindowVisible(HWND hwnd) { return ReadFlag(hwnd, &Window::visible); }

bool IsIconic(HWND hwnd) { return ReadFlag(hwnd, &Window::iconic); }

bool IsZoomed(HWND hwnd) { return ReadFlag(hwnd, &Window::zoomed); }

bool EnableWindow(HWND hwnd, bool enable) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  if (!w) return false;
  bool was_disabled = !w->enabled;
  w->enabled = enable;
  return was_disabled;
}

bool IsWindowEnabled(HWND hwnd) { return ReadFlag(hwnd, &Window::enabled); }

bool SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, uint32_t flags) {
  bool moved = false, sized = false, shown = false, hidden = false;
  Rect rect;
  {
    std::lock_guard lock(g_mu);
    Window* w = FindLocked(hwnd);
    if (!w) return false;
    Rect r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
      r = {x, y, x + w->rect.width(), y + w->rect.height()};
    }
    if (!(flags & SWP_NOSIZE)) {
      r.right = r.left + std::max(cx, 0);
      r.bottom = r.top + std::max(cy, 0);
    }
    moved = r.left != w->rect.left || r.top != w->rect.top;
    sized = r.width() != w->rect.width() || r.height() != w->rect.height();
    w->rect = r;
    if (!w->zoomed && !w->iconic) w->normal_rect = r;
    rect = r;
    if (!(flags & SWP_NOZORDER)) {
      if (insert_after == HWND_TOPMOST) w->topmost = true;
      if (insert_after == HWND_NOTOPMOST) w->topmost = false;
    }
    if ((flags & SWP_SHOWWINDOW) && !w->visible) w->visible = shown = true;
    if ((flags & SWP_HIDEWINDOW) && w->visible) {
      w->visible = false;
      hidden = true;
      if (g_foreground == hwnd) g_foreground = nullptr;
    }
  }
  if (shown || hidden) Notify(hwnd, WM_SHOWWINDOW, shown ? 1 : 0, 0);
  if (moved) Notify(hwnd, WM_MOVE, 0, PointParam(rect.left, rect.top));
  if (sized) Notify(hwnd, WM_SIZE, 0, SizeParam(rect));
  Changed(hwnd);
  if (!(flags & SWP_NOACTIVATE) && !hidden) Activate(hwnd);
  return true;
}

bool GetWindowRect(HWND hwnd, Rect* rect) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  if (!w) return false;
  if (rect) *rect = w->rect;
  return true;
}

bool IsTopmost(HWND hwnd) { return ReadFlag(hwnd, &Window::topmost); }

bool SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return false;
  Activate(hwnd);
  return true;
}

HWND GetForegroundWindow() {
  std::lock_guard lock(g_mu);
  return g_foreground;
}

HWND SetFocus(HWND hwnd) { return MoveFocus(hwnd); }

HWND GetFocus() {
  std::lock_guard lock(g_mu);
  return g_focus;
}

// Windows have no frame here: the client area starts at the window's top-left corner.
bool ClientToScreen(HWND hwnd, Point* pt) {
  Rect r;
  if (!pt || !GetWindowRect(hwnd, &r)) return false;
  pt->x += r.left;
  pt->y += r.top;
  return true;
}

bool ScreenToClient(HWND hwnd, Point* pt) {
  Rect r;
  if (!pt || !GetWindowRect(hwnd, &r)) return false;
  pt->x -= r.left;
  pt->y -= r.top;
  return true;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  return w ? w->parent : nullptr;
}

bool CenterWindow(HWND hwnd) {
  Rect r;
  {
    std::lock_guard lock(g_mu);
    Window* w = FindLocked(hwnd);
    if (!w) return false;
    r = w->rect;
    Rect area = MonitorOfRectLocked(r).work_area;
    Rect centre_on = area;
    if (Window* owner = w->parent ? FindLocked(w->parent) : nullptr; owner && owner->visible && !owner->iconic) {
      centre_on = owner->rect;
      area = MonitorOfRectLocked(owner->rect).work_area;
    }
    int x = centre_on.left + (centre_on.width() - r.width()) / 2;
    int y = centre_on.top + (centre_on.height() - r.height()) / 2;
    // Keep it on the work area, top-left first when it is larger.
    x = std::max(area.left, std::min(x, area.right - r.width()));
    y = std::max(area.top, std::min(y, area.bottom - r.height()));
    r = {x, y, x + r.width(), y + r.height()};
  }
  return SetWindowPos(hwnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string GetWindowText(HWND hwnd) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  return w ? w->title : std::string();
}

bool SetWindowText(HWND hwnd, const std::string& text) {
  {
    std::lock_guard lock(g_mu);
    Window* w = FindLocked(hwnd);
    if (!w) return false;
    w->title = text;
  }
  Changed(hwnd);
  return true;
}

std::string GetClassName(HWND hwnd) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  return w ? w->class_name : std::string();
}

HWND FindWindow(const std::string& class_name, const std::string& title) {
  std::lock_guard lock(g_mu);
  for (auto& [key, w] : Windows())
    if (!w->parent && !w->destroying && w->class_name == class_name && (title.empty() || w->title == title))
      return w->handle;
  return nullptr;
}

// ---- screen and system events ----

Rect GetScreenRect() {
  std::lock_guard lock(g_mu);
  return g_monitors.front().monitor;
}

Rect GetWorkArea() {
  std::lock_guard lock(g_mu);
  return g_monitors.front().work_area;
}

void SetScreenRectForTest(const Rect& screen, const Rect& work_area) { SetMonitorsForTest({{screen, work_area}}); }

void SetMonitorsForTest(const std::vector<MonitorInfo>& monitors) { SetMonitors(monitors); }

void SetMonitors(const std::vector<MonitorInfo>& monitors) {
  std::lock_guard lock(g_mu);
  if (monitors.empty()) return;
  g_monitors = monitors;
}

void SetWindowBackend(std::shared_ptr<WindowBackend> backend) {
  std::shared_ptr<WindowBackend> old;
  {
    std::lock_guard lock(g_mu);
    old = std::move(g_backend);
    g_backend = std::move(backend);
  }
}

std::shared_ptr<WindowBackend> GetWindowBackend() { return Backend(); }

void DeactivateFromDisplay(HWND hwnd) {
  {
    std::lock_guard lock(g_mu);
    if (!FindLocked(hwnd) || g_foreground != hwnd) return;
    g_foreground = nullptr;
  }
  Notify(hwnd, WM_ACTIVATE, 0, 0);
  if (GetFocus() == hwnd) MoveFocus(nullptr);
}

bool PostQuitMessageToThreadOf(HWND hwnd, int exit_code) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  if (!w || w->owner->dead) return false;
  w->owner->quit = true;
  w->owner->quit_code = exit_code;
  w->owner->wake.Set();
  return true;
}

MonitorInfo GetMonitorOfWindow(HWND hwnd) {
  std::lock_guard lock(g_mu);
  Window* w = FindLocked(hwnd);
  return w ? MonitorOfRectLocked(w->rect) : g_monitors.front();
}

Point GetCursorPos() {
  if (auto b = Backend()) {
    Point p;
    if (b->QueryCursor(&p)) return p;
  }
  std::lock_guard lock(g_mu);
  return g_cursor;
}

void SetCursorPosForTest(Point p) {
  std::lock_guard lock(g_mu);
  g_cursor = p;
}

void RaiseDisplayChange() {
  Rect screen = GetScreenRect();
  for (HWND hwnd : TopLevelWindows()) PostMessage(hwnd, WM_DISPLAYCHANGE, 32, SizeParam(screen));
}

void RaisePowerEvent(WPARAM event) {
  for (HWND hwnd : TopLevelWindows()) PostMessage(hwnd, WM_POWERBROADCAST, event, 0);
}

}  // namespace os
