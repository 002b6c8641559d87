#include "platform/outside/device_console.h"

#include "platform/os/instance.h"

namespace kavulo::outside {

std::string DeviceConsoleRecordPath() {
  std::string folder = os::GetPrivateRuntimeFolder();
  return folder.empty() ? std::string() : folder + "devcon.record";
}

}  // namespace kavulo::outside
