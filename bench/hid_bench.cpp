#include <benchmark/benchmark.h>

#include <vector>

#include "device/device_records.h"
#include "device/hid_command_channel.h"
#include "sim/sim_devices.h"

namespace kavulo {
namespace {

// A 126-key keyboard on a private bus with its command channel open.
struct Keyboard {
  Keyboard() : device(sim::MakeEmulatedDevice("T607")), channel(&bus) {
    bus.Plug(device);
    device->set_recording(false);
    channel.OpenPath(sim::FindCollectionPath(bus, *device, device->command_collection()));
  }
  hid::SimBus bus;
  std::shared_ptr<sim::EmulatedDevice> device;
  HidCommandChannel channel;
};

// One request and its echoed reply through Transact.
void BM_TransactExchange(benchmark::State& state) {
  Keyboard k;
  HidCommandReport request, reply;
  request.Build(HidCommand::ReadConfigBlock);
  request.SetChunk(40, 0);
  request.Seal();
  uint32_t got = 0;
  for (auto _ : state) {
    if (k.channel.Transact(request.bytes, 64, reply.bytes, 64, &got) != 1) state.SkipWithError("exchange failed");
    benchmark::DoNotOptimize(reply.bytes[8]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransactExchange);

// What a keyboard reads when it is attached: config block, key map, light map (in one
// transaction, End included with its 10 ms pause), then the active profile.
void BM_KeyboardAttachRead(benchmark::State& state) {
  Keyboard k;
  DeviceRecordIo io(k.channel, RecordKind::kKeyboard);
  io.SetHasOnboardProfiles(true);
  std::vector<uint8_t> keys, leds, block;
  uint8_t profile = 0;
  for (auto _ : state) {
    if (io.ReadKeyboardTables(&keys, &leds) != 1 || io.ReadActiveProfile(&block, &profile) != 1) {
      state.SkipWithError("attach read failed");
    }
  }
  state.counters["key_positions"] = io.config_block().key_position_count();
}
BENCHMARK(BM_KeyboardAttachRead)->Unit(benchmark::kMillisecond);

// The same without End's pause: the cost of the exchanges themselves.
void BM_KeyboardAttachExchangesOnly(benchmark::State& state) {
  Keyboard k;
  std::vector<uint8_t> config(40), keys(378), leds(126), block(25);
  uint8_t profile = 0;
  for (auto _ : state) {
    k.channel.Begin();
    k.channel.ReadConfigBlock(config.data());
    k.channel.SetTransferSize(378);
    k.channel.ReadKeyMap(keys.data());
    k.channel.ReadLightMap(leds.data());
    k.channel.ReadMemory(&profile, 1, 0);
    k.channel.ReadMemory(block.data(), 25, 0);
  }
}
BENCHMARK(BM_KeyboardAttachExchangesOnly)->Unit(benchmark::kMicrosecond);

// One frame of 126 LEDs (378 bytes, 7 chunks) through WriteLightFrame.
void BM_LightFrame126(benchmark::State& state) {
  Keyboard k;
  std::vector<uint8_t> frame(378, 0x80);
  for (auto _ : state) {
    if (k.channel.WriteLightFrame(frame.data(), 378) != 1) state.SkipWithError("frame failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LightFrame126)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kavulo
