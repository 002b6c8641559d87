#include "pages/page_services.h"

namespace kavulo {

// The pages and the lighting of this folder take the place of the shell's answers as they land.
std::unique_ptr<DevicePageServices> MakePageServices() { return std::make_unique<DevicePageServices>(); }

}  // namespace kavulo
