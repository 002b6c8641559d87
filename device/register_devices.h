#pragma once
// The device classes, known to the control factory by their class names.
namespace kavulo {

// Registers the device controls with the control factory; start-up calls it once beside the
// custom controls.
void RegisterDeviceControls();

}  // namespace kavulo
