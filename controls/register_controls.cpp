#include "controls/register_controls.h"

#include "controls/device_key_button.h"
#include "platform/ui/builder.h"

namespace DuiLib {

namespace {
template <typename T>
CControlUI* Create() {
  return new T();
}
}  // namespace

void RegisterCustomControls() {
  CControlFactory* factory = CControlFactory::GetInstance();
  factory->RegistControl("CDeviceKeyButtonUI", &Create<CDeviceKeyButtonUI>);
  factory->RegistControl("CSelectPanelUI", &Create<CSelectPanelUI>);
}

}  // namespace DuiLib
