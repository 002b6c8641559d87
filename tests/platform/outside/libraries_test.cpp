#include <gtest/gtest.h>

#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/outside/outside_abi.h"
#include "platform/outside/outside_library.h"

namespace kavulo::outside {
namespace {

class OutsideLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramFolderForTest(KAVULO_TEST_BIN_DIR); }
  void TearDown() override { SetProgramFolderForTest(""); }
};

TEST_F(OutsideLibraryTest, LoadsOnlyPlainNamesFromTheProgramFolder) {
  for (const char* file : {kFeedlibFile, kSharelibFile, kLatchlibFile}) {
    void* module = LoadOutsideLibrary(file);
    EXPECT_NE(module, nullptr) << file;
    UnloadOutsideLibrary(module);
  }
  TraceCapture trace;
  for (const char* bad : {"../bin/libFeedlib.so", "/lib/x86_64-linux-gnu/libc.so.6", "", "libc.so.6"}) {
    EXPECT_EQ(LoadOutsideLibrary(bad), nullptr) << bad;
  }
  EXPECT_TRUE(trace.Contains("refused"));

  SetProgramFolderForTest("/nonexistent-folder");
  EXPECT_EQ(LoadOutsideLibrary(kFeedlibFile), nullptr);
}

TEST_F(OutsideLibraryTest, FeedlibRecordsCallsAndReleasesWhatItHolds) {
  void* feed = LoadOutsideLibrary(kFeedlibFile);
  ASSERT_NE(feed, nullptr);
  StandInLog log(kFeedlibFile, "Feedlib");
  ASSERT_TRUE(log.available());
  log.Clear();
  auto key_down = reinterpret_cast<FeedlibInt2Fn>(FindEntryPoint(feed, "KeyDown"));
  auto key_up = reinterpret_cast<FeedlibInt2Fn>(FindEntryPoint(feed, "KeyUp"));
  auto make = reinterpret_cast<FeedlibInt2Fn>(FindEntryPoint(feed, "KbdWinMakeCodeSingle"));
  auto clear = reinterpret_cast<FeedlibVoidFn>(FindEntryPoint(feed, "BackInKbClearStatus"));
  ASSERT_TRUE(key_down && key_up && make && clear);
  key_down(0xA2, 1);
  key_down('C', 1);
  key_up('C', 1);
  make(0x148, 0);
  clear();
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"KeyDown 162 1", "KeyDown 67 1", "KeyUp 67 1", "KbdWinMakeCodeSingle 328 0",
                                      "BackInKbClearStatus", "Released key 162", "Released make 328"}));
  log.Clear();
  clear();
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"BackInKbClearStatus"}));
  UnloadOutsideLibrary(feed);
}

TEST_F(OutsideLibraryTest, FeedlibExportsEveryEntryPointAndSharelibItsTwo) {
  static const char* const kNames[] = {"End",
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
  void* feed = LoadOutsideLibrary(kFeedlibFile);
  for (const char* name : kNames) EXPECT_NE(FindEntryPoint(feed, name), nullptr) << name;
  UnloadOutsideLibrary(feed);
  void* share = LoadOutsideLibrary(kSharelibFile);
  EXPECT_NE(FindEntryPoint(share, "UniFunc"), nullptr);
  EXPECT_NE(FindEntryPoint(share, "UniFunc2"), nullptr);
  UnloadOutsideLibrary(share);
}

// The capture stand-in's keyboard hook chain.
struct Latch {
  void* module = LoadOutsideLibrary(kLatchlibFile);
  LatchSetKeyboardHookFn set = reinterpret_cast<LatchSetKeyboardHookFn>(FindEntryPoint(module, "LatchSetKeyboardHook"));
  LatchUnhookKeyboardFn unhook = reinterpret_cast<LatchUnhookKeyboardFn>(FindEntryPoint(module, "LatchUnhookKeyboard"));
  LatchCallNextHookFn next = reinterpret_cast<LatchCallNextHookFn>(FindEntryPoint(module, "LatchCallNextHook"));
  int (*raise)(uint32_t, uint32_t, uint32_t, uintptr_t) =
      reinterpret_cast<int (*)(uint32_t, uint32_t, uint32_t, uintptr_t)>(FindEntryPoint(module, "LatchRaiseKey"));
  void (*fail)(int) = reinterpret_cast<void (*)(int)>(FindEntryPoint(module, "LatchStandInFailKeyboardHooks"));
  ~Latch() { UnloadOutsideLibrary(module); }
};

void* g_hook = nullptr;
int g_calls = 0;
intptr_t SwallowAllButA(int code, uintptr_t message, const LatchKeyRecord* record) {
  ++g_calls;
  Latch latch;
  if (record->vkCode == 'A') return latch.next(g_hook, code, message, record);
  return 1;
}

TEST_F(OutsideLibraryTest, LatchlibRunsKeysThroughTheHookChain) {
  Latch latch;
  ASSERT_TRUE(latch.set && latch.unhook && latch.next && latch.raise && latch.fail);
  EXPECT_EQ(latch.raise('B', 0x30, 0, 0x100), 1) << "no hook: the key reaches the application";
  g_hook = latch.set(SwallowAllButA);
  ASSERT_NE(g_hook, nullptr);
  g_calls = 0;
  EXPECT_EQ(latch.raise('B', 0x30, 0, 0x100), 0);
  EXPECT_EQ(latch.raise('A', 0x1E, 0, 0x100), 1);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(latch.unhook(g_hook), 1);
  EXPECT_EQ(latch.unhook(g_hook), 0);
  EXPECT_EQ(latch.raise('B', 0x30, 0, 0x100), 1);
  EXPECT_EQ(g_calls, 2);

  latch.fail(1);
  EXPECT_EQ(latch.set(SwallowAllButA), nullptr);
  void* again = latch.set(SwallowAllButA);
  EXPECT_NE(again, nullptr);
  latch.unhook(again);
}

}  // namespace
}  // namespace kavulo::outside
