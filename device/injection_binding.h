#pragma once
// The input-injection library (Feedlib) and the auxiliary library (Sharelib), loaded from the
// program's folder. Every call through an entry point that did not bind does nothing and
// returns 0, so an unbound library makes the callers harmless.
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/outside/outside_abi.h"

namespace kavulo {

class InjectionBinding {
 public:
  // The Feedlib entry points in binding order.
  enum Entry {
    End,
    KeyPress,
    KeyDown,
    KeyUp,
    LeftClick,
    RightClick,
    MiddleClick,
    LeftDoubleClick,
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    MiddleDown,
    MiddleUp,
    Button4Down,
    Button4Up,
    Button5Down,
    Button5Up,
    MoveTo,
    MoveR,
    MouseWheel,
    RMoveR,
    KbdVirtualKeySingle,
    KbdVirtualKeyAsync,
    KbdVirtualKeySync,
    KbdAkeysSingle,
    KbdAkeysAsync,
    KbdAkeysSync,
    KbdAkeysSeq,
    KbdWinMakeCodeSingle,
    KbdWinMakeCodeAsync,
    KbdWinMakeCodeSync,
    KbdSetDelayTime,
    MouAction,
    MouSetDelayTime,
    BackInKbClearStatus,
    kEntryCount
  };
  static const std::array<const char*, kEntryCount> kEntryNames;

  InjectionBinding() = default;
  ~InjectionBinding();
  InjectionBinding(const InjectionBinding&) = delete;
  InjectionBinding& operator=(const InjectionBinding&) = delete;

  // Loads both libraries and resolves every entry point in order, stopping at the first missing
  // one (those resolved stay usable). True when everything bound.
  bool Bind();
  bool complete() const;
  bool IsBound(Entry entry) const { return feed_[entry].load() != nullptr; }

  // The calls the program makes.
  int CallKeyDown(int vk, int count) const { return Call2(KeyDown, vk, count); }
  int CallKeyUp(int vk, int count) const { return Call2(KeyUp, vk, count); }
  int CallKbdWinMakeCodeSingle(int code, int release) const { return Call2(KbdWinMakeCodeSingle, code, release); }
  int CallLeftDown(int n) const { return Call1(LeftDown, n); }
  int CallLeftUp(int n) const { return Call1(LeftUp, n); }
  int CallRightDown(int n) const { return Call1(RightDown, n); }
  int CallRightUp(int n) const { return Call1(RightUp, n); }
  int CallMiddleDown(int n) const { return Call1(MiddleDown, n); }
  int CallMiddleUp(int n) const { return Call1(MiddleUp, n); }
  int CallButton4Down(int n) const { return Call1(Button4Down, n); }
  int CallButton4Up(int n) const { return Call1(Button4Up, n); }
  int CallButton5Down(int n) const { return Call1(Button5Down, n); }
  int CallButton5Up(int n) const { return Call1(Button5Up, n); }
  int CallMouseWheel(int notches) const { return Call1(MouseWheel, notches); }
  int CallBackInKbClearStatus() const;
  int CallUniFunc(int function) const {
    SharelibUniFuncFn fn = uni_func_.load();
    return fn ? fn(function) : 0;
  }
  int CallUniFunc2(int function, intptr_t argument) const {
    SharelibUniFunc2Fn fn = uni_func2_.load();
    return fn ? fn(function, argument) : 0;
  }

 private:
  int Call1(Entry e, int a) const;
  int Call2(Entry e, int a, int b) const;
  void* feed_module_ = nullptr;
  void* share_module_ = nullptr;
  // Atomic: the action threads call through them while the page may bind again.
  std::array<std::atomic<void*>, kEntryCount> feed_{};
  std::atomic<SharelibUniFuncFn> uni_func_{nullptr};
  std::atomic<SharelibUniFunc2Fn> uni_func2_{nullptr};
};

}  // namespace kavulo
