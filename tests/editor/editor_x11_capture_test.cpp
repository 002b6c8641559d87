// Single-key capture on a real X server (a private Xvfb): while the key combination is chosen the
// editor holds the keyboard, so the keys a user presses with XTest reach it whichever window has
// the focus, as their set-1 scan codes; the grab ends with the capture.
#include <gtest/gtest.h>

#include "device/device_hook.h"
#include "device/json_file.h"
#include "editor/device_set_wnd.h"
#include "platform/core/files.h"
#include "platform/os/test_driver.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing/screen_user.h"
#include "platform/ui/testing/xvfb.h"
#include "tests/app/app_test_util.h"

namespace kavulo {
namespace {

using DuiLib::testing::ScreenUser;
using DuiLib::testing::Xvfb;

class X11CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<Xvfb>(1024, 768);
    if (!server_->ok()) GTEST_SKIP() << server_->error();
    ASSERT_TRUE(DuiLib::UseX11Screen(server_->display().c_str()));
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    RegisterHookMessages();
    user_ = std::make_unique<ScreenUser>(server_->display());
    ASSERT_TRUE(user_->ok());
    Json::Value doc;
    for (int k = 0; k < 20; ++k) doc["Device"][1]["KeyList"][k]["Assignment"] = 0x100800;
    ASSERT_TRUE(WriteJsonFile(path_, doc));
  }
  void TearDown() override {
    if (editor_ && editor_->GetHWND()) os::DestroyWindow(editor_->GetHWND());
    editor_.reset();
    os::test::PumpUntilIdle();
    user_.reset();
    DuiLib::UseHeadlessScreen();
    SetProgramFolderForTest("");
  }
  // The screen point of a control's centre.
  DuiLib::POINT Centre(const char* name) {
    editor_->GetPaintManager().UpdateLayout();
    const DuiLib::RECT rc = editor_->GetPaintManager().FindControl(name)->GetPos();
    os::Rect wr;
    os::GetWindowRect(editor_->GetHWND(), &wr);
    return {wr.left + (rc.left + rc.right) / 2, wr.top + (rc.top + rc.bottom) / 2};
  }
  std::string KeyField() { return editor_->GetPaintManager().FindControl("com_kbNormalkey_edit")->GetText().str(); }

  apptest::ShippedSkin skin_{KAVULO_TEST_BIN_DIR "skin/"};
  std::unique_ptr<Xvfb> server_;
  std::unique_ptr<ScreenUser> user_;
  std::unique_ptr<CKrevoDeviceSetWnd> editor_;
  std::string path_ = GetUserDataFolder() + "gm.json";
};

TEST_F(X11CaptureTest, KeysPressedOnTheDisplayReachTheEditorWhileItCaptures) {
  editor_ = std::make_unique<CKrevoDeviceSetWnd>();
  ASSERT_TRUE(editor_->Create(nullptr, "DeviceSetWnd", 0x90000000, 0, 100, 100, 800, 572));
  editor_->SetDeviceInfoIndexed(std::vector<uint8_t>(26, 1), 1, ReadJsonFile(path_), path_, 3, 2, 1, 96);
  editor_->ShowWindow(true);
  ASSERT_TRUE(os::test::RunUntil([&] { return user_->Pixel(110, 110) == 0x1E2128; })) << "the title bar is shown";

  const DuiLib::POINT option = Centre("check_function_6");
  user_->Click(option.x, option.y);
  ASSERT_TRUE(os::test::RunUntil([&] { return CDeviceHook::KeyboardHookActive(); }));

  // Another program's window takes the focus: the keys still come to the editor.
  Display* dpy = user_->display();
  Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(dpy, other);
  XSync(dpy, False);
  XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
  XSync(dpy, False);

  struct Press {
    KeySym sym;
    const char* shown;
  };
  const Press presses[] = {
      {XK_a, "A"},            // a letter
      {XK_Shift_L, "A"},      // a modifier is no combination's key
      {XK_F5, "F5"},          // a key without text
      {XK_Delete, "Delete"},  // an extended key
      {XK_Control_R, "Delete"},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.shown);
    user_->Key(p.sym);
    EXPECT_TRUE(os::test::RunUntil([&] { return KeyField() == p.shown; })) << KeyField();
    os::test::RunFor(50);
    EXPECT_EQ(KeyField(), p.shown);
  }
  // A key set 1 has no code for changes nothing, and types nothing anywhere.
  user_->TypeSymbol(XK_eacute);
  os::test::RunFor(100);
  EXPECT_EQ(KeyField(), "Delete");

  // Another function ends the capture and gives the keyboard back.
  const DuiLib::POINT windows_key = Centre("check_function_7");
  user_->Click(windows_key.x, windows_key.y);
  ASSERT_TRUE(os::test::RunUntil([&] { return !CDeviceHook::KeyboardHookActive(); }));
  os::test::RunFor(50);
  EXPECT_EQ(XGrabKeyboard(dpy, other, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XUngrabKeyboard(dpy, CurrentTime);
  XDestroyWindow(dpy, other);
  XSync(dpy, False);
}

}  // namespace
}  // namespace kavulo
