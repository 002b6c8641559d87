// Windows of the layer on a real X server (a private Xvfb): what the screen shows against the
// headless rendering of the same window, real pointer and keyboard input through XTest, popup
// menus, moving by the caption, and a display that goes away.
#include <gtest/gtest.h>

#include <chrono>

#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/trace.h"
#include "platform/os/cursor.h"
#include "platform/os/test_driver.h"
#include "platform/os/window.h"
#include "platform/ui/icons.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing/screen_user.h"
#include "platform/ui/testing/xvfb.h"
#include "tests/platform/ui/ui_test_util.h"

// Xlib's macros (None, Bool, Status) come after everything that might use those words.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <cairo.h>

using namespace DuiLib;
using DuiLib::testing::Xvfb;
using User = DuiLib::testing::ScreenUser;

namespace {

class ScreenWnd : public WindowImplBase {
 public:
  const char* WindowClass() const override { return "ScreenWnd"; }
  CDuiString SkinFileName() override { return "main.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) override {
    bHandled = false;
    if (uMsg >= os::WM_LBUTTONDOWN && uMsg <= os::WM_LBUTTONDBLCLK) buttons.push_back(uMsg);
    if (uMsg == os::WM_DPICHANGED) dpi_changes.push_back(wParam);
    if (uMsg == UIMSG_MENUCLICK) {
      auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
      menu_choice = cmd->szName.str();
      CPaintManagerUI::DeletePtr(cmd);
      bHandled = true;
    }
    return 0;
  }
  std::string menu_choice;
  std::vector<UINT> buttons;
  std::vector<WPARAM> dpi_changes;
};

uint32_t Rgb(DWORD argb) { return argb & 0xFFFFFF; }

class X11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new Xvfb(1024, 768); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->ok()) GTEST_SKIP() << server_->error();
    ASSERT_TRUE(UseX11Screen(server_->display().c_str()));
    os::SetForegroundWindow(nullptr);
    user_ = std::make_unique<User>(server_->display());
    ASSERT_TRUE(user_->ok());
  }
  void TearDown() override {
    if (wnd_ && wnd_->GetHWND()) os::DestroyWindow(wnd_->GetHWND());
    wnd_.reset();
    os::test::PumpUntilIdle();
    user_.reset();
    UseHeadlessScreen();
  }
  // The test window at (x, y), shown, and painted on the screen.
  ScreenWnd* Open(int x, int y) {
    wnd_ = std::make_unique<ScreenWnd>();
    EXPECT_TRUE(wnd_->Create(nullptr, "Screen test", UI_WNDSTYLE_FRAME, 0, x, y, 400, 300));
    wnd_->ShowWindow(true);
    // The title bar's colour appears where the window is.
    EXPECT_TRUE(os::test::RunUntil([&] { return user_->Pixel(x + 5, y + 5) == 0x203040; }));
    return wnd_.get();
  }
  CControlUI* Find(const char* name) { return wnd_->GetPaintManager().FindControl(name); }
  // Screen point of the centre of a control.
  POINT Centre(const char* name) {
    RECT rc = Find(name)->GetPos();
    os::Rect wr;
    os::GetWindowRect(wnd_->GetHWND(), &wr);
    return POINT{wr.left + (rc.left + rc.right) / 2, wr.top + (rc.top + rc.bottom) / 2};
  }

  static Xvfb* server_;
  uitest::LayoutFolder folder_;
  std::unique_ptr<User> user_;
  std::unique_ptr<ScreenWnd> wnd_;
};
Xvfb* X11Test::server_ = nullptr;

TEST_F(X11Test, TheScreenShowsWhatTheHeadlessRenderingOfTheWindowShows) {
  ScreenWnd* w = Open(40, 50);
  os::test::RunFor(50);
  CCairoCanvas headless(400, 300);
  w->GetPaintManager().Paint(&headless);
  auto shot = user_->Grab(40, 50, 400, 300);
  ASSERT_EQ(shot.size(), 400u * 300u);
  int compared = 0, differ = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      DWORD px = headless.GetPixel(x, y);
      if ((px >> 24) != 0xFF) continue;  // the screen has no alpha to compare with
      ++compared;
      if (Rgb(px) != shot[static_cast<size_t>(y) * 400 + x]) ++differ;
    }
  EXPECT_GT(compared, 400 * 300 / 2);
  EXPECT_EQ(differ, 0);
  // Outside the window the screen stays as it was.
  EXPECT_NE(user_->Pixel(445, 55), 0x203040u);
}

TEST_F(X11Test, ClicksAndTypingThroughTheServerChangeTheControls) {
  Open(100, 80);
  auto* check = static_cast<CCheckBoxUI*>(Find("check")->GetInterface("CheckBox"));
  ASSERT_FALSE(check->GetCheck());
  POINT c = Centre("check");
  user_->Click(c.x, c.y);
  ASSERT_TRUE(os::test::RunUntil([&] { return check->GetCheck(); }));

  POINT e = Centre("edit");
  user_->Click(e.x, e.y);
  ASSERT_TRUE(os::test::RunUntil([&] { return Find("edit")->IsFocused(); }));
  user_->Key(XK_a);
  user_->Key(XK_b, true);
  user_->TypeSymbol(XK_eacute);  // text that no key of the keyboard gives arrives as UTF-8
  ASSERT_TRUE(os::test::RunUntil([&] { return Find("edit")->GetText().str() == "aB\xC3\xA9"; }))
      << Find("edit")->GetText().str();
  user_->Key(XK_BackSpace);
  ASSERT_TRUE(os::test::RunUntil([&] { return Find("edit")->GetText().str() == "aB"; }));
  // A character no font has (private use U+E000) is kept and drawn as the fonts' replacement.
  user_->TypeSymbol(0x1000000 + 0xE000);
  ASSERT_TRUE(os::test::RunUntil([&] { return Find("edit")->GetText().str() == "aB\xEE\x80\x80"; }));
  user_->Key(XK_BackSpace);
  ASSERT_TRUE(os::test::RunUntil([&] { return Find("edit")->GetText().str() == "aB"; }));

  // The edit repaints what changed: its text is on the screen now.
  os::test::RunFor(30);
  RECT rc = Find("edit")->GetPos();
  auto shot = user_->Grab(100 + rc.left, 80 + rc.top, rc.right - rc.left, rc.bottom - rc.top);
  CCairoCanvas headless(400, 300);
  wnd_->GetPaintManager().Paint(&headless);
  int differ = 0;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) {
      DWORD px = headless.GetPixel(x, y);
      if ((px >> 24) == 0xFF && Rgb(px) != shot[static_cast<size_t>(y - rc.top) * (rc.right - rc.left) + (x - rc.left)])
        ++differ;
    }
  EXPECT_EQ(differ, 0);
}

TEST_F(X11Test, HoverWheelAndDoubleClickArriveAsTheLayerExpects) {
  Open(60, 60);
  POINT s = Centre("slider");
  user_->MoveTo(s.x, s.y);
  ASSERT_TRUE(os::test::RunUntil([&] { return wnd_->GetPaintManager().GetHover() == Find("slider"); }));
  auto* slider = static_cast<CSliderUI*>(Find("slider")->GetInterface("Slider"));
  int before = slider->GetValue();
  user_->Click(s.x, s.y, 4);  // a wheel notch away from the user
  ASSERT_TRUE(os::test::RunUntil([&] { return slider->GetValue() != before; }));
  // Leaving the window ends the hover.
  user_->MoveTo(900, 700);
  ASSERT_TRUE(os::test::RunUntil([&] { return wnd_->GetPaintManager().GetHover() == nullptr; }));

  // Two quick presses on the same spot are a double click.
  POINT e = Centre("edit");
  wnd_->buttons.clear();
  user_->Click(e.x, e.y);
  user_->Click(e.x, e.y);
  ASSERT_TRUE(os::test::RunUntil([&] { return wnd_->buttons.size() >= 4; }));
  EXPECT_EQ(wnd_->buttons,
            (std::vector<UINT>{os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, os::WM_LBUTTONDBLCLK, os::WM_LBUTTONUP}));
}

TEST_F(X11Test, APopupMenuOpensOnTheScreenAndClosesWithAChoice) {
  ScreenWnd* w = Open(50, 50);
  auto* menu = CMenuWnd::CreateMenu();
  ASSERT_TRUE(menu->Init(nullptr, "menu.xml", POINT{500, 400}, &w->GetPaintManager()));
  // The menu (white, borderless, on top) shows at the point asked for.
  ASSERT_TRUE(os::test::RunUntil([&] { return user_->Pixel(505, 405) == 0xFFFFFF; }));
  ASSERT_EQ(CMenuWnd::GetOpenMenus().size(), 1u);
  user_->Click(520, 400 + 24 * 2 + 12);  // "exit"
  ASSERT_TRUE(os::test::RunUntil([&] { return CMenuWnd::GetOpenMenus().empty() && w->menu_choice == "exit"; }));
  ASSERT_TRUE(os::test::RunUntil([&] { return user_->Pixel(505, 405) != 0xFFFFFF; }));

  // A click elsewhere closes an open menu without a choice.
  w->menu_choice.clear();
  menu = CMenuWnd::CreateMenu();
  ASSERT_TRUE(menu->Init(nullptr, "menu.xml", POINT{500, 400}, &w->GetPaintManager()));
  ASSERT_TRUE(os::test::RunUntil([&] { return user_->Pixel(505, 405) == 0xFFFFFF; }));
  POINT t = Centre("title");
  user_->Click(t.x, t.y);
  ASSERT_TRUE(os::test::RunUntil([&] { return CMenuWnd::GetOpenMenus().empty(); }));
  EXPECT_EQ(w->menu_choice, "");
}

TEST_F(X11Test, TheWindowMovesByItsCaption) {
  Open(100, 100);
  POINT t = Centre("title");
  user_->MoveTo(t.x, t.y);
  user_->Button(1, true);
  os::test::RunFor(30);
  for (int i = 1; i <= 5; ++i) {
    user_->MoveTo(t.x + 30 * i, t.y + 20 * i);
    os::test::RunFor(10);
  }
  user_->Button(1, false);
  ASSERT_TRUE(os::test::RunUntil([&] {
    os::Rect r;
    os::GetWindowRect(wnd_->GetHWND(), &r);
    return r.left == 250 && r.top == 200;
  }));
  ASSERT_TRUE(os::test::RunUntil([&] { return user_->Pixel(255, 205) == 0x203040; }));
  // A press on a button of the caption is a click, not a move.
  POINT close = Centre("closebtn");
  user_->Click(close.x, close.y);
  ASSERT_TRUE(os::test::RunUntil([&] { return !os::IsWindow(wnd_->GetHWND()); }));
}

TEST_F(X11Test, UnderAWindowManagerTheCaptionPressAsksItToMoveTheWindow) {
  Open(100, 100);
  // The test plays the window manager: it says it can move windows and listens on the root.
  Display* d = user_->display();
  Window root = DefaultRootWindow(d);
  Atom supported = XInternAtom(d, "_NET_SUPPORTED", False), moveresize = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  XChangeProperty(d, root, supported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&moveresize), 1);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  POINT t = Centre("title");
  user_->MoveTo(t.x, t.y);
  user_->Button(1, true);
  XEvent request{};
  bool asked = os::test::RunUntil([&] {
    while (XPending(d)) {
      XNextEvent(d, &request);
      if (request.type == ClientMessage && request.xclient.message_type == moveresize) return true;
    }
    return false;
  });
  user_->Button(1, false);
  XSelectInput(d, root, NoEventMask);
  XDeleteProperty(d, root, supported);
  XSync(d, False);
  ASSERT_TRUE(asked);
  EXPECT_EQ(request.xclient.data.l[0], t.x);
  EXPECT_EQ(request.xclient.data.l[1], t.y);
  EXPECT_EQ(request.xclient.data.l[2], 8);  // move
  EXPECT_EQ(request.xclient.data.l[3], 1);  // with the left button
}

TEST_F(X11Test, AWindowLargerThanTheScreenIsPlacedOnIt) {
  wnd_ = std::make_unique<ScreenWnd>();
  ASSERT_TRUE(wnd_->Create(nullptr, "Too big", UI_WNDSTYLE_FRAME, 0, 900, -50, 2000, 300));
  wnd_->ShowWindow(true);
  os::test::RunFor(50);
  os::Rect r;
  os::GetWindowRect(wnd_->GetHWND(), &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.width(), 1024);
  EXPECT_EQ(os::GetScreenRect().width(), 1024);
  EXPECT_EQ(os::GetScreenRect().height(), 768);
}

TEST_F(X11Test, OwnersTopmostAndTheIconAreToldToTheWindowManager) {
  Open(30, 30);
  ScreenWnd dialog;
  ASSERT_TRUE(dialog.Create(wnd_->GetHWND(), "Owned dialog", UI_WNDSTYLE_DIALOG, 0, 100, 100, 200, 150));
  os::SetWindowPos(dialog.GetHWND(), os::HWND_TOPMOST, 0, 0, 0, 0,
                   os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
  UiImage icon, small;
  icon.width = icon.height = 2;
  icon.pixels = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80800000};
  small.width = small.height = 1;
  small.pixels = {0x00000000};
  SetIconPictures(7, {small, icon});
  wnd_->SetIcon(8);  // an id without pictures leaves the desktop's own icon
  dialog.SetIcon(7);
  SetIconPictures(7, {});
  dialog.ShowWindow(true);
  os::test::RunFor(50);
  Window owner = user_->Find("Screen test"), owned = user_->Find("Owned dialog");
  ASSERT_NE(owner, 0u);
  ASSERT_NE(owned, 0u);
  EXPECT_EQ(user_->Property(owned, "WM_TRANSIENT_FOR"), std::vector<long>{static_cast<long>(owner)});
  EXPECT_EQ(user_->Property(owned, "_NET_WM_STATE"), std::vector<long>{user_->AtomOf("_NET_WM_STATE_ABOVE")});
  EXPECT_EQ(user_->Property(owned, "_NET_WM_WINDOW_TYPE"),
            std::vector<long>{user_->AtomOf("_NET_WM_WINDOW_TYPE_DIALOG")});
  // Each size as width, height, then plain (not premultiplied) ARGB.
  EXPECT_EQ(user_->Property(owned, "_NET_WM_ICON"),
            (std::vector<long>{1, 1, 0, 2, 2, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FF0000}));
  EXPECT_TRUE(user_->Property(owner, "_NET_WM_ICON").empty());
  // The owner waits while its dialog runs modal: presses on it go nowhere.
  os::EnableWindow(wnd_->GetHWND(), false);
  auto* check = static_cast<CCheckBoxUI*>(Find("check")->GetInterface("CheckBox"));
  POINT c = Centre("check");
  user_->Click(c.x, c.y);
  os::test::RunFor(100);
  EXPECT_FALSE(check->GetCheck());
  os::EnableWindow(wnd_->GetHWND(), true);
  os::DestroyWindow(dialog.GetHWND());
}

TEST_F(X11Test, TheDesktopsDpiSettingReachesTheWindows) {
  Open(10, 10);
  EXPECT_EQ(GetScreen()->Dpi(), 96);  // the server's own figure
  Display* d = user_->display();
  Atom rm = XInternAtom(d, "RESOURCE_MANAGER", False);
  const std::string setting = "Xft.dpi:\t144\n";
  XChangeProperty(d, DefaultRootWindow(d), rm, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(setting.data()), static_cast<int>(setting.size()));
  XSync(d, False);
  ASSERT_TRUE(os::test::RunUntil([&] { return !wnd_->dpi_changes.empty(); }));
  EXPECT_EQ(wnd_->dpi_changes.back(), static_cast<WPARAM>(144 << 16 | 144));
  EXPECT_EQ(GetScreen()->Dpi(), 144);
  // A window made now starts at the desktop's DPI.
  ScreenWnd later;
  ASSERT_TRUE(later.Create(nullptr, "Later", UI_WNDSTYLE_FRAME, 0, 500, 10, 100, 100));
  EXPECT_EQ(later.GetPaintManager().GetDPIObj()->GetDPI(), 144);
  os::DestroyWindow(later.GetHWND());
  XDeleteProperty(d, DefaultRootWindow(d), rm);
  XSync(d, False);
  ASSERT_TRUE(os::test::RunUntil([&] { return GetScreen()->Dpi() == 96; }));
}

// Whether a shared library whose name holds `part` is loaded into this process.
bool LibraryLoaded(const char* part) {
  auto seen = [](dl_phdr_info* info, size_t, void* data) {
    return info->dlpi_name && std::string(info->dlpi_name).find(static_cast<const char*>(data)) != std::string::npos
               ? 1
               : 0;
  };
  return dl_iterate_phdr(seen, const_cast<char*>(part)) != 0;
}

// Xlib loads the cursor-theme library for any one-bit picture, which took milliseconds from every
// start: the screen opens without it, and its hidden pointer still shows nothing over a window.
TEST_F(X11Test, TheScreenOpensWithoutTheCursorThemeLibraryAndItsHiddenPointerShowsNothing) {
  EXPECT_FALSE(LibraryLoaded("libXcursor"));
  Open(100, 100);
  user_->MoveTo(250, 250);
  os::SetCursor(os::LoadCursor(nullptr, os::IDC_HAND));
  os::SetCursor(nullptr);
  Display* dpy = XOpenDisplay(server_->display().c_str());
  ASSERT_NE(dpy, nullptr);
  int event_base = 0, error_base = 0;
  ASSERT_TRUE(XFixesQueryExtension(dpy, &event_base, &error_base));
  EXPECT_TRUE(os::test::RunUntil([&] {
    XFixesCursorImage* image = XFixesGetCursorImage(dpy);
    bool empty = image != nullptr;
    for (size_t i = 0; image && i < size_t{image->width} * image->height; ++i)
      empty = empty && (image->pixels[i] >> 24) == 0;
    if (image) XFree(image);
    return empty;
  }));
  os::SetCursor(os::LoadCursor(nullptr, os::IDC_ARROW));
  XCloseDisplay(dpy);
}

TEST(X11LostDisplayDeathTest, TheProgramLeavesItsLoopWithAMessageWhenTheServerEnds) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Xvfb server(640, 480);
        if (!server.ok()) std::exit(1);
        uitest::LayoutFolder folder;
        if (!UseX11Screen(server.display().c_str())) std::exit(1);
        ScreenWnd w;
        w.Create(nullptr, "Lost", UI_WNDSTYLE_FRAME, 0, 10, 10, 400, 300);
        w.ShowWindow(true);
        os::test::RunFor(100);
        server.Kill();
        // Out at once with the loop's code: what the dead connection left behind is of no
        // interest to the leak checker.
        _exit(os::RunMessageLoop());
      },
      ::testing::ExitedWithCode(3), "connection to the display was lost");
}

// Where a buffer's pixels live, from the process's own mappings: a removed shared segment shows as
// "/SYSV... (deleted)"; "" when the address is not mapped.
std::string MappingOf(const void* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2 && at >= start && at < end) return line;
  }
  return "";
}

// Pixels that differ from their neighbours in every channel, so a row out of place, a shifted
// part or swapped channels all show.
void FillPattern(CCairoCanvas& buffer, uint32_t seed) {
  cairo_surface_t* s = buffer.Surface();
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < buffer.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < buffer.width(); ++x)
      row[x] = 0xFF000000u |
               ((static_cast<uint32_t>(x) * 0x010305u + static_cast<uint32_t>(y) * 0x0B0D11u + seed) & 0xFFFFFFu);
  }
  cairo_surface_mark_dirty(s);
}

std::vector<uint32_t> Expected(CCairoCanvas& buffer, const RECT& rc) {
  std::vector<uint32_t> out;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) out.push_back(buffer.GetPixel(x, y) & 0xFFFFFFu);
  return out;
}

struct FramePath {
  const char* name;
  std::vector<std::string> server_options;
  bool shared;  // the pixels live in a segment the server reads
  // A big frame's segment is read through by the server once when it is made.
  int width = 301, height = 203;  // an odd width: rows are not a power of two
};

class FramePathTest : public ::testing::TestWithParam<FramePath> {};

TEST_P(FramePathTest, AFrameAndThenAPartOfTheNextShowOnTheScreenByteForByte) {
  Xvfb server(640, 480, GetParam().server_options);
  if (!server.ok()) GTEST_SKIP() << server.error();
  kavulo::TraceCapture trace;
  ASSERT_TRUE(UseX11Screen(server.display().c_str()));
  User user(server.display());
  ASSERT_TRUE(user.ok());
  constexpr int kX = 30, kY = 40;
  const int kW = GetParam().width, kH = GetParam().height;
  os::CreateParams p;
  p.title = "Frames";
  p.rect = {kX, kY, kX + kW, kY + kH};
  HWND hwnd = os::CreateWindowObject(p, os::DefWindowProc);
  ASSERT_TRUE(hwnd);
  os::ShowWindow(hwnd, os::ShowCommand::Show);
  IScreen* screen = GetScreen();
  auto buffer = screen->NewBuffer(kW, kH);
  const void* pixels = cairo_image_surface_get_data(buffer->Surface());
  const std::string mapping = MappingOf(pixels);
  if (GetParam().shared) {
    EXPECT_NE(mapping.find("/SYSV"), std::string::npos) << mapping;
    // Removed as soon as both sides held it: a killed program leaves no segment behind.
    EXPECT_NE(mapping.find("(deleted)"), std::string::npos) << mapping;
    EXPECT_FALSE(trace.Contains("frames go through the connection"));
  } else {
    EXPECT_EQ(mapping.find("/SYSV"), std::string::npos) << mapping;
    EXPECT_TRUE(trace.HasLine("ui: x11: the display offers no shared memory; frames go through the connection"));
  }

  const RECT whole{0, 0, kW, kH};
  FillPattern(*buffer, 0);
  std::vector<uint32_t> want = Expected(*buffer, whole);
  // Shown again until the window is mapped: what is put before that is not kept.
  ASSERT_TRUE(os::test::RunUntil([&] {
    screen->Present(hwnd, *buffer, whole);
    return user.Grab(kX, kY, kW, kH) == want;
  }));

  // The next frame, drawn into the same pixels once the server has read them, shown in part:
  // the part lands in its place and the rest keeps the first frame.
  screen->BeforeDraw(*buffer);
  FillPattern(*buffer, 0x5A3C1E);
  const RECT part{17, 9, 190, 150};
  for (int y = part.top; y < part.bottom; ++y)
    for (int x = part.left; x < part.right; ++x)
      want[static_cast<size_t>(y) * kW + x] = buffer->GetPixel(x, y) & 0xFFFFFFu;
  screen->Present(hwnd, *buffer, part);
  ASSERT_TRUE(os::test::RunUntil([&] { return user.Grab(kX, kY, kW, kH) == want; }));

  // Its buffer gone, the segment is let go of.
  buffer.reset();
  if (GetParam().shared) {
    EXPECT_EQ(MappingOf(pixels), "");
  }
  os::DestroyWindow(hwnd);
  os::test::PumpUntilIdle();
  UseHeadlessScreen();
}

INSTANTIATE_TEST_SUITE_P(X11, FramePathTest,
                         ::testing::Values(FramePath{"SharedMemory", {}, true},
                                           FramePath{"SharedMemoryBigFrame", {}, true, 601, 403},
                                           FramePath{"ThroughTheConnection", {"-extension", "MIT-SHM"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The buffer logic against a screen of the test's own: what gets repainted and shown.
class RecordingScreen : public IScreen {
 public:
  void Present(HWND, CCairoCanvas& canvas, const RECT& rc) override {
    presented.push_back(rc);
    watched_pixel = canvas.GetPixel(watch.x, watch.y);
  }
  std::unique_ptr<CCairoCanvas> NewBuffer(int width, int height) override {
    std::lock_guard lock(mu);
    buffers.push_back(std::to_string(width) + "x" + std::to_string(height));
    made_on.push_back(std::this_thread::get_id());
    return IScreen::NewBuffer(width, height);
  }
  void BeforeDraw(CCairoCanvas&) override { ++draws; }
  void BeginCaptionMove(HWND, POINT pt) override { moves.push_back(pt); }
  void SetIcon(HWND, const std::vector<UiImage>&) override {}
  int Dpi() const override { return 96; }
  int FrameIntervalUs() const override { return interval_us; }
  int interval_us = 0;
  std::mutex mu;
  std::vector<std::string> buffers;  // sizes of the buffers asked for
  std::vector<std::thread::id> made_on;
  int draws = 0;
  std::vector<RECT> presented;
  std::vector<POINT> moves;
  // What the last frame shown holds at `watch`.
  POINT watch{0, 0};
  DWORD watched_pixel = 0;
};

class ScreenBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = std::make_shared<RecordingScreen>();
    screen_ = s.get();
    SetScreen(s);
    ASSERT_TRUE(wnd_.Create(nullptr, "Buffer", UI_WNDSTYLE_FRAME, 0, 0, 0, 400, 300));
    wnd_.ShowWindow(true);
    os::test::PumpUntilIdle();
    ScreenInvalidateWindow(wnd_.GetHWND());
    os::test::PumpUntilIdle();
    screen_->presented.clear();
  }
  void TearDown() override {
    if (wnd_.GetHWND()) os::DestroyWindow(wnd_.GetHWND());
    UseHeadlessScreen();
  }
  LPARAM At(const char* name) {
    RECT rc = wnd_.GetPaintManager().FindControl(name)->GetPos();
    return static_cast<LPARAM>(((rc.top + rc.bottom) / 2) << 16 | ((rc.left + rc.right) / 2));
  }
  uitest::LayoutFolder folder_;
  RecordingScreen* screen_ = nullptr;
  ScreenWnd wnd_;
};

TEST_F(ScreenBufferTest, AHoverChangeRepaintsOnlyTheControl) {
  RECT ok = wnd_.GetPaintManager().FindControl("ok")->GetPos();
  os::SendMessage(wnd_.GetHWND(), os::WM_MOUSEMOVE, 0, At("ok"));
  os::test::PumpUntilIdle();
  ASSERT_EQ(screen_->presented.size(), 1u);
  EXPECT_EQ(uitest::S(screen_->presented[0]), uitest::S(ok));
}

TEST_F(ScreenBufferTest, TheScreenMakesTheBufferAgainAtANewSizeAndIsToldBeforeEachPaintDrawsIntoIt) {
  ASSERT_EQ(screen_->buffers.size(), 1u);
  screen_->draws = 0;
  os::SetWindowPos(wnd_.GetHWND(), nullptr, 0, 0, 520, 330, os::SWP_NOMOVE | os::SWP_NOZORDER);
  os::test::PumpUntilIdle();
  SIZE client = wnd_.GetPaintManager().GetClientSize();
  ASSERT_EQ(screen_->buffers.size(), 2u);
  EXPECT_EQ(screen_->buffers[1], std::to_string(client.cx) + "x" + std::to_string(client.cy));
  wnd_.GetPaintManager().Invalidate(RECT{10, 10, 20, 20});
  os::test::PumpUntilIdle();
  EXPECT_EQ(screen_->buffers.size(), 2u) << "the same size keeps its buffer";
  EXPECT_EQ(screen_->draws, static_cast<int>(screen_->presented.size()));
  EXPECT_GE(screen_->draws, 2);
}

TEST_F(ScreenBufferTest, TheFirstPaintTakesTheBufferMadeAsideWhenItsSizeStillHolds) {
  struct Case {
    const char* what;
    int prepared_extra;  // how much the prepared size differs from the window's
    size_t buffers_made;
  };
  for (const Case& c : {Case{"the same size", 0, 1}, Case{"a size the window no longer has", 40, 2}}) {
    SCOPED_TRACE(c.what);
    ScreenWnd other;
    ASSERT_TRUE(other.Create(nullptr, "Other", UI_WNDSTYLE_FRAME, 0, 0, 0, 300, 200));
    const SIZE client = other.GetPaintManager().GetClientSize();
    const size_t before = screen_->buffers.size();
    ScreenPrepare(other.GetHWND(), SIZE{client.cx + c.prepared_extra, client.cy});
    other.ShowWindow(true);
    os::test::PumpUntilIdle();
    std::lock_guard lock(screen_->mu);
    ASSERT_EQ(screen_->buffers.size(), before + c.buffers_made);
    EXPECT_NE(screen_->made_on[before], std::this_thread::get_id()) << "made aside";
    EXPECT_EQ(screen_->buffers.back(), std::to_string(client.cx) + "x" + std::to_string(client.cy));
    EXPECT_FALSE(screen_->presented.empty());
    os::DestroyWindow(other.GetHWND());
  }
}

TEST_F(ScreenBufferTest, AnExposedPartIsShownFromTheBufferWithoutPainting) {
  int paints_before = static_cast<int>(screen_->presented.size());
  ScreenExposed(wnd_.GetHWND(), RECT{10, 10, 50, 50});
  ASSERT_EQ(static_cast<int>(screen_->presented.size()), paints_before + 1);
  EXPECT_EQ(uitest::S(screen_->presented.back()), "10,10,50,50");
  // Nothing was queued to repaint.
  EXPECT_EQ(os::test::PumpUntilIdle(), 0);
}

TEST_F(ScreenBufferTest, AnExposureOfAChangedWindowShowsItsLastFrameAtOnceUnlessTheWindowChangedSize) {
  CPaintManagerUI& pm = wnd_.GetPaintManager();
  const HWND hwnd = wnd_.GetHWND();
  // A change not painted yet: the exposed part shows the last whole frame at once, the change
  // follows with the paint.
  pm.Invalidate(RECT{100, 50, 120, 60});
  ScreenExposed(hwnd, RECT{10, 10, 50, 50});
  ASSERT_EQ(screen_->presented.size(), 1u);
  EXPECT_EQ(uitest::S(screen_->presented[0]), "10,10,50,50");
  os::test::PumpUntilIdle();
  ASSERT_EQ(screen_->presented.size(), 2u);
  EXPECT_EQ(uitest::S(screen_->presented[1]), "100,50,120,60");

  // A frame of another size is not shown in the resized window: the exposure waits for a paint.
  screen_->presented.clear();
  os::SetWindowPos(hwnd, nullptr, 0, 0, 450, 320, os::SWP_NOMOVE | os::SWP_NOZORDER);
  ScreenExposed(hwnd, RECT{0, 0, 450, 320});
  EXPECT_TRUE(screen_->presented.empty());
  os::test::PumpUntilIdle();
  ASSERT_FALSE(screen_->presented.empty());
  std::lock_guard lock(screen_->mu);
  EXPECT_EQ(screen_->buffers.back(), "450x320");
}

TEST_F(ScreenBufferTest, ManyInvalidationsBeforeAPaintMakeOnePresentOfTheirUnion) {
  CPaintManagerUI& pm = wnd_.GetPaintManager();
  pm.Invalidate(RECT{10, 10, 20, 20});
  pm.Invalidate(RECT{100, 50, 120, 60});
  pm.Invalidate(RECT{0, 0, 0, 0});
  os::test::PumpUntilIdle();
  ASSERT_EQ(screen_->presented.size(), 1u);
  EXPECT_EQ(uitest::S(screen_->presented[0]), "10,10,120,60");
}

TEST_F(ScreenBufferTest, RepaintsAskedFasterThanTheDisplayRateAreMergedAndTheLastIsShown) {
  screen_->interval_us = 20000;
  CControlUI* ok = wnd_.GetPaintManager().FindControl("ok");
  screen_->watch = POINT{ok->GetPos().left + 1, ok->GetPos().top + 1};
  // A control that changes every millisecond for 300 ms, as an effect preview might.
  int changes = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) {
    ok->SetBkColor(0xFF000000u | static_cast<DWORD>(++changes));
    os::test::RunFor(1);
  }
  const size_t during = screen_->presented.size();
  // Bounded by the time that really passed, so a loaded machine cannot fail it.
  const auto elapsed_ms = static_cast<size_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  EXPECT_LE(during, elapsed_ms / 20 + 2) << changes << " changes";
  EXPECT_GE(during, 2u) << "it kept painting while the control changed";
  // The last change is shown, after the frame interval (or already, on a slow machine).
  const DWORD last = 0xFF000000u | static_cast<DWORD>(changes);
  EXPECT_TRUE(os::test::RunUntil([&] { return screen_->watched_pixel == last; }))
      << std::hex << screen_->watched_pixel << " shown, " << last << " last";
  EXPECT_EQ(os::test::RunFor(100), 0) << "nothing more once it is shown";
}

TEST_F(ScreenBufferTest, AHiddenWindowPaintsNothingAndShowsWhatChangedWhenExposed) {
  wnd_.ShowWindow(false);
  os::test::PumpUntilIdle();
  screen_->presented.clear();
  CControlUI* ok = wnd_.GetPaintManager().FindControl("ok");
  ok->SetBkColor(0xFF123456u);
  os::test::RunFor(50);
  EXPECT_TRUE(screen_->presented.empty());
  // Shown again, the display exposes it: the change is painted, not the old buffer shown.
  wnd_.ShowWindow(true);
  ScreenExposed(wnd_.GetHWND(), RECT{0, 0, 400, 300});
  os::test::PumpUntilIdle();
  ASSERT_FALSE(screen_->presented.empty());
  RECT union_rc = screen_->presented.back();
  EXPECT_TRUE(union_rc.left <= ok->GetPos().left && union_rc.right >= ok->GetPos().right);
}

TEST_F(ScreenBufferTest, APressOnTheCaptionMovesTheWindowAndAPressOnItsButtonsDoesNot) {
  RECT title = wnd_.GetPaintManager().FindControl("title")->GetPos();
  os::SendMessage(wnd_.GetHWND(), os::WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>(10 << 16 | (title.left + 5)));
  ASSERT_EQ(screen_->moves.size(), 1u);
  os::SendMessage(wnd_.GetHWND(), os::WM_LBUTTONUP, 0, static_cast<LPARAM>(10 << 16 | (title.left + 5)));
  os::SendMessage(wnd_.GetHWND(), os::WM_LBUTTONDOWN, MK_LBUTTON, At("minbtn"));
  os::SendMessage(wnd_.GetHWND(), os::WM_LBUTTONDOWN, MK_LBUTTON, At("ok"));  // below the caption
  EXPECT_EQ(screen_->moves.size(), 1u);
}

}  // namespace
