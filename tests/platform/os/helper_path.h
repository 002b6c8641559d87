#pragma once
#include <string>

#include "platform/core/files.h"

namespace os::test {
// The helper program built beside the test programs.
inline std::string HelperPath() { return kavulo::GetProgramFolder() + "os_helper"; }
}  // namespace os::test
