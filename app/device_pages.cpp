#include "app/device_pages.h"

#include "app/main_wnd.h"
#include "device/usb_device.h"

namespace kavulo {

namespace {

// The main window's device objects: mice, then mouse pads, then keyboards.
template <typename Action>
void ForEachDeviceObject(CMainWnd& w, Action action) {
  for (const auto* list : {&w.mice(), &w.pads(), &w.keyboards()})
    for (CZolvarisUSBDevice* device : *list)
      if (device) action(*device);
}

}  // namespace

void DevicePageServices::SetDevicesRedrawPanel(CMainWnd& w, int flag) {
  ForEachDeviceObject(w, [flag](CZolvarisUSBDevice& d) { d.SetRedrawPanel(flag); });
}

void DevicePageServices::SetDevicesLightsOn(CMainWnd& w, int flag) {
  ForEachDeviceObject(w, [flag](CZolvarisUSBDevice& d) { d.SetLightsOn(flag); });
}

}  // namespace kavulo
