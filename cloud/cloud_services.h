#pragma once
// Subsystem 6's side of its seam: what the program installs as cloud sharing, the updates and
// the settings window.
#include <memory>

#include "app/cloud_updates.h"

namespace kavulo {

std::unique_ptr<CloudUpdateServices> MakeCloudServices();

}  // namespace kavulo
