#pragma once
// Input capture while the user assigns a key or records a macro: a low-level keyboard hook that
// turns every key event into a registered message for the recording window and swallows the key,
// and the capture library's mouse capture for the same window.
#include <array>
#include <cstdint>

#include "platform/os/window.h"
#include "platform/outside/outside_abi.h"

namespace kavulo {

// The twenty registered capture messages, in registration order. The fifteenth name is registered
// a second time for the nineteenth, so both hold the same number.
struct HookMessageSet {
  enum Index {
    WM_HOOK_KEY_SINGLEKEY_MSG,
    WM_HOOK_KEY_HITKEY_MSG,
    WM_HOOK_KEY_KBMACRO_MSG,
    WM_HOOK_KEY_MSMACRO_MSG,
    WM_HOOK_KEY_KBMACROSINGLE_MSG,
    WM_HOOK_KEY_KBMACROPREVIOUS_MSG,
    WM_HOOK_KEY_KBMACROLATER_MSG,
    WM_HOOK_MOU_SINGLEKEY_MSG,
    WM_HOOK_MOU_HITKEY_MSG,
    WM_HOOK_MOU_KBMACRO_MSG,
    WM_HOOK_MOU_MSMACRO_MSG,
    WM_HOOK_KEY_MSMACROSINGLE_MSG,
    WM_HOOK_KEY_MSMACROPREVIOUS_MSG,
    WM_HOOK_KEY_MSMACROLATER_MSG,
    UWM_MOUSERBUTTONDOWN_USER_MSG,
    UWM_MOUSELBUTTONUP_USER_MSG,
    UWM_MOUSELBUTTONDOWN_USER_MSG,
    UWM_MOUSERBUTTONUP_USER_MSG,
    UWM_MOUSERBUTTONDOWN_USER_MSG_AGAIN,
    UWM_MOUSEMOVE_USER_MSG,
    kCount
  };
  static const std::array<const char*, kCount> kNames;
  std::array<os::UINT, kCount> id{};
  os::UINT operator[](Index i) const { return id[i]; }
};

// Registers the twenty messages into the process-wide set (at start-up).
void RegisterHookMessages();
const HookMessageSet& GetHookMessages();

// Capture modes, one at a time.
enum HookMode : int {
  HOOK_MODE_SINGLE_KEY = 1,
  HOOK_MODE_HIT_KEY = 2,
  HOOK_MODE_KB_MACRO = 4,
  HOOK_MODE_KB_MACRO_PREVIOUS = 8,
  HOOK_MODE_KB_MACRO_LATER = 16,
  HOOK_MODE_KB_MACRO_SINGLE = 32,
  HOOK_MODE_MOU_SINGLE_KEY = 256,
  HOOK_MODE_MOU_HIT_KEY = 512,
  HOOK_MODE_MOU_KB_MACRO = 1024,
};

// The message the keyboard hook sends in a mode; 0 when the mode has none.
os::UINT HookMessageForMode(int mode);

class CDeviceHook {
 public:
  CDeviceHook() = default;
  virtual ~CDeviceHook();  // ends the capture
  CDeviceHook(const CDeviceHook&) = delete;
  CDeviceHook& operator=(const CDeviceHook&) = delete;

  // Ends an active capture, then starts the asked ones for `target` and stores `value`, `mode` and
  // `target`: 1. 0 when the keyboard hook cannot be installed (the previous value, mode and window
  // stay recorded).
  int SetHook(int value, int mode, os::HWND target, bool keyboard_hook, bool library_capture);
  // Removes the keyboard hook (its result; 0 when none was installed) and ends the library capture.
  int Unhook();

  static intptr_t KeyboardHookProc(int code, uintptr_t message, const LatchKeyRecord* record);

  // The capture state (process-wide).
  static int CurrentValue();
  static int CurrentMode();
  static os::HWND CurrentTarget();
  static bool KeyboardHookActive();
  static bool LibraryCaptureActive();
};

}  // namespace kavulo
