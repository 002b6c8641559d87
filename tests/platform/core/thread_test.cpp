#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/trace.h"

namespace kavulo {
namespace {

TEST(StoppableThreadTest, StopJoinsPromptlyWhileWorkerWaits) {
  Event work(Event::Reset::Auto);
  std::atomic<int> rounds{0};
  StoppableThread t;
  ASSERT_TRUE(t.Start("waiter", [&](Event& stop) {
    while (WaitAny({&stop, &work}, kInfinite) != 0) ++rounds;
  }));
  work.Set();
  while (rounds.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(t.running());
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(t.Stop(1000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_FALSE(t.running());
}

// A sleep inside a worker's body ends with the stop; elsewhere it sleeps its time.
TEST(StoppableThreadTest, SleepUnlessStoppedEndsWithTheStop) {
  Event asleep;
  std::atomic<int> slept_whole{-1};
  StoppableThread t;
  ASSERT_TRUE(t.Start("sleeper", [&](Event&) {
    asleep.Set();
    slept_whole = SleepUnlessStopped(60000) ? 1 : 0;
  }));
  ASSERT_TRUE(asleep.Wait(5000));
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(t.Stop(1000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(slept_whole.load(), 0);
  EXPECT_TRUE(SleepUnlessStopped(1));
}

TEST(StoppableThreadTest, LateWorkerIsTracedAndStillJoined) {
  TraceCapture capture;
  std::atomic<bool> done{false};
  StoppableThread t;
  t.Start("slow", [&](Event&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    done = true;
  });
  EXPECT_FALSE(t.Stop(5));
  EXPECT_TRUE(done.load());  // joined, never abandoned
  EXPECT_TRUE(capture.Contains("thread slow did not stop"));
}

TEST(StoppableThreadTest, RestartsAfterStopAndRefusesWhileRunning) {
  StoppableThread t;
  std::atomic<int> runs{0};
  auto body = [&](Event& stop) {
    ++runs;
    stop.Wait(kInfinite);
  };
  ASSERT_TRUE(t.Start("a", body));
  EXPECT_FALSE(t.Start("a", body));
  t.Stop(1000);
  ASSERT_TRUE(t.Start("a", body));
  t.Stop(1000);
  EXPECT_EQ(runs.load(), 2);
}

}  // namespace
}  // namespace kavulo
