// The system's sleep on a system bus of the test's own (a private dbus-daemon with a configuration
// of ours), where a logind of the test's announces sleep and wake-up and hands out delay locks.
#include "platform/os/sleep_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/trace.h"
#include "platform/os/test_driver.h"
#include "platform/os/window.h"
#include "platform/ui/testing/session_bus.h"
#include "tests/support/fake_logind.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using kavulo::test::FakeLogind;

bool WaitFor(const std::function<bool()>& done, int max_ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class SleepWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus_.ok()) << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(logind_.ok());
  }
  // What the callback saw: the argument and how many delay locks were held meanwhile.
  struct Call {
    bool sleeping;
    int locks_held;
  };
  std::unique_ptr<SleepWatcher> Watch() {
    auto watcher = std::make_unique<SleepWatcher>(
        [this](bool sleeping) {
          const int held = logind_.locks_held();
          std::lock_guard lock(mu_);
          calls_.push_back({sleeping, held});
        },
        bus_.address());
    EXPECT_TRUE(WaitFor([&] { return watcher->watching(); }));
    return watcher;
  }
  std::vector<Call> Calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }
  size_t calls() { return Calls().size(); }

  kavulo::test::TempDir dir_;
  DuiLib::testing::PrivateBus bus_{dir_.path().string(), /*system=*/true};
  FakeLogind logind_{bus_.address()};
  std::mutex mu_;
  std::vector<Call> calls_;
};

TEST_F(SleepWatchTest, SleepAndWakeUpArriveInOrderAndTheSleepWaitsForTheFirst) {
  auto watcher = Watch();
  ASSERT_TRUE(WaitFor([&] { return logind_.locks_held() == 1; })) << "a delay lock is taken at the start";
  ASSERT_TRUE(logind_.Announce(true));
  ASSERT_TRUE(WaitFor([&] { return calls() == 1; }));
  EXPECT_TRUE(Calls()[0].sleeping);
  EXPECT_EQ(Calls()[0].locks_held, 1) << "the machine waits while the program acts";
  EXPECT_TRUE(WaitFor([&] { return logind_.locks_held() == 0; })) << "and sleeps once it has";
  ASSERT_TRUE(logind_.Announce(false));
  ASSERT_TRUE(WaitFor([&] { return calls() == 2; }));
  EXPECT_FALSE(Calls()[1].sleeping);
  EXPECT_TRUE(WaitFor([&] { return logind_.locks_held() == 1; })) << "taken again for the next sleep";
  EXPECT_EQ(logind_.locks_taken(), 2);
  watcher.reset();
  EXPECT_TRUE(WaitFor([&] { return logind_.locks_held() == 0; })) << "let go when the watcher ends";
}

TEST_F(SleepWatchTest, TheSignalFromAnotherSenderIsNotLogind) {
  auto watcher = Watch();
  sd_bus* impostor = FakeLogind::Connect(bus_.address());
  ASSERT_NE(impostor, nullptr);
  ASSERT_GE(sd_bus_emit_signal(impostor, FakeLogind::kPath, FakeLogind::kManager, "PrepareForSleep", "b", 1), 0);
  sd_bus_flush(impostor);
  // logind's own wake-up afterwards is the first thing the callback hears.
  ASSERT_TRUE(logind_.Announce(false));
  ASSERT_TRUE(WaitFor([&] { return calls() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(calls(), 1u);
  EXPECT_FALSE(Calls()[0].sleeping);
  sd_bus_flush_close_unref(impostor);
}

// The program's owner stops the watcher while the callback waits on a window that no longer
// takes messages: the watcher still ends.
TEST_F(SleepWatchTest, AWatcherWaitingOnAWindowStillStops) {
  HWND window = CreateWindowObject({}, [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); });
  std::atomic<bool> sending{false};
  auto watcher = std::make_unique<SleepWatcher>(
      [&](bool) {
        sending = true;
        SendMessage(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
      },
      bus_.address());
  ASSERT_TRUE(WaitFor([&] { return watcher->watching(); }));
  ASSERT_TRUE(logind_.Announce(true));
  ASSERT_TRUE(WaitFor([&] { return sending.load(); }));
  const auto start = std::chrono::steady_clock::now();
  watcher.reset();  // this thread does not pump meanwhile
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  DestroyWindow(window);
}

TEST(SleepWatchWithoutBusTest, SaysSoOnceAndDeliversNothing) {
  kavulo::test::TempDir dir;
  kavulo::TraceCapture trace;
  int calls = 0;
  {
    SleepWatcher watcher([&](bool) { ++calls; }, "unix:path=" + (dir / "no-bus").string());
    ASSERT_TRUE(WaitFor([&] { return trace.Contains("no system bus"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(watcher.watching());
  }
  int said = 0;
  for (const std::string& line : trace.lines()) said += line.find("no system bus") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace os
