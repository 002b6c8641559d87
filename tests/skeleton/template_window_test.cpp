#include "skeleton/template_window.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/test_driver.h"

namespace kavulo {
namespace {

const TemplateResources kResources{"Tester", "Hello World!", "TESTER", "Tester Version 1.0", true};

TEST(TemplateWindow, WorkerClosingTheWindowEndsTheProgramWithZero) {
  std::atomic<bool> hidden{false}, right_class{false};
  int code = RunTemplateProgram(kResources, "worker", [&](Event&, os::HWND main) {
    hidden = !os::IsWindowVisible(main);
    right_class = os::GetClassName(main) == "TESTER" && os::GetWindowText(main) == "Tester";
    EndTemplateProgram(main);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(right_class);
  ASSERT_NE(RegisteredTemplate(), nullptr);
  EXPECT_EQ(RegisteredTemplate()->about_text, "Tester Version 1.0");
}

TEST(TemplateWindow, ExitCommandStopsTheWorker) {
  std::atomic<bool> stopped{false};
  int code = RunTemplateProgram(kResources, "worker", [&](Event& stop, os::HWND main) {
    os::PostMessage(main, WM_COMMAND, IDM_EXIT, 0);
    stopped = stop.Wait(5000);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(stopped) << "the worker learns of the window's end through its stop event";
}

// The About box is modal on the window's thread; closing the window under it still ends the
// program, whether the box came from the menu command or the accelerator.
TEST(TemplateWindow, AboutBoxIsModalAndGoesWithItsOwner) {
  for (auto [msg, wparam] :
       {std::pair<os::UINT, os::WPARAM>{WM_COMMAND, IDM_ABOUT}, {WM_SYSCHAR, '/'}, {WM_SYSCHAR, '?'}}) {
    SCOPED_TRACE(wparam);
    std::atomic<bool> was_modal{false};
    int code = RunTemplateProgram(kResources, "worker", [&, msg = msg, wparam = wparam](Event& stop, os::HWND main) {
      os::PostMessage(main, msg, wparam, 0);
      for (int i = 0; i < 500 && !stop.IsSet() && os::IsWindowEnabled(main); ++i) stop.Wait(2);
      was_modal = !os::IsWindowEnabled(main);
      EndTemplateProgram(main);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(was_modal);
  }
}

TEST(TemplateWindow, AboutDialogProcEndsTheBoxWithTheButtonId) {
  struct Case {
    os::UINT msg;
    os::WPARAM wparam;
    os::LRESULT handled;
    int ends_with;  // -1: the box stays
  } cases[] = {{WM_INITDIALOG, 0, 1, -1},
               {WM_COMMAND, IDOK, 1, IDOK},
               {WM_COMMAND, IDCANCEL, 1, IDCANCEL},
               {WM_COMMAND, IDM_ABOUT, 0, -1},
               {os::WM_PAINT, 0, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msg);
    os::HWND box = os::CreateWindowObject({}, AboutDialogProc);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(os::SendMessage(box, c.msg, c.wparam, 0), c.handled);
    if (c.ends_with >= 0) {
      EXPECT_EQ(os::RunModalLoop(box), c.ends_with);
    } else {
      // Nothing ended it: the loop runs until Cancel comes.
      os::PostMessage(box, WM_COMMAND, IDCANCEL, 0);
      EXPECT_EQ(os::RunModalLoop(box), IDCANCEL);
    }
    os::DestroyWindow(box);
    os::test::PumpUntilIdle();
  }
}

}  // namespace
}  // namespace kavulo
