#pragma once
// The shell's window built from the whole skin without the device objects: the LED buttons' and
// the device pictures' classes come with them, so plain controls stand in.
#include "app/startup.h"

namespace kavulo::test {

class StandInKeyButton : public DuiLib::CButtonUI {
 public:
  const char* GetClass() const override { return "DeviceKeyButton"; }
  static DuiLib::CControlUI* Make() { return new StandInKeyButton; }
};
// The pictures are rubber-band panels; a plain layout stands in.
class StandInSelectPanel : public DuiLib::CVerticalLayoutUI {
 public:
  const char* GetClass() const override { return "SelectPanel"; }
  static DuiLib::CControlUI* Make() { return new StandInSelectPanel; }
};

// The creators InitUiResources takes for them.
inline ControlCreators StandInControlCreators() {
  return {{"CDeviceKeyButtonUI", &StandInKeyButton::Make}, {"CSelectPanelUI", &StandInSelectPanel::Make}};
}

}  // namespace kavulo::test
