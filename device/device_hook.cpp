#include "device/device_hook.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/trace.h"
#include "platform/outside/outside_library.h"

namespace kavulo {

const std::array<const char*, HookMessageSet::kCount> HookMessageSet::kNames = {
    "WM_HOOK_KEY_SINGLEKEY_MSG",       "WM_HOOK_KEY_HITKEY_MSG",        "WM_HOOK_KEY_KBMACRO_MSG",
    "WM_HOOK_KEY_MSMACRO_MSG",         "WM_HOOK_KEY_KBMACROSINGLE_MSG", "WM_HOOK_KEY_KBMACROPREVIOUS_MSG",
    "WM_HOOK_KEY_KBMACROLATER_MSG",    "WM_HOOK_MOU_SINGLEKEY_MSG",     "WM_HOOK_MOU_HITKEY_MSG",
    "WM_HOOK_MOU_KBMACRO_MSG",         "WM_HOOK_MOU_MSMACRO_MSG",       "WM_HOOK_KEY_MSMACROSINGLE_MSG",
    "WM_HOOK_KEY_MSMACROPREVIOUS_MSG", "WM_HOOK_KEY_MSMACROLATER_MSG",  "UWM_MOUSERBUTTONDOWN_USER_MSG",
    "UWM_MOUSELBUTTONUP_USER_MSG",     "UWM_MOUSELBUTTONDOWN_USER_MSG", "UWM_MOUSERBUTTONUP_USER_MSG",
    "UWM_MOUSERBUTTONDOWN_USER_MSG",   "UWM_MOUSEMOVE_USER_MSG"};

namespace {

HookMessageSet g_messages;

// The capture library, bound once from the program's folder.
struct CaptureLibrary {
  void* module = nullptr;
  LatchInstallHookFn install = nullptr;
  LatchUnInstallHookFn uninstall = nullptr;
  LatchSetKeyboardHookFn set_keyboard_hook = nullptr;
  LatchUnhookKeyboardFn unhook_keyboard = nullptr;
  LatchCallNextHookFn call_next = nullptr;
};

intptr_t DeliverCaptureMessage(void* window, const char* name, uintptr_t wparam, intptr_t lparam) {
  auto hwnd = static_cast<os::HWND>(window);
  if (!name || !os::IsWindow(hwnd)) return 0;
  return os::SendMessage(hwnd, os::RegisterWindowMessage(name), wparam, lparam);
}

const CaptureLibrary& Library() {
  static const CaptureLibrary library = [] {
    CaptureLibrary lib;
    lib.module = outside::LoadOutsideLibrary(outside::kLatchlibFile);
    if (!lib.module) return lib;
    using outside::FindEntryPoint;
    lib.install = reinterpret_cast<LatchInstallHookFn>(FindEntryPoint(lib.module, "InstallHook"));
    lib.uninstall = reinterpret_cast<LatchUnInstallHookFn>(FindEntryPoint(lib.module, "UnInstallHook"));
    lib.set_keyboard_hook =
        reinterpret_cast<LatchSetKeyboardHookFn>(FindEntryPoint(lib.module, "LatchSetKeyboardHook"));
    lib.unhook_keyboard = reinterpret_cast<LatchUnhookKeyboardFn>(FindEntryPoint(lib.module, "LatchUnhookKeyboard"));
    lib.call_next = reinterpret_cast<LatchCallNextHookFn>(FindEntryPoint(lib.module, "LatchCallNextHook"));
    if (auto sink = reinterpret_cast<LatchSetMessageSinkFn>(FindEntryPoint(lib.module, "LatchSetMessageSink"))) {
      sink(DeliverCaptureMessage);
    }
    return lib;
  }();
  return library;
}

struct CaptureState {
  std::mutex mu;
  void* keyboard_hook = nullptr;
  bool library_active = false;
  os::HWND target = nullptr;
  int value = 0;
  int mode = 0;
};

CaptureState& State() {
  static CaptureState state;
  return state;
}

bool WindowKeyHook(os::HWND, os::UINT msg, os::WPARAM wparam, os::LPARAM lparam);

// Removes the keyboard hook and ends the library capture; the caller holds the state lock.
int EndCaptureLocked(CaptureState& s, bool always_uninstall) {
  const CaptureLibrary& lib = Library();
  int result = 0;
  if (s.keyboard_hook) {
    result = lib.unhook_keyboard ? lib.unhook_keyboard(s.keyboard_hook) : 0;
    s.keyboard_hook = nullptr;
    os::SetKeyboardHook(nullptr);
    os::GrabKeyboard(nullptr);
  }
  if ((always_uninstall || s.library_active) && lib.uninstall) lib.uninstall(s.target);
  s.library_active = false;
  return result;
}

constexpr uint32_t VK_CAPITAL = 20, VK_NUMLOCK = 144, VK_SCROLL = 145;

bool IsLockKey(uint32_t vk) { return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL; }

// A captured key to the capture's target, as the message of its mode; false when nobody is left
// to receive it (the capture then ends, and the key goes on as if there were none).
bool ReportCapturedKey(uintptr_t message, const LatchKeyRecord& record) {
  CaptureState& s = State();
  os::HWND target;
  int mode;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    target = s.target;
    mode = s.mode;
    if (!os::IsWindow(target)) {
      EndCaptureLocked(s, true);
      return false;
    }
  }
  if (os::UINT msg = HookMessageForMode(mode))
    os::SendMessage(target, msg, message, reinterpret_cast<os::LPARAM>(&record));
  return true;
}

// The program's own windows while the keyboard capture runs (the display's keys too, under the
// grab): each key is reported as the low-level hook reports one and kept from the window, and the
// text of a kept key is never typed.
bool WindowKeyHook(os::HWND, os::UINT msg, os::WPARAM wparam, os::LPARAM lparam) {
  if (msg == os::WM_CHAR) return true;
  const bool release = msg == os::WM_KEYUP || msg == os::WM_SYSKEYUP;
  LatchKeyRecord record{};
  record.vkCode = static_cast<uint32_t>(wparam);
  record.scanCode = static_cast<uint32_t>((lparam >> 16) & 0xFF);
  record.flags = static_cast<uint32_t>((lparam >> 24) & 1) | (release ? outside::LLKHF_UP : 0);
  record.time = static_cast<uint32_t>(NowMs());
  if (!ReportCapturedKey(msg, record)) return false;
  return !IsLockKey(record.vkCode);
}

}  // namespace

void RegisterHookMessages() {
  const std::vector<std::string> names(HookMessageSet::kNames.begin(), HookMessageSet::kNames.end());
  const std::vector<os::UINT> ids = os::RegisterPointerMessages(names);
  for (int i = 0; i < HookMessageSet::kCount; ++i) g_messages.id[i] = ids[static_cast<size_t>(i)];
}

const HookMessageSet& GetHookMessages() { return g_messages; }

os::UINT HookMessageForMode(int mode) {
  using M = HookMessageSet;
  switch (mode) {
    case HOOK_MODE_SINGLE_KEY:
      return g_messages[M::WM_HOOK_KEY_SINGLEKEY_MSG];
    case HOOK_MODE_HIT_KEY:
      return g_messages[M::WM_HOOK_KEY_HITKEY_MSG];
    case HOOK_MODE_KB_MACRO:
      return g_messages[M::WM_HOOK_KEY_KBMACRO_MSG];
    case HOOK_MODE_KB_MACRO_SINGLE:
      return g_messages[M::WM_HOOK_KEY_KBMACROSINGLE_MSG];
    case HOOK_MODE_KB_MACRO_PREVIOUS:
      return g_messages[M::WM_HOOK_KEY_KBMACROPREVIOUS_MSG];
    case HOOK_MODE_KB_MACRO_LATER:
      return g_messages[M::WM_HOOK_KEY_KBMACROLATER_MSG];
    case HOOK_MODE_MOU_SINGLE_KEY:
      return g_messages[M::WM_HOOK_MOU_SINGLEKEY_MSG];
    case HOOK_MODE_MOU_HIT_KEY:
      return g_messages[M::WM_HOOK_MOU_HITKEY_MSG];
    case HOOK_MODE_MOU_KB_MACRO:
      return g_messages[M::WM_HOOK_MOU_KBMACRO_MSG];
    default:
      return 0;
  }
}

CDeviceHook::~CDeviceHook() { Unhook(); }

int CDeviceHook::SetHook(int value, int mode, os::HWND target, bool keyboard_hook, bool library_capture) {
  const CaptureLibrary& lib = Library();
  CaptureState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  EndCaptureLocked(s, false);
  if (keyboard_hook) {
    s.keyboard_hook = lib.set_keyboard_hook ? lib.set_keyboard_hook(KeyboardHookProc) : nullptr;
    if (!s.keyboard_hook) {
      DebugTrace("keyboard capture could not be installed");
      return 0;
    }
    // The keys of the program's windows, and on a display every key while the grab holds.
    os::SetKeyboardHook(WindowKeyHook);
    if (!os::GrabKeyboard(target)) DebugTrace("the display's keyboard could not be grabbed; the window's keys only");
  }
  if (library_capture) {
    if (lib.install) lib.install(target, mode);
    s.library_active = true;
  }
  s.value = value;
  s.target = target;
  s.mode = mode;
  return 1;
}

int CDeviceHook::Unhook() {
  CaptureState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return EndCaptureLocked(s, true);
}

intptr_t CDeviceHook::KeyboardHookProc(int code, uintptr_t message, const LatchKeyRecord* record) {
  const CaptureLibrary& lib = Library();
  void* hook;
  {
    std::lock_guard<std::mutex> lock(State().mu);
    hook = State().keyboard_hook;
  }
  auto pass = [&] { return lib.call_next ? lib.call_next(hook, code, message, record) : 0; };
  // The capture library runs the chain on the thread that raises the key, so a key already on its
  // way may arrive after Unhook: it is no longer ours to report or swallow.
  if (code < 0 || !record || !hook) return pass();
  if (code == outside::HC_ACTION && !ReportCapturedKey(message, *record)) return pass();
  if (IsLockKey(record->vkCode)) return pass();
  return 1;
}

int CDeviceHook::CurrentValue() {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().value;
}

int CDeviceHook::CurrentMode() {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().mode;
}

os::HWND CDeviceHook::CurrentTarget() {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().target;
}

bool CDeviceHook::KeyboardHookActive() {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().keyboard_hook != nullptr;
}

bool CDeviceHook::LibraryCaptureActive() {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().library_active;
}

}  // namespace kavulo
