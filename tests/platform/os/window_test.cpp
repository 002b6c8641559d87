#include "platform/os/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/thread.h"
#include "platform/os/test_driver.h"
#include "platform/os/window_backend.h"

namespace os {
namespace {

// A window on the test thread that records what reaches it.
class RecordingWindow {
 public:
  struct Entry {
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    std::thread::id thread;
  };

  explicit RecordingWindow(HWND parent = nullptr, Rect rect = {100, 100, 500, 400}) {
    CreateParams p;
    p.parent = parent;
    p.class_name = "TestWnd";
    p.title = "test";
    p.rect = rect;
    hwnd_ = CreateWindowObject(p, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      {
        std::lock_guard lock(mu_);
        log_.push_back({m, w, l, std::this_thread::get_id()});
      }
      if (handler_) {
        LRESULT r = 0;
        if (handler_(h, m, w, l, &r)) return r;
      }
      return m == WM_USER + 99 ? static_cast<LRESULT>(w * 2) : 0;
    });
  }
  ~RecordingWindow() { DestroyWindow(hwnd_); }

  HWND hwnd() const { return hwnd_; }
  std::vector<Entry> Of(UINT msg) const {
    std::lock_guard lock(mu_);
    std::vector<Entry> out;
    for (auto& e : log_)
      if (e.msg == msg) out.push_back(e);
    return out;
  }
  size_t Count(UINT msg) const { return Of(msg).size(); }
  // Returns true when it handled the message (result in *r).
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler_;

 private:
  HWND hwnd_ = nullptr;
  mutable std::mutex mu_;
  std::vector<Entry> log_;
};

// Ends a modal loop that is still running after `ms` with -99, so a fault fails the test
// instead of hanging it.
class ModalGuard {
 public:
  ModalGuard(HWND hwnd, int ms)
      : thread_([this, hwnd, ms] {
          if (!done_.Wait(ms)) EndModalLoop(hwnd, -99);
        }) {}
  ~ModalGuard() {
    done_.Set();
    thread_.join();
  }

 private:
  kavulo::Event done_;
  std::thread thread_;
};

TEST(WindowTest, CreateDeliversCreateAndDestroyInvalidatesHandle) {
  RecordingWindow w;
  ASSERT_TRUE(IsWindow(w.hwnd()));
  EXPECT_EQ(w.Count(WM_CREATE), 1u);
  EXPECT_EQ(GetClassName(w.hwnd()), "TestWnd");
  HWND h = w.hwnd();
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_EQ(w.Count(WM_DESTROY), 1u);
  EXPECT_EQ(w.Count(WM_NCDESTROY), 1u);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(h, WM_USER + 99, 4, 0), 0);
  EXPECT_FALSE(DestroyWindow(h));
  // A new window never gets the old handle back.
  RecordingWindow again;
  EXPECT_NE(again.hwnd(), h);
}

TEST(WindowTest, RefusedCreateGivesNoWindow) {
  HWND h = CreateWindowObject({}, [](HWND, UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_CREATE ? -1 : 0; });
  EXPECT_EQ(h, nullptr);
}

TEST(WindowTest, PostedMessagesArriveInOrderFromSeveralThreads) {
  RecordingWindow w;
  constexpr int kPerThread = 500;
  std::vector<std::thread> posters;
  for (int t = 0; t < 3; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) PostMessage(w.hwnd(), WM_USER + 1, static_cast<WPARAM>(t), i);
    });
  for (auto& p : posters) p.join();
  PostMessage(w.hwnd(), WM_USER + 1, 9, 0);
  ASSERT_TRUE(test::RunUntil([&] { return w.Count(WM_USER + 1) == 3 * kPerThread + 1; }));
  std::vector<LPARAM> last(3, -1);
  auto got = w.Of(WM_USER + 1);
  for (size_t i = 0; i + 1 < got.size(); ++i) {
    ASSERT_LT(got[i].wparam, 3u);
    EXPECT_EQ(got[i].lparam, last[got[i].wparam] + 1) << "out of order from thread " << got[i].wparam;
    last[got[i].wparam] = got[i].lparam;
    EXPECT_EQ(got[i].thread, std::this_thread::get_id());
  }
  EXPECT_EQ(got.back().wparam, 9u);
}

TEST(WindowTest, MessagesForADestroyedWindowAreDropped) {
  auto w = std::make_unique<RecordingWindow>();
  HWND h = w->hwnd();
  RecordingWindow other;
  PostMessage(h, WM_USER + 2, 0, 0);
  PostMessage(other.hwnd(), WM_USER + 2, 0, 0);
  w.reset();
  test::PumpUntilIdle();
  EXPECT_EQ(other.Count(WM_USER + 2), 1u);
}

TEST(WindowTest, SendFromWorkerRunsOnOwnerAndReturnsResult) {
  RecordingWindow w;
  auto result = std::async(std::launch::async, [&] { return SendMessage(w.hwnd(), WM_USER + 99, 21, 0); });
  ASSERT_TRUE(test::RunUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(result.get(), 42);
  ASSERT_EQ(w.Count(WM_USER + 99), 1u);
  EXPECT_EQ(w.Of(WM_USER + 99)[0].thread, std::this_thread::get_id());
  // From the owner thread it is a direct call.
  EXPECT_EQ(SendMessage(w.hwnd(), WM_USER + 99, 5, 0), 10);
}

TEST(WindowTest, ClosureRunsOnTheWindowThread) {
  RecordingWindow w;
  const std::thread::id ui = std::this_thread::get_id();
  std::thread::id ran_on;
  EXPECT_TRUE(RunOnWindowThread(w.hwnd(), [&] { ran_on = std::this_thread::get_id(); }));  // own thread: direct
  EXPECT_EQ(ran_on, ui);
  ran_on = {};
  std::atomic<bool> result{false};
  std::thread worker([&] { result = RunOnWindowThread(w.hwnd(), [&] { ran_on = std::this_thread::get_id(); }); });
  while (ran_on == std::thread::id()) PumpMessages(10);
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(ran_on, ui);
  // A worker whose stop is set gives up waiting for a thread that does not pump.
  kavulo::Event stop;
  std::atomic<bool> gave_up{false};
  std::thread blocked([&] {
    SendAbortScope abort(stop);
    gave_up = !RunOnWindowThread(w.hwnd(), [] {});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop.Set();
  blocked.join();
  EXPECT_TRUE(gave_up);
  PumpMessages(10);
}

TEST(WindowTest, SendFromWorkerIsServedInsideModalLoop) {
  RecordingWindow owner;
  RecordingWindow dialog(owner.hwnd());
  std::atomic<LRESULT> worker_result{-7};
  std::thread worker;
  bool owner_disabled_inside = false;
  dialog.handler_ = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m == WM_USER + 5) {  // the worker's message: answer and close the dialog
      owner_disabled_inside = !IsWindowEnabled(owner.hwnd());
      EndModalLoop(h, 77);
      *r = static_cast<LRESULT>(wp + 1);
      return true;
    }
    return false;
  };
  // Handled inside the modal loop: starts the worker, whose send must be served there.
  PostMessage(owner.hwnd(), WM_USER + 4, 0, 0);
  owner.handler_ = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER + 4) worker = std::thread([&] { worker_result = SendMessage(dialog.hwnd(), WM_USER + 5, 10, 0); });
    return false;
  };
  int code;
  {
    ModalGuard guard(dialog.hwnd(), 10000);
    code = RunModalLoop(dialog.hwnd());
  }
  if (worker.joinable()) worker.join();
  EXPECT_EQ(code, 77);
  EXPECT_EQ(worker_result.load(), 11);
  EXPECT_TRUE(owner_disabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
}

TEST(WindowTest, ModalLoopEndsWhenItsWindowDiesOrQuitArrives) {
  auto dialog = std::make_unique<RecordingWindow>();
  HWND h = dialog->hwnd();
  PostMessage(h, WM_CLOSE, 0, 0);
  dialog->handler_ = [](HWND hw, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_CLOSE) DestroyWindow(hw);
    return false;
  };
  {
    ModalGuard guard(h, 10000);
    EXPECT_EQ(RunModalLoop(h), -1);
  }
  EXPECT_FALSE(IsWindow(h));

  RecordingWindow second;
  PostQuitMessage(3);
  {
    ModalGuard guard(second.hwnd(), 10000);
    EXPECT_EQ(RunModalLoop(second.hwnd()), -1);
  }
  int code = 0;
  ASSERT_TRUE(QuitPending(&code));
  EXPECT_EQ(code, 3);
  EXPECT_EQ(RunMessageLoop(), 3);  // the outer loop still sees it
  EXPECT_FALSE(QuitPending());
}

TEST(WindowTest, ModalLoopEndedBeforeItRunsReturnsAtOnce) {
  // A dialog that closes itself while it is being set up, before its loop starts.
  RecordingWindow dialog;
  EndModalLoop(dialog.hwnd(), 5);
  {
    ModalGuard guard(dialog.hwnd(), 10000);
    EXPECT_EQ(RunModalLoop(dialog.hwnd()), 5);
  }
  // Used up by that loop: the next one runs until it is ended.
  PostMessage(dialog.hwnd(), WM_USER + 6, 0, 0);
  dialog.handler_ = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER + 6) EndModalLoop(h, 6);
    return false;
  };
  ModalGuard guard(dialog.hwnd(), 10000);
  EXPECT_EQ(RunModalLoop(dialog.hwnd()), 6);
}

TEST(WindowTest, SendToAThreadThatExitsReturnsZero) {
  std::promise<HWND> made;
  kavulo::Event leave;
  std::thread owner([&] {
    HWND h = CreateWindowObject({}, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 5; });
    made.set_value(h);
    leave.Wait(5000);  // never pumps, then ends
  });
  HWND h = made.get_future().get();
  auto result = std::async(std::launch::async, [&] { return SendMessage(h, WM_USER, 0, 0); });
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  leave.Set();
  owner.join();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(result.get(), 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
}

TEST(WindowTest, SendGivesUpWhenWindowDiesOrSenderIsStopped) {
  RecordingWindow w;
  auto pending = std::async(std::launch::async, [&] { return SendMessage(w.hwnd(), WM_USER + 99, 3, 0); });
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
  HWND h = w.hwnd();
  DestroyWindow(h);
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(pending.get(), 0);

  // A worker sending to a window thread that is busy stopping it: the stop event frees it.
  RecordingWindow main_window;
  kavulo::StoppableThread worker;
  std::atomic<bool> sent_returned{false};
  worker.Start("sender", [&](kavulo::Event& stop) {
    SendAbortScope scope(stop);
    SendMessage(main_window.hwnd(), WM_USER + 99, 1, 0);
    sent_returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(worker.Stop(5000));  // the window thread does not pump while it stops the worker
  EXPECT_TRUE(sent_returned.load());
  test::PumpUntilIdle();
  EXPECT_EQ(main_window.Count(WM_USER + 99), 0u);  // withdrawn, not delivered late
}

TEST(WindowTest, SenderIsReleasedWhenTheHandlerThrows) {
  RecordingWindow w;
  w.handler_ = [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) -> bool {
    if (m == WM_USER + 20) throw std::runtime_error("handler failed");
    return false;
  };
  auto sent = std::async(std::launch::async, [&] { return SendMessage(w.hwnd(), WM_USER + 20, 0, 0); });
  bool thrown = false;
  for (int i = 0; i < 1000 && !thrown; ++i) {
    try {
      test::RunFor(5);
    } catch (const std::runtime_error&) {
      thrown = true;
    }
  }
  EXPECT_TRUE(thrown);
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(sent.get(), 0);
}

TEST(WindowTest, WorkerSendingWhileTheWindowStopsItDoesNotBlockTheStop) {
  // The main window stops its workers in WM_DESTROY; a worker may be waiting in a send to it.
  std::thread worker;
  std::atomic<bool> sending{false};
  std::atomic<LRESULT> worker_result{-1};
  RecordingWindow w;
  w.handler_ = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_DESTROY) worker.join();  // no SendAbortScope in this worker
    return false;
  };
  worker = std::thread([&] {
    sending = true;
    worker_result = SendMessage(w.hwnd(), WM_USER + 99, 1, 0);
  });
  while (!sending) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(DestroyWindow(w.hwnd()));
  EXPECT_EQ(worker_result.load(), 0);
  EXPECT_EQ(w.Count(WM_USER + 99), 0u);
}

TEST(WindowTest, SendMessageTimeoutWithdrawsUnstartedMessage) {
  RecordingWindow w;
  LRESULT r = 123;
  auto timed = std::async(std::launch::async, [&] { return SendMessageTimeout(w.hwnd(), WM_USER + 99, 2, 0, 30, &r); });
  ASSERT_EQ(timed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(timed.get());
  EXPECT_EQ(r, 123);
  test::PumpUntilIdle();
  EXPECT_EQ(w.Count(WM_USER + 99), 0u);
  auto served =
      std::async(std::launch::async, [&] { return SendMessageTimeout(w.hwnd(), WM_USER + 99, 2, 0, 5000, &r); });
  ASSERT_TRUE(test::RunUntil([&] { return served.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(served.get());
  EXPECT_EQ(r, 4);
}

TEST(WindowTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  RecordingWindow here;
  std::promise<HWND> made;
  kavulo::Event done;
  std::thread there([&] {
    HWND h = CreateWindowObject({}, [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
      // While handling ours, it sends back to us; we serve it while we wait.
      if (m == WM_USER + 10) return SendMessage(here.hwnd(), WM_USER + 99, 8, 0) + 1;
      return 0;
    });
    made.set_value(h);
    while (!done.IsSet()) RunMessagesFor(5);
    DestroyWindow(h);
  });
  HWND h = made.get_future().get();
  EXPECT_EQ(SendMessage(h, WM_USER + 10, 0, 0), 17);
  done.Set();
  there.join();
}

TEST(WindowTest, DestroyFromAnotherThreadIsCarriedOutByOwner) {
  RecordingWindow w;
  HWND h = w.hwnd();
  auto destroyed = std::async(std::launch::async, [&] { return DestroyWindow(h); });
  ASSERT_TRUE(test::RunUntil([&] { return destroyed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(destroyed.get());
  ASSERT_EQ(w.Count(WM_DESTROY), 1u);
  EXPECT_EQ(w.Of(WM_DESTROY)[0].thread, std::this_thread::get_id());
}

TEST(WindowTest, DestroyingAnOwnerDestroysItsOwnedWindowsFirst) {
  std::vector<std::string> order;
  CreateParams p;
  HWND owner = CreateWindowObject(p, [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_DESTROY) order.push_back("owner");
    return 0;
  });
  p.parent = owner;
  HWND owned = CreateWindowObject(p, [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_DESTROY) order.push_back("owned");
    return 0;
  });
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_EQ(order, (std::vector<std::string>{"owned", "owner"}));
}

// ---- timers ----

TEST(TimerTest, ArmedFromWorkerFiresOnOwnerThread) {
  RecordingWindow w;
  std::thread([&] { EXPECT_TRUE(SetTimer(w.hwnd(), 1012, 20)); }).join();
  ASSERT_TRUE(test::RunUntil([&] { return w.Count(WM_TIMER) >= 2; }));
  for (auto& e : w.Of(WM_TIMER)) {
    EXPECT_EQ(e.wparam, 1012u);
    EXPECT_EQ(e.thread, std::this_thread::get_id());
  }
  std::thread([&] { EXPECT_TRUE(KillTimer(w.hwnd(), 1012)); }).join();
  size_t count = w.Count(WM_TIMER);
  test::RunFor(60);
  EXPECT_EQ(w.Count(WM_TIMER), count);
}

TEST(TimerTest, RearmReplacesAndUnknownKillIsHarmless) {
  RecordingWindow w;
  EXPECT_FALSE(KillTimer(w.hwnd(), 4242));
  SetTimer(w.hwnd(), 1, 10000);
  SetTimer(w.hwnd(), 1, 10);  // replaces the long one
  // Well before the replaced one would have fired.
  ASSERT_TRUE(test::RunUntil([&] { return w.Count(WM_TIMER) >= 1; }, 5000));
  // Killed inside its own tick (as the main window does with its one-shot timers): no second one.
  w.handler_ = [](HWND h, UINT m, WPARAM id, LPARAM, LRESULT*) {
    if (m == WM_TIMER) KillTimer(h, id);
    return false;
  };
  size_t before = w.Count(WM_TIMER);
  test::RunFor(100);
  EXPECT_EQ(w.Count(WM_TIMER), before + 1);
  EXPECT_FALSE(SetTimer(nullptr, 1, 10));
}

TEST(TimerTest, FiveAndTwoMillisecondTimersHoldTheirRate) {
  RecordingWindow w;
  SetTimer(w.hwnd(), 5, 5);
  SetTimer(w.hwnd(), 2, 2);
  auto start = std::chrono::steady_clock::now();
  test::RunFor(1000);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  KillTimer(w.hwnd(), 5);
  KillTimer(w.hwnd(), 2);
  size_t five = 0, two = 0;
  for (auto& e : w.Of(WM_TIMER)) (e.wparam == 5 ? five : two)++;
  // Never more than the grid allows; on a loaded machine some ticks are skipped, not most.
  EXPECT_LE(five, static_cast<size_t>(seconds * 200) + 2);
  EXPECT_LE(two, static_cast<size_t>(seconds * 500) + 2);
  // Generous floors for a loaded machine; a timer with a coarse resolution (10 ms or more) or
  // one whose lateness accumulates still falls well below them.
  EXPECT_GE(five, 100u) << "5 ms timer fell far behind";
  EXPECT_GE(two, 200u) << "2 ms timer fell far behind";
}

TEST(TimerTest, LateTicksAreNotRepeatedAndPostedMessagesStillFlow) {
  RecordingWindow w;
  // A handler slower than the period: the timer must not starve posted messages, nor burst.
  w.handler_ = [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_TIMER) std::this_thread::sleep_for(std::chrono::milliseconds(12));
    return false;
  };
  SetTimer(w.hwnd(), 7, 5);
  for (int i = 0; i < 5; ++i) PostMessage(w.hwnd(), WM_USER + 3, 0, i);
  test::RunFor(300);
  EXPECT_EQ(w.Count(WM_USER + 3), 5u);
  EXPECT_LE(w.Count(WM_TIMER), 300u / 12 + 2);
}

// A display of the test's own: its descriptor turns readable when the test "types", and each
// Dispatch turns what was typed into one posted message.
class TypingBackend : public WindowBackend {
 public:
  explicit TypingBackend(HWND target) : target_(target) {}
  void WindowCreated(HWND, const CreateParams&) override {}
  void WindowDestroyed(HWND) override {}
  void WindowChanged(HWND) override {}
  void WindowActivated(HWND) override {}
  void CursorChanged(HCURSOR) override {}
  bool QueryCursor(Point*) override { return false; }
  int Descriptor() const override { return typed_.descriptor(); }
  void Dispatch() override {
    if (typed_.Wait(0)) PostMessage(target_, WM_KEYDOWN, 'A', 0);
  }
  void Type() { typed_.Set(); }

 private:
  HWND target_;
  kavulo::Event typed_{kavulo::Event::Reset::Auto};
};

TEST(DisplayInputTest, IsReadWhileTheQueueNeverEmpties) {
  RecordingWindow w;
  // Every handled message queues the next one, and a 1 ms timer runs beside: the queue is never
  // empty, as with a window asked to repaint faster than it can.
  w.handler_ = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER + 5) PostMessage(h, WM_USER + 5, 0, 0);
    return false;
  };
  PostMessage(w.hwnd(), WM_USER + 5, 0, 0);
  SetTimer(w.hwnd(), 3, 1);
  auto backend = std::make_shared<TypingBackend>(w.hwnd());
  SetWindowBackend(backend);
  for (int i = 0; i < 3; ++i) {
    backend->Type();
    const size_t want = static_cast<size_t>(i) + 1;
    EXPECT_TRUE(test::RunUntil([&] { return w.Count(WM_KEYDOWN) == want; })) << i;
  }
  SetWindowBackend(nullptr);
  KillTimer(w.hwnd(), 3);
  EXPECT_GT(w.Count(WM_USER + 5), 10u);
}

// ---- window state ----

TEST(WindowStateTest, ShowMinimiseMaximiseRestore) {
  SetScreenRectForTest({0, 0, 1600, 900}, {0, 0, 1600, 860});
  RecordingWindow w;
  EXPECT_FALSE(IsWindowVisible(w.hwnd()));
  EXPECT_FALSE(ShowWindow(w.hwnd(), ShowCommand::Show));
  EXPECT_TRUE(IsWindowVisible(w.hwnd()));
  EXPECT_EQ(GetForegroundWindow(), w.hwnd());
  ShowWindow(w.hwnd(), ShowCommand::Maximize);
  Rect r;
  GetWindowRect(w.hwnd(), &r);
  EXPECT_TRUE(IsZoomed(w.hwnd()));
  EXPECT_EQ(r.width(), 1600);
  EXPECT_EQ(r.height(), 860);
  ShowWindow(w.hwnd(), ShowCommand::Minimize);
  EXPECT_TRUE(IsIconic(w.hwnd()));
  ShowWindow(w.hwnd(), ShowCommand::Restore);  // back to maximised
  EXPECT_FALSE(IsIconic(w.hwnd()));
  EXPECT_TRUE(IsZoomed(w.hwnd()));
  ShowWindow(w.hwnd(), ShowCommand::Restore);  // back to the normal rectangle
  GetWindowRect(w.hwnd(), &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.width(), 400);
  EXPECT_TRUE(ShowWindow(w.hwnd(), ShowCommand::Hide));
  EXPECT_FALSE(IsWindowVisible(w.hwnd()));
  EXPECT_EQ(w.Count(WM_SHOWWINDOW), 2u);
  // The tray restore as the main window does it.
  SendMessage(w.hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
  DefWindowProc(w.hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(IsWindowVisible(w.hwnd()));
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(IsTopmost(w.hwnd()));
  SetWindowPos(w.hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(IsTopmost(w.hwnd()));
  GetWindowRect(w.hwnd(), &r);
  EXPECT_EQ(r.left, 100);
  SetScreenRectForTest({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
}

TEST(WindowStateTest, CentreOnOwnerElseWorkAreaAndMonitorOfWindow) {
  SetMonitorsForTest({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3840, 2160}, {1920, 0, 3840, 2120}}});
  RecordingWindow alone(nullptr, {0, 0, 800, 572});
  CenterWindow(alone.hwnd());
  Rect r;
  GetWindowRect(alone.hwnd(), &r);
  EXPECT_EQ(r.left, 560);
  EXPECT_EQ(r.top, 234);
  RecordingWindow owner(nullptr, {2000, 100, 3000, 900});
  ShowWindow(owner.hwnd(), ShowCommand::ShowNoActivate);
  RecordingWindow dialog(owner.hwnd(), {0, 0, 200, 100});
  CenterWindow(dialog.hwnd());
  GetWindowRect(dialog.hwnd(), &r);
  EXPECT_EQ(r.left, 2400);
  EXPECT_EQ(r.top, 450);
  EXPECT_EQ(GetMonitorOfWindow(owner.hwnd()).monitor.width(), 1920);
  EXPECT_EQ(GetMonitorOfWindow(owner.hwnd()).monitor.left, 1920);
  // A window larger than the work area keeps its top-left corner on it.
  RecordingWindow big(nullptr, {0, 0, 2500, 1500});
  CenterWindow(big.hwnd());
  GetWindowRect(big.hwnd(), &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  SetScreenRectForTest({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
}

TEST(WindowStateTest, FindWindowAndSystemEvents) {
  RecordingWindow main_window;
  SetWindowText(main_window.hwnd(), "Dovra");
  RecordingWindow child(main_window.hwnd());
  EXPECT_EQ(FindWindow("TestWnd", "Dovra"), main_window.hwnd());
  EXPECT_EQ(FindWindow("Nope"), nullptr);
  SetScreenRectForTest({0, 0, 2560, 1440}, {0, 0, 2560, 1400});
  test::RaiseSuspend();
  RaiseDisplayChange();
  test::PumpUntilIdle();
  ASSERT_EQ(main_window.Count(WM_POWERBROADCAST), 1u);
  EXPECT_EQ(main_window.Of(WM_POWERBROADCAST)[0].wparam, PBT_APMSUSPEND);
  ASSERT_EQ(main_window.Count(WM_DISPLAYCHANGE), 1u);
  EXPECT_EQ(main_window.Of(WM_DISPLAYCHANGE)[0].lparam, (1440 << 16) | 2560);
  EXPECT_EQ(child.Count(WM_DISPLAYCHANGE), 0u);  // top-level windows only
  SetCursorPosForTest({12, 34});
  EXPECT_EQ(GetCursorPos().y, 34);
  SetScreenRectForTest({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
}

// Focus follows activation and can be given without it; the loser always hears first.
TEST(FocusTest, ActivationMovesTheFocusWithKillBeforeSet) {
  RecordingWindow a, b;
  std::vector<std::pair<HWND, UINT>> order;
  auto record = [&order](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_SETFOCUS || m == WM_KILLFOCUS || m == WM_ACTIVATE) order.push_back({h, m});
    return false;
  };
  a.handler_ = record;
  b.handler_ = record;
  SetForegroundWindow(a.hwnd());
  EXPECT_EQ(GetFocus(), a.hwnd());
  order.clear();
  SetForegroundWindow(b.hwnd());
  EXPECT_EQ(GetFocus(), b.hwnd());
  const std::vector<std::pair<HWND, UINT>> expected = {
      {a.hwnd(), WM_ACTIVATE}, {b.hwnd(), WM_ACTIVATE}, {a.hwnd(), WM_KILLFOCUS}, {b.hwnd(), WM_SETFOCUS}};
  EXPECT_EQ(order, expected);
  // wparam names the other window.
  EXPECT_EQ(a.Of(WM_KILLFOCUS).back().wparam, reinterpret_cast<WPARAM>(b.hwnd()));
  EXPECT_EQ(b.Of(WM_SETFOCUS).back().wparam, reinterpret_cast<WPARAM>(a.hwnd()));
}

TEST(FocusTest, SetFocusGivesTheFocusWithoutTheActivation) {
  RecordingWindow main, popup;
  SetForegroundWindow(main.hwnd());
  EXPECT_EQ(SetFocus(popup.hwnd()), main.hwnd());
  EXPECT_EQ(GetFocus(), popup.hwnd());
  EXPECT_EQ(GetForegroundWindow(), main.hwnd());
  EXPECT_EQ(main.Count(WM_KILLFOCUS), 1u);
  // Giving it again changes nothing; a dead handle is refused.
  SetFocus(popup.hwnd());
  EXPECT_EQ(popup.Count(WM_SETFOCUS), 1u);
  HWND dead;
  {
    RecordingWindow gone;
    dead = gone.hwnd();
  }
  EXPECT_EQ(SetFocus(dead), nullptr);
  EXPECT_EQ(GetFocus(), popup.hwnd());
  // Hidden, the focus window keeps nobody focused and hears of it.
  ShowWindow(popup.hwnd(), ShowCommand::Show);
  SetFocus(popup.hwnd());
  size_t kills = popup.Count(WM_KILLFOCUS);
  ShowWindow(popup.hwnd(), ShowCommand::Hide);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(popup.Count(WM_KILLFOCUS), kills + 1);
}

TEST(FocusTest, AFocusChangeFromAnotherThreadArrivesPosted) {
  RecordingWindow a;
  std::thread([&] { SetFocus(a.hwnd()); }).join();
  EXPECT_EQ(GetFocus(), a.hwnd());
  EXPECT_EQ(a.Count(WM_SETFOCUS), 0u);
  PumpMessages();
  ASSERT_EQ(a.Count(WM_SETFOCUS), 1u);
  EXPECT_EQ(a.Of(WM_SETFOCUS)[0].thread, std::this_thread::get_id());
}

TEST(CoordinatesTest, ClientAndScreenPointsConvertThroughTheWindowsCorner) {
  RecordingWindow w(nullptr, {100, 50, 900, 622});
  Point p{10, 20};
  ASSERT_TRUE(ClientToScreen(w.hwnd(), &p));
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 70);
  ASSERT_TRUE(ScreenToClient(w.hwnd(), &p));
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  SetWindowPos(w.hwnd(), nullptr, -30, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  p = {0, 0};
  ClientToScreen(w.hwnd(), &p);
  EXPECT_EQ(p.x, -30);
  EXPECT_EQ(p.y, 5);
  EXPECT_FALSE(ClientToScreen(nullptr, &p));
  EXPECT_FALSE(ScreenToClient(w.hwnd(), nullptr));
}

}  // namespace
}  // namespace os

namespace os {
namespace {

// The program's keyboard hook sees every key message of its windows first, sent or posted, and a
// message it keeps never reaches the window; other messages pass by it.
TEST(WindowTest, TheKeyboardHookSeesKeyMessagesFirstAndKeepsWhatItSwallows) {
  RecordingWindow a, b;
  std::vector<std::pair<HWND, UINT>> seen;
  SetKeyboardHook([&](HWND h, UINT m, WPARAM w, LPARAM) {
    seen.emplace_back(h, m);
    return w == 'X';
  });
  SendMessage(a.hwnd(), WM_KEYDOWN, 'X', 0);
  PostMessage(b.hwnd(), WM_KEYUP, 'X', 0);
  PostMessage(b.hwnd(), WM_CHAR, 'y', 0);
  SendMessage(a.hwnd(), WM_SYSKEYDOWN, 'Y', 0);
  SendMessage(a.hwnd(), WM_USER + 1, 'X', 0);
  PumpMessages(50);
  // The sent ones at once, the posted ones when the queue is served.
  EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{
                      {a.hwnd(), WM_KEYDOWN}, {a.hwnd(), WM_SYSKEYDOWN}, {b.hwnd(), WM_KEYUP}, {b.hwnd(), WM_CHAR}}));
  EXPECT_EQ(a.Count(WM_KEYDOWN), 0u);
  EXPECT_EQ(b.Count(WM_KEYUP), 0u);
  EXPECT_EQ(b.Count(WM_CHAR), 1u);
  EXPECT_EQ(a.Count(WM_SYSKEYDOWN), 1u);
  EXPECT_EQ(a.Count(WM_USER + 1), 1u);
  // Removed: the keys reach the windows again.
  SetKeyboardHook(nullptr);
  SendMessage(a.hwnd(), WM_KEYDOWN, 'X', 0);
  EXPECT_EQ(a.Count(WM_KEYDOWN), 1u);
  // Without a display there is no keyboard to grab: the window's own keys are all there is.
  EXPECT_TRUE(GrabKeyboard(a.hwnd()));
  EXPECT_TRUE(GrabKeyboard(nullptr));
}

}  // namespace
}  // namespace os
