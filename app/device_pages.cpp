#include "app/device_pages.h"

#include "device/usb_device.h"

namespace kavulo {

namespace {

// The main window's device objects: mice, then mouse pads, then keyboards.
template <typename Action>
void ForEachDeviceObject(const ShellDevices& devices, Action action) {
  for (const auto* list : {&devices.mice(), &devices.pads(), &devices.keyboards()})
    for (CZolvarisUSBDevice* device : *list)
      if (device) action(*device);
}

}  // namespace

void DevicePageServices::SetDevicesRedrawPanel(int flag) {
  ForEachDeviceObject(host(), [flag](CZolvarisUSBDevice& d) { d.SetRedrawPanel(flag); });
}

void DevicePageServices::SetDevicesLightsOn(int flag) {
  ForEachDeviceObject(host(), [flag](CZolvarisUSBDevice& d) { d.SetLightsOn(flag); });
}

void DevicePageServices::ReloadDeviceProfiles() {
  ForEachDeviceObject(host(), [](CZolvarisUSBDevice& d) {
    d.LoadProfile();
    d.RefreshSettingsPage();
  });
}

}  // namespace kavulo
