#pragma once
// The window-system stand-in: windows behind handles, owned by the thread that created them,
// message queues per thread, posted and sent messages, window timers, nested modal loops and
// registered messages. Message numbers keep the values the programs use.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kavulo {
class Event;
}

namespace os {

struct WindowObject;
using HWND = WindowObject*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct Point {
  int x = 0, y = 0;
};
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// Message numbers the programs rely on.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_POWERBROADCAST = 0x0218;
inline constexpr UINT WM_DEVICECHANGE = 0x0219;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007E;
inline constexpr UINT WM_DPICHANGED = 0x02E0;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;
inline constexpr UINT kFirstRegisteredMessage = 0xC000;
inline constexpr UINT kLastRegisteredMessage = 0xFFFF;

inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr WPARAM PBT_APMSUSPEND = 0x0004;
inline constexpr WPARAM PBT_APMRESUMEAUTOMATIC = 0x0012;
inline constexpr WPARAM PBT_APMRESUMESUSPEND = 0x0007;

// The message procedure of a window. Runs on the owning thread only.
using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct CreateParams {
  HWND parent = nullptr;  // owner; centring and modal loops refer to it
  std::string class_name;
  std::string title;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  Rect rect;
  bool visible = false;
};

// Creates a window owned by the calling thread; WM_CREATE is delivered before it returns. A
// procedure that answers WM_CREATE with -1 refuses the window: it is destroyed and nullptr returned.
// Handles are never reused, so a stale handle stays invalid.
HWND CreateWindowObject(const CreateParams& params, WindowProc proc);
// What a procedure hands on for the messages it does not handle: WM_CLOSE destroys the window,
// WM_SYSCOMMAND SC_MINIMIZE / SC_MAXIMIZE / SC_RESTORE / SC_CLOSE act as the buttons would.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Sends WM_DESTROY then WM_NCDESTROY on the owning thread; the handle is invalid afterwards and
// messages still queued for it are dropped. From another thread it is carried out by the owner.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
// Queues the message for the window's thread; false (and nothing queued) for a dead handle.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Runs the procedure on the owning thread and returns its result; from the owning thread it is a
// direct call. Served while the owner pumps (also inside modal loops). Returns 0 when the window
// dies or its thread stops pumping for good before the message is handled.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Like SendMessage with an upper bound on the wait; `result` is set only when handled in time.
// A message not yet started when the time runs out is withdrawn, never delivered later.
bool SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, int timeout_ms, LRESULT* result);
// While it lives, a SendMessage from this thread to another thread gives up (returning 0) as soon
// as `stop` is set: a worker sending to the window thread while that thread stops the worker can
// always leave. Worker bodies open one with their stop event.
class SendAbortScope {
 public:
  explicit SendAbortScope(kavulo::Event& stop);
  ~SendAbortScope();
  SendAbortScope(const SendAbortScope&) = delete;
  SendAbortScope& operator=(const SendAbortScope&) = delete;

 private:
  kavulo::Event* previous_;
};
// Runs `task` on the window's thread, from its message loop (also inside modal loops), and
// returns once it ran; from that thread it is a direct call. False when the window is gone or
// its thread stops first, or when a SendAbortScope of the caller is set while it waits.
bool RunOnWindowThread(HWND hwnd, std::function<void()> task);
// True when the calling thread created the window.
bool IsWindowOfCurrentThread(HWND hwnd);
// Posts WM_QUIT to the calling thread's queue.
void PostQuitMessage(int exit_code);

// Runs the calling thread's message loop until WM_QUIT; returns its exit code.
int RunMessageLoop();
// Pumps the calling thread's queue until it is empty or `max_ms` passed (tests); returns the
// number of messages handled. It does not wait for more, and leaves a pending WM_QUIT in place
// (see QuitPending). With max_ms <= 0 it still stops after 10 s of continuous work.
int PumpMessages(int max_ms = 0);
// Handles the calling thread's messages and timers as they come for `ms` milliseconds; stops
// early, leaving the quit pending, when WM_QUIT is reached. Returns the number handled.
int RunMessagesFor(int ms);
// Whether WM_QUIT is waiting on the calling thread, and its exit code.
bool QuitPending(int* exit_code = nullptr);
// A nested loop that ends when EndModalLoop is called for it; returns the code given there.
// While it runs, the owner (if any) is disabled. Ends with -1 when the window dies first or
// WM_QUIT arrives (the quit stays pending for the outer loop). Call on the window's thread.
// Ended before it runs (while the dialog is set up), the next loop returns that code at once.
int RunModalLoop(HWND hwnd);
void EndModalLoop(HWND hwnd, int result);

// Window timers: WM_TIMER with wparam = id on the owning thread. Re-arming an id replaces it;
// killing an unknown id is harmless. Callable from any thread. Ticks are scheduled against a
// fixed origin so that the rate holds; a late tick is not repeated to catch up.
bool SetTimer(HWND hwnd, uintptr_t id, int period_ms);
bool KillTimer(HWND hwnd, uintptr_t id);

// Registered messages: the same name gives the same id (0xC000..0xFFFF) in every process of the
// user (a hash of the name, collisions settled in a per-user table); 0 for an empty name or a
// name with a line break. `public_message` lets other programs of the user send it to this
// process: they reach it on this program's socket and arrive as posted messages.
UINT RegisterWindowMessage(const std::string& name, bool public_message = false);
// Several at once, in the order of `names` (one look at the user's table for all new ones).
std::vector<UINT> RegisterWindowMessages(const std::vector<std::string>& names, bool public_message = false);
// A registered message whose parameters carry a pointer into this process: registered private,
// and never accepted from another program, also when the name is registered public elsewhere.
UINT RegisterPointerMessage(const std::string& name);
std::vector<UINT> RegisterPointerMessages(const std::vector<std::string>& names);
// Delivers a registered message to every top-level window of this process and to every other
// running program of the user that registered it as public. True when it reached a window here
// or in another program and no program that listens missed it (no connection, no answer).
bool BroadcastRegisteredMessage(UINT msg, WPARAM wparam, LPARAM lparam);

// The program's keyboard hook: every key message (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP
// and WM_CHAR) for a window of this process reaches it first, on the window's thread; true
// swallows the message. One hook at a time: the last set wins, an empty one removes it.
using KeyboardHook = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;
void SetKeyboardHook(KeyboardHook hook);
// While a window holds the grab, the display sends it every key, whichever window has the focus
// (also another program's); null releases it. False when the display refuses the grab; without a
// display there is nothing to grab and the window's own keys are all it gets.
bool GrabKeyboard(HWND hwnd);

// Window state. Changes made from another thread notify the window by posted messages
// (WM_SHOWWINDOW, WM_SIZE, WM_MOVE, WM_ACTIVATE); from its own thread they are sent.
enum class ShowCommand { Hide, Show, ShowNoActivate, Minimize, Maximize, Restore };
// Returns whether the window was visible before (as the system call does).
bool ShowWindow(HWND hwnd, ShowCommand cmd);
bool IsWindowVisible(HWND hwnd);
bool IsIconic(HWND hwnd);
bool IsZoomed(HWND hwnd);
// Returns whether the window was disabled before (as the system call does).
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
inline constexpr uint32_t SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010,
                          SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
bool SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, uint32_t flags);
bool GetWindowRect(HWND hwnd, Rect* rect);
bool IsTopmost(HWND hwnd);
bool SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Keyboard focus: one window at a time has it. Activating a window gives it the focus; SetFocus
// gives it without activating (a popup that must not take the activation). The window that loses
// it receives WM_KILLFOCUS (wparam: the window taking it, or 0), then the new one WM_SETFOCUS
// (wparam: the window that had it). Hiding the focus window leaves nobody with it. SetFocus
// returns the window that had the focus; null for a dead handle (nothing changes then).
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Between a window's client coordinates and the screen. Windows have no frame, so the client
// area starts at the window rectangle's top-left corner. False for a dead handle.
bool ClientToScreen(HWND hwnd, Point* pt);
bool ScreenToClient(HWND hwnd, Point* pt);
HWND GetParent(HWND hwnd);
// Centres on the owner, else on the work area of the screen.
bool CenterWindow(HWND hwnd);
std::string GetWindowText(HWND hwnd);
bool SetWindowText(HWND hwnd, const std::string& text);
std::string GetClassName(HWND hwnd);
// The first top-level window of this process with that class (and title, when given).
HWND FindWindow(const std::string& class_name, const std::string& title = {});

// Screen and system events (settable and raisable in tests). The first monitor is the primary
// one; GetScreenRect and GetWorkArea describe it.
struct MonitorInfo {
  Rect monitor;
  Rect work_area;
};
Rect GetScreenRect();
Rect GetWorkArea();
void SetScreenRectForTest(const Rect& screen, const Rect& work_area);
void SetMonitorsForTest(const std::vector<MonitorInfo>& monitors);
// The monitor that holds most of the window, else the nearest one.
MonitorInfo GetMonitorOfWindow(HWND hwnd);
Point GetCursorPos();
void SetCursorPosForTest(Point p);
// Posts WM_DISPLAYCHANGE (wparam 32 bits per pixel, lparam height << 16 | width of the primary
// screen), or WM_POWERBROADCAST with the given event, to every top-level window.
void RaiseDisplayChange();
void RaisePowerEvent(WPARAM event);

}  // namespace os
