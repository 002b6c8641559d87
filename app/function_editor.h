#pragma once
// What the main window asks of the device function editor subsystem: its modal windows. The
// windows are made by the editor subsystem; without it no window opens.
#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace kavulo {

// The sensor-calibration window.
class CalibrationWindow : public DuiLib::WindowImplBase {
 public:
  virtual void SetProfile(const Json::Value& profile, const std::string& path, int ui_dpi) = 0;
};

// The device function editor for a selection of LEDs.
class DeviceFunctionEditor : public DuiLib::WindowImplBase {
 public:
  virtual void SetDeviceInfoIndexed(const std::vector<uint8_t>& selection, int feature_mask, const Json::Value& profile,
                                    const std::string& path, uint16_t key_index, int device_type, int profile_section,
                                    int ui_dpi) = 0;
  virtual void SetDriverModeFlag(bool driver_mode) = 0;
  // The editor's input for a selection of `led_count` LEDs (device kinds 1..5).
  virtual void SetDeviceInfo(const std::vector<uint8_t>& selection, int led_count, int feature_mask,
                             const Json::Value& profile, const std::string& path, uint16_t key_index, int device_kind,
                             int ui_dpi) = 0;
  // Read after the modal run: the editor rewrote game-mode profile files.
  virtual bool IsGameModeFilesChanged() const = 0;
};

class FunctionEditorServices {
 public:
  virtual ~FunctionEditorServices() = default;
  virtual std::unique_ptr<CalibrationWindow> MakeCalibrationWindow() { return nullptr; }
  virtual std::unique_ptr<DeviceFunctionEditor> MakeDeviceFunctionEditor() { return nullptr; }
};

}  // namespace kavulo
