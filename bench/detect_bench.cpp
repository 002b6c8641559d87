// Device detection as users feel it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "app/device_detection.h"
#include "device/hid_command_channel.h"
#include "platform/core/thread.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/window.h"
#include "sim/hot_plug.h"
#include "sim/sim_devices.h"

namespace kavulo {
namespace {

class CountingSink : public DeviceCaptureSink {
 public:
  void DeviceAdded(unsigned) override { ++added; }
  void DeviceRemoved(unsigned) override { ++removed; }
  void FirstScanDone() override {}
  bool SearchHeadset(HeadsetPresenceRecord*) override { return true; }
  bool IsHeadsetOpen() override { return false; }
  void HeadsetArrived() override {}
  void HeadsetLeft() override {}
  int added = 0, removed = 0;
};

// One steady pass (enumeration, headset check, removal probe) with six devices on the bus.
void BM_DetectionPassSixDevices(benchmark::State& state) {
  hid::SimBus bus;
  auto devices = sim::PlugDevices(bus, "keyboard,mouse,receiver,pad,T607,V21QN");
  DeviceList list;
  CountingSink sink;
  DeviceCapturePass pass(list, sink, &bus);
  pass.Run();  // claims what there is
  for (auto _ : state) pass.Run();
  state.counters["rows_claimed"] = sink.added;
  if (sink.removed) state.SkipWithError("a device went away");
}
BENCHMARK(BM_DetectionPassSixDevices)->Unit(benchmark::kMicrosecond);

// From a keyboard plugged to its configuration read, as the program does it: the capture thread
// passes every 100 ms and hands the arrival to the window thread, which opens the channel and
// starts the device 500 ms later (a window timer) with its first read.
void BM_PluggedToDeviceStarted(benchmark::State& state) {
  hid::SimBus bus;
  sim::HotPlug plug(bus);
  DeviceList list;
  HidCommandChannel channel(&bus);
  std::atomic<bool> started{false};
  constexpr uintptr_t kStartTimer = 1;
  os::HWND window = os::CreateWindowObject({}, [&](os::HWND h, os::UINT m, os::WPARAM w, os::LPARAM l) {
    if (m == os::WM_TIMER && w == kStartTimer) {
      os::KillTimer(h, kStartTimer);
      uint8_t block[40] = {};
      if (channel.ReadConfigBlock(block) == 1) started = true;
      return os::LRESULT{0};
    }
    if (m == os::WM_USER + 1) {
      const DeviceIdentity id = list.Row(static_cast<size_t>(w));
      if (id.sub_type == 0 && id.device_type == 1 && !channel.IsOpen() && channel.OpenPath(id.path))
        os::SetTimer(h, kStartTimer, 500);
      return os::LRESULT{0};
    }
    return os::DefWindowProc(h, m, w, l);
  });
  class Sink : public CountingSink {
   public:
    explicit Sink(os::HWND w) : w_(w) {}
    void DeviceAdded(unsigned row) override { os::SendMessage(w_, os::WM_USER + 1, row, 0); }
    void DeviceRemoved(unsigned) override {}

   private:
    os::HWND w_;
  } sink(window);
  DeviceCapturePass pass(list, sink, &bus);
  StoppableThread capture;
  capture.Start("capture", [&](Event& stop) {
    os::SendAbortScope abort(stop);
    do pass.Run();
    while (!stop.Wait(100));
  });
  for (auto _ : state) {
    started = false;
    const auto t0 = std::chrono::steady_clock::now();
    plug.Plug("keyboard");
    while (!started) os::RunMessagesFor(1);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    plug.Unplug("keyboard");
    while (channel.IsOpen() || list.IsConnected(0)) {
      if (!list.IsConnected(0)) channel.ClosePath();
      os::RunMessagesFor(5);
    }
  }
  capture.Stop(1000);
  os::DestroyWindow(window);
}
BENCHMARK(BM_PluggedToDeviceStarted)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavulo
