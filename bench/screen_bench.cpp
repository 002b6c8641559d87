// The real program as a user starts and uses it on a display (Xvfb with openbox): from the start
// to its window's first frame on the screen (a user's start, and a new user's first one), the CPU
// a second start takes to hand over to the running one, and from a click on another device entry
// to the screen showing the answer, with six emulated devices whose lights run.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/device_option.h"
#include "app/main_wnd.h"
#include "app/startup.h"
#include "bench/headless_window.h"
#include "bench/program.h"
#include "platform/hid/hid.h"
#include "platform/os/instance.h"
#include "platform/ui/testing/xvfb.h"
#include "sim/sim_devices.h"

// Xlib's macros come after everything that might use those words.
#include <X11/extensions/Xdamage.h>

#include "platform/ui/testing/screen_user.h"

namespace {

using namespace kavulo;
using Clock = std::chrono::steady_clock;
using DuiLib::testing::Openbox;
using DuiLib::testing::ScreenUser;
using DuiLib::testing::Xvfb;
using kavulo::bench::Program;

constexpr char kSixDevices[] = "sim:keyboard,mouse,receiver,pad,hub,headset";

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return done();
}

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

// A display with a window manager, or the benchmark skipped.
struct Desktop {
  std::unique_ptr<Xvfb> server = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight);
  std::unique_ptr<Openbox> wm;
  std::unique_ptr<ScreenUser> user;
  explicit Desktop(benchmark::State& state) {
    if (!server->ok()) {
      state.SkipWithError(("no Xvfb: " + server->error()).c_str());
      return;
    }
    wm = std::make_unique<Openbox>(server->display());
    if (!wm->ok()) {
      state.SkipWithError(wm->error().c_str());
      return;
    }
    user = std::make_unique<ScreenUser>(server->display());
  }
  bool ok() const { return user && user->ok(); }
};

// The window is viewable and its first frame is on the screen: its caption strip holds the
// skin's drawing (a window not yet painted shows what lay beneath it, the server's two-colour
// root at most; the frame goes to the screen whole, in one piece).
bool ShowsItsFirstFrame(ScreenUser& user, Window w) {
  int x = 0, y = 0, width = 0, height = 0;
  if (!w || !user.ScreenRect(w, &x, &y, &width, &height)) return false;
  x = std::max(x, 0);
  y = std::max(y, 0);
  width = std::min(width, kScreenWidth - x);
  height = std::min({height, kScreenHeight - y, 32});
  if (width <= 0 || height <= 0) return false;
  const std::vector<uint32_t> strip = user.Grab(x, y, width, height);
  return std::set<uint32_t>(strip.begin(), strip.end()).size() >= 8;
}

// Whatever is drawn anywhere on the screen, reported by the server: the benchmark looks at the
// screen only when something was drawn, so it takes no time from the program it measures (a
// look every half millisecond kept the server and one of the two cores busy).
class ScreenDrawings {
 public:
  explicit ScreenDrawings(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
    int error_base = 0;
    if (!dpy_ || !XDamageQueryExtension(dpy_, &event_base_, &error_base)) return;
    damage_ = XDamageCreate(dpy_, DefaultRootWindow(dpy_), XDamageReportNonEmpty);
    // The window manager's list of its windows changing wakes a look too.
    XSelectInput(dpy_, DefaultRootWindow(dpy_), PropertyChangeMask);
    XSync(dpy_, False);
  }
  ~ScreenDrawings() {
    if (damage_) XDamageDestroy(dpy_, damage_);
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool ok() const { return damage_ != 0; }
  // Forgets what was drawn so far; a later drawing wakes Wait.
  void Forget() {
    XDamageSubtract(dpy_, damage_, 0, 0);
    XSync(dpy_, False);
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
    }
  }
  // The viewable window of that title among those the window manager lists (one property read, not
  // a walk over every window of the screen), or 0.
  Window ViewableClient(const char* title) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), XInternAtom(dpy_, "_NET_CLIENT_LIST", False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && format == 32)
      for (unsigned long i = 0; i < count && !found; ++i) {
        const Window w = reinterpret_cast<Window*>(data)[i];
        XWindowAttributes at{};
        char* name = nullptr;
        if (XGetWindowAttributes(dpy_, w, &at) && at.map_state == IsViewable && XFetchName(dpy_, w, &name) && name &&
            std::string(name) == title)
          found = w;
        if (name) XFree(name);
      }
    if (data) XFree(data);
    return found;
  }
  // True when something was drawn since the last Forget, within the limit.
  bool Wait(Clock::time_point end) {
    for (;;) {
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == event_base_ + XDamageNotify || e.type == PropertyNotify) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    }
  }

 private:
  Display* dpy_;
  Damage damage_ = 0;
  int event_base_ = 0;
};

// The program started, to its window's first frame on the screen: the time it took, or a negative
// one when the window did not show within 30 s.
double StartToFirstFrame(Desktop& desktop, ScreenDrawings& drawings, const char* devices) {
  drawings.Forget();
  const auto t0 = Clock::now();
  Program program(devices, desktop.server->display());
  const auto end = t0 + std::chrono::seconds(30);
  bool shown = false;
  // Forgotten before each look, so a drawing during the look wakes the next wait.
  while (!shown && drawings.Wait(end)) {
    drawings.Forget();
    shown = ShowsItsFirstFrame(*desktop.user, drawings.ViewableClient("Dovra"));
  }
  return shown ? std::chrono::duration<double>(Clock::now() - t0).count() : -1;
}

// Fresh data and settings folders for the programs started while it lives, as a new user has;
// the runtime folder stays, so the instance lock is the one the benchmark watches.
class NewUserFolders {
 public:
  NewUserFolders() : root_((std::filesystem::temp_directory_path() / "kavulo-new-user-XXXXXX").string()) {
    if (!mkdtemp(root_.data())) {
      root_.clear();
      return;
    }
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* was = std::getenv(var);
      saved_.emplace_back(var, was ? std::optional<std::string>(was) : std::nullopt);
      const std::filesystem::path dir = std::filesystem::path(root_) / var;
      std::filesystem::create_directories(dir);
      setenv(var, dir.c_str(), 1);
    }
  }
  ~NewUserFolders() {
    for (const auto& [var, was] : saved_)
      if (was)
        setenv(var, was->c_str(), 1);
      else
        unsetenv(var);
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  bool ok() const { return !root_.empty(); }

 private:
  std::string root_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Starts timed to the first frame: each with a new user's folders when `new_user`, else after one
// untimed start has made the user's data folder, as the first start after installing does once.
void TimeStartsToFirstFrame(benchmark::State& state, const char* devices, bool new_user) {
  Desktop desktop(state);
  if (!desktop.ok()) return;
  ScreenDrawings drawings(desktop.server->display());
  if (!drawings.ok()) {
    state.SkipWithError("the display reports no drawings (no DAMAGE extension)");
    return;
  }
  if (!new_user && StartToFirstFrame(desktop, drawings, devices) < 0) {
    state.SkipWithError("the window did not show");
    return;
  }
  for (auto _ : state) {
    std::optional<NewUserFolders> folders;
    if (new_user) folders.emplace();
    const double seconds = !folders || folders->ok() ? StartToFirstFrame(desktop, drawings, devices) : -1;
    if (seconds < 0) {
      state.SkipWithError("the window did not show");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

// Arguments: devices (0 or 6).
void BM_StartToWindowOnScreen(benchmark::State& state) {
  TimeStartsToFirstFrame(state, state.range(0) ? kSixDevices : "sim:", false);
  state.SetLabel(state.range(0) ? "six devices, to the first frame on screen; goal 60 ms"
                                : "no device, to the first frame on screen; goal 60 ms");
}
BENCHMARK(BM_StartToWindowOnScreen)->Arg(0)->Arg(6)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first start of a new user: the start also makes the user's data folder and copies the
// default game modes into it.
void BM_FirstStartToWindowOnScreen(benchmark::State& state) {
  TimeStartsToFirstFrame(state, "sim:", true);
  state.SetLabel("no device, a new user's data folder");
}
BENCHMARK(BM_FirstStartToWindowOnScreen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A second start while the program runs: it hands over and ends; its CPU time is the figure.
void BM_SecondStartHandsOver(benchmark::State& state) {
  Program first("sim:", "");
  if (!WaitFor([] { return os::IsInstanceLockHeld(kProgramInstanceLockName); })) {
    state.SkipWithError("the first program did not start");
    return;
  }
  double cpu_ms = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Program second("sim:", "");
    int status = 0;
    rusage usage{};
    if (wait4(second.pid, &status, 0, &usage) != second.pid || !WIFEXITED(status)) {
      state.SkipWithError("the second start did not end");
      break;
    }
    second.pid = -1;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    cpu_ms +=
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
  state.SetLabel("goal 30 ms of CPU");
}
BENCHMARK(BM_SecondStartHandsOver)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Where the first two entries' icons lie in the window: the mouse's and the keyboard's come
// first, as a headless window on the same skin lays them out.
bool EntryPlaces(DuiLib::RECT entries[2], DuiLib::RECT icons[2]) {
  hid::SimBus bus;
  bench::StartHeadlessWindowProcess(bus);
  auto devices = sim::PlugDevices(bus, "keyboard,mouse");
  auto w = std::make_unique<CMainWnd>();
  w->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572);
  WaitFor([&] {
    os::RunMessagesFor(5);
    return w->first_scan_done();
  });
  w->GetPaintManager().UpdateLayout();
  bool ok = true;
  for (int i = 0; i < 2 && ok; ++i) {
    DuiLib::CDeviceOptionUI* e = w->DeviceEntry(i);
    DuiLib::CControlUI* icon = e ? w->GetPaintManager().FindSubControlByName(e, "device_select") : nullptr;
    ok = icon && e->IsVisible();
    if (ok) {
      entries[i] = e->GetPos();
      icons[i] = icon->GetPos();
    }
  }
  os::DestroyWindow(w->GetHWND());
  if (os::QuitPending()) os::RunMessageLoop();
  w.reset();
  hid::SetHidBackendForTest(nullptr);
  return ok;
}

// From a click on the entry not selected to the screen no longer showing the other one selected
// (that changes only when the click is answered; the clicked one looks the same hovered).
void BM_ClickOnADeviceEntryToChangedScreen(benchmark::State& state) {
  DuiLib::RECT entries[2], icons[2];
  if (!EntryPlaces(entries, icons)) {
    state.SkipWithError("the device bar was not laid out");
    return;
  }
  Desktop desktop(state);
  if (!desktop.ok()) return;
  Program program(kSixDevices, desktop.server->display());
  ScreenUser& user = *desktop.user;
  int x = 0, y = 0, width = 0, height = 0;
  if (!WaitFor([&] {
        Window w = user.FindViewable("Dovra");
        return w && user.ScreenRect(w, &x, &y, &width, &height);
      })) {
    state.SkipWithError("the window did not show");
    return;
  }
  // The devices' start is over and their lights run.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  auto selected = [&](int i) { return user.Pixel(x + icons[i].left + 3, y + icons[i].top + 20) == 0x272B34; };
  double worst = 0;
  for (auto _ : state) {
    int now = -1;
    if (!WaitFor([&] {
          now = selected(0) == selected(1) ? -1 : selected(0) ? 0 : 1;
          return now >= 0;
        })) {
      state.SkipWithError("no one entry is shown selected");
      break;
    }
    const int other = 1 - now;
    const auto t0 = Clock::now();
    user.Click(x + (entries[other].left + entries[other].right) / 2,
               y + (entries[other].top + entries[other].bottom) / 2);
    if (!WaitFor([&] { return !selected(now); })) {
      state.SkipWithError("a click was not answered");
      break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
    user.MoveTo(2, 2);
  }
  state.counters["worst_ms"] = worst * 1e3;
  state.SetLabel("six devices, lights running, openbox; goal 200 ms");
}
BENCHMARK(BM_ClickOnADeviceEntryToChangedScreen)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
