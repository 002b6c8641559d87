// What users feel of the program's start: the main window built from the skin and laid out and
// the first full scan of six emulated devices (the program at rest: steady_bench).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "bench/private_folders.h"
#include "platform/core/files.h"
#include "platform/hid/hid.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/settings.h"
#include "sim/sim_devices.h"
#include "tests/support/shell_stand_ins.h"

namespace {

using namespace kavulo;

// The whole skin with its 220 LED buttons is built, with stand-ins for the device objects' controls.
using kavulo::bench::PrivateFolders;
using kavulo::test::StandInControlCreators;

struct Shell {
  hid::SimBus bus;
  std::vector<std::shared_ptr<sim::EmulatedDevice>> devices;
  explicit Shell(bool plug) {
    PrivateFolders();
    SetProgramFolderForTest(KAVULO_BENCH_BIN_DIR);
    hid::SetHidBackendForTest(&bus);
    if (plug) devices = sim::PlugDevices(bus, "keyboard,mouse,receiver,pad,hub,headset");
  }
  ~Shell() { hid::SetHidBackendForTest(nullptr); }
};

// Resources, skin, InitWindow; the start-up sequence of "windowinit" follows from the loop.
std::unique_ptr<CMainWnd> CreateMainWindow() {
  InitUiResources(StandInControlCreators());
  RegisterShellMessage();
  RegisterGuidMessages();
  auto w = std::make_unique<CMainWnd>();
  w->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572);
  return w;
}

void Close(std::unique_ptr<CMainWnd>& w) {
  os::DestroyWindow(w->GetHWND());
  if (os::QuitPending()) os::RunMessageLoop();
  w.reset();
}

// Resources, skin, InitWindow and the start-up sequence of "windowinit", then the layout.
void BM_StartUpToMainWindowLaidOut(benchmark::State& state) {
  Shell shell(false);
  for (auto _ : state) {
    auto w = CreateMainWindow();
    while (!w->init_done()) os::PumpMessages(5);
    w->GetPaintManager().UpdateLayout();
    state.PauseTiming();
    Close(w);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToMainWindowLaidOut)->Unit(benchmark::kMillisecond)->Iterations(10);

// From the start to the end of the first full device scan with six emulated devices: twelve
// arrivals, each followed by the detection's 10 ms pause, so well above 120 ms.
void BM_StartUpToFirstFullScan(benchmark::State& state) {
  Shell shell(true);
  for (auto _ : state) {
    auto w = CreateMainWindow();
    while (!w->first_scan_done()) os::RunMessagesFor(1);
    state.PauseTiming();
    Close(w);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToFirstFullScan)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
