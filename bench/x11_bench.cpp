// What users feel of the windows on a display (a private Xvfb the benchmark starts): a full
// repaint of a main-window-sized window, the repaint of one control when the pointer moves onto
// it, and the time from a button press at the X server to the changed pixels on the screen.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/os/test_driver.h"
#include "platform/os/window.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing/xvfb.h"
#include "platform/ui/ui.h"

// Xlib's macros come after everything that might use those words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace DuiLib;

constexpr int kWidth = 800, kHeight = 572;

// A main window's make-up: a background picture, a caption with its buttons, a list of device
// entries on the left and a page of settings on the right.
std::string MainLayout() {
  std::string xml =
      "<Window size=\"800,572\" caption=\"0,0,0,40\"><Font id=\"0\" name=\"sans-serif\" size=\"12\" "
      "default=\"true\"/><VerticalLayout name=\"root\" bkimage=\"bench_bg.png\">";
  xml +=
      "<HorizontalLayout height=\"40\" bkcolor=\"#C0101820\"><Label text=\"Devices\" textcolor=\"#FFFFFFFF\"/>"
      "<Button name=\"minbtn\" width=\"40\" hotbkcolor=\"#FF304050\"/>"
      "<Button name=\"closebtn\" width=\"40\" text=\"X\" hotbkcolor=\"#FFC02020\"/></HorizontalLayout>";
  xml += "<HorizontalLayout><VerticalLayout width=\"220\" inset=\"8,8,8,8\" childpadding=\"6\">";
  for (int i = 0; i < 8; ++i)
    xml += "<Option name=\"device_" + std::to_string(i) + "\" group=\"devices\" height=\"56\" text=\"Device " +
           std::to_string(i) +
           "\" textcolor=\"#FFFFFFFF\" bkcolor=\"#60000000\" hotbkcolor=\"#A0305070\" "
           "selectedbkcolor=\"#FF3070B0\"/>";
  xml += "</VerticalLayout><VerticalLayout inset=\"12,12,12,12\" childpadding=\"8\">";
  for (int r = 0; r < 10; ++r) {
    std::string n = std::to_string(r);
    xml += "<HorizontalLayout height=\"36\" childpadding=\"8\"><Label text=\"Setting " + n +
           "\" width=\"120\" textcolor=\"#FFE0E0E0\"/><Slider name=\"slider_" + n +
           "\" width=\"200\" min=\"0\" max=\"100\" value=\"40\" bkcolor=\"#FF404040\" forecolor=\"#FF30A0F0\"/>"
           "<Button name=\"button_" +
           n +
           "\" text=\"Apply\" width=\"80\" bkcolor=\"#FF2060A0\" hotbkcolor=\"#FF3070B0\" "
           "pushedbkcolor=\"#FF00FF00\" textcolor=\"#FFFFFFFF\"/><CheckBox name=\"check_" +
           n + "\" width=\"30\"/></HorizontalLayout>";
  }
  xml += "</VerticalLayout></HorizontalLayout></VerticalLayout></Window>";
  return xml;
}

class BenchWnd : public WindowImplBase {
 public:
  const char* WindowClass() const override { return "BenchWnd"; }
  CDuiString SkinFileName() override { return MainLayout(); }
};

// One display and one shown window for every benchmark of the run.
struct Stage {
  testing::Xvfb server{1024, 768};
  Display* user = nullptr;
  std::unique_ptr<BenchWnd> wnd;
  std::string folder = "/tmp/kavulo-x11-bench-" + std::to_string(getpid()) + "/";

  Stage() {
    if (!server.ok() || !UseX11Screen(server.display().c_str())) return;
    user = XOpenDisplay(server.display().c_str());
    // The background picture: a gradient, as big as the window.
    std::filesystem::create_directories(folder);
    CCairoCanvas bg(kWidth, kHeight);
    for (int y = 0; y < kHeight; y += 4)
      bg.FillRect(RECT{0, y, kWidth, y + 4}, 0xFF000000 | static_cast<DWORD>(0x10 + y / 6) << 8 | (0x20 + y / 5));
    bg.WritePng(folder + "bench_bg.png");
    CPaintManagerUI::SetResourcePath(folder.c_str());
    wnd = std::make_unique<BenchWnd>();
    wnd->Create(nullptr, "Bench", UI_WNDSTYLE_FRAME, 0, 20, 20, kWidth, kHeight);
    wnd->ShowWindow(true);
    os::test::RunFor(200);
    // The picture is loaded with the first paint and kept by the window.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  ~Stage() {
    wnd.reset();
    UseHeadlessScreen();
    if (user) XCloseDisplay(user);
  }
  bool ok() const { return user && wnd && wnd->GetHWND(); }
  // The screen's colour (0xRRGGBB) at a point.
  uint32_t Pixel(int x, int y) {
    XImage* img = XGetImage(user, DefaultRootWindow(user), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    auto p = static_cast<uint32_t>(XGetPixel(img, 0, 0) & 0xFFFFFF);
    XDestroyImage(img);
    return p;
  }
  POINT Centre(const char* name) {
    RECT rc = wnd->GetPaintManager().FindControl(name)->GetPos();
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

LPARAM At(POINT p) { return static_cast<LPARAM>((p.y & 0xFFFF) << 16 | (p.x & 0xFFFF)); }

// CPU seconds of a process, all its threads.
double CpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The CPU the program spends on each frame, and the X server's taking it in.
void BM_FullRepaint800x572(benchmark::State& state) {
  Stage& s = TheStage();
  if (!s.ok()) return state.SkipWithError("no display");
  CPaintManagerUI& pm = s.wnd->GetPaintManager();
  const double server0 = CpuSeconds(s.server.pid());
  for (auto _ : state) {
    // Repaints come at most at the display's rate: a frame interval after the last one, this
    // one is painted at once.
    state.PauseTiming();
    os::test::RunFor(18);
    state.ResumeTiming();
    pm.Invalidate();
    os::test::PumpUntilIdle();
  }
  state.counters["x_server_cpu_us"] =
      benchmark::Counter((CpuSeconds(s.server.pid()) - server0) * 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullRepaint800x572)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HoverRepaintOfOneControl(benchmark::State& state) {
  Stage& s = TheStage();
  if (!s.ok()) return state.SkipWithError("no display");
  HWND h = s.wnd->GetHWND();
  POINT on = s.Centre("button_3");
  POINT off{on.x, on.y - 22};  // the gap between two rows: no control that lights up
  bool hovering = false;
  for (auto _ : state) {
    hovering = !hovering;
    os::SendMessage(h, os::WM_MOUSEMOVE, 0, At(hovering ? on : off));
    os::test::PumpUntilIdle();
  }
}
BENCHMARK(BM_HoverRepaintOfOneControl)->Unit(benchmark::kMicrosecond);

void BM_ButtonPressToPixels(benchmark::State& state) {
  Stage& s = TheStage();
  if (!s.ok()) return state.SkipWithError("no display");
  os::Rect wr;
  os::GetWindowRect(s.wnd->GetHWND(), &wr);
  POINT c = s.Centre("button_5");
  const int x = wr.left + c.x, y = wr.top + c.y - 8;  // above the text, on the button's colour
  XTestFakeMotionEvent(s.user, -1, x, y, CurrentTime);
  XFlush(s.user);
  os::test::RunFor(50);
  for (auto _ : state) {
    XTestFakeButtonEvent(s.user, 1, True, CurrentTime);
    XFlush(s.user);
    // The program's own loop runs while the screen is watched for the pushed colour.
    while (s.Pixel(x, y) != 0x00FF00) os::test::PumpUntilIdle();
    state.PauseTiming();
    XTestFakeButtonEvent(s.user, 1, False, CurrentTime);
    XFlush(s.user);
    while (s.Pixel(x, y) == 0x00FF00) os::test::PumpUntilIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ButtonPressToPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
