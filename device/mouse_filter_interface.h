#pragma once
// The mouse filter driver's control interface as the device layer uses it: the driver's own
// interface header (ButtonMapEntry, I/O control codes) and the control device's user-mode name.
#include "interface/moufiltr_interface.h"

inline constexpr const char kMouseFilterDeviceName[] = MOUFILTR_USER_DEVICE_NAME;
