// Opening the filter drivers' control devices by name (the window-system layer's device calls).
#include "device/hid_filter_control.h"
#include "device/input_filter_control.h"
#include "platform/core/trace.h"
#include "platform/outside/filter_driver_interface.h"

namespace kavulo {

namespace {
std::unique_ptr<os::DeviceFile> OpenByName(const char* name, uint32_t* error_out = nullptr) {
  uint32_t error = 0;
  auto device = os::DeviceFile::Open(name, os::GENERIC_READ | os::GENERIC_WRITE, 0, &error);
  if (!device) DebugTrace("%s open failed: %u", name, error);
  if (error_out) *error_out = error;
  return device;
}
}  // namespace

bool InputFilterControl::OpenMouseFilter(uint32_t* error) {
  mouse_filter_ = OpenByName(kMouseFilterDeviceName, error);
  return mouse_filter_ != nullptr;
}

bool InputFilterControl::OpenKeyboardFilter() {
  keyboard_filter_ = OpenByName(outside::kKeyboardFilterDeviceName);
  return keyboard_filter_ != nullptr;
}
bool HidFilterControl::OpenDevice() {
  uint32_t error = 0;
  auto device = os::DeviceFile::Open(outside::kHidFilterDeviceName, os::GENERIC_READ | os::GENERIC_WRITE, 0, &error);
  if (!device) {
    DebugTrace("HidFiltr_Zol open failed: %u", error);
    return false;
  }
  SetDevice(std::move(device));
  return true;
}

}  // namespace kavulo
