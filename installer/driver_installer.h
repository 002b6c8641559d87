#pragma once
// Pellomar, the driver installer: when no vendor collection of the virtual HID device is present,
// runs the device console tool from the program's folder to install the virtual device's package
// and to put the mouse filter package on the device's third collection. One copy at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "skeleton/template_window.h"

namespace kavulo {

inline constexpr char kInstallerLockName[] = "PellomarQvdMutex";
inline constexpr uint16_t kVendorCollectionUsagePage = 0xFF00;
inline constexpr uint16_t kVendorCollectionUsage = 1;

TemplateResources PellomarResources();

// The two runs of the tool, in order, each an argument list (no command interpreter).
std::vector<std::vector<std::string>> DeviceConsoleCommands();

// Present collections of the virtual device with the vendor usage page and usage. Each is
// opened for queries only, so no read access to the device is needed.
int CountVendorCollections();

// Runs both commands from the program's folder, each waited for; a run that cannot start is
// skipped. Leaves (without ending the tool) when `stop` is set.
void InstallDevicePackages(Event& stop);

// The worker: counts, installs when nothing was found, then closes the main window.
void EnsureDriversInstalled(Event& stop, os::HWND main_window);

// The program entry; returns the exit code (0, also when another copy runs).
int RunDriverInstaller();

}  // namespace kavulo
