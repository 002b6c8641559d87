#pragma once
// The C entry points of the outside libraries as this suite's stand-ins export them and as the
// programs bind them. The libraries are ours; these signatures are our choice.
#include <stdint.h>

extern "C" {

// Input-injection library (libFeedlib.so).
typedef int (*FeedlibVoidFn)(void);
typedef int (*FeedlibIntFn)(int);
typedef int (*FeedlibInt2Fn)(int, int);
typedef int (*FeedlibInt3Fn)(int, int, int);
typedef int (*FeedlibTextFn)(const char*);

// Auxiliary library (libSharelib.so).
typedef int (*SharelibUniFuncFn)(int function);
typedef int (*SharelibUniFunc2Fn)(int function, intptr_t argument);

// Capture library (libLatchlib.so): mouse capture for a window, and the low-level keyboard hook
// chain whose key events the stand-in can raise.
typedef struct LatchKeyRecord {
  uint32_t vkCode;
  uint32_t scanCode;
  uint32_t flags;
  uint32_t time;
  uintptr_t dwExtraInfo;
} LatchKeyRecord;

// Returns non-zero to swallow the key; LatchCallNextHook passes it on.
typedef intptr_t (*LatchKeyboardProc)(int code, uintptr_t message, const LatchKeyRecord* record);
// How the library delivers its registered messages to the capturing window (set by the program,
// which owns the windows).
typedef intptr_t (*LatchMessageSink)(void* window, const char* message_name, uintptr_t wparam, intptr_t lparam);

typedef int (*LatchInstallHookFn)(void* window, int mode);
typedef int (*LatchUnInstallHookFn)(void* window);
typedef void* (*LatchSetKeyboardHookFn)(LatchKeyboardProc proc);
typedef int (*LatchUnhookKeyboardFn)(void* hook);
typedef intptr_t (*LatchCallNextHookFn)(void* hook, int code, uintptr_t message, const LatchKeyRecord* record);
typedef void (*LatchSetMessageSinkFn)(LatchMessageSink sink);

// Every stand-in keeps a log of what it was asked to do; tests and traces read it.
typedef int (*StandInLogCountFn)(void);
typedef int (*StandInLogReadFn)(int index, char* buffer, int size);
typedef void (*StandInLogClearFn)(void);

}  // extern "C"

namespace kavulo::outside {

// File names of the libraries in the program's folder.
inline constexpr const char kFeedlibFile[] = "libFeedlib.so";
inline constexpr const char kSharelibFile[] = "libSharelib.so";
inline constexpr const char kLatchlibFile[] = "libLatchlib.so";

inline constexpr int HC_ACTION = 0;
inline constexpr uint32_t LLKHF_UP = 0x80;

}  // namespace kavulo::outside
