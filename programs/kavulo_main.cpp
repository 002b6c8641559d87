// Kavulo: the configuration program.
#include "app/startup.h"
#include "controls/register_controls.h"
#include "device/register_devices.h"
#include "platform/os/process.h"
#include "sim/sim_devices.h"

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  // KAVULO_HID=sim:... plugs emulated devices into the in-process bus before anything looks.
  auto plugged = kavulo::sim::PlugDevicesFromEnvironment();
  // The program's own controls and the device objects are known to the factory before any
  // layout is built.
  DuiLib::RegisterCustomControls();
  kavulo::RegisterDeviceControls();
  return kavulo::WinMain(os::GetCommandLine());
}
