#include "controls/register_controls.h"

#include "controls/chart_controls.h"
#include "controls/device_key_button.h"
#include "controls/host_controls.h"
#include "controls/picture_buttons.h"
#include "controls/wp_button.h"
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
  factory->RegistControl("CHandImgButtonUI", &Create<CHandImgButtonUI>);
  factory->RegistControl("CHandImgSelectButtonUI", &Create<CHandImgSelectButtonUI>);
  factory->RegistControl("CRedioMacroButtonUI", &Create<CRedioMacroButtonUI>);
  factory->RegistControl("CCircleProgressUI", &Create<CCircleProgressUI>);
  factory->RegistControl("CChartViewUI", &Create<CChartViewUI>);
  factory->RegistControl("CWndUI", &Create<CWndUI>);
  factory->RegistControl("CComboEditContainerElementUI", &Create<CComboEditContainerElementUI>);
  factory->RegistControl("CWPButton", &Create<CWPButton>);
}

}  // namespace DuiLib
