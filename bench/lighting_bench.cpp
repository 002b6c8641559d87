#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <thread>

#include "device/light_tables.h"
#include "device/mouse_pad_device.h"
#include "device/usb_device.h"
#include "sim/sim_devices.h"

namespace kavulo {
namespace {

// A device of `leds` LEDs whose frames are built whole but not sent (the slow-link rule), so the
// figure is the step and the frame alone.
class BenchDevice : public CZolvarisUSBDevice {
 public:
  BenchDevice(int type, int leds) {
    SetTypeAndSubType(type, 0);
    SetLedCount(leds);
    AppendSpeedRows(type == DeviceTypeKeyboard ? LightSpeedTable::KeyboardStandard()
                                               : LightSpeedTable::MouseStandard());
    light_settings_.brightness = 3;
    light_settings_.colour_cycle = 1;
    light_settings_.direction = 1;
    command_channel().SetTimeoutMode(HidCommandChannel::SlowLinkMode);
  }
};

using Effect = void (CZolvarisUSBDevice::*)();
struct EffectCase {
  const char* name;
  Effect effect;
};
const EffectCase kBaseEffects[] = {{"breathing", &CZolvarisUSBDevice::BreathingEffect},
                                   {"four_colour_breathing", &CZolvarisUSBDevice::FourColourBreathingEffect},
                                   {"static", &CZolvarisUSBDevice::StaticEffect},
                                   {"spectrum", &CZolvarisUSBDevice::SpectrumEffect},
                                   {"blink", &CZolvarisUSBDevice::BlinkEffect},
                                   {"four_colour_blink", &CZolvarisUSBDevice::FourColourBlinkEffect},
                                   {"lights_off", &CZolvarisUSBDevice::LightsOffEffect}};

// The generic effects on the 126-key keyboard, a 19-LED mouse: one step plus its frame.
void BM_BaseEffectStepAndFrame(benchmark::State& state) {
  const int leds = static_cast<int>(state.range(0));
  const EffectCase& e = kBaseEffects[state.range(1)];
  BenchDevice d(leds == 126 ? DeviceTypeKeyboard : DeviceTypeMouse, leds);
  for (auto _ : state) {
    (d.*e.effect)();
    d.SendLightFrame();
  }
  state.SetLabel(e.name);
}
BENCHMARK(BM_BaseEffectStepAndFrame)->ArgsProduct({{126, 19}, {0, 1, 2, 3, 4, 5, 6}});

// The pad's own effects on its 15 LEDs.
void BM_PadEffectStepAndFrame(benchmark::State& state) {
  CZolvarisMousePadDevice pad;
  pad.SetLedCount(15);
  pad.command_channel().SetTimeoutMode(HidCommandChannel::SlowLinkMode);
  using PadEffect = void (CZolvarisMousePadDevice::*)();
  const PadEffect effects[] = {&CZolvarisMousePadDevice::ColourWaveEffect, &CZolvarisMousePadDevice::MarqueeEffect,
                               &CZolvarisMousePadDevice::RunningLightEffect};
  const char* names[] = {"colour_wave", "marquee", "running_light"};
  const PadEffect effect = effects[state.range(0)];
  for (auto _ : state) {
    (pad.*effect)();
    pad.SendLightFrame();
  }
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_PadEffectStepAndFrame)->DenseRange(0, 2);

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// A running light thread on the emulated bus at its real cadence, alone (second argument 0) or
// with the 5 ms frames the owner control sends (1): the CPU share of one core over two seconds.
void BM_LightThreadCpuShare(benchmark::State& state) {
  const char* model = state.range(0) == 0 ? "pad" : state.range(0) == 1 ? "T607" : "V21QN";
  hid::SimBus bus;
  auto device = sim::MakeEmulatedDevice(model);
  bus.Plug(device);
  device->set_recording(false);
  CZolvarisMousePadDevice pad(&bus);  // the pad's thread; its modes run the generic effects too
  pad.SetLedCount(device->model().led_count);
  pad.SetName("bench");
  // The LED picture the pad binds to; without it the pad has no speed rows and never steps.
  auto* lights = new DuiLib::CSelectPanelUI;
  lights->SetName("device_key_light");
  pad.Add(lights);
  pad.BindPageControls();
  pad.command_channel().OpenPath(sim::FindCollectionPath(bus, *device, device->command_collection()));
  for (auto _ : state) {
    pad.StartLightThread();
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (state.range(1)) {
      while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2)) {
        pad.SendLightFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(2));  // the light thread alone
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ProcessCpuSeconds() - cpu0;
    pad.StopLightThread();
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
  }
  state.SetLabel(model);
}
BENCHMARK(BM_LightThreadCpuShare)->ArgsProduct({{0, 1, 2}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavulo
