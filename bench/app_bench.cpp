// What users feel of the program's start: the main window built from the skin and laid out,
// the first full scan of six emulated devices, and the memory the running program holds.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/startup.h"
#include "bench/private_folders.h"
#include "platform/core/files.h"
#include "platform/hid/hid.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/settings.h"
#include "sim/sim_devices.h"

extern char** environ;

namespace {

using namespace kavulo;

// The LED buttons' class comes with the device objects; a plain button stands in, so that the
// whole skin with its 220 LED buttons is built.
class StandInKeyButton : public DuiLib::CButtonUI {
 public:
  const char* GetClass() const override { return "DeviceKeyButton"; }
  static DuiLib::CControlUI* Make() { return new StandInKeyButton; }
};

using kavulo::bench::PrivateFolders;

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

void Close(std::unique_ptr<CMainWnd>& w) {
  os::DestroyWindow(w->GetHWND());
  if (os::QuitPending()) os::RunMessageLoop();
  w.reset();
}

// Resources, skin, InitWindow and the start-up sequence of "windowinit", then the layout.
void BM_StartUpToMainWindowLaidOut(benchmark::State& state) {
  Shell shell(false);
  for (auto _ : state) {
    InitUiResources({{"CDeviceKeyButtonUI", &StandInKeyButton::Make}});
    RegisterShellMessage();
    RegisterGuidMessages();
    auto w = std::make_unique<CMainWnd>();
    w->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572);
    while (!w->init_done()) os::PumpMessages(5);
    w->GetPaintManager().UpdateLayout();
    state.PauseTiming();
    Close(w);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToMainWindowLaidOut)->Unit(benchmark::kMillisecond)->Iterations(10);

// From the start to the end of the first full device scan with six emulated devices.
void BM_StartUpToFirstFullScan(benchmark::State& state) {
  Shell shell(true);
  for (auto _ : state) {
    InitUiResources({{"CDeviceKeyButtonUI", &StandInKeyButton::Make}});
    RegisterShellMessage();
    RegisterGuidMessages();
    auto w = std::make_unique<CMainWnd>();
    w->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572);
    while (!w->first_scan_done()) os::RunMessagesFor(1);
    state.PauseTiming();
    Close(w);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToFirstFullScan)->Unit(benchmark::kMillisecond)->Iterations(10);

// The resident memory of the running program with six emulated devices, one second after its
// start (reported as the counter rss_mb).
void BM_ResidentMemoryOfTheProgram(benchmark::State& state) {
  PrivateFolders();
  std::string program = std::string(KAVULO_BENCH_BIN_DIR) + "Kavulo";
  double rss_mb = 0;
  for (auto _ : state) {
    std::vector<std::string> env{"KAVULO_HID=sim:keyboard,mouse,receiver,pad,hub,headset", "KAVULO_UI=headless"};
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("KAVULO_", 0) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
      state.SkipWithError("cannot start Kavulo");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) rss_mb = std::atof(line.c_str() + 6) / 1024.0;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  state.counters["rss_mb"] = rss_mb;
}
BENCHMARK(BM_ResidentMemoryOfTheProgram)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
