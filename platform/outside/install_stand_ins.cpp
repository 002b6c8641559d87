// Registration of the filter stand-ins under their device names (needs the window-system layer).
#include "platform/outside/filter_driver_interface.h"
#include "platform/outside/filter_stand_ins.h"

namespace kavulo::outside {

std::shared_ptr<HidFilterStandIn> InstallHidFilterStandIn() {
  auto host = GetHidFilterStandIn();
  if (!os::RegisterControlDevice(kHidFilterDeviceName, host)) return nullptr;
  return host;
}

std::shared_ptr<KeyboardFilterStandIn> InstallKeyboardFilterStandIn() {
  auto host = std::make_shared<KeyboardFilterStandIn>();
  if (!os::RegisterControlDevice(kKeyboardFilterDeviceName, host)) return nullptr;
  return host;
}

void RemoveFilterStandIns() {
  os::UnregisterControlDevice(kHidFilterDeviceName);
  os::UnregisterControlDevice(kKeyboardFilterDeviceName);
}

}  // namespace kavulo::outside
