#pragma once
// Zentoria, the restore daemon: waits until the configuration program has ended, however it
// ended, then puts the mouse's registers, the mouse filter's button map and its speed factor back
// to their defaults, and ends.
#include <array>

#include "platform/core/event.h"
#include "skeleton/template_window.h"

namespace kavulo {

// What the restore writes, in this order.
struct DaemonRegisterDefaults {
  struct Stage {
    int colour;     // colour index 0-15
    int dpi_level;  // 5-bit level
  };
  // Step 1: per stage the colour, then the DPI level.
  static constexpr std::array<Stage, 5> kStages = {{{8, 4}, {4, 7}, {14, 11}, {11, 15}, {0, 20}}};
  // Step 2: the five buttons' function codes (all keep); step 3: the speed factor.
  static constexpr int kButtonFunction = 0;
  static constexpr double kSpeedFactor = 1.0;
  // Steps 4 to 8; step 9 finishes the register session. The rate factor is not touched.
  static constexpr int kKeyTable9 = 0, kKeyTableA = 1, kKeyTableB = 10, kKeyTableC = 9, kLightMode = 1;
};

// The daemon's resources.
TemplateResources ZentoriaResources();

// Opens the mouse filter and the HID filter and writes the defaults. Without the mouse filter
// nothing at all is written: where nobody serves it, at once (true); where it is served but takes
// no connection, both opens are tried again every second until the mouse filter opens (true) or
// `stop` is set (false). Without the HID filter the register steps fail quietly and the button
// map and speed factor are still restored. No step is retried.
bool RestoreDeviceDefaults(Event& stop);

// The watchdog thread: polls the configuration program's instance lock once a second; when
// nobody holds it, restores and closes the main window (the program then ends with 0). Returns
// without restoring (or without finishing the tries) when `stop` is set first.
void DaemonWatchdog(Event& stop, os::HWND main_window);

// The program entry; returns the exit code.
int RunRestoreDaemon();

}  // namespace kavulo
