// The game modes as a user feels them: selecting a card in the running headless window (the page
// rebuilt and the profile number on the wire of an emulated T607 and V22QN; goal under 50 ms), the
// store's read-modify-write of a list of 100 entries (goal under 5 ms), one pass of the detection of
// the program in front on a private X server (goal under 1 ms of CPU, every 3-4 s), and the time
// from a pass that finds a linked program to its slot on the wire (the focus-to-wire delay is at
// most the pause between passes plus this).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "app/main_wnd.h"
#include "app/startup.h"
#include "bench/headless_window.h"
#include "controls/register_controls.h"
#include "controls/wp_button.h"
#include "device/json_file.h"
#include "device/register_devices.h"
#include "gamemode/game_mode_services.h"
#include "pages/page_services.h"
#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/settings.h"
#include "platform/os/test_driver.h"
#include "platform/ui/testing/xvfb.h"
#include "sim/sim_devices.h"

namespace kavulo {
namespace {

using bench::PrivateFolders;

Json::Value List(int hardware, int software) {
  Json::Value list(Json::objectValue);
  for (int i = 0; i < hardware + software; ++i) {
    Json::Value& e = list["gamemodeinfo"][i];
    e["game_mode"] = "Game " + std::to_string(i);
    e["game_uuid"] = "bench_" + std::to_string(i);
    e["GamePosition"] = i < hardware ? 1 : 0;
    e["GameImagePath"] = "gamemode/no_image.png";
    e["AppPath"] = "/usr/games/bench" + std::to_string(i);
  }
  list["GmHardwareSelectIndex"] = 0;
  return list;
}

// Storing a selection: lock, read, change, write whole (flushed to disk).
void BM_StoreReadModifyWrite(benchmark::State& state) {
  PrivateFolders();
  const std::string folder = GetUserDataFolder() + "store_bench/";
  std::filesystem::create_directories(folder);
  GameModeStore store(folder);
  WriteJsonFile(store.ListPath(GameModeListFile::kGameModes), List(5, static_cast<int>(state.range(0)) - 5));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(store.StoreSelection(GameModeListFile::kGameModes, ++i % 5));
}
BENCHMARK(BM_StoreReadModifyWrite)->Arg(100)->Unit(benchmark::kMillisecond);

// The running window on an emulated T607 and V22QN, with five hardware game modes.
struct Window {
  hid::SimBus bus;
  std::vector<std::shared_ptr<sim::EmulatedDevice>> devices;
  std::unique_ptr<CMainWnd> w;
  explicit Window(std::unique_ptr<os::ForegroundProbe> probe = nullptr) {
    bench::StartHeadlessWindowProcess(bus);
    RegisterDeviceControls();
    const std::string user = GetUserDataFolder();
    const Json::Value list = List(5, 20);
    WriteJsonFile(user + "krevo_gm.config", list);
    // Each game mode's profile document, as the editor leaves one.
    const Json::Value profile = ReadJsonFile(GetDefaultDataFolder() + "DefaultGame.json");
    for (const Json::Value& e : list["gamemodeinfo"])
      WriteJsonFile(user + e["game_uuid"].asString() + ".json", profile);
    WriteJsonFile(user + "soft_ver.json", Json::Value(Json::objectValue));
    devices = sim::PlugDevices(bus, "T607,V22QN");
    MainWindowServices s;
    s.pages = MakePageServices();
    auto modes = std::make_unique<GameModes>();
    if (probe) modes->SetForegroundProbe(std::move(probe));
    s.game_modes = std::move(modes);
    w = std::make_unique<CMainWnd>(std::move(s));
    w->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572);
    os::test::RunUntil([&] { return w->first_scan_done(); }, 5000);
    // The devices' start (half a second after their arrival) is over before the measuring starts.
    os::RunMessagesFor(1500);
  }
  ~Window() {
    os::DestroyWindow(w->GetHWND());
    if (os::QuitPending()) os::RunMessageLoop();
    w.reset();
    hid::SetHidBackendForTest(nullptr);
    os::SetSettingsFileForTest({});
  }
  DuiLib::CControlUI* Card(int n) { return w->FindControl(("krevo_gm_button_" + std::to_string(n)).c_str()); }
};

// A card's picture zone clicked: the slot in force, the page's marks, every page refreshed and the
// profile number written to both devices; then the page rebuilt from the list as after a change.
void BM_CardSelect(benchmark::State& state) {
  Window win;
  GameModeServices& gm = *win.w->services().game_modes;
  int n = 0;
  size_t writes = 0;
  for (auto& d : win.devices) d->ClearRequests();
  for (auto _ : state) {
    n = n == 1 ? 2 : 1;
    gm.SelectGameMode(win.Card(n));
    gm.BuildGameModePage();
  }
  for (auto& d : win.devices)
    for (const auto& r : d->requests()) writes += r.command() == 6 && r.offset() == 0 && r.length() == 1;
  state.counters["profile_writes_per_select"] =
      benchmark::Counter(static_cast<double>(writes) / static_cast<double>(state.iterations()) / 2.0);
}
BENCHMARK(BM_CardSelect)->Unit(benchmark::kMillisecond)->Iterations(40);

// The program in front, as the benchmark sets it.
class SetFront : public os::ForegroundProbe {
 public:
  explicit SetFront(std::shared_ptr<std::atomic<int>> which) : which_(std::move(which)) {}
  os::ForegroundProgram Probe() override {
    return {os::ForegroundProgram::State::Found, 1, "/usr/games/bench" + std::to_string(which_->load())};
  }

 private:
  std::shared_ptr<std::atomic<int>> which_;
};

// A pass that finds the program of game mode 1, then one that finds an unlinked program: each
// hands the program to the window's thread, which switches and writes the slot to both devices.
void BM_PassToWire(benchmark::State& state) {
  auto which = std::make_shared<std::atomic<int>>(7);
  Window win(std::make_unique<SetFront>(which));
  auto& modes = static_cast<GameModes&>(*win.w->services().game_modes);
  int pause = 0;
  for (auto _ : state) {
    which->store(which->load() == 1 ? 7 : 1);
    auto pass = std::async(std::launch::async, [&] { return modes.ProcessDetectionPass(); });
    os::test::RunUntil([&] { return pass.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    pause = std::max(pause, pass.get());
  }
  state.counters["longest_pause_ms"] = pause;
}
BENCHMARK(BM_PassToWire)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// One detection pass on a private X server with a stand-in game's window in front: the active
// window, its client's process, the program's path; no game mode is linked to it.
void BM_DetectionPassCpu(benchmark::State& state) {
  DuiLib::testing::Xvfb server(640, 480);
  if (!server.ok()) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  const std::string game = std::string(KAVULO_BENCH_BIN_DIR) + "tests/foreground_window";
  const std::string display = "DISPLAY=" + server.display();
  char* argv[] = {const_cast<char*>(game.c_str()), nullptr};
  char* envp[] = {const_cast<char*>(display.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, game.c_str(), nullptr, nullptr, argv, envp) != 0) {
    state.SkipWithError("the stand-in game did not start");
    return;
  }
  ForegroundSwitch detection(os::MakeX11ForegroundProbe({.display = server.display()}),
                             [](const std::string&) { return false; });
  // The stand-in's window is in front once a pass finds a program.
  for (int i = 0; i < 200 && detection.Pass() != 4000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  int pause = 0;
  for (auto _ : state) pause = detection.Pass();
  state.counters["pause_ms"] = pause;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}
BENCHMARK(BM_DetectionPassCpu)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kavulo
