#include "installer/driver_installer.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>

#include "device/hid_device_access.h"
#include "device/usb_ids.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/os/instance.h"
#include "platform/os/process.h"
#include "platform/outside/device_console.h"

namespace kavulo {

TemplateResources PellomarResources() {
  return {"Pellomar", "Hello World!", "PELLOMAR", "Pellomar Version 1.0", false};
}

std::vector<std::vector<std::string>> DeviceConsoleCommands() {
  char mouse_collection[64];
  std::snprintf(mouse_collection, sizeof mouse_collection, "HID\\Vid_%04X&Pid_%04X&Col03", kVirtualDeviceVendorId,
                kVirtualDeviceProductId);
  return {{"install", "KRVHid.inf", "{C3BF46B7-AECF-4628-B748-25B93E654F32}\\HID_DEVICE"},
          {"update", "KRVHidMouFiltr.inf", mouse_collection}};
}

int CountVendorCollections() {
  HidDeviceAccess access;
  int count = 0;
  if (access.BeginEnumeration()) {
    while (const char* path = access.NextPath()) {
      if (!access.Open(path, 0, 0, 0, 0)) continue;
      const auto& ids = access.attributes();
      if (ids.vendor_id == kVirtualDeviceVendorId && ids.product_id == kVirtualDeviceProductId &&
          access.usage_page() == kVendorCollectionUsagePage && access.usage() == kVendorCollectionUsage)
        ++count;
      access.Close();
    }
  }
  access.FreePathList();
  return count;
}

void InstallDevicePackages(Event& stop) {
  const std::string folder = GetProgramFolder();
  const std::string tool = folder + outside::kDeviceConsoleToolName;
  for (const auto& args : DeviceConsoleCommands()) {
    os::StartedProcess started;
    if (!os::StartProcess(tool, args, {.hidden = true, .working_directory = folder}, &started)) continue;
    int code = 0;
    // Without a time-out, as the tool takes the time it needs, but in slices that watch the stop.
    while (!os::WaitForProcess(started.pid, 100, &code)) {
      if (stop.IsSet()) return;
      if (kill(started.pid, 0) != 0 && errno == ESRCH) break;  // gone, and reaped elsewhere
    }
    DebugTrace("devcon %s ended with %d", args[0].c_str(), code);
  }
}

void EnsureDriversInstalled(Event& stop, os::HWND main_window) {
  if (CountVendorCollections() < 1) InstallDevicePackages(stop);
  EndTemplateProgram(main_window);
}

int RunDriverInstaller() {
  bool another = false;
  // Held until the program ends. A lock that cannot be made at all does not stop the install.
  auto lock = os::InstanceLock::Create(kInstallerLockName, &another);
  if (another) return 0;
  return RunTemplateProgram(PellomarResources(), "EnsureDriversInstalled", EnsureDriversInstalled);
}

}  // namespace kavulo
