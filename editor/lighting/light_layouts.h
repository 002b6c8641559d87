#pragma once
// Which setting groups of the editor's lighting tab take input for an effect: a static effect has
// no speed, a spectrum no colour, only wave-like effects a direction. A disabled group stays
// visible.
#include <cstdint>

namespace DuiLib {
class CPaintManagerUI;
}

namespace kavulo {

// The settings of a built-in effect of the whole device, the controls of a custom effect's step,
// and the settings of an area effect.
enum class LightFamily { Default, Custom, Area };

// Setting groups as bits.
enum LightGroup : unsigned {
  kGroupEffect = 1u << 0,      // E
  kGroupCycle = 1u << 1,       // M: colour cycle check box
  kGroupColours = 1u << 2,     // B: colour buttons
  kGroupPalette = 1u << 3,     // P
  kGroupBrightness = 1u << 4,  // L
  kGroupSpeed = 1u << 5,       // S
  kGroupDirection = 1u << 6,   // D
  kGroupMode = 1u << 7,        // C: step mode
  kGroupRepeat = 1u << 8,      // R
};
inline constexpr unsigned kAllGroups = (1u << 9) - 1;

// The control of a group in a family, or null when the family has none.
const char* LightGroupControl(LightFamily family, LightGroup group);

// The groups enabled for an effect number of a device kind (DeviceType 1..5); nullopt-like -1
// for a kind the switch does not handle (nothing is changed then).
int DefaultLightGroups(int kind, int number);
int CustomLightGroups(int kind, int mode);
int AreaLightGroups(int kind, int number);

// Applies the switches to the editor's controls.
class LightLayoutSwitch {
 public:
  explicit LightLayoutSwitch(DuiLib::CPaintManagerUI& pm) : pm_(pm) {}
  // `device_index` 11 hides the keyboard's direction for good; `driver_mode` leaves a mouse only
  // its effect list.
  void SwitchDefaultLightLayout(int kind, int number, int device_index, bool driver_mode);
  void SwitchCustomLightLayout(int kind, int mode);
  void SwitchAreaLightLayout(int kind, int number);

 private:
  void Apply(LightFamily family, unsigned on);
  void SetComboTexts(const char* first_key, const char* second_key);
  DuiLib::CPaintManagerUI& pm_;
  bool direction_hidden_ = false;
};

}  // namespace kavulo
