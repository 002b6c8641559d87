// The main window's software lighting: one keyboard iteration per mode, heap allocations of the
// steps and frame senders, and in the running window on six emulated devices the light threads'
// CPU share, the cadence of their steps and how fast they stop.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "app/main_wnd.h"
#include "app/startup.h"
#include "bench/headless_window.h"
#include "controls/register_controls.h"
#include "pages/lighting/lighting_pages.h"
#include "platform/core/clock.h"
#include "platform/core/event.h"
#include "platform/core/files.h"
#include "platform/hid/hid.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/settings.h"
#include "platform/os/test_driver.h"
#include "sim/sim_devices.h"

// The replaced operators pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Heap allocations of the process while counting is on.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
// A thread's own count (the light clock's, outside the emulated devices), where one is set.
thread_local std::atomic<long>* t_allocations = nullptr;
}  // namespace

void* operator new(size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (t_allocations) t_allocations->fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace kavulo {
namespace {

using E = LightEffect;

// Every effect step of the five kinds, with its kind.
struct Step {
  LightKind kind;
  E effect;
};
std::vector<Step> AllSteps() {
  std::vector<Step> steps;
  auto add = [&](LightKind kind, E first, E last) {
    for (int e = static_cast<int>(first); e <= static_cast<int>(last); ++e) steps.push_back({kind, E(e)});
  };
  add(LightKind::Keyboard, E::KeyboardBreathingEffect, E::KeyboardLightsOffEffect);
  add(LightKind::Mouse, E::MouseColourWaveEffect, E::MouseLightsOffEffect);
  add(LightKind::Pad, E::PadBreathingEffect, E::PadLightsOffEffect);
  add(LightKind::Hub, E::HubBreathingEffect, E::HubLightsOffEffect);
  add(LightKind::Headset, E::HeadsetBreathingEffect, E::HeadsetLightsOffEffect);
  return steps;
}

void SetLight(SoftLightState& s, uint8_t mode, uint8_t colour_cycle, uint8_t speed = 2) {
  s.bytes[1] = mode;
  s.bytes[2] = 3;
  s.bytes[3] = speed;
  s.bytes[4] = 1;
  s.bytes[5] = colour_cycle;
  s.bytes[6] = 200;
  s.bytes[7] = 100;
  s.bytes[8] = 50;
  s.Changed();
}

// One iteration of the keyboard light thread: the mode's step and the per-LED pass, with colour
// cycle and keys pressed for the reactive modes.
void BM_KeyboardIteration(benchmark::State& state) {
  std::array<SoftLightState, kLightKindCount> states;
  LightingEngine engine(states);
  engine.keyboard().SetPause([](int) {});
  const int mode = static_cast<int>(state.range(0));
  SetLight(states[0], static_cast<uint8_t>(mode), 1);
  for (int k = 0; k < kLogicalKeyCount; k += 9) engine.keyboard().OnKeyboardKeyEvent(k, 1);
  const E step = E(static_cast<int>(E::KeyboardBreathingEffect) + mode);
  for (auto _ : state) {
    engine.RunEffect(step);
    engine.RunEffect(E::RunKeyboardLedEffects);
  }
  state.SetLabel("mode " + std::to_string(mode) + ", goal 20 us");
}
BENCHMARK(BM_KeyboardIteration)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);

// Heap allocations in 1000 steps of every effect and in 1000 frames of every kind (goal: none).
class NullSink : public LightFrameSink {
 public:
  bool IsOpen(LightKind) override { return true; }
  int SendFrame(LightKind, std::span<const uint8_t> bytes) override { return bytes.empty() ? 0 : 1; }
  void SetHeadsetColour(LightFrameSlot) override {}
};

void BM_StepAndFrameAllocations(benchmark::State& state) {
  std::array<SoftLightState, kLightKindCount> states;
  LightingEngine engine(states);
  engine.keyboard().SetPause([](int) {});
  NullSink sink;
  LightFrameOutput output(sink);
  const std::vector<Step> steps = AllSteps();
  long step_allocations = 0, frame_allocations = 0;
  for (auto _ : state) {
    for (int cycle : {0, 1}) {
      for (size_t k = 0; k < 5; ++k) SetLight(states[k], 0, static_cast<uint8_t>(cycle));
      g_allocations = 0;
      g_counting = true;
      for (const Step& s : steps)
        for (int i = 0; i < 1000; ++i) engine.RunEffect(s.effect);
      g_counting = false;
      step_allocations += g_allocations.load();
    }
    const LightPreviews none;
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 1000; ++i) {
      output.SendKeyboardLightFrame(engine.frame(LightKind::Keyboard), none);
      output.SendMouseLightFrame(engine.frame(LightKind::Mouse), none, 0xFF102030, 255);
      output.SendPadLightFrame(engine.frame(LightKind::Pad), none);
      output.SendHubLightFrame(engine.frame(LightKind::Hub), none);
      output.SendHeadsetLightFrame(engine.frame(LightKind::Headset), none);
    }
    g_counting = false;
    frame_allocations += g_allocations.load();
  }
  state.counters["step_allocations"] = static_cast<double>(step_allocations);
  state.counters["frame_allocations"] = static_cast<double>(frame_allocations);
  if (step_allocations != 0 || frame_allocations != 0) state.SkipWithError("the steps or frames allocate");
}
BENCHMARK(BM_StepAndFrameAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

// A changing keyboard effect stepped and its frame sent chunk by chunk to the emulated 126-key
// model, as the window's frame sink sends it; the clock moves a frame's wire time between two
// frames, so that every frame goes out whole.
class ChannelSink : public LightFrameSink {
 public:
  explicit ChannelSink(HidCommandChannel& channel) : channel_(channel) {}
  bool IsOpen(LightKind) override { return channel_.IsOpen(); }
  int SendFrame(LightKind, std::span<const uint8_t> bytes) override {
    return channel_.WriteLightFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  void SetHeadsetColour(LightFrameSlot) override {}

 private:
  HidCommandChannel& channel_;
};

void BM_KeyboardStepAndFrameSent(benchmark::State& state) {
  hid::SimBus bus;
  auto device = sim::MakeEmulatedDevice("T607");
  bus.Plug(device);
  device->set_recording(false);
  HidCommandChannel channel(&bus);
  if (!channel.OpenPath(sim::FindCollectionPath(bus, *device, device->command_collection()))) {
    state.SkipWithError("the emulated keyboard did not open");
    return;
  }
  ManualClock clock{LocalTime{}, 1000};
  SetClock(&clock);
  std::array<SoftLightState, kLightKindCount> states;
  LightingEngine engine(states);
  engine.keyboard().SetPause([](int) {});
  SetLight(states[0], 1, 0);  // static, its colour changed at every step: every frame a new one
  ChannelSink sink(channel);
  LightFrameOutput output(sink);
  const LightPreviews none;
  const uint64_t chunks0 = device->light_chunks();
  int failed = 0;
  bool red = false;
  for (auto _ : state) {
    clock.Advance(channel.FrameWireFreeInMs() + 1);
    red = !red;
    states[0].bytes[6] = red ? 255 : 0;
    engine.RunEffect(E::KeyboardStaticEffect);
    engine.RunEffect(E::RunKeyboardLedEffects);
    failed += output.SendKeyboardLightFrame(engine.frame(LightKind::Keyboard), none) != kDeviceOk;
  }
  SetClock(nullptr);
  state.counters["chunks_per_frame"] =
      static_cast<double>(device->light_chunks() - chunks0) / static_cast<double>(state.iterations());
  if (failed) state.SkipWithError("frames were not taken");
}
BENCHMARK(BM_KeyboardStepAndFrameSent)->Unit(benchmark::kMicrosecond);

// ---- The running window ----

LightKind KindOf(E e) {
  const int v = static_cast<int>(e);
  if (v < static_cast<int>(E::MouseColourWaveEffect)) return LightKind::Keyboard;
  if (v < static_cast<int>(E::PadBreathingEffect)) return LightKind::Mouse;
  if (v < static_cast<int>(E::HubBreathingEffect)) return LightKind::Pad;
  if (v < static_cast<int>(E::HeadsetBreathingEffect)) return LightKind::Hub;
  if (v < static_cast<int>(E::SynchroBreathingEffect)) return LightKind::Headset;
  return LightKind::Synchro;
}

double ThreadCpuSeconds(clockid_t clock) {
  timespec ts{};
  return clock_gettime(clock, &ts) == 0 ? static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9 : 0;
}

// Where the calling thread adds up the CPU time it spent inside the emulated devices and the
// device calls that took (null: it is not measured). The devices run on the writer's thread,
// where a real run has the kernel and the device doing that work: it is no cost of the program's.
struct BusTime {
  std::atomic<int64_t> ns{0};
  std::atomic<long> calls{0};
};
thread_local BusTime* t_bus = nullptr;

template <class Io>
hid::IoStatus Metered(int timeout_ms, Io io) {
  BusTime* into = t_bus;
  // A look for stale replies (no wait) finds nothing in the emulated devices: left with the
  // program, it spares two clock reads.
  if (!into || timeout_ms == 0) return io();
  std::atomic<long>* allocations = std::exchange(t_allocations, nullptr);
  const double t0 = ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const hid::IoStatus s = io();
  t_allocations = allocations;
  into->ns.fetch_add(static_cast<int64_t>(1e9 * (ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0)),
                     std::memory_order_relaxed);
  into->calls.fetch_add(1, std::memory_order_relaxed);
  return s;
}

// What one read of the thread CPU clock costs here (a system call): each metered call adds two,
// about one inside the measured span and one outside it.
double ClockReadSeconds() {
  constexpr int kReads = 20000;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kReads; ++i) benchmark::DoNotOptimize(ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kReads;
}

class MeteredDevice : public hid::HidDevice {
 public:
  explicit MeteredDevice(std::unique_ptr<hid::HidDevice> device) : device_(std::move(device)) {}
  const hid::Attributes& attributes() const override { return device_->attributes(); }
  const hid::CollectionModel& model() const override { return device_->model(); }
  hid::IoStatus Read(uint8_t* buffer, size_t length, size_t* bytes_read, int timeout_ms, Event* cancel) override {
    return Metered(timeout_ms, [&] { return device_->Read(buffer, length, bytes_read, timeout_ms, cancel); });
  }
  hid::IoStatus ReadUnlessAborted(uint8_t* buffer, size_t length, size_t* bytes_read, int timeout_ms, Event* cancel,
                                  Event* abort) override {
    return Metered(timeout_ms,
                   [&] { return device_->ReadUnlessAborted(buffer, length, bytes_read, timeout_ms, cancel, abort); });
  }
  hid::IoStatus Write(const uint8_t* buffer, size_t length, size_t* bytes_written, int timeout_ms,
                      Event* cancel) override {
    return Metered(timeout_ms, [&] { return device_->Write(buffer, length, bytes_written, timeout_ms, cancel); });
  }

 private:
  std::unique_ptr<hid::HidDevice> device_;
};

// The emulated bus as the program's backend, its devices metered.
class MeteredBus : public hid::HidBackend {
 public:
  explicit MeteredBus(hid::SimBus& bus) : bus_(bus) {}
  bool Enumerate(std::vector<std::string>* paths) override { return bus_.Enumerate(paths); }
  std::unique_ptr<hid::HidDevice> Open(const std::string& path, const hid::OpenMode& mode) override {
    auto device = bus_.Open(path, mode);
    return device ? std::make_unique<MeteredDevice>(std::move(device)) : nullptr;
  }
  std::unique_ptr<hid::HidChangeWatch> WatchChanges() override { return bus_.WatchChanges(); }

 private:
  hid::SimBus& bus_;
};

// The voluntary context switches of a thread of this process: its wake-ups from waits.
long WakeUps(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return 0;
}

// The lighting services, noting the light threads (by their CPU clocks and thread ids, their
// time inside the emulated devices), the steps of each kind and the frames that went to the wire.
class MeasuredPages : public LightingPageServices {
 public:
  void RunEffect(LightEffect e) override {
    const auto kind = static_cast<size_t>(KindOf(e));
    thread_local bool known = false;
    if (!known) {
      known = true;
      clockid_t clock{};
      pthread_getcpuclockid(pthread_self(), &clock);
      t_bus = &bus_;
      t_allocations = &allocations_;
      std::lock_guard lock(mu_);
      clocks_.push_back(clock);
      tids_.push_back(gettid());
    }
    steps_.fetch_add(1, std::memory_order_relaxed);
    kind_steps_[kind].fetch_add(1, std::memory_order_relaxed);
    LightingPageServices::RunEffect(e);
  }
  int SendLightFrame(LightKind k) override {
    const int r = LightingPageServices::SendLightFrame(k);
    if (r != kDeviceFrameLater) frames_[static_cast<size_t>(k)].fetch_add(1, std::memory_order_relaxed);
    return r;
  }
  double LightThreadsCpuSeconds() {
    std::lock_guard lock(mu_);
    double total = 0;
    for (clockid_t c : clocks_) total += ThreadCpuSeconds(c);
    return total;
  }
  double LightThreadsBusSeconds() const { return static_cast<double>(bus_.ns.load()) / 1e9; }
  long LightThreadsBusCalls() const { return bus_.calls.load(); }
  long LightThreadsAllocations() const { return allocations_.load(); }
  long LightThreadsWakeUps() {
    std::lock_guard lock(mu_);
    long total = 0;
    for (pid_t t : tids_) total += WakeUps(t);
    return total;
  }
  size_t thread_count() {
    std::lock_guard lock(mu_);
    return clocks_.size();
  }
  long steps(LightKind kind) const { return kind_steps_[static_cast<size_t>(kind)].load(); }
  long frames(LightKind kind) const { return frames_[static_cast<size_t>(kind)].load(); }
  std::atomic<long> steps_{0};

 private:
  std::mutex mu_;
  std::vector<clockid_t> clocks_;
  std::vector<pid_t> tids_;
  BusTime bus_;
  std::atomic<long> allocations_{0};
  std::array<std::atomic<long>, kLightKindCount> kind_steps_{}, frames_{};
};

// The main window headless on six emulated devices, the hub's light channel opened as its
// detection would.
struct Window {
  hid::SimBus bus;
  MeteredBus metered{bus};
  std::vector<std::shared_ptr<sim::EmulatedDevice>> devices;
  MeasuredPages* pages = nullptr;
  std::unique_ptr<CMainWnd> w;
  Window() {
    bench::StartHeadlessWindowProcess(bus);
    hid::SetHidBackendForTest(&metered);
    devices = sim::PlugDevices(bus, "keyboard,mouse,receiver,pad,hub,headset");
    for (auto& d : devices) d->set_recording(false);
    MainWindowServices s;
    auto p = std::make_unique<MeasuredPages>();
    pages = p.get();
    s.pages = std::move(p);
    w = std::make_unique<CMainWnd>(std::move(s));
    w->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572);
    os::test::RunUntil([&] { return w->first_scan_done(); }, 5000);
    sim::EmulatedDevice& hub = *devices[4];
    w->channel(CMainWnd::kHub).OpenPath(sim::FindCollectionPath(bus, hub, hub.command_collection()));
    os::SetTimer(w->GetHWND(), TIMER_MAIN_HUB_LIGHT_FOLLOWUP, 5);
  }
  ~Window() {
    if (w) {
      os::DestroyWindow(w->GetHWND());
      if (os::QuitPending()) os::RunMessageLoop();
      w.reset();
    }
    hid::SetHidBackendForTest(nullptr);
    os::SetSettingsFileForTest({});
  }
  // Until every kind has stepped once (the light loops start 3 s after the window).
  void WaitForLightThreads() {
    os::test::RunUntil(
        [&] {
          for (size_t k = 0; k < 5; ++k)
            if (pages->steps(LightKind(k)) == 0) return false;
          return true;
        },
        8000);
  }
};

// All light threads of the five kinds together at their cadence over 3 s, with a changing effect
// (0: spectrum everywhere, speed 2) or a static one (1), the window shown (1) or hidden (0): the
// share of one core (goal: at most 1 % changing, near 0 static).
// The figures come from the light threads' own CPU clocks (pthread_getcpuclockid of each thread
// that ran a step) over the wall time: cpu_percent is all of it; bus_cpu_percent the part spent
// inside the emulated devices, which answer each frame chunk on the writer's thread (the thread's
// CPU clock read around every device call, less one clock read per call); program_cpu_percent
// the rest less the other clock read per call: the program's own share, the goal's figure (the
// headset's stand-in library, called on the same thread, stays in it). wakes_per_s counts the
// threads' voluntary context switches.
void BM_LightThreadsCpuShare(benchmark::State& state) {
  Window win;
  const bool changing = state.range(0) == 0, shown = state.range(1) == 1;
  // The spectrum of each kind, or its static mode.
  const uint8_t modes[5][2] = {{7, 1}, {5, 3}, {4, 1}, {4, 1}, {3, 1}};
  for (size_t k = 0; k < 5; ++k) SetLight(win.w->light_state(LightKind(k)), modes[k][changing ? 0 : 1], 0);
  win.WaitForLightThreads();
  // Hidden (in the tray), the window's thread has no previews to show.
  if (!shown) win.w->ShowWindow(false);
  auto process_cpu = [] { return ThreadCpuSeconds(CLOCK_PROCESS_CPUTIME_ID); };
  const double clock_read = ClockReadSeconds();
  for (auto _ : state) {
    MeasuredPages& pages = *win.pages;
    const double cpu0 = pages.LightThreadsCpuSeconds(), bus0 = pages.LightThreadsBusSeconds(), process0 = process_cpu();
    const long steps0 = pages.steps_.load(), wakes0 = pages.LightThreadsWakeUps(),
               calls0 = pages.LightThreadsBusCalls(), allocations0 = pages.LightThreadsAllocations();
    const auto t0 = std::chrono::steady_clock::now();
    os::RunMessagesFor(3000);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The whole process as well: the window's thread and the emulated devices' answers to the
    // frames are part of what a step costs.
    state.counters["process_cpu_percent"] = 100.0 * (process_cpu() - process0) / wall;
    const double cpu = pages.LightThreadsCpuSeconds() - cpu0;
    const long steps = pages.steps_.load() - steps0, wakes = pages.LightThreadsWakeUps() - wakes0;
    const double metering = clock_read * static_cast<double>(pages.LightThreadsBusCalls() - calls0);
    const double bus = pages.LightThreadsBusSeconds() - bus0 - metering;
    const double program = cpu - bus - 2 * metering;
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["bus_cpu_percent"] = 100.0 * bus / wall;
    state.counters["program_cpu_percent"] = 100.0 * program / wall;
    // The light threads' time per step, their waits and the devices included.
    state.counters["us_per_step"] = steps > 0 ? 1e6 * cpu / static_cast<double>(steps) : 0;
    state.counters["steps_per_s"] = static_cast<double>(steps) / wall;
    state.counters["wakes_per_s"] = static_cast<double>(wakes) / wall;
    // The program's own time per wake-up, to set beside BM_BareWakeUpsAtTheStepRate's.
    state.counters["us_per_wake"] = wakes > 0 ? 1e6 * program / static_cast<double>(wakes) : 0;
    // Heap allocations of the light threads outside the emulated devices. The steps and frames
    // take none (BM_StepAndFrameAllocations); what is left is the headset stand-in library's log
    // of every call and, with the window shown, a new entry in the window's timers per preview.
    state.counters["allocations_per_s"] = static_cast<double>(pages.LightThreadsAllocations() - allocations0) / wall;
  }
  // The threads that ran steps (one light clock serves every kind).
  state.counters["threads"] = static_cast<double>(win.pages->thread_count());
  state.counters["shown"] = win.w->PreviewsShown() ? 1 : 0;
  state.SetLabel(std::string(changing ? "spectrum, program goal 1 %" : "static, program goal near 0") +
                 (shown ? ", window shown" : ", window hidden"));
}
BENCHMARK(BM_LightThreadsCpuShare)->ArgsProduct({{0, 1}, {1, 0}})->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor under the figure above: a thread that only wakes from a timed wait on its stop event
// every 3 ms, as often as the five kinds step together with the spectrum (336 a second), or every
// 20 ms, as often as the light clock wakes for their frames, and does nothing else. Its share of
// one core is what the wake-ups alone cost on this machine.
void BM_BareWakeUpsAtTheStepRate(benchmark::State& state) {
  const int period_ms = static_cast<int>(state.range(0));
  Event stop;
  std::atomic<long> wakes{0};
  clockid_t clock{};
  std::atomic<bool> ready{false};
  std::thread t([&] {
    pthread_getcpuclockid(pthread_self(), &clock);
    ready = true;
    while (stop.Wait(period_ms) == false) ++wakes;
  });
  while (!ready) std::this_thread::yield();
  auto seconds = [&] {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
  };
  for (auto _ : state) {
    const double cpu0 = seconds();
    const long wakes0 = wakes.load();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = seconds() - cpu0;
    const long n = wakes.load() - wakes0;
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["us_per_wake"] = n > 0 ? 1e6 * cpu / static_cast<double>(n) : 0;
    state.counters["wakes_per_s"] = static_cast<double>(n) / wall;
  }
  stop.Set();
  t.join();
}
BENCHMARK(BM_BareWakeUpsAtTheStepRate)->Arg(3)->Arg(kLightFramePeriodMs)->Iterations(1)->Unit(benchmark::kMillisecond);

// The steps of each kind counted over 3 s on the steady clock, as the time of one tick: the wall
// time over the steps and the mode's tick threshold (goal 5 ms for the keyboard, 2 ms for the
// others, within 10 %); and apart from them the frames a second that went to each wire (at most
// the light clock's frame rate, 50).
void BM_LightTickCadence(benchmark::State& state) {
  Window win;
  // Spectrum at speed 0 (keyboard 12 ticks, mouse 12, pad, hub and headset 21), or at speed 2
  // (keyboard 5, mouse 6, the others 7): more steps than frames.
  const uint8_t speed = static_cast<uint8_t>(state.range(0));
  const uint8_t modes[5] = {7, 5, 4, 4, 3};
  const int thresholds[2][5] = {{12, 12, 21, 21, 21}, {5, 6, 7, 7, 7}};
  const int(&threshold)[5] = thresholds[speed == 0 ? 0 : 1];
  for (size_t k = 0; k < 5; ++k) SetLight(win.w->light_state(LightKind(k)), modes[k], 0, speed);
  win.WaitForLightThreads();
  std::array<long, 5> steps{}, frames{};
  double wall = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < 5; ++k) {
      steps[k] = -win.pages->steps(LightKind(k));
      frames[k] = -win.pages->frames(LightKind(k));
    }
    const auto t0 = std::chrono::steady_clock::now();
    os::RunMessagesFor(3000);
    wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (size_t k = 0; k < 5; ++k) {
      steps[k] += win.pages->steps(LightKind(k));
      frames[k] += win.pages->frames(LightKind(k));
    }
  }
  const char* names[5] = {"keyboard", "mouse", "pad", "hub", "headset"};
  for (size_t k = 0; k < 5; ++k) {
    const std::string name = names[k];
    state.counters[name + "_tick_ms"] = steps[k] > 0 ? wall / static_cast<double>(steps[k]) / threshold[k] : 0;
    state.counters[name + "_frames_per_s"] = 1000.0 * static_cast<double>(frames[k]) / wall;
  }
  state.SetLabel("speed " + std::to_string(speed) + ", goal 5 / 2 ms +-10 %, frames <= 50/s");
}
BENCHMARK(BM_LightTickCadence)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// From the stop to every worker ended, with the keyboard in blink (its step waits 100 ms) and the
// others stepping (goal: each light thread within 150 ms).
void BM_LightThreadStopLatency(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto win = std::make_unique<Window>();
    SetLight(win->w->light_state(LightKind::Keyboard), 2, 0);
    for (size_t k = 1; k < 5; ++k) SetLight(win->w->light_state(LightKind(k)), 0, 1);
    win->WaitForLightThreads();
    os::RunMessagesFor(200);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    win->w->StopWorkerThreads();
    state.counters["stop_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    win.reset();
    state.ResumeTiming();
  }
  state.SetLabel("goal 150 ms");
}
BENCHMARK(BM_LightThreadStopLatency)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavulo
