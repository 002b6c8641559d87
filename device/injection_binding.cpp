#include "device/injection_binding.h"

#include "platform/core/trace.h"
#include "platform/outside/outside_library.h"

namespace kavulo {

using outside::FindEntryPoint;
using outside::LoadOutsideLibrary;

const std::array<const char*, InjectionBinding::kEntryCount> InjectionBinding::kEntryNames = {"End",
                                                                                              "KeyPress",
                                                                                              "KeyDown",
                                                                                              "KeyUp",
                                                                                              "LeftClick",
                                                                                              "RightClick",
                                                                                              "MiddleClick",
                                                                                              "LeftDoubleClick",
                                                                                              "LeftDown",
                                                                                              "LeftUp",
                                                                                              "RightDown",
                                                                                              "RightUp",
                                                                                              "MiddleDown",
                                                                                              "MiddleUp",
                                                                                              "Button4Down",
                                                                                              "Button4Up",
                                                                                              "Button5Down",
                                                                                              "Button5Up",
                                                                                              "MoveTo",
                                                                                              "MoveR",
                                                                                              "MouseWheel",
                                                                                              "RMoveR",
                                                                                              "KbdVirtualKeySingle",
                                                                                              "KbdVirtualKeyAsync",
                                                                                              "KbdVirtualKeySync",
                                                                                              "KbdAkeysSingle",
                                                                                              "KbdAkeysAsync",
                                                                                              "KbdAkeysSync",
                                                                                              "KbdAkeysSeq",
                                                                                              "KbdWinMakeCodeSingle",
                                                                                              "KbdWinMakeCodeAsync",
                                                                                              "KbdWinMakeCodeSync",
                                                                                              "KbdSetDelayTime",
                                                                                              "MouAction",
                                                                                              "MouSetDelayTime",
                                                                                              "BackInKbClearStatus"};

InjectionBinding::~InjectionBinding() {
  outside::UnloadOutsideLibrary(share_module_);
  outside::UnloadOutsideLibrary(feed_module_);
}

bool InjectionBinding::Bind() {
  if (!feed_module_) feed_module_ = LoadOutsideLibrary(outside::kFeedlibFile);
  if (!feed_module_) return false;
  for (int i = 0; i < kEntryCount; ++i) {
    void* entry = FindEntryPoint(feed_module_, kEntryNames[i]);
    feed_[i].store(entry);
    if (!entry) {
      DebugTrace("Feedlib: entry point %s missing", kEntryNames[i]);
      return false;
    }
  }
  if (!share_module_) share_module_ = LoadOutsideLibrary(outside::kSharelibFile);
  if (!share_module_) return false;
  uni_func_.store(reinterpret_cast<SharelibUniFuncFn>(FindEntryPoint(share_module_, "UniFunc")));
  uni_func2_.store(reinterpret_cast<SharelibUniFunc2Fn>(FindEntryPoint(share_module_, "UniFunc2")));
  return complete();
}

bool InjectionBinding::complete() const {
  for (const auto& p : feed_) {
    if (!p.load()) return false;
  }
  return uni_func_.load() && uni_func2_.load();
}

int InjectionBinding::CallBackInKbClearStatus() const {
  auto fn = reinterpret_cast<FeedlibVoidFn>(feed_[BackInKbClearStatus].load());
  return fn ? fn() : 0;
}

int InjectionBinding::Call1(Entry e, int a) const {
  auto fn = reinterpret_cast<FeedlibIntFn>(feed_[e].load());
  return fn ? fn(a) : 0;
}

int InjectionBinding::Call2(Entry e, int a, int b) const {
  auto fn = reinterpret_cast<FeedlibInt2Fn>(feed_[e].load());
  return fn ? fn(a, b) : 0;
}

}  // namespace kavulo
