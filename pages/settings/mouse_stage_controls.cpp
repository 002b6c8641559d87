#include "pages/settings/mouse_stage_controls.h"

#include <algorithm>

#include "device/mouse_device.h"
#include "pages/settings/dpi_color_set_wnd.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

// The sensor keeps a stage's level in five bits and the stage count less three in two; a count
// below three stages must not wrap round to five.
constexpr int kHighestRegisterLevel = 31;
constexpr int kHighestStageCountValue = 2;
// Where the picker opens, from the cursor.
constexpr int kPickerRight = 50, kPickerUp = 200;

}  // namespace

CZolvarisMouseDevice* MouseStageControls::SelectedMouse() {
  return dynamic_cast<CZolvarisMouseDevice*>(host_.GetSelectedDeviceControl());
}

void MouseStageControls::OpenDpiColourDialog(int n) {
  CZolvarisMouseDevice* mouse = SelectedMouse();
  // The stage comes from a control's name: only the mouse's stages have a record.
  if (!mouse || n < 0 || n >= kMouseDpiStageCount) return;
  CDpiColorSetWnd picker;
  const int result = host_.RunModalChild(
      picker, "PalletDialog", [&] { picker.SetDpi(host_.ui_dpi()); },
      [&] {
        os::Rect rc;
        if (!os::GetWindowRect(picker.GetHWND(), &rc)) return;
        const os::Point cursor = os::GetCursorPos();
        os::SetWindowPos(picker.GetHWND(), os::HWND_TOP, cursor.x + kPickerRight, cursor.y - kPickerUp, rc.width(),
                         rc.height(), os::SWP_HIDEWINDOW);
      });
  if (result != 1) return;
  const int index = picker.GetSelectedIndex();
  const uint32_t colour = picker.GetSelectedColor();
  mouse->SetDpiButtonColour(n, colour);
  std::vector<DpiStageRecord> stages = mouse->GetDpiStageList();
  if (stages.size() <= static_cast<size_t>(n)) stages.resize(static_cast<size_t>(n) + 1);
  DpiStageRecord& stage = stages[static_cast<size_t>(n)];
  stage.red = static_cast<uint8_t>(colour >> 16);
  stage.green = static_cast<uint8_t>(colour >> 8);
  stage.blue = static_cast<uint8_t>(colour);
  stage.xy = static_cast<uint8_t>(index);
  mouse->SetDpiStageList(stages);
  mouse->SaveProfile();
  const int viewed = host_.GetViewedGameModeSlot();
  if (!host_.IsGameModeActive() || viewed == -1) return;
  if (mouse->IsDriverMode()) {
    mouse->hid_filter().SetStageColor(n, index);
  } else {
    const GameModeSlotState& gm = host_.game_mode_state();
    mouse->WriteProfileSettings(viewed, gm.active_slot, gm.hardware_count, host_.screen_width(), host_.screen_height());
  }
}

void MouseStageControls::ApplyDpiStageValue(int n, int v) {
  CZolvarisMouseDevice* mouse = SelectedMouse();
  if (!mouse) return;
  const DeviceConfigBlock config = mouse->GetConfigBlock();
  int level = v;
  if (n == mouse->profile_data().GetActiveStage()) {
    // Beyond the sensor's own levels the mouse filter scales the motion.
    mouse->input_filter().SetSpeedFactor(PointerSpeedFactor(config, v));
    level = std::min(v, kDriverHighestLevel);
  }
  mouse->hid_filter().SetStageDpi(n, std::clamp(level, 0, kHighestRegisterLevel));
}

void MouseStageControls::SelectSensorDpiStage(int value) {
  CZolvarisMouseDevice* mouse = SelectedMouse();
  if (!mouse) return;
  mouse->hid_filter().SetStageCount(std::clamp(value, 0, kHighestStageCountValue));
}

void MouseStageControls::SetPollingRateScale(int option) {
  CZolvarisMouseDevice* mouse = SelectedMouse();
  // An option beyond the four factors sends nothing.
  if (mouse) mouse->input_filter().SetRateFactor(option);
}

void MouseStageControls::SelectMouseSettingOption(int option) {
  if (CZolvarisMouseDevice* mouse = SelectedMouse()) mouse->SelectSettingsTab(option);
}

}  // namespace kavulo
