#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace kavulo {
namespace {

TEST(EventTest, ManualStaysSetUntilReset) {
  Event e(Event::Reset::Manual);
  EXPECT_FALSE(e.Wait(0));
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.Wait(0));
  e.ResetEvent();
  EXPECT_FALSE(e.IsSet());
}

TEST(EventTest, AutoIsConsumedByOneWait) {
  Event e(Event::Reset::Auto, true);
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(0));
  e.Set();
  e.Set();  // two sets before a wait still release one waiter
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(0));
}

TEST(EventTest, AutoReleasesExactlyOneOfSeveralWaiters) {
  Event e(Event::Reset::Auto);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      if (e.Wait(300)) ++released;
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  e.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 1);
}

TEST(EventTest, WaitAnyReturnsIndexOfSignalledEvent) {
  Event stop, a(Event::Reset::Auto), b(Event::Reset::Auto);
  EXPECT_EQ(WaitAny({&stop, &a, &b}, 0), kWaitTimeout);
  b.Set();
  EXPECT_EQ(WaitAny({&stop, &a, &b}, 0), 2);
  EXPECT_FALSE(b.IsSet());  // the auto-reset event returned is consumed
  a.Set();
  b.Set();
  EXPECT_EQ(WaitAny({&stop, &a, &b}, 0), 1);  // lowest index first
  EXPECT_TRUE(b.IsSet());                     // the one not returned is kept
  stop.Set();
  EXPECT_EQ(WaitAny({&stop, &a, &b}, 0), 0);
}

TEST(EventTest, WaitAnyWakesOnSetFromAnotherThreadAndTimesOut) {
  Event stop, work(Event::Reset::Auto);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    work.Set();
  });
  EXPECT_EQ(WaitAny({&stop, &work}, 5000), 1);
  setter.join();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitAny({&stop, &work}, 30), kWaitTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
}

// A long list of events (more than a waiter keeps at hand) is watched whole.
TEST(EventTest, WaitAnyWatchesEveryEventOfALongList) {
  std::vector<std::unique_ptr<Event>> owned;
  std::vector<Event*> events;
  for (int i = 0; i < 12; ++i) events.push_back(owned.emplace_back(std::make_unique<Event>()).get());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitAny(events, 20), kWaitTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  std::thread setter([&] { events[11]->Set(); });
  EXPECT_EQ(WaitAny(events, 5000), 11);
  setter.join();
}

// Short waits really wait: a loop of 1 ms waits is a paced loop, not a busy one.
TEST(EventTest, ShortWaitsLastTheirTime) {
  Event e;
  for (int ms : {1, 2, 3}) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(e.Wait(ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10 * ms)) << ms;
  }
}

TEST(EventTest, DescriptorRoundTripSharesState) {
  Event e(Event::Reset::Manual);
  auto copy = Event::FromDescriptor(dup(e.descriptor()), Event::Reset::Manual);
  ASSERT_NE(copy, nullptr);
  copy->Set();
  EXPECT_TRUE(e.IsSet());
  EXPECT_EQ(Event::FromDescriptor(-1, Event::Reset::Auto), nullptr);
}

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// A start makes hundreds of events and uses few: an event takes its descriptor only when first
// used, and one only, however many threads use it first at once; a set made then is not lost.
TEST(EventTest, TakesItsDescriptorOnFirstUseOnlyAndOnlyOnce) {
  const int before = OpenDescriptors();
  std::vector<std::unique_ptr<Event>> unused;
  for (int i = 0; i < 50; ++i)
    unused.push_back(std::make_unique<Event>(i % 2 ? Event::Reset::Auto : Event::Reset::Manual));
  for (auto& e : unused) {
    e->ResetEvent();
    EXPECT_FALSE(e->IsSet());
  }
  EXPECT_EQ(OpenDescriptors(), before);
  for (int round = 0; round < 20; ++round) {
    Event e(Event::Reset::Auto);
    std::atomic<bool> go{false};
    std::vector<int> seen(4, -1);
    std::vector<std::thread> users;
    for (int t = 0; t < 4; ++t)
      users.emplace_back([&, t] {
        while (!go) std::this_thread::yield();
        if (t == 0) e.Set();
        seen[static_cast<size_t>(t)] = e.descriptor();
      });
    go = true;
    for (auto& u : users) u.join();
    for (int fd : seen) EXPECT_EQ(fd, e.descriptor());
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace kavulo
