#include "device/device_hook.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/core/files.h"
#include "platform/outside/outside_library.h"
#include "tests/support/capture_stand_in.h"

namespace kavulo {
namespace {

struct Received {
  os::UINT msg;
  os::WPARAM wparam;
  uint32_t vk;
  intptr_t lparam;
};

class DeviceHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    RegisterHookMessages();
    latch_ = std::make_unique<test::CaptureStandIn>();
    ASSERT_TRUE(latch_->ok());
    raise_key_ = latch_->raise_key;
    raise_mouse_ = latch_->raise_mouse;
    fail_hooks_ = latch_->fail_hooks;
    first_ = MakeWindow(&first_seen_);
    second_ = MakeWindow(&second_seen_);
    log_ = std::make_unique<outside::StandInLog>(outside::kLatchlibFile, "Latchlib");
    log_->Clear();
  }
  void TearDown() override {
    hook_.Unhook();
    if (os::IsWindow(first_)) os::DestroyWindow(first_);
    if (os::IsWindow(second_)) os::DestroyWindow(second_);
    latch_.reset();
    SetProgramFolderForTest("");
  }
  os::HWND MakeWindow(std::vector<Received>* seen) {
    os::CreateParams params;
    params.class_name = "HookTarget";
    return os::CreateWindowObject(params, [seen](os::HWND, os::UINT msg, os::WPARAM w, os::LPARAM l) -> os::LRESULT {
      if (msg >= os::kFirstRegisteredMessage) {
        uint32_t vk = 0;
        bool from_keyboard_hook = false;
        for (int mode : {1, 2, 4, 8, 16, 32, 256, 512, 1024}) from_keyboard_hook |= HookMessageForMode(mode) == msg;
        if (from_keyboard_hook) vk = reinterpret_cast<const LatchKeyRecord*>(l)->vkCode;  // valid during the send only
        seen->push_back({msg, w, vk, l});
      }
      return 0;
    });
  }
  // 1 when the key reached the application.
  int Key(uint32_t vk, bool down = true) {
    return raise_key_(vk, 0, down ? 0 : 0x80, down ? os::WM_KEYDOWN : os::WM_KEYUP);
  }
  os::UINT Msg(HookMessageSet::Index i) { return GetHookMessages()[i]; }

  std::unique_ptr<test::CaptureStandIn> latch_;
  int (*raise_key_)(uint32_t, uint32_t, uint32_t, uintptr_t) = nullptr;
  int (*raise_mouse_)(int, int, int) = nullptr;
  void (*fail_hooks_)(int) = nullptr;
  std::unique_ptr<outside::StandInLog> log_;
  std::vector<Received> first_seen_, second_seen_;
  os::HWND first_ = nullptr, second_ = nullptr;
  CDeviceHook hook_;
};

TEST_F(DeviceHookTest, TwentyMessagesAndTheModeTable) {
  const auto& set = GetHookMessages();
  EXPECT_EQ(set[HookMessageSet::UWM_MOUSERBUTTONDOWN_USER_MSG],
            set[HookMessageSet::UWM_MOUSERBUTTONDOWN_USER_MSG_AGAIN]);
  std::set<os::UINT> distinct(set.id.begin(), set.id.end());
  EXPECT_EQ(distinct.size(), 19u);
  for (os::UINT id : set.id) EXPECT_GE(id, os::kFirstRegisteredMessage);
  struct Case {
    int mode;
    const char* name;
  } cases[] = {{1, "WM_HOOK_KEY_SINGLEKEY_MSG"},
               {2, "WM_HOOK_KEY_HITKEY_MSG"},
               {4, "WM_HOOK_KEY_KBMACRO_MSG"},
               {8, "WM_HOOK_KEY_KBMACROPREVIOUS_MSG"},
               {16, "WM_HOOK_KEY_KBMACROLATER_MSG"},
               {32, "WM_HOOK_KEY_KBMACROSINGLE_MSG"},
               {256, "WM_HOOK_MOU_SINGLEKEY_MSG"},
               {512, "WM_HOOK_MOU_HITKEY_MSG"},
               {1024, "WM_HOOK_MOU_KBMACRO_MSG"},
               {64, nullptr},
               {0, nullptr},
               {3, nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(HookMessageForMode(c.mode), c.name ? os::RegisterWindowMessage(c.name) : 0u) << c.mode;
  }
}

TEST_F(DeviceHookTest, SingleKeyCaptureSendsDownAndUpAndSwallowsTheKey) {
  ASSERT_TRUE(hook_.SetHook(0, HOOK_MODE_SINGLE_KEY, first_, true, false));
  EXPECT_EQ(Key('A', true), 0);
  EXPECT_EQ(Key('A', false), 0);
  ASSERT_EQ(first_seen_.size(), 2u);
  EXPECT_EQ(first_seen_[0].msg, Msg(HookMessageSet::WM_HOOK_KEY_SINGLEKEY_MSG));
  EXPECT_EQ(first_seen_[0].wparam, os::WM_KEYDOWN);
  EXPECT_EQ(first_seen_[0].vk, static_cast<uint32_t>('A'));
  EXPECT_EQ(first_seen_[1].wparam, os::WM_KEYUP);
  EXPECT_TRUE(log_->Lines().empty()) << "A never reached the application";

  for (uint32_t lock_key : {20u, 144u, 145u}) EXPECT_EQ(Key(lock_key), 1) << lock_key;
  EXPECT_EQ(first_seen_.size(), 5u) << "lock keys are reported and still pass";
}

TEST_F(DeviceHookTest, ModeWithoutMessageStillSwallows) {
  ASSERT_TRUE(hook_.SetHook(0, 64, first_, true, false));
  EXPECT_EQ(Key('B'), 0);
  EXPECT_TRUE(first_seen_.empty());
}

TEST_F(DeviceHookTest, BothCapturesOffOnlyRecords) {
  EXPECT_EQ(hook_.SetHook(7, HOOK_MODE_HIT_KEY, first_, false, false), 1);
  EXPECT_EQ(CDeviceHook::CurrentValue(), 7);
  EXPECT_EQ(CDeviceHook::CurrentMode(), 2);
  EXPECT_EQ(CDeviceHook::CurrentTarget(), first_);
  EXPECT_FALSE(CDeviceHook::KeyboardHookActive());
  EXPECT_EQ(Key('C'), 1);
  EXPECT_TRUE(first_seen_.empty());
}

TEST_F(DeviceHookTest, SecondSetHookTakesTheCaptureOver) {
  ASSERT_TRUE(hook_.SetHook(0, HOOK_MODE_SINGLE_KEY, first_, true, true));
  CDeviceHook other;
  ASSERT_TRUE(other.SetHook(0, HOOK_MODE_HIT_KEY, second_, true, false));
  EXPECT_EQ(Key('D'), 0);
  EXPECT_TRUE(first_seen_.empty());
  ASSERT_EQ(second_seen_.size(), 1u) << "one hook in the chain, not two";
  EXPECT_EQ(second_seen_[0].msg, Msg(HookMessageSet::WM_HOOK_KEY_HITKEY_MSG));
  EXPECT_FALSE(CDeviceHook::LibraryCaptureActive());
  EXPECT_EQ(log_->Lines(), (std::vector<std::string>{"InstallHook 1", "UnInstallHook"}));
}

TEST_F(DeviceHookTest, FailedInstallKeepsThePreviousModeAndWindow) {
  ASSERT_TRUE(hook_.SetHook(3, HOOK_MODE_KB_MACRO, first_, true, false));
  fail_hooks_(1);
  EXPECT_EQ(hook_.SetHook(5, HOOK_MODE_SINGLE_KEY, second_, true, false), 0);
  EXPECT_EQ(CDeviceHook::CurrentValue(), 3);
  EXPECT_EQ(CDeviceHook::CurrentMode(), HOOK_MODE_KB_MACRO);
  EXPECT_EQ(CDeviceHook::CurrentTarget(), first_);
  EXPECT_FALSE(CDeviceHook::KeyboardHookActive());
  log_->Clear();
  EXPECT_EQ(Key('E'), 1) << "no hook left: keys pass";
}

TEST_F(DeviceHookTest, WhenTheTargetIsGoneCaptureEndsAndKeysPass) {
  ASSERT_TRUE(hook_.SetHook(0, HOOK_MODE_SINGLE_KEY, first_, true, true));
  os::DestroyWindow(first_);
  EXPECT_EQ(Key('F'), 1);
  EXPECT_FALSE(CDeviceHook::KeyboardHookActive());
  EXPECT_FALSE(CDeviceHook::LibraryCaptureActive());
  EXPECT_EQ(Key('G'), 1);
}

TEST_F(DeviceHookTest, LibraryCaptureDeliversMouseMessagesUntilUnhooked) {
  ASSERT_TRUE(hook_.SetHook(0, HOOK_MODE_MOU_KB_MACRO, first_, false, true));
  EXPECT_EQ(raise_mouse_(1, 10, 20), 1);
  ASSERT_EQ(first_seen_.size(), 1u);
  EXPECT_EQ(first_seen_[0].msg, Msg(HookMessageSet::WM_HOOK_MOU_MSMACRO_MSG));
  EXPECT_EQ(hook_.Unhook(), 0) << "no keyboard hook was installed";
  EXPECT_EQ(raise_mouse_(1, 10, 20), 0);

  ASSERT_TRUE(hook_.SetHook(0, HOOK_MODE_SINGLE_KEY, first_, false, true));
  raise_mouse_(0, 3, 4);
  ASSERT_EQ(first_seen_.size(), 2u);
  EXPECT_EQ(first_seen_[1].msg, os::RegisterWindowMessage("UWM_MOUSEMOVE_USER_MSG"));
  EXPECT_EQ(first_seen_[1].lparam, (4 << 16) | 3);
}

TEST_F(DeviceHookTest, KeyOnItsWayWhenTheCaptureEndsPassesUnreported) {
  ASSERT_TRUE(hook_.SetHook(0, HOOK_MODE_SINGLE_KEY, first_, true, true));
  LatchKeyRecord key{'J', 0x24, 0, 0, 0};
  // The library took its snapshot of the chain before the capture ended.
  hook_.Unhook();
  EXPECT_NE(CDeviceHook::KeyboardHookProc(outside::HC_ACTION, os::WM_KEYDOWN, &key), 1);
  EXPECT_TRUE(first_seen_.empty());
  EXPECT_TRUE(os::IsWindow(first_));
  EXPECT_EQ(log_->Lines().back(), "Key 0x100 74") << "the key reached the application";

  // Only HC_ACTION events are reported.
  ASSERT_TRUE(hook_.SetHook(0, HOOK_MODE_SINGLE_KEY, first_, true, false));
  EXPECT_EQ(CDeviceHook::KeyboardHookProc(3, os::WM_KEYDOWN, &key), 1);
  EXPECT_TRUE(first_seen_.empty());
}

TEST_F(DeviceHookTest, DestroyingTheHookObjectEndsTheCapture) {
  {
    CDeviceHook scoped;
    ASSERT_TRUE(scoped.SetHook(0, HOOK_MODE_SINGLE_KEY, first_, true, false));
    EXPECT_EQ(Key('H'), 0);
  }
  EXPECT_EQ(Key('H'), 1);
}

}  // namespace
}  // namespace kavulo
