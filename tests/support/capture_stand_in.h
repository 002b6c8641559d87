#pragma once
// The capture library's stand-in as tests drive it: keys raised through its keyboard hook chain,
// mouse input while a window captures, and failing hook installs.
#include <cstdint>

#include "platform/outside/outside_abi.h"
#include "platform/outside/outside_library.h"

namespace kavulo::test {

struct CaptureStandIn {
  CaptureStandIn() : module(outside::LoadOutsideLibrary(outside::kLatchlibFile)) {
    if (!module) return;
    raise_key = reinterpret_cast<int (*)(uint32_t, uint32_t, uint32_t, uintptr_t)>(
        outside::FindEntryPoint(module, "LatchRaiseKey"));
    raise_mouse = reinterpret_cast<int (*)(int, int, int)>(outside::FindEntryPoint(module, "LatchRaiseMouse"));
    fail_hooks = reinterpret_cast<void (*)(int)>(outside::FindEntryPoint(module, "LatchStandInFailKeyboardHooks"));
  }
  ~CaptureStandIn() {
    if (module) outside::UnloadOutsideLibrary(module);
  }
  CaptureStandIn(const CaptureStandIn&) = delete;
  CaptureStandIn& operator=(const CaptureStandIn&) = delete;
  bool ok() const { return raise_key && raise_mouse && fail_hooks; }

  void* module = nullptr;
  // (virtual key, scan code, flags, keyboard message): 1 when the key reached the application.
  int (*raise_key)(uint32_t, uint32_t, uint32_t, uintptr_t) = nullptr;
  int (*raise_mouse)(int, int, int) = nullptr;
  void (*fail_hooks)(int) = nullptr;
};

}  // namespace kavulo::test
