#pragma once
// Subsystem 3's side of its seam: what the program installs as the main window's device pages
// and software lighting.
#include <memory>

#include "app/device_pages.h"

namespace kavulo {

std::unique_ptr<DevicePageServices> MakePageServices();

}  // namespace kavulo
