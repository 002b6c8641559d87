// The real program left alone, as a user leaves it: its CPU share of one core and its wake-ups
// (context switches of all its threads) over 10 s once the light loops run, and its resident
// memory after 60 s; with six emulated devices or none, headless or with its window on Xvfb (the
// X server's CPU counted with it), the window shown or started hidden in the tray.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/private_folders.h"
#include "bench/program.h"
#include "platform/ui/testing/xvfb.h"

namespace {

namespace fs = std::filesystem;
using kavulo::bench::Program;

constexpr char kSixDevices[] = "sim:keyboard,mouse,receiver,pad,hub,headset";

// User and system CPU seconds of a process, all its threads: from the scheduler's clock of the
// process (nanoseconds; the tick counts of /proc resolve only 0.1 % over 10 s), else from /proc.
double CpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &ts) == 0)
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream rest(text.substr(end + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i == 14 || i == 15) ticks += std::atof(field.c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Context switches of every thread of a process: each is a wake-up after a wait, or a
// preemption.
long Switches(pid_t pid) {
  long total = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.find("ctxt_switches:") != std::string::npos) total += std::atol(line.c_str() + line.find(':') + 1);
  }
  return total;
}

double ResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// A private X server; none (and the benchmark skipped) where it cannot start.
std::unique_ptr<DuiLib::testing::Xvfb> StartServer(benchmark::State& state) {
  auto server = std::make_unique<DuiLib::testing::Xvfb>(1280, 800);
  if (server->ok()) return server;
  state.SkipWithError(("no Xvfb: " + server->error()).c_str());
  return nullptr;
}

// Arguments: devices (0 or 6), display (0 headless, 1 Xvfb), tray (1: started hidden in it).
void BM_IdleProgram(benchmark::State& state) {
  const bool six = state.range(0) == 6, shown = state.range(1) == 1, in_tray = state.range(2) == 1;
  std::unique_ptr<DuiLib::testing::Xvfb> server = shown ? StartServer(state) : nullptr;
  if (shown && !server) return;
  for (auto _ : state) {
    Program program(six ? kSixDevices : "sim:", shown ? server->display() : "", in_tray);
    if (program.pid <= 0) {
      state.SkipWithError("cannot start Kavulo");
      break;
    }
    // The light loops start 3 s after the window.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double cpu0 = CpuSeconds(program.pid), x0 = shown ? CpuSeconds(server->pid()) : 0;
    const long switches0 = Switches(program.pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["cpu_percent"] = 100.0 * (CpuSeconds(program.pid) - cpu0) / wall;
    state.counters["wakeups_per_s"] = static_cast<double>(Switches(program.pid) - switches0) / wall;
    if (shown) state.counters["x_server_cpu_percent"] = 100.0 * (CpuSeconds(server->pid()) - x0) / wall;
  }
  // The goals are the tray's; a shown window is held to the tray's wake-ups here.
  state.SetLabel(std::string(six ? "six devices" : "no device") + (shown ? ", Xvfb" : ", headless") +
                 (in_tray ? ", in the tray" : ", window shown") + (six ? "; goal 0.2 %, 50/s" : "; goal 0.05 %, 10/s"));
}
BENCHMARK(BM_IdleProgram)
    ->ArgsProduct({{0, 6}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Resident memory at 10 s and at 60 s with six devices (growth: goal flat, under 1 MB in 30 min).
void BM_ResidentMemoryAfterAMinute(benchmark::State& state) {
  const bool shown = state.range(0) == 1;
  std::unique_ptr<DuiLib::testing::Xvfb> server = shown ? StartServer(state) : nullptr;
  if (shown && !server) return;
  for (auto _ : state) {
    Program program(kSixDevices, shown ? server->display() : "");
    if (program.pid <= 0) {
      state.SkipWithError("cannot start Kavulo");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double at10 = ResidentMb(program.pid);
    std::this_thread::sleep_for(std::chrono::seconds(50));
    const double at60 = ResidentMb(program.pid);
    state.counters["rss_mb_10s"] = at10;
    state.counters["rss_mb_60s"] = at60;
    state.counters["growth_kb_per_min"] = (at60 - at10) * 1024.0 * 60.0 / 50.0;
  }
  state.SetLabel(shown ? "window on Xvfb" : "headless");
}
BENCHMARK(BM_ResidentMemoryAfterAMinute)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
