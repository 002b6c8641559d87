#pragma once
// The desktop's input settings on an X11 display: key repeat through XKB, pointer speed and
// acceleration through the core pointer control. Wheel lines and double-click time have no X11
// setting of their own (toolkits keep them): those values are kept and recorded only.
#include <memory>

#include "platform/outside/system_input_settings.h"

namespace kavulo {

// Windows' keyboard speed 0..31 as an X repeat interval in milliseconds (about 2.5 to 30 repeats
// a second), and its repeat-delay index 0..3 as a delay (250 to 1000 ms); values beyond the
// ranges are taken at their edge.
int RepeatIntervalMs(int keyboard_speed);
int RepeatDelayMs(int delay_index);
// The pointer speed 1..20 (10 moves as the device does) and the acceleration switch as the core
// pointer control: the factor speed / 10, doubled beyond a threshold of 4 pixels while
// acceleration is on, from the first pixel while it is off.
struct PointerControl {
  int numerator = 0, denominator = 0, threshold = 0;
  bool operator==(const PointerControl&) const = default;
};
PointerControl PointerControlFor(int mouse_speed, bool acceleration);

// The backend on the display `display_name` (null: $DISPLAY), connected when it first applies a
// value, so that a start that changes nothing makes no connection; a display that cannot be
// opened (or lacks the keyboard extension) then keeps the values only (traced).
std::unique_ptr<SystemInputSettings> X11InputSettingsOnFirstUse(const char* display_name);

// The program's backend from now on: the one above on the display the windows show on. Called
// once at start.
void UseDesktopInputSettings(const char* display_name);

}  // namespace kavulo
