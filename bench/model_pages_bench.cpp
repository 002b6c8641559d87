// The models' items the start builds from the real skin before the window shows: each model's
// power row, device-bar entry and device page (some 1,300 controls in all).
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "app/device_option.h"
#include "app/startup.h"
#include "bench/private_folders.h"
#include "controls/register_controls.h"
#include "device/device_tables.h"
#include "device/register_devices.h"
#include "platform/core/files.h"
#include "platform/ui/builder.h"
#include "platform/ui/container.h"
#include "platform/ui/paint_manager.h"

namespace {

using namespace kavulo;

std::vector<const char*> ModelLayouts() {
  std::vector<const char*> layouts;
  for (size_t i = 5; i < DeviceOptionTable.size(); ++i) {
    const int kind = PageDeviceType(static_cast<uint16_t>(DeviceOptionTable[i].device_type));
    if (kind != DeviceTypeKeyboard && kind != DeviceTypeMouse && kind != DeviceTypePad) continue;
    layouts.push_back("XML\\CustomControlXML\\MpDevicePower.xml");
    layouts.push_back(DeviceOptionTable[i].option_layout);
    layouts.push_back(DeviceKindTable[i].page_layout);
  }
  return layouts;
}

int CountControls(DuiLib::CControlUI* c) {
  if (!c) return 0;
  int n = 1;
  if (auto* box = static_cast<DuiLib::CContainerUI*>(c->GetInterface("Container")))
    for (int i = 0; i < box->GetCount(); ++i) n += CountControls(box->GetItemAt(i));
  return n;
}

void BM_BuildModelPages(benchmark::State& state) {
  bench::PrivateFolders();
  SetProgramFolderForTest(KAVULO_BENCH_BIN_DIR);
  InitUiResources({});
  DuiLib::RegisterCustomControls();
  DuiLib::RegisterDeviceBarControls();
  RegisterDeviceControls();
  const std::vector<const char*> layouts = ModelLayouts();
  DuiLib::CPaintManagerUI pm;  // the window's manager: the pages' styles land in it
  int controls = 0;
  for (auto _ : state) {
    std::vector<DuiLib::CControlUI*> built;
    for (const char* layout : layouts) {
      DuiLib::CDialogBuilder builder;
      built.push_back(builder.Create(DuiLib::STRINGorID(layout), DuiLib::STRINGorID(""), nullptr, &pm));
    }
    state.PauseTiming();
    controls = 0;
    for (DuiLib::CControlUI* c : built) {
      controls += CountControls(c);
      delete c;
    }
    state.ResumeTiming();
  }
  state.counters["controls"] = controls;
}
BENCHMARK(BM_BuildModelPages)->Unit(benchmark::kMillisecond);

}  // namespace
