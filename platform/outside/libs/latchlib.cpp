// Capture-library stand-in. It keeps the low-level keyboard hook chain: a key raised through
// LatchRaiseKey goes through the installed hooks, newest first, and reaches the application
// (a log line) unless a hook swallows it. Mouse input raised while a window captures is delivered
// to that window as the library's registered messages through the program's message sink.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/outside/outside_abi.h"
#include "platform/outside/standin_log.h"

namespace {
kavulo::outside::StandInLogStore g_log;

struct Hook {
  uintptr_t id;
  LatchKeyboardProc proc;
};

std::mutex g_mu;
std::vector<Hook> g_chain;  // newest first
uintptr_t g_next_id = 1;
int g_failing_installs = 0;
void* g_capture_window = nullptr;
int g_capture_mode = 0;
LatchMessageSink g_sink = nullptr;

thread_local bool t_delivered = false;

intptr_t Deliver(uintptr_t message, const LatchKeyRecord* record) {
  t_delivered = true;
  g_log.Add("Key 0x%lX %u", static_cast<unsigned long>(message), record ? record->vkCode : 0u);
  return 0;
}

// Runs the chain from position `from` of a snapshot taken now.
intptr_t RunChain(size_t from, int code, uintptr_t message, const LatchKeyRecord* record) {
  Hook hook{};
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (from >= g_chain.size())
      hook.proc = nullptr;
    else
      hook = g_chain[from];
  }
  if (!hook.proc) return Deliver(message, record);
  return hook.proc(code, message, record);
}

const char* MacroMessageFor(int mode) {
  switch (mode) {
    case 4:
      return "WM_HOOK_KEY_MSMACRO_MSG";
    case 32:
      return "WM_HOOK_KEY_MSMACROSINGLE_MSG";
    case 8:
      return "WM_HOOK_KEY_MSMACROPREVIOUS_MSG";
    case 16:
      return "WM_HOOK_KEY_MSMACROLATER_MSG";
    case 1024:
      return "WM_HOOK_MOU_MSMACRO_MSG";
    default:
      return nullptr;
  }
}
}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

KAVULO_STANDIN_LOG_EXPORTS(Latchlib, g_log)

EXPORT int InstallHook(void* window, int mode) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_capture_window = window;
  g_capture_mode = mode;
  g_log.Add("InstallHook %d", mode);
  return 1;
}

EXPORT int UnInstallHook(void* window) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_log.Add("UnInstallHook");
  if (!window || window != g_capture_window) return 0;
  g_capture_window = nullptr;
  g_capture_mode = 0;
  return 1;
}

EXPORT void* LatchSetKeyboardHook(LatchKeyboardProc proc) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!proc) return nullptr;
  if (g_failing_installs > 0) {
    --g_failing_installs;
    g_log.Add("SetKeyboardHook failed");
    return nullptr;
  }
  uintptr_t id = g_next_id++;
  g_chain.insert(g_chain.begin(), Hook{id, proc});
  return reinterpret_cast<void*>(id);
}

EXPORT int LatchUnhookKeyboard(void* hook) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto id = reinterpret_cast<uintptr_t>(hook);
  auto it = std::find_if(g_chain.begin(), g_chain.end(), [id](const Hook& h) { return h.id == id; });
  if (it == g_chain.end()) return 0;
  g_chain.erase(it);
  return 1;
}

// A hook that is no longer in the chain passes straight to the application.
EXPORT intptr_t LatchCallNextHook(void* hook, int code, uintptr_t message, const LatchKeyRecord* record) {
  size_t next;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto id = reinterpret_cast<uintptr_t>(hook);
    auto it = std::find_if(g_chain.begin(), g_chain.end(), [id](const Hook& h) { return h.id == id; });
    next = it == g_chain.end() ? g_chain.size() : static_cast<size_t>(it - g_chain.begin()) + 1;
  }
  return RunChain(next, code, message, record);
}

// Raises one key event; returns 1 when it reached the application, 0 when a hook swallowed it.
EXPORT int LatchRaiseKey(uint32_t vk, uint32_t scan, uint32_t flags, uintptr_t message) {
  LatchKeyRecord record{vk, scan, flags, 0, 0};
  t_delivered = false;
  RunChain(0, kavulo::outside::HC_ACTION, message, &record);
  return t_delivered ? 1 : 0;
}

EXPORT void LatchSetMessageSink(LatchMessageSink sink) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_sink = sink;
}

// Mouse event while a window captures: 0 move, 1/2 left down/up, 3/4 right down/up. Returns 1
// when a message was delivered.
EXPORT int LatchRaiseMouse(int event, int x, int y) {
  void* window;
  int mode;
  LatchMessageSink sink;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    window = g_capture_window;
    mode = g_capture_mode;
    sink = g_sink;
  }
  if (!window || !sink) return 0;
  intptr_t position = (static_cast<intptr_t>(y & 0xFFFF) << 16) | (x & 0xFFFF);
  if (const char* macro = MacroMessageFor(mode); macro && event != 0) {
    sink(window, macro, static_cast<uintptr_t>(event), position);
    return 1;
  }
  static const char* const kNames[] = {"UWM_MOUSEMOVE_USER_MSG", "UWM_MOUSELBUTTONDOWN_USER_MSG",
                                       "UWM_MOUSELBUTTONUP_USER_MSG", "UWM_MOUSERBUTTONDOWN_USER_MSG",
                                       "UWM_MOUSERBUTTONUP_USER_MSG"};
  if (event < 0 || event > 4) return 0;
  sink(window, kNames[event], 0, position);
  return 1;
}

// Fault injection: the next `count` keyboard-hook installs fail.
EXPORT void LatchStandInFailKeyboardHooks(int count) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_failing_installs = count;
}
