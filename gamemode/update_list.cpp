#include "gamemode/update_list.h"

#include "app/device_option.h"
#include "device/device_tables.h"
#include "device/usb_device.h"

namespace kavulo {

namespace {

int VersionOf(HidCommandChannel& channel) {
  HidDeviceAccess& access = channel.access();
  return access.path().empty() ? 0 : access.attributes().version;
}

}  // namespace

std::vector<UpdateInfo> RebuildUpdateList(ShellDevices& devices, int installed_version) {
  std::vector<UpdateInfo> list(FirmwareCatalogue.begin(), FirmwareCatalogue.end());
  for (UpdateInfo& info : list) info.current_version = 0;
  const ShellDevices::Channel fixed[] = {ShellDevices::kWiredMouse, ShellDevices::kKeyboard, ShellDevices::kPad,
                                         ShellDevices::kHeadsetLight, ShellDevices::kHub};
  for (size_t i = 0; i < std::size(fixed) && i < list.size(); ++i)
    list[i].current_version = VersionOf(devices.channel(fixed[i]));
  for (size_t k = std::size(fixed); k < kDeviceOptionCount && k < list.size(); ++k) {
    DuiLib::CDeviceOptionUI* entry = devices.DeviceEntry(static_cast<int>(k));
    CZolvarisUSBDevice* device = entry ? entry->GetDevice() : nullptr;
    if (device) list[k].current_version = VersionOf(device->command_channel());
  }
  if (!list.empty()) list.back().current_version = installed_version;
  return list;
}

AssignedModels SortConnectedModels(const std::vector<UpdateInfo>& list) {
  AssignedModels models;
  for (size_t row = 0; row < kDeviceOptionCount && row < list.size(); ++row) {
    if (list[row].current_version == 0) continue;
    const DeviceKindRow& kind = DeviceKindTable[row];
    if (kind.onboard_profiles)
      models.several.push_back(list[row].product_name);
    else if (!kind.onboard_game_modes)
      models.one.push_back(list[row].product_name);
  }
  return models;
}

}  // namespace kavulo
