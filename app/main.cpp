// Kavulo: the configuration program. Until its windows exist it lists the supported devices it
// finds (on the emulated bus with KAVULO_HID=sim:...) and reads each command collection's
// configuration block, the first step of attaching a device.
#include <cstdio>
#include <string>
#include <vector>

#include "device/device_records.h"
#include "device/device_tables.h"
#include "device/helpers.h"
#include "device/hid_command_channel.h"
#include "platform/core/files.h"
#include "platform/hid/hid.h"
#include "platform/os/process.h"
#include "sim/sim_devices.h"

namespace {

// The first table row whose ids and numbers the path carries; -1 when none.
int MatchInterfaceRow(const std::string& path) {
  for (size_t row = 0; row < kavulo::HidInterfaceTable.size(); ++row) {
    const auto& id = kavulo::HidInterfaceTable[row];
    if (id.vendor_id == kavulo::ParseVid(path) && id.product_id == kavulo::ParsePid(path) &&
        id.interface == kavulo::ParseInterface(path) && id.collection == kavulo::ParseCollection(path))
      return static_cast<int>(row);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  auto plugged = kavulo::sim::PlugDevicesFromEnvironment();
  std::printf("Kavulo: user data in %s\n", kavulo::GetUserDataFolder().c_str());

  std::vector<std::string> paths;
  if (!kavulo::hid::GetHidBackend().Enumerate(&paths)) {
    std::fprintf(stderr, "Kavulo: cannot list HID devices\n");
    return 1;
  }
  int found = 0;
  for (const auto& path : paths) {
    int row = MatchInterfaceRow(path);
    if (row < 0) continue;
    ++found;
    const auto& id = kavulo::HidInterfaceTable[static_cast<size_t>(row)];
    std::printf("table row %2d  %-13s %s\n", row, id.sub_type == kavulo::kSubTypeNotify ? "notification" : "command",
                path.c_str());
    if (id.sub_type == kavulo::kSubTypeNotify) continue;  // notification collection: nothing to ask
    kavulo::HidCommandChannel channel;
    if (!channel.OpenPath(path)) {
      std::printf("        cannot open\n");
      continue;
    }
    kavulo::DeviceConfigBlock config;
    int result = channel.ReadConfigBlock(config.bytes.data());
    if (result != kavulo::kDeviceOk) {
      // The virtual device's paths do not tell a 2.4 GHz receiver from a wired device, and the
      // receiver only carries the short chunks of the slow link.
      channel.SetTimeoutMode(kavulo::HidCommandChannel::SlowLinkMode);
      result = channel.ReadConfigBlock(config.bytes.data());
    }
    if (result == kavulo::kDeviceOk)
      std::printf("        %d key positions, DPI base %d step %d, macro memory %u bytes\n", config.key_position_count(),
                  config.dpi_base(), config.dpi_step(), config.macro_memory_size());
    else
      std::printf("        configuration block not read (%d)\n", result);
    channel.ClosePath();
  }
  std::printf("Kavulo: %d supported collection(s) found\n", found);
  return 0;
}
