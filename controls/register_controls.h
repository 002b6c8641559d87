#pragma once
// The program's own controls, known to the control factory by their class names.
namespace DuiLib {

// Registers every control of this folder with the control factory; start-up calls it once
// before the first layout is built. Registering again does no harm.
void RegisterCustomControls();

}  // namespace DuiLib
