// Input-injection stand-in: every call becomes a line of its log, and the keys, scan codes and
// buttons it holds down are tracked so that BackInKbClearStatus can release them.
#include <mutex>
#include <set>

#include "platform/outside/standin_log.h"

namespace {
kavulo::outside::StandInLogStore g_log;
std::mutex g_held_mu;
std::set<int> g_held_keys, g_held_makes;
int g_held_buttons = 0;

void Hold(std::set<int>& held, int code, bool down) {
  std::lock_guard<std::mutex> lock(g_held_mu);
  if (down)
    held.insert(code);
  else
    held.erase(code);
}
void HoldButton(int bit, bool down) {
  std::lock_guard<std::mutex> lock(g_held_mu);
  g_held_buttons = down ? (g_held_buttons | bit) : (g_held_buttons & ~bit);
}
}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

KAVULO_STANDIN_LOG_EXPORTS(Feedlib, g_log)

EXPORT int End(void) {
  g_log.Add("End");
  return 1;
}
EXPORT int KeyPress(int vk, int count) {
  g_log.Add("KeyPress %d %d", vk, count);
  return 1;
}
EXPORT int KeyDown(int vk, int count) {
  Hold(g_held_keys, vk, true);
  g_log.Add("KeyDown %d %d", vk, count);
  return 1;
}
EXPORT int KeyUp(int vk, int count) {
  Hold(g_held_keys, vk, false);
  g_log.Add("KeyUp %d %d", vk, count);
  return 1;
}

#define CLICK(name)                \
  EXPORT int name(int count) {     \
    g_log.Add(#name " %d", count); \
    return 1;                      \
  }
CLICK(LeftClick)
CLICK(RightClick)
CLICK(MiddleClick)
CLICK(LeftDoubleClick)
#define BUTTON(name, bit, down)    \
  EXPORT int name(int count) {     \
    HoldButton(bit, down);         \
    g_log.Add(#name " %d", count); \
    return 1;                      \
  }
BUTTON(LeftDown, 1, true)
BUTTON(LeftUp, 1, false)
BUTTON(RightDown, 2, true)
BUTTON(RightUp, 2, false)
BUTTON(MiddleDown, 4, true)
BUTTON(MiddleUp, 4, false)
BUTTON(Button4Down, 8, true)
BUTTON(Button4Up, 8, false)
BUTTON(Button5Down, 16, true)
BUTTON(Button5Up, 16, false)

EXPORT int MoveTo(int x, int y) {
  g_log.Add("MoveTo %d %d", x, y);
  return 1;
}
EXPORT int MoveR(int dx, int dy) {
  g_log.Add("MoveR %d %d", dx, dy);
  return 1;
}
EXPORT int MouseWheel(int notches) {
  g_log.Add("MouseWheel %d", notches);
  return 1;
}
EXPORT int RMoveR(int dx, int dy) {
  g_log.Add("RMoveR %d %d", dx, dy);
  return 1;
}

#define VKEY(name)                          \
  EXPORT int name(int vk, int release) {    \
    Hold(g_held_keys, vk, release == 0);    \
    g_log.Add(#name " %d %d", vk, release); \
    return 1;                               \
  }
VKEY(KbdVirtualKeySingle)
VKEY(KbdVirtualKeyAsync)
VKEY(KbdVirtualKeySync)
#define AKEYS(name)                           \
  EXPORT int name(const char* keys) {         \
    g_log.Add(#name " %s", keys ? keys : ""); \
    return 1;                                 \
  }
AKEYS(KbdAkeysSingle)
AKEYS(KbdAkeysAsync)
AKEYS(KbdAkeysSync)
AKEYS(KbdAkeysSeq)
#define MAKE(name)                            \
  EXPORT int name(int code, int release) {    \
    Hold(g_held_makes, code, release == 0);   \
    g_log.Add(#name " %d %d", code, release); \
    return 1;                                 \
  }
MAKE(KbdWinMakeCodeSingle)
MAKE(KbdWinMakeCodeAsync)
MAKE(KbdWinMakeCodeSync)

EXPORT int KbdSetDelayTime(int ms) {
  g_log.Add("KbdSetDelayTime %d", ms);
  return 1;
}
EXPORT int MouAction(int action, int x, int y) {
  g_log.Add("MouAction %d %d %d", action, x, y);
  return 1;
}
EXPORT int MouSetDelayTime(int ms) {
  g_log.Add("MouSetDelayTime %d", ms);
  return 1;
}

EXPORT int BackInKbClearStatus(void) {
  std::set<int> keys, makes;
  {
    std::lock_guard<std::mutex> lock(g_held_mu);
    keys.swap(g_held_keys);
    makes.swap(g_held_makes);
  }
  g_log.Add("BackInKbClearStatus");
  for (int vk : keys) g_log.Add("Released key %d", vk);
  for (int code : makes) g_log.Add("Released make %d", code);
  return 1;
}
