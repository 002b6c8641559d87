#pragma once
// The program on a display beside its headless twin: the twin, built in the test on the same
// emulated devices and skin, tells where the program's controls are and what they should look
// like; a user (XTest) acts on the program's window; what the emulated devices were sent is read
// from the program's record file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controls/register_controls.h"
#include "controls/wp_button.h"
#include "gamemode/game_mode_services.h"
#include "pages/page_services.h"
#include "platform/ui/testing/xvfb.h"
#include "tests/app/child_process.h"
#include "tests/app/main_wnd_fixture.h"
#include "tests/support/sanitizers.h"

// Xlib's macros come after everything that might use those words.
#include "platform/ui/testing/screen_user.h"

namespace kavulo::test {

using DuiLib::testing::ScreenUser;

inline bool WaitFor(const std::function<bool()>& done, int ms = 10000 * kSlowdown) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// The viewable top-level windows of the display.
inline std::vector<Window> ViewableWindows(Display* dpy) {
  std::vector<Window> out;
  Window root_ret, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes at{};
    if (XGetWindowAttributes(dpy, children[i], &at) && at.map_state == IsViewable) out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

// The program's main window built headless in the test, on the same emulated devices as the
// program the test starts, for what the program shows to be compared with.
class HeadlessTwinTest : public MainWndTest {
 protected:
  // The program's own game modes: the twin shows the same cards.
  std::unique_ptr<GameModeServices> MakeGameModes() override { return MakeGameModeServices(); }
  // And its pages: they show what the game mode's profile holds.
  std::unique_ptr<DevicePageServices> MakePages() override { return MakePageServices(); }
  // The middle of the zone of the card of the game mode in force that shows its settings.
  DuiLib::POINT SettingsZoneOfTheCardInForce() {
    wnd_->GetPaintManager().UpdateLayout();
    const std::string name = "krevo_gm_button_" + std::to_string(wnd_->game_mode_state().active_slot);
    auto* card = static_cast<DuiLib::CWPButton*>(wnd_->FindControl(name.c_str())->GetInterface("WPButton"));
    const DuiLib::RECT rc = card->SelectZone();
    return DuiLib::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  void OpenTwin() {
    plugged_ = sim::PlugDevices(bus_, "keyboard,mouse");
    Open();
  }
  DuiLib::RECT Pos(const char* name) {
    wnd_->GetPaintManager().UpdateLayout();
    return wnd_->GetPaintManager().FindControl(name)->GetPos();
  }
  // The visible entries of the device bar.
  std::vector<DuiLib::CControlUI*> Entries() {
    auto& pm = wnd_->GetPaintManager();
    pm.UpdateLayout();
    std::vector<DuiLib::CControlUI*> out;
    auto* bar = static_cast<DuiLib::CContainerUI*>(pm.FindControl("device_select_layout")->GetInterface("Container"));
    for (int i = 0; bar && i < bar->GetCount(); ++i)
      if (bar->GetItemAt(i)->IsVisible()) out.push_back(bar->GetItemAt(i));
    return out;
  }
  // The program's repaints of parts and the twin's whole paint may round a blend a step apart;
  // anything a user could tell apart is further.
  static bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
    return true;
  }
  // Pixels of `rc` (client coordinates) where `shown` (0xRRGGBB of a client point) differs from
  // the headless rendering; -1 when the rectangle is empty or mostly not opaque.
  int Differences(const DuiLib::RECT& rc, const std::function<uint32_t(int, int)>& shown,
                  std::string* where = nullptr) {
    DuiLib::SIZE size = wnd_->GetPaintManager().GetClientSize();
    DuiLib::CCairoCanvas headless(size.cx, size.cy);
    wnd_->GetPaintManager().Paint(&headless);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The light previews follow each process's own light clock: they are compared by the tests
    // of the lighting, not between two processes.
    std::vector<DuiLib::RECT> previews;
    auto add = [&](std::span<DuiLib::CControlUI* const> controls) {
      for (auto* c : controls)
        if (c && c->IsVisible()) previews.push_back(c->GetPos());
    };
    for (LightKind kind : {LightKind::Keyboard, LightKind::Mouse, LightKind::Hub, LightKind::Headset})
      add(wnd_->led_buttons(kind));
    add(wnd_->mouse_second_row_buttons());
    add(wnd_->pad_grid_buttons());
    auto in_preview = [&](int x, int y) {
      return std::any_of(previews.begin(), previews.end(), [&](const DuiLib::RECT& p) {
        return x >= p.left && x < p.right && y >= p.top && y < p.bottom;
      });
    };
    int differ = 0, compared = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) {
        if (in_preview(x, y)) continue;
        DWORD px = headless.GetPixel(x, y);
        if ((px >> 24) != 0xFF) continue;  // the screen has no alpha to compare with
        ++compared;
        if (Near(px, shown(x, y))) continue;
        if (where && !differ) {
          std::ostringstream first;
          first << "first at " << x << "," << y << std::hex << ": shown " << (shown(x, y) & 0xFFFFFF) << ", headless "
                << (px & 0xFFFFFF);
          *where = first.str();
        }
        ++differ;
      }
    return w > 0 && h > 0 && compared > w * h / 2 ? differ : -1;
  }
};

class ProgramOnDisplayTest : public HeadlessTwinTest {
 protected:
  void SetUp() override {
    HeadlessTwinTest::SetUp();
    // The key buttons draw the lights of the game mode's profile, as the program's do.
    DuiLib::RegisterCustomControls();
    server_ = std::make_unique<DuiLib::testing::Xvfb>(1280, 800);
    if (!server_->ok()) GTEST_SKIP() << server_->error();
    // The program's windows come and go while the test looks at them: a window gone by then is
    // simply not there.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    user_ = std::make_unique<ScreenUser>(server_->display());
    ASSERT_TRUE(user_->ok());
    // The pointer stays off the window until the test moves it: nothing is hovered.
    user_->MoveTo(2, 2);
  }

  // The screen position of the program's window, once it is shown.
  bool WaitForProgramWindow(int ms) {
    return WaitFor(
        [&] {
          Window w = user_->Find("Dovra");
          XWindowAttributes at{};
          if (!w || !XGetWindowAttributes(user_->display(), w, &at) || at.map_state != IsViewable) return false;
          window_ = w;
          at_ = at;
          return true;
        },
        ms);
  }
  // Where the screen differs from the headless rendering in `rc`.
  int Differences(const DuiLib::RECT& rc, std::string* where = nullptr) {
    const int w = rc.right - rc.left;
    auto shot = user_->Grab(at_.x + rc.left, at_.y + rc.top, w, rc.bottom - rc.top);
    if (w <= 0 || shot.size() != static_cast<size_t>(w * (rc.bottom - rc.top))) return -1;
    return HeadlessTwinTest::Differences(
        rc, [&](int x, int y) { return shot[static_cast<size_t>((y - rc.top) * w + (x - rc.left))]; }, where);
  }
  // The twin handles what its devices sent meanwhile: on a loaded machine a page's reads come
  // after the click's own pump.
  ::testing::AssertionResult ScreenShows(const DuiLib::RECT& rc) {
    if (WaitFor(
            [&] {
              DuiLib::testing::UiDriver(wnd_.get()).Pump(20);
              return Differences(rc) == 0;
            },
            15000))
      return ::testing::AssertionSuccess();
    std::string where;
    const int n = Differences(rc, &where);
    return ::testing::AssertionFailure() << n << " pixels differ in " << rc.left << "," << rc.top << "-" << rc.right
                                         << "," << rc.bottom << ", " << where;
  }
  // Clicks the client point on the screen and, once the screen shows a change in `changes`, in
  // the headless window; then leaves the window.
  void ClickBoth(DuiLib::POINT pt, const DuiLib::RECT& changes) {
    user_->Click(at_.x + pt.x, at_.y + pt.y);
    user_->MoveTo(2, 2);
    EXPECT_TRUE(WaitFor([&] { return Differences(changes) > 0; })) << "the click changed nothing on the screen";
    DuiLib::testing::UiDriver ui(wnd_.get());
    ui.ClickAt(pt);
    wnd_->GetPaintManager().MessageHandler(DuiLib::WM_MOUSELEAVE, 0, 0, ignored_);
    ui.Pump(100);
  }
  static DuiLib::POINT Centre(const DuiLib::RECT& rc) {
    return DuiLib::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }

  std::unique_ptr<DuiLib::testing::Xvfb> server_;
  std::unique_ptr<ScreenUser> user_;
  Window window_ = 0;
  XWindowAttributes at_{};
  DuiLib::LRESULT ignored_ = 0;
};

// One request an emulated device recorded: the model's name and the 64 bytes.
struct RecordedRequestLine {
  std::string model;
  std::vector<uint8_t> bytes;
};

// The requests the emulated devices recorded in `file`, in order; a line still being written is
// left for the next look.
inline std::vector<RecordedRequestLine> RecordedLines(const std::string& file) {
  std::ifstream in(file);
  std::vector<RecordedRequestLine> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    RecordedRequestLine r;
    words >> r.model >> std::hex;
    for (unsigned byte = 0; words >> byte;) r.bytes.push_back(static_cast<uint8_t>(byte));
    if (r.bytes.size() != 64) break;
    out.push_back(std::move(r));
  }
  return out;
}

// The same without the model names.
inline std::vector<std::vector<uint8_t>> Recorded(const std::string& file) {
  std::vector<std::vector<uint8_t>> out;
  for (auto& r : RecordedLines(file)) out.push_back(std::move(r.bytes));
  return out;
}

// The device classes the models' pages are built with, known to the control factory for a test
// and forgotten after it: the program's other tests build no model page.
inline void ForgetDeviceControls() {
  for (const char* name :
       {"CZolvarisUSBDevice", "CZolvarisMouseDevice", "CZolvarisKeyboardDevice", "CZolvarisMousePadDevice"})
    DuiLib::CControlFactory::GetInstance()->RegistControl(name,
                                                          [] { return static_cast<DuiLib::CControlUI*>(nullptr); });
}

// The fourth byte of a request is its command.
inline bool IsCommand(const std::vector<uint8_t>& request, uint8_t command) { return request[3] == command; }

// How many requests with the command byte `command` the emulated devices recorded in `file`.
inline int Sent(const std::string& file, uint8_t command) {
  const auto requests = Recorded(file);
  return static_cast<int>(
      std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return IsCommand(r, command); }));
}

}  // namespace kavulo::test
