// Pellomar: the driver installer.
#include "installer/driver_installer.h"
#include "platform/os/process.h"
#include "sim/sim_devices.h"

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  // Emulated devices when KAVULO_HID=sim:... asks for them; they live until the program ends.
  auto plugged = kavulo::sim::PlugDevicesFromEnvironment();
  return kavulo::RunDriverInstaller();
}
