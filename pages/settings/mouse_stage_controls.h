#pragma once
// What a change on a mouse page does to the selected mouse beyond its page: a DPI stage's colour
// from the DPI colour picker, and for a mouse in driver mode the sensor's stage levels and stage
// count and the mouse filter's speed and report-rate factors. The settings tabs of its page.
#include "app/device_pages.h"

namespace kavulo {

class CZolvarisMouseDevice;

class MouseStageControls {
 public:
  explicit MouseStageControls(PageHost& host) : host_(host) {}

  void OpenDpiColourDialog(int stage);
  void ApplyDpiStageValue(int stage, int level);
  // The sensor's enabled-stage count as the enabled stages less three.
  void SelectSensorDpiStage(int value);
  void SetPollingRateScale(int option);
  void SelectMouseSettingOption(int option);

 private:
  // The selected device when it is a mouse; null otherwise.
  CZolvarisMouseDevice* SelectedMouse();

  PageHost& host_;
};

}  // namespace kavulo
