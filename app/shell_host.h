#pragma once
// What the subsystems above the shell may use of the main window, as small roles. Each service
// seam (device_pages.h, game_modes.h, cloud_updates.h) composes the roles its subsystem needs into
// one host; the main window hands a service its host once, before the first call, and outlives it.
#include <mutex>
#include <string>
#include <vector>

#include "device/device_identity.h"
#include "device/hid_command_channel.h"
#include "platform/os/window.h"

namespace DuiLib {
class CControlUI;
class CDeviceOptionUI;
class CPaintManagerUI;
}  // namespace DuiLib

namespace kavulo {

class CZolvarisUSBDevice;

// The main window as a window: its handle, DPI, language and controls.
class ShellWindow {
 public:
  // Dialogs are made over it and send it their messages.
  virtual os::HWND main_window() const = 0;
  // The DPI every dialog takes (96 until the monitor's DPI is applied).
  virtual int ui_dpi() const = 0;
  // The position of the language in use in "Language.config".
  virtual int language_index() const = 0;
  virtual DuiLib::CPaintManagerUI& paint_manager() = 0;
  // A control of the main window's layout by name; null when there is none.
  virtual DuiLib::CControlUI* FindControl(const char* name) = 0;
  // A language key's text in the language in use.
  virtual std::string TranslateText(const std::string& key) = 0;
  // The primary screen's size in pixels, as the window last took it.
  virtual int screen_width() const = 0;
  virtual int screen_height() const = 0;

 protected:
  ~ShellWindow() = default;
};

// The devices as the main window holds them: its own channels, the device objects of the model
// rows and the device bar.
class ShellDevices {
 public:
  // The nine channels of the main window, in declaration order.
  enum Channel {
    kKeyboard,
    kKeyboardNotify,
    kWiredMouse,
    kWiredMouseNotify,
    kReceiver,
    kReceiverNotify,
    kPad,
    kHub,
    kHeadsetLight,
    kChannelCount
  };
  virtual HidCommandChannel& channel(Channel c) = 0;
  // The device objects of the model rows, in creation order.
  virtual const std::vector<CZolvarisUSBDevice*>& keyboards() const = 0;
  virtual const std::vector<CZolvarisUSBDevice*>& mice() const = 0;
  virtual const std::vector<CZolvarisUSBDevice*>& pads() const = 0;
  // The rows of the device list.
  virtual std::vector<DeviceIdentity> device_list() const = 0;
  // Entry `index` of the device bar ("device_select_layout"); null when there is none.
  virtual DuiLib::CDeviceOptionUI* DeviceEntry(int index) = 0;
  // The device object of the selected, connected entry of the device bar; null when none.
  virtual CZolvarisUSBDevice* GetSelectedDeviceControl() = 0;
  // Held around every call into the headset audio library.
  virtual std::mutex& headset_library_lock() = 0;
  // The connected models' kinds: any with on-board game modes; the option row of the first of
  // those (else of the last connected model, -1 none, 0 when nothing is connected); every one with
  // on-board game modes; any with, and any without, on-board profiles.
  virtual bool HasHardwareGameModeDevice() const = 0;
  virtual int FindHardwareGameModeModel() const = 0;
  virtual bool AllConnectedHaveHardwareGameModes() const = 0;
  virtual bool FindSoftwareModeModel() const = 0;
  virtual bool FindNonSoftwareModeModel() const = 0;

 protected:
  ~ShellDevices() = default;
};

}  // namespace kavulo
