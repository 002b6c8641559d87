// What the window-system layer costs the programs: a message sent from a worker to the window
// thread (every key event and device arrival), a posted message, and a timer tick.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/core/event.h"
#include "platform/os/window.h"

namespace {

// A window on its own thread that pumps until told to stop.
class WindowThread {
 public:
  WindowThread() {
    kavulo::Event made;
    thread_ = std::thread([&] {
      hwnd_ = os::CreateWindowObject({}, [this](os::HWND, os::UINT m, os::WPARAM w, os::LPARAM) -> os::LRESULT {
        if (m == os::WM_USER) handled_.fetch_add(1, std::memory_order_relaxed);
        return static_cast<os::LRESULT>(w + 1);
      });
      made.Set();
      while (!stop_.IsSet()) os::RunMessagesFor(20);
      os::DestroyWindow(hwnd_);
    });
    made.Wait(5000);
  }
  ~WindowThread() {
    stop_.Set();
    thread_.join();
  }
  os::HWND hwnd() const { return hwnd_; }
  long handled() const { return handled_.load(); }

 private:
  os::HWND hwnd_ = nullptr;
  std::atomic<long> handled_{0};
  kavulo::Event stop_;
  std::thread thread_;
};

void BM_SendMessageAcrossThreads(benchmark::State& state) {
  WindowThread window;
  os::WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(os::SendMessage(window.hwnd(), os::WM_USER + 1, i++, 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessageAcrossThreads);

void BM_PostMessageThroughput(benchmark::State& state) {
  WindowThread window;
  long posted = 0;
  for (auto _ : state) {
    os::PostMessage(window.hwnd(), os::WM_USER, 0, 0);
    ++posted;
  }
  while (window.handled() < posted) std::this_thread::yield();
  state.SetItemsProcessed(posted);
}
BENCHMARK(BM_PostMessageThroughput);

void BM_DirectSendOnOwnThread(benchmark::State& state) {
  os::HWND hwnd =
      os::CreateWindowObject({}, [](os::HWND, os::UINT, os::WPARAM w, os::LPARAM) -> os::LRESULT { return w; });
  for (auto _ : state) benchmark::DoNotOptimize(os::SendMessage(hwnd, os::WM_USER, 1, 0));
  os::DestroyWindow(hwnd);
}
BENCHMARK(BM_DirectSendOnOwnThread);

}  // namespace
