// Writing all ten on-board slots of an emulated keyboard and mouse: the five hardware game modes
// and the five special slots, every key list full and three macros in use. Counts the exchanges
// on the bus, and the time of the window's share (reading the documents and building what is
// sent) apart from the worker's (the exchanges).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/game_mode_files.h"
#include "bench/private_folders.h"
#include "device/hid_command_channel.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "pages/onboard/onboard_write.h"
#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "sim/sim_devices.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kGameModes = 5;

// Five hardware game modes and a special one, with keyboard (0) and mouse (1) sections whose
// first keys hold one of three macros of eight events.
kavulo::OnboardInputs WriteGameModes() {
  kavulo::bench::PrivateFolders();
  const std::string user = kavulo::GetUserDataFolder();
  kavulo::bench::WriteMacroLibrary(user);
  kavulo::OnboardInputs in;
  in.user_folder = user;
  in.hardware_count = kGameModes;
  in.screen_width = 1920;
  in.screen_height = 1080;
  for (int g = 0; g <= kGameModes; ++g) {
    Json::Value doc;
    for (int d = 0; d < 2; ++d) {
      Json::Value& s = doc["Device"][d];
      s["LightInfo"]["SelectItem"] = g;
      s["LightInfo"]["Speed"] = 1;
      if (d == 0)
        kavulo::bench::FillKeyList(s, g, kavulo::kLogicalKeyCount, kavulo::bench::KeyboardDefault);
      else
        kavulo::bench::FillKeyList(s, g, static_cast<int>(kavulo::kMouseKeyCodeCount), [](int k) {
          const auto& m = kavulo::MouseKeyCodes[static_cast<size_t>(k)];
          return kavulo::KeyCode{m[0], m[1], m[2]};
        });
    }
    const std::string stem = "bench_mode_" + std::to_string(g);
    kavulo::WriteJsonFile(user + stem + ".json", doc);
    if (g < kGameModes) in.game_mode_stems.push_back(stem);
  }
  Json::Value specials;
  specials["SpecialGmSelectIndex"] = 0;
  specials["gamemodeinfo"][0]["game_uuid"] = "bench_mode_" + std::to_string(kGameModes);
  kavulo::WriteJsonFile(user + "krevo_special_gm.config", specials);
  return in;
}

struct Emulated {
  kavulo::hid::SimBus bus;
  std::shared_ptr<kavulo::sim::EmulatedDevice> device;
  kavulo::HidCommandChannel channel{&bus};
  kavulo::KeyMap key_map{};
  bool Open(const char* model) {
    device = kavulo::sim::PlugDevices(bus, model).at(0);
    if (!channel.OpenPath(kavulo::sim::FindCollectionPath(bus, *device, device->command_collection()))) return false;
    channel.SetTransferSize(3u * device->model().key_positions);
    const std::vector<uint8_t> map = device->key_memory(0, key_map.size());
    std::copy(map.begin(), map.end(), key_map.begin());
    return true;
  }
};

// Ten slots per iteration; `write` builds one call's write (false: nothing to send) and the
// loop runs it, timing the two shares.
template <typename Build>
void WriteTenSlots(benchmark::State& state, Emulated& e, Build build) {
  double window_us = 0, worker_us = 0;
  size_t exchanges = 0, iterations = 0;
  for (auto _ : state) {
    e.device->ClearRequests();
    for (int call = 0;; ++call) {
      const Clock::time_point t0 = Clock::now();
      std::optional<kavulo::OnboardWrite> write = build(call);
      const Clock::time_point t1 = Clock::now();
      if (!write) break;
      const kavulo::OnboardOutcome out = kavulo::RunOnboardWrite(*write, {&e.channel}, nullptr);
      const Clock::time_point t2 = Clock::now();
      if (out.result != kavulo::kDeviceOk) {
        state.SkipWithError("a write failed");
        return;
      }
      window_us += std::chrono::duration<double, std::micro>(t1 - t0).count();
      worker_us += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    exchanges += e.device->request_count();
    ++iterations;
  }
  const double n = iterations ? static_cast<double>(iterations) : 1;
  state.counters["exchanges"] = static_cast<double>(exchanges) / n;
  state.counters["window_us"] = window_us / n;
  state.counters["worker_us"] = worker_us / n;
}

// The keyboard: the hardware slots in one write, then special slots 5 .. 9 one by one.
void BM_WriteKeyboardTenSlots(benchmark::State& state) {
  kavulo::OnboardInputs in = WriteGameModes();
  Emulated e;
  if (!e.Open("keyboard")) {
    state.SkipWithError("the emulated keyboard did not open");
    return;
  }
  std::array<int, kavulo::kLogicalKeyCount> positions{};
  const auto found = kavulo::FindKeyPositions(e.key_map, e.device->model().key_positions);
  for (size_t k = 0; k < found.size(); ++k) positions[k] = found[k] == kavulo::kNoKeySlot ? 256 : found[k];
  in.device_key_map = e.key_map;
  in.position_count = e.device->model().key_positions;
  std::array<kavulo::KeyboardSettingsImage, 10> images{};
  WriteTenSlots(state, e, [&](int call) -> std::optional<kavulo::OnboardWrite> {
    if (call > 5) return std::nullopt;
    const int slot = call == 0 ? 0 : 4 + call;
    return kavulo::BuildKeyboardOnboardWrite(slot, call == 0, in, positions, 2048, images).write;
  });
}
BENCHMARK(BM_WriteKeyboardTenSlots)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mouse: every slot is a write of its own.
void BM_WriteMouseTenSlots(benchmark::State& state) {
  kavulo::OnboardInputs in = WriteGameModes();
  Emulated e;
  if (!e.Open("mouse")) {
    state.SkipWithError("the emulated mouse did not open");
    return;
  }
  std::vector<uint8_t> map(60, 0x02);
  for (size_t j = 0; j < 10; ++j)
    std::copy(kavulo::MouseKeyCodes[j].begin(), kavulo::MouseKeyCodes[j].end(), map.begin() + 3 * static_cast<long>(j));
  std::copy(map.begin(), map.end(), e.key_map.begin());
  kavulo::MouseKeyMapIndexTable index = kavulo::EmptyMouseKeyMapIndex();
  kavulo::IndexMouseKeyMap(e.key_map, 20, index);
  in.device_key_map = e.key_map;
  in.position_count = 20;
  std::array<std::array<uint8_t, 128>, 10> places{};
  WriteTenSlots(state, e, [&](int slot) -> std::optional<kavulo::OnboardWrite> {
    if (slot > 9) return std::nullopt;
    return kavulo::BuildMouseOnboardWrite(slot, in, index, places).write;
  });
}
BENCHMARK(BM_WriteMouseTenSlots)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
