#include "cloud/cloud_services.h"

namespace kavulo {

// The cloud, update and settings windows of this folder take the place of the shell's answers as
// they land.
std::unique_ptr<CloudUpdateServices> MakeCloudServices() { return std::make_unique<CloudUpdateServices>(); }

}  // namespace kavulo
