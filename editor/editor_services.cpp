#include "editor/editor_services.h"

namespace kavulo {

// The editor windows of this folder take the place of the shell's answers as they land.
std::unique_ptr<FunctionEditorServices> MakeEditorServices() { return std::make_unique<FunctionEditorServices>(); }

}  // namespace kavulo
