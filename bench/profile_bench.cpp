#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "device/json_file.h"
#include "device/profile_data.h"

namespace {

// A document like a game mode's: five device sections with key lists, LED lists and DPI stages.
struct ProfileFixture {
  std::filesystem::path dir;
  std::string path;
  ProfileFixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kavulo-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir = tmpl;
    path = (dir / "game.json").string();
    Json::Value doc;
    for (int d = 0; d < 5; ++d) {
      Json::Value& s = doc["Device"][d];
      s["LightInfo"]["SelectItem"] = 3;
      for (int k = 0; k < 120; ++k) {
        s["KeyList"][k]["Assignment"] = 0x010000 + k;
        s["KeyList"][k]["DefaultAssignment"] = 0x010000 + k;
        s["LightList"][k]["LEDREGMode"] = k % 4;
        s["LightList"][k]["red"] = k;
      }
      for (int i = 0; i < 5; ++i) {
        s["DPIStages"]["StageDPIs"][i]["StageDPIX"] = 800 * (i + 1);
        s["DPIStages"]["StageDPIs"][i]["StageActive"] = 1;
      }
      s["SystemStages"]["MouseSpeed"] = 10;
    }
    kavulo::WriteJsonFile(path, doc);
  }
  ~ProfileFixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_LoadMouseSection(benchmark::State& state) {
  ProfileFixture f;
  for (auto _ : state) {
    kavulo::CMouseProfiledata data;
    data.SetDeviceIndex(1);
    data.LoadDeviceSection(f.path);
    benchmark::DoNotOptimize(data.ReadLightInfo());
    benchmark::DoNotOptimize(data.ReadLightList());
    benchmark::DoNotOptimize(data.ReadKeyList());
    benchmark::DoNotOptimize(data.ReadDpiStages());
    benchmark::DoNotOptimize(data.ReadSystemStages());
  }
}
BENCHMARK(BM_LoadMouseSection)->Unit(benchmark::kMicrosecond);

void BM_SaveMouseSection(benchmark::State& state) {
  ProfileFixture f;
  kavulo::CMouseProfiledata data;
  data.SetDeviceIndex(1);
  data.SetProfilePath(f.path);
  data.LoadDeviceSection(f.path);
  int stage = 0;
  for (auto _ : state) {
    data.SetActiveStage(stage++ % 5);
    benchmark::DoNotOptimize(data.Save());
  }
}
BENCHMARK(BM_SaveMouseSection)->Unit(benchmark::kMicrosecond);

}  // namespace
