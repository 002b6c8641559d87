#include "device/register_devices.h"

#include "device/keyboard_device.h"
#include "device/mouse_pad_device.h"
#include "platform/ui/builder.h"

namespace kavulo {

namespace {
template <typename T>
DuiLib::CControlUI* Create() {
  return new T();
}
}  // namespace

void RegisterDeviceControls() {
  DuiLib::CControlFactory* factory = DuiLib::CControlFactory::GetInstance();
  factory->RegistControl("CZolvarisUSBDevice", &Create<CZolvarisUSBDevice>);
  factory->RegistControl("CZolvarisKeyboardDevice", &Create<CZolvarisKeyboardDevice>);
  factory->RegistControl("CZolvarisMousePadDevice", &Create<CZolvarisMousePadDevice>);
}

}  // namespace kavulo
