#pragma once
// Subsystem 4's side of its seam: what the program installs as the device function editor and
// its dialogs.
#include <memory>

#include "app/function_editor.h"

namespace kavulo {

std::unique_ptr<FunctionEditorServices> MakeEditorServices();

}  // namespace kavulo
