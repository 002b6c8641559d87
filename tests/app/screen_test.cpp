// The program on a display: Kavulo started on a private X server (only DISPLAY set, as a desktop
// starts it) shows its main window where the skin and the screen put it, and ends cleanly, with a
// message, when the display goes away.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ui/testing/xvfb.h"
#include "tests/app/child_process.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

// Xlib's macros come after everything that might use those words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/app/x11_window.h"

namespace kavulo::test {
namespace {

const std::string kBin = KAVULO_TEST_BIN_DIR;

uint32_t Pixel(Display* dpy, int x, int y) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0;
  auto p = static_cast<uint32_t>(XGetPixel(img, 0, 0) & 0xFFFFFF);
  XDestroyImage(img);
  return p;
}

TEST(ProgramOnDisplay, TheMainWindowShowsCentredAndTheProgramEndsWhenTheDisplayGoes) {
  DuiLib::testing::Xvfb server(1280, 800);
  if (!server.ok()) GTEST_SKIP() << server.error();
  TempDir dir;
  Child program(kBin + "Kavulo", {}, (dir / "err.txt").string(),
                {"DISPLAY=" + server.display(), "KAVULO_UI=", "XDG_DATA_HOME=" + (dir / "data").string(),
                 "XDG_CONFIG_HOME=" + (dir / "config").string(), "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
  Display* dpy = XOpenDisplay(server.display().c_str());
  ASSERT_NE(dpy, nullptr);
  XWindowAttributes at{};
  ASSERT_TRUE(WaitForWindow(dpy, "Dovra", &at, 15000 * kSlowdown)) << program.Stderr();
  // The skin's size, centred on the screen's work area.
  EXPECT_EQ(at.width, 800);
  EXPECT_EQ(at.height, 572);
  EXPECT_EQ(at.x, (1280 - 800) / 2);
  EXPECT_EQ(at.y, (800 - 572) / 2);
  // It is painted: the caption is not the black of the empty screen around it.
  bool painted = false;
  for (int i = 0; i < 250 * kSlowdown && !painted; ++i) {
    painted = Pixel(dpy, at.x + 400, at.y + 20) != 0 && Pixel(dpy, at.x + 5, at.y + at.height - 5) != 0;
    if (!painted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(painted);
  EXPECT_EQ(Pixel(dpy, 10, 10), 0u);
  XCloseDisplay(dpy);

  server.Kill();
  EXPECT_EQ(program.Wait(10000 * kSlowdown), 0) << program.Stderr();
  EXPECT_NE(program.Stderr().find("connection to the display was lost"), std::string::npos) << program.Stderr();
}

}  // namespace
}  // namespace kavulo::test
