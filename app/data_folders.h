#pragma once
// The program's two data folders: the read-only defaults beside the program and the user's own.
#include <string>

#include "platform/core/files.h"
#include "platform/os/window.h"

namespace kavulo {

// The user data folder (created when missing), with a trailing separator. The owner window is
// the one asking; it changes nothing here.
std::string GetUserDataFolder(os::HWND owner);

}  // namespace kavulo
