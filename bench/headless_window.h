#pragma once
// The start every benchmark of the running headless main window shares: private folders, the
// program folder beside the benchmarks, the emulated bus as the HID backend and the UI's
// resources and controls. KAVULO_BENCH_BIN_DIR comes from the benchmark's target.
#include <cstdlib>
#include <filesystem>

#include "app/device_option.h"
#include "app/main_messages.h"
#include "app/startup.h"
#include "bench/private_folders.h"
#include "controls/register_controls.h"
#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/settings.h"

namespace kavulo::bench {

inline void StartHeadlessWindowProcess(hid::SimBus& bus) {
  PrivateFolders();
  SetProgramFolderForTest(KAVULO_BENCH_BIN_DIR);
  os::SetSettingsFileForTest(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "settings.json");
  hid::SetHidBackendForTest(&bus);
  InitUiResources({});
  DuiLib::RegisterCustomControls();
  DuiLib::RegisterDeviceBarControls();
  RegisterShellMessage();
  RegisterGuidMessages();
}

}  // namespace kavulo::bench
