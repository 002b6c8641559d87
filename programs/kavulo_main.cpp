// Kavulo: the configuration program.
#include "app/startup.h"
#include "platform/os/process.h"
#include "sim/sim_devices.h"

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  // KAVULO_HID=sim:... plugs emulated devices into the in-process bus before anything looks.
  auto plugged = kavulo::sim::PlugDevicesFromEnvironment();
  return kavulo::WinMain(os::GetCommandLine());
}
