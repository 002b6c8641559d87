// Kavulo: the configuration program.
#include <cstdlib>
#include <string_view>
#include <utility>

#include "app/device_option.h"
#include "app/startup.h"
#include "cloud/cloud_services.h"
#include "controls/open_file_wnd.h"
#include "controls/register_controls.h"
#include "device/register_devices.h"
#include "editor/editor_services.h"
#include "gamemode/game_mode_services.h"
#include "pages/page_services.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/process.h"
#include "platform/os/termination.h"
#include "sim/hot_plug.h"
#include "sim/sim_devices.h"

int main(int argc, char** argv) {
  // Before any thread starts, so that a termination signal reaches the program's own shut-down.
  os::BlockTerminationSignals();
  os::SetCommandLine(argc, argv);
  // A second start hands over to the running copy before it builds anything.
  kavulo::InstanceClaim claim = kavulo::ClaimSingleInstance();
  if (!claim.go_on) return 0;
  // KAVULO_HID=sim:... plugs emulated devices into the in-process bus before anything looks.
  auto plugged = kavulo::sim::PlugDevicesFromEnvironment();
  // The program's own controls and the device objects are known to the factory before any
  // layout is built.
  DuiLib::RegisterCustomControls();
  DuiLib::RegisterDeviceBarControls();
  kavulo::RegisterDeviceControls();
  // Pictures and programs are picked in the program's own dialog.
  kavulo::InstallOpenFileWindow();
  // On the emulated bus, devices can be plugged and pulled while the program runs (sim-plug).
  kavulo::sim::HotPlug hot_plug(kavulo::hid::GetSimBus());
  const char* bus = std::getenv("KAVULO_HID");
  if (bus && std::string_view(bus).starts_with("sim")) {
    hot_plug.Adopt(plugged);
    hot_plug.Listen();
  }
  // Each subsystem above the shell installs its side of its seam here.
  kavulo::MainWindowServices services;
  services.pages = kavulo::MakePageServices();
  services.editor = kavulo::MakeEditorServices();
  services.game_modes = kavulo::MakeGameModeServices();
  services.cloud = kavulo::MakeCloudServices();
  return kavulo::WinMain(os::GetCommandLine(), std::move(services), {}, std::move(claim));
}
