#include <benchmark/benchmark.h>

#include <array>

#include "device/keyboard_device.h"
#include "device/keyboard_lighting.h"
#include "device/led_effects.h"
#include "platform/hid/sim_bus.h"
#include "sim/sim_devices.h"

namespace {

using kavulo::KeyboardLighting;
namespace Mode = kavulo::KeyboardLightMode;

// An effect engine on a 126-key buffer, colour cycle on (the heavier colour path).
struct Lighting {
  Lighting() : fx(light, position, levels) {
    light.colour_cycle = 1;
    light.brightness = 3;
    light.direction = 1;
    fx.SetRandom([this] { return next++; });
  }
  kavulo::LightSettings light;
  uint8_t position = 0;
  std::array<uint8_t, 275> levels{};
  std::array<kavulo::LedColour, kavulo::kLogicalKeyCount> leds{};
  int next = 0;
  KeyboardLighting fx;
};

// Twenty keys spread over the keyboard, held at once.
constexpr int kHeldKeys[20] = {0, 5, 22, 27, 33, 43, 48, 50, 53, 64, 67, 72, 85, 88, 92, 96, 105, 108, 113, 118};

void BM_KeyboardEffectStep(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  Lighting l;
  l.light.mode = static_cast<uint8_t>(mode);
  if (mode == Mode::CentreRipple) {
    l.fx.InitCentreRipple();
  } else {
    l.fx.InitRainbowOffsets();
  }
  for (auto _ : state) {
    l.fx.RunModeEffect(mode, l.leds);
    benchmark::DoNotOptimize(l.leds.data());
  }
}
BENCHMARK(BM_KeyboardEffectStep)
    ->ArgName("mode")
    ->Arg(Mode::Ripple)
    ->Arg(Mode::PatternSweep)
    ->Arg(Mode::ColumnWave)
    ->Arg(Mode::NeighbourGlow)
    ->Arg(Mode::Rainbow)
    ->Arg(Mode::CentreRipple)
    ->Arg(Mode::Phased)
    ->Arg(Mode::KeyHold)
    ->Arg(Mode::RowWave);

// The reactive effects with twenty keys going down and up again around every step.
void BM_KeyboardReactiveStep20Keys(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  Lighting l;
  l.light.mode = static_cast<uint8_t>(mode);
  int event = 1;
  for (auto _ : state) {
    for (int key : kHeldKeys) l.fx.OnKeyEvent(mode, key, event);
    l.fx.RunModeEffect(mode, l.leds);
    event = event == 1 ? 2 : 1;
    benchmark::DoNotOptimize(l.leds.data());
  }
}
BENCHMARK(BM_KeyboardReactiveStep20Keys)
    ->ArgName("mode")
    ->Arg(Mode::Ripple)
    ->Arg(Mode::NeighbourGlow)
    ->Arg(Mode::KeyHold);

// Every key with a per-LED effect of its own, kinds mixed.
void BM_KeyboardPerLedEffects(benchmark::State& state) {
  std::vector<kavulo::LedEffectEntry> table(kavulo::kLogicalKeyCount);
  for (size_t i = 0; i < table.size(); ++i) {
    table[i].kind = static_cast<uint8_t>(i % 6);
    table[i].brightness = 3;
    table[i].colour_cycle = 1;
    table[i].enabled = 1;
  }
  std::vector<std::array<int, 15>> speeds(16);
  for (auto& row : speeds) row[0] = 1;
  std::vector<uint32_t> overrides(table.size());
  kavulo::LedEffectPlayer player(table.size());
  uint64_t now = 0;
  for (auto _ : state) {
    player.Run(table, overrides, speeds, now += 5);
    benchmark::DoNotOptimize(overrides.data());
  }
}
BENCHMARK(BM_KeyboardPerLedEffects);

// The shared effects on the keyboard object (modes 0, 1, 2, 7, 13).
void BM_KeyboardSharedEffectStep(benchmark::State& state) {
  kavulo::CZolvarisKeyboardDevice kb;
  kb.SetName("keyboard");
  kb.SetKeyCount(126);
  kb.SetLedCount(126);
  kb.BindPageControls();
  kb.LoadLightingFromProfile();
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    switch (mode) {
      case Mode::Breathing:
        kb.BreathingEffect();
        break;
      case Mode::Static:
        kb.StaticEffect();
        break;
      case Mode::Blink:
        kb.BlinkEffect();
        break;
      case Mode::Spectrum:
        kb.SpectrumEffect();
        break;
      case Mode::LightsOff:
        kb.LightsOffEffect();
        break;
      default:
        kb.LightsOffEffect();
        break;
    }
  }
}
BENCHMARK(BM_KeyboardSharedEffectStep)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Arg(7)->Arg(13);

// One frame of the 126-key model on the emulated bus: the light pass of a busy mode, then the
// frame built and sent.
void BM_KeyboardFrameOnEmulatedBus(benchmark::State& state) {
  kavulo::hid::SimBus bus;
  auto sim = kavulo::sim::MakeEmulatedDevice("T607");
  bus.Plug(sim);
  sim->set_recording(false);
  kavulo::CZolvarisKeyboardDevice kb(&bus);
  kb.SetName("keyboard");
  kb.SetKeyCount(126);
  kb.SetLedCount(126);
  kb.command_channel().OpenPath(kavulo::sim::FindCollectionPath(bus, *sim, sim->command_collection()));
  kb.ReadDeviceTables();
  kb.BindPageControls();
  kb.RainbowCycleEffect();
  for (auto _ : state) {
    int ticks = 100;
    kb.LightPass(ticks);
    kb.SendLightFrame();
  }
}
BENCHMARK(BM_KeyboardFrameOnEmulatedBus);

}  // namespace
