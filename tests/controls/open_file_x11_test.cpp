// The open-file dialog on a real X server under openbox: a user types a path with XTest and
// presses Enter, and the request is answered with that path.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "controls/open_file_wnd.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing/screen_user.h"
#include "platform/ui/testing/ui_driver.h"
#include "platform/ui/testing/xvfb.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using DuiLib::testing::ScreenUser;

// Runs `then` from the modal loop once `ready` holds; gives up (and closes the dialog) after a
// generous deadline.
void WhenReady(std::function<bool()> ready, std::function<void()> then,
               std::chrono::steady_clock::time_point deadline) {
  DuiLib::testing::RunSoon(
      [=] {
        if (ready()) return then();
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "the dialog never took the keyboard";
          if (auto* w = DuiLib::testing::FindWindowByClass("OpenFileWnd")) w->Close(0);
          return;
        }
        WhenReady(ready, then, deadline);
      },
      20);
}

TEST(OpenFileOnScreenTest, APathTypedOnTheDisplayAndEnterAnswersTheRequest) {
  DuiLib::testing::Xvfb server(1024, 768);
  if (!server.ok()) GTEST_SKIP() << server.error();
  DuiLib::testing::Openbox wm(server.display());
  if (!wm.ok()) GTEST_SKIP() << wm.error();
  ASSERT_TRUE(DuiLib::UseX11Screen(server.display().c_str()));
  DuiLib::CPaintManagerUI::SetResourcePath(KAVULO_SKIN_DIR);
  DuiLib::CResourceManager::GetInstance().LoadLanguage("lang/en.xml");
  ScreenUser user(server.display());
  ASSERT_TRUE(user.ok());
  test::TempDir dir;
  const std::string wanted = dir.Write("Saves/picture_1.png", "x").string();

  os::OpenFileRequest request;
  request.initial_folder = dir.path().string();
  request.flags = os::OFN_FILEMUSTEXIST | os::OFN_PATHMUSTEXIST;
  request.filters = {{"HandImage Files(*.png,*.jpg,etc)", {"*.png"}, false}};
  // The dialog's window has the keyboard focus once openbox gave it.
  auto focused = [&] {
    Window shown = user.FindViewable("OpenFileWnd");
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(user.display(), &focus, &revert);
    return shown != 0 && focus == shown;
  };
  WhenReady(
      focused,
      [&] {
        EXPECT_TRUE(user.Type(wanted));
        user.Key(XK_Return);
      },
      std::chrono::steady_clock::now() + std::chrono::seconds(30));
  const std::optional<std::string> chosen = ShowOpenFileWindow(request);
  EXPECT_EQ(chosen, wanted);

  DuiLib::CPaintManagerUI::SetResourcePath("");
  DuiLib::CResourceManager::GetInstance().Release();
  DuiLib::UseHeadlessScreen();
}

}  // namespace
}  // namespace kavulo
