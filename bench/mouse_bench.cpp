// What a mouse user feels: how soon a remapped button's keys are injected after the button goes
// down (through the mouse filter on the kernel stand-in, its event, the button-action thread and
// the injection library), and the cost of one light-effect step of the mouse.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "device/light_tables.h"
#include "device/mouse_device.h"
#include "device/mouse_driver_mode.h"
#include "driver/moufiltr/moufiltr_standin.h"
#include "platform/core/files.h"
#include "platform/kernel/mouse_stack.h"
#include "platform/outside/filter_stand_ins.h"
#include "platform/outside/outside_abi.h"
#include "platform/outside/outside_library.h"
#include "platform/ui/container.h"

namespace kavulo {
namespace {

// The benchmarks never touch the user's own folders.
void PrivateDataFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/kavulo-bench-XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
}

// Button down → first injection call, per press; the median and the 99th percentile go into
// counters. Macro delays take no part: the button types a key combination.
void BM_ButtonToInjectionLatency(benchmark::State& state) {
  PrivateDataFolder();
  SetProgramFolderForTest(KAVULO_BENCH_BIN_DIR);
  kernel::StandInKernel kernel;
  MouFiltrDriver driver(kernel);
  if (!driver.DriverEntry()) {
    state.SkipWithError("mouse filter not loaded");
    return;
  }
  os::RegisterControlDevice(kMouseFilterDeviceName, driver.control_device());
  outside::InstallHidFilterStandIn();
  outside::InstallKeyboardFilterStandIn();
  kernel::MouseStack stack(kernel, {u"HID\\VID_DC5A&PID_2301"}, &driver);
  stack.Add();
  stack.Start();
  stack.ConnectClass();
  outside::StandInLog log(outside::kFeedlibFile, "Feedlib");
  {
    HidFilterControl hid;
    InputFilterControl input;
    input.BindInjectionLibrary();
    MouseButtonActions actions(input, "");
    MouseDriverMode mode(hid, input, actions);
    mode.PrepareAttach(0x2301, GetUserDataFolder());
    std::vector<KeyListRecord> list(16);
    for (auto& r : list) r.assignment[0] = 0x10, r.assignment[1] = 1;
    list[2].assignment[0] = 0x20;  // middle: left Ctrl + A
    list[2].assignment[1] = 1;
    list[2].assignment[2] = 4;
    mode.WriteKeyAssignments(kPathMouseFilter, 0x2301, GetUserDataFolder(), list);
    std::vector<double> latencies;
    kernel::MouseInputData down{}, up{};
    down.ButtonFlags = 0x0010;
    up.ButtonFlags = 0x0020;
    for (auto _ : state) {
      log.Clear();
      const auto start = std::chrono::steady_clock::now();
      stack.Produce(std::span<const kernel::MouseInputData>(&down, 1));
      while (log.Lines().empty()) {
      }
      const auto end = std::chrono::steady_clock::now();
      const double seconds = std::chrono::duration<double>(end - start).count();
      state.SetIterationTime(seconds);
      latencies.push_back(seconds * 1e6);
      stack.Produce(std::span<const kernel::MouseInputData>(&up, 1));
      while (log.Lines().size() < 4) {
      }
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
      state.counters["median_us"] = latencies[latencies.size() / 2];
      state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    }
    actions.StopAll();
  }
  os::UnregisterControlDevice(kMouseFilterDeviceName);
  outside::RemoveFilterStandIns();
  stack.Remove();
  driver.Unload();
  SetProgramFolderForTest("");
}
BENCHMARK(BM_ButtonToInjectionLatency)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// One step of each mouse light mode on a 12-LED mouse, as the light thread runs it, and the
// frame the owner control builds from it (built whole, not sent: the slow-link rule).
void BM_MouseEffectFrameStep(benchmark::State& state) {
  PrivateDataFolder();
  const auto mode = static_cast<uint8_t>(state.range(0));
  const auto product_id = static_cast<uint16_t>(state.range(1));
  CZolvarisMouseDevice mouse;
  DeviceIdentity id;
  id.product_id = product_id;
  mouse.SetIdentity(id);
  mouse.SetLedCount(12);
  mouse.SetName("mouse.xml");
  auto* layout = new DuiLib::CTabLayoutUI;
  layout->SetName("mouse_device_seting_layout");
  mouse.Add(layout);
  mouse.BindMouseControls();
  mouse.SetProfileName("bench_mouse");
  AtomicWriteFile(GetUserDataFolder() + "bench_mouse.json",
                  R"({"Device":[{"LightInfo":{"SelectItem":)" + std::to_string(mode) +
                      R"(,"Light":3,"Speed":2,"Direction":1,"MultiColor":1,"Red":200,"Green":100,"Blue":50}}]})");
  mouse.LoadProfile();
  mouse.command_channel().SetTimeoutMode(HidCommandChannel::SlowLinkMode);
  for (auto _ : state) {
    int ticks = 1000;  // every pass steps
    mouse.LightPass(ticks);
    mouse.SendLightFrame();
    benchmark::DoNotOptimize(mouse.led_buffer().data());
  }
  state.SetLabel(product_id == 0 ? "product id 0" : "product id set");
}
BENCHMARK(BM_MouseEffectFrameStep)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0x2201}});

}  // namespace
}  // namespace kavulo
