// A whole profile apply to an emulated keyboard and an emulated mouse with on-board profiles: five
// hardware game modes, each with its block, its full key list and macros on some keys. Counts the
// exchanges on the bus per apply beside the time it takes.
#include <benchmark/benchmark.h>

#include "bench/game_mode_files.h"
#include "bench/private_folders.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "device/mouse_records.h"
#include "pages/profile_apply.h"
#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "sim/sim_devices.h"

namespace {

constexpr int kGameModes = 5;

// Five game modes with a section for the keyboard (0) and the mouse (1), three macros of eight
// events each used by a few keys of every mode.
kavulo::ProfileApplyInputs WriteGameModes() {
  kavulo::bench::PrivateFolders();
  const std::string user = kavulo::GetUserDataFolder();
  kavulo::bench::WriteMacroLibrary(user);

  kavulo::ProfileApplyInputs in;
  in.user_folder = user;
  in.default_folder = kavulo::GetDefaultDataFolder();
  in.screen_width = 1920;
  in.screen_height = 1080;
  for (int g = 0; g < kGameModes; ++g) {
    Json::Value doc;
    for (int d = 0; d < 2; ++d) {
      Json::Value& s = doc["Device"][d];
      s["LightInfo"]["SelectItem"] = g;
      s["LightInfo"]["Light"] = 2;
      if (d == 0)
        kavulo::bench::FillKeyList(s, g, kavulo::kLogicalKeyCount, kavulo::bench::KeyboardDefault);
      else
        kavulo::bench::FillKeyList(s, g, kavulo::kMouseLogicalButtons, [](int k) {
          const auto& m = kavulo::MouseButtonDefaults[static_cast<size_t>(k)];
          return kavulo::KeyCode{m[0], m[1], m[2]};
        });
      for (int i = 0; i < 5; ++i) s["DPIStages"]["StageDPIs"][i]["StageDPIX"] = 800 * (i + 1);
    }
    const std::string stem = "bench_mode_" + std::to_string(g);
    kavulo::WriteJsonFile(user + stem + ".json", doc);
    in.game_mode_stems.push_back(stem);
    in.card_colours.push_back(0xFF000000u | static_cast<uint32_t>(g));
  }
  return in;
}

template <class Device>
void ApplyToEmulated(benchmark::State& state, const char* model, int section) {
  const kavulo::ProfileApplyInputs in = WriteGameModes();
  kavulo::hid::SimBus bus;
  auto device = kavulo::sim::PlugDevices(bus, model).at(0);
  Device object(&bus);
  object.SetHasOnboardProfiles(1);
  object.profile_data().SetDeviceIndex(section);
  kavulo::DeviceIdentity id;
  id.vendor_id = device->model().vendor_id;
  id.product_id = device->model().product_id;
  id.device_type = static_cast<uint16_t>(object.GetDeviceType());
  object.SetIdentity(id);
  if (!object.command_channel().OpenPath(kavulo::sim::FindCollectionPath(bus, *device, device->command_collection()))) {
    state.SkipWithError("the emulated device did not open");
    return;
  }
  // The first apply also reads the device's key tables; the steady state is what is counted.
  kavulo::ApplyDeviceProfile(object, object.use_gate(), in, {}, nullptr);
  size_t exchanges = 0, applies = 0;
  for (auto _ : state) {
    device->ClearRequests();
    const kavulo::ProfileApplyOutcome out = kavulo::ApplyDeviceProfile(object, object.use_gate(), in, {}, nullptr);
    exchanges += device->request_count();
    ++applies;
    if (out.notice != kavulo::ProfileApplyOutcome::Notice::kNone || out.stopped) {
      state.SkipWithError("the apply did not go through");
      break;
    }
  }
  state.counters["exchanges"] = applies ? static_cast<double>(exchanges) / static_cast<double>(applies) : 0;
}

void BM_ApplyKeyboardProfile(benchmark::State& state) {
  ApplyToEmulated<kavulo::CZolvarisKeyboardDevice>(state, "T607", 0);
}
BENCHMARK(BM_ApplyKeyboardProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyMouseProfile(benchmark::State& state) { ApplyToEmulated<kavulo::CZolvarisMouseDevice>(state, "V22QN", 1); }
BENCHMARK(BM_ApplyMouseProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
