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

// The DPI values a mouse page's DPI controls take: the device pages' and the main window's own.
struct DpiRange {
  int lowest = 0;
  int highest = 0;
};
inline constexpr DpiRange kDevicePageDpiRange{200, 12800};
inline constexpr DpiRange kMainPageDpiRange{200, 6500};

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
  // The DPI values a DPI shift may take: those of the edited mouse's DPI controls.
  virtual void SetDpiShiftRange(DpiRange range) { (void)range; }
  // Read after the modal run: the editor rewrote game-mode profile files.
  virtual bool IsGameModeFilesChanged() const = 0;
};

// The picker of the value keys (13, 14 and 15) of the mice with key-value lists; it writes the
// key's choice into the profile file and answers 1 when it did.
class KeyFunctionPicker : public DuiLib::WindowImplBase {
 public:
  virtual void SetDpi(int dpi) = 0;
};

class FunctionEditorServices {
 public:
  virtual ~FunctionEditorServices() = default;
  virtual std::unique_ptr<CalibrationWindow> MakeCalibrationWindow() { return nullptr; }
  virtual std::unique_ptr<DeviceFunctionEditor> MakeDeviceFunctionEditor() { return nullptr; }
  // `list`: 0 "KeyValueList", 1 "KeyValueList1", 2 "KeyValueList2" of the profile at `path`.
  virtual std::unique_ptr<KeyFunctionPicker> MakeKeyFunctionPicker(int key, const std::string& path, int list) {
    (void)key, (void)path, (void)list;
    return nullptr;
  }
};

// False only when key `k` of the profile's device section holds the left mouse button and no
// other key does: the last key with the left button keeps it.
bool HasOtherLeftButtonKey(const Json::Value& section, int k);

}  // namespace kavulo
