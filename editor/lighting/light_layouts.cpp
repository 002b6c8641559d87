#include "editor/lighting/light_layouts.h"

#include <algorithm>
#include <initializer_list>

#include "device/device_identity.h"
#include "device/light_files.h"
#include "platform/ui/ui.h"

namespace kavulo {

using namespace DuiLib;

namespace {

constexpr unsigned E = kGroupEffect, M = kGroupCycle, B = kGroupColours, P = kGroupPalette, L = kGroupBrightness,
                   S = kGroupSpeed, D = kGroupDirection, C = kGroupMode, R = kGroupRepeat;
constexpr unsigned kFull = E | M | B | P | L | S | C | R;
constexpr unsigned kStatic = E | B | P | L | C | R;
constexpr unsigned kDirectional = kAllGroups;
constexpr unsigned kDirectionalNoCycle = E | B | P | L | S | D | C | R;
constexpr unsigned kSweep = E | B | P | L | S | C | R;
constexpr unsigned kNoColour = E | L | S | C | R;
constexpr unsigned kOff = 0;

// One row of a kind's table: the numbers that take a pattern.
struct PatternRow {
  unsigned pattern;
  std::initializer_list<int> numbers;
};

unsigned Lookup(std::initializer_list<PatternRow> table, int number) {
  for (const PatternRow& row : table)
    if (std::find(row.numbers.begin(), row.numbers.end(), number) != row.numbers.end()) return row.pattern;
  return kOff;
}

constexpr const char* kControls[3][9] = {
    {"default_lighteffect_layout", "default_7Color", "default_colorbutton_layout", "default_colorpallet_layout",
     "default_light_layout", "default_speed_layout", "default_light_fx_layout", nullptr, nullptr},
    {"custom_lighteffect_layout", "7color", "custom_colorbutton_layout", "custom_colorpallet_layout",
     "custom_light_layout", "custom_speed_layout", "light_fx_combo", "light_mode_combo", "light_loop_combo"},
    {"area_lighteffect_layout", "area_7Color", "area_colorbutton_layout", "area_colorpallet_layout",
     "area_light_layout", "area_speed_layout", nullptr, nullptr, nullptr},
};

}  // namespace

const char* LightGroupControl(LightFamily family, LightGroup group) {
  const unsigned bit = static_cast<unsigned>(group);
  for (int i = 0; i < 9; ++i)
    if (bit == 1u << i) return kControls[static_cast<int>(family)][i];
  return nullptr;
}

int DefaultLightGroups(int kind, int n) {
  switch (kind) {
    case DeviceTypeKeyboard:
      return static_cast<int>(Lookup(
          {{kFull, {0, 2, 3, 6, 9, 10, 14}}, {kStatic, {1}}, {kDirectional, {4, 5, 15}}, {kNoColour, {7, 8, 11, 12}}},
          n));
    case DeviceTypeMouse:
      return static_cast<int>(
          Lookup({{kFull, {1, 2}}, {kStatic, {3}}, {kDirectional, {0, 4}}, {kNoColour, {5, 6, 7}}}, n));
    case DeviceTypePad:
      return static_cast<int>(
          Lookup({{kFull, {0, 2}}, {kStatic, {1}}, {kDirectional, {3, 6, 7}}, {kNoColour, {4}}}, n));
    case DeviceTypeHeadset:
      return static_cast<int>(Lookup({{kFull, {0, 2}}, {kStatic, {1}}, {kNoColour, {3}}}, n));
    case DeviceTypeHub:
      return static_cast<int>(Lookup({{kFull, {0, 2}}, {kStatic, {1}}, {kDirectional, {3}}, {kNoColour, {4}}}, n));
    default:
      return -1;
  }
}

int CustomLightGroups(int kind, int mode) {
  switch (kind) {
    case DeviceTypeKeyboard:
      return static_cast<int>(Lookup({{kFull, {0, 2}},
                                      {kStatic, {1}},
                                      {kSweep, {3}},
                                      {kDirectional, {4}},
                                      {kDirectionalNoCycle, {5}},
                                      {kNoColour, {6}}},
                                     mode));
    case DeviceTypeMouse:
      return static_cast<int>(
          Lookup({{kFull, {0, 2}}, {kStatic, {1}}, {kDirectional, {3, 4}}, {kNoColour, {5}}}, mode));
    // The hub plays five step modes like the pad (3 a colour wave, 4 a spectrum); the headset
    // four, its mode 3 a spectrum.
    case DeviceTypePad:
    case DeviceTypeHub:
      return static_cast<int>(Lookup({{kFull, {0, 2}}, {kStatic, {1}}, {kDirectional, {3}}, {kNoColour, {4}}}, mode));
    case DeviceTypeHeadset:
      return static_cast<int>(Lookup({{kFull, {0, 2}}, {kStatic, {1}}, {kNoColour, {3}}}, mode));
    default:
      return -1;
  }
}

int AreaLightGroups(int kind, int n) {
  switch (kind) {
    case DeviceTypeKeyboard:
      return static_cast<int>(Lookup({{kFull, {0, 2, 3}}, {kStatic, {1}}, {kNoColour, {4}}}, n));
    case DeviceTypeMouse:
    case DeviceTypePad:
    case DeviceTypeHeadset:
    case DeviceTypeHub:
      return static_cast<int>(Lookup({{kFull, {0, 2}}, {kStatic, {1}}, {kNoColour, {3}}}, n));
    default:
      return -1;
  }
}

void LightLayoutSwitch::Apply(LightFamily family, unsigned on) {
  for (int i = 0; i < 9; ++i) {
    const char* name = kControls[static_cast<int>(family)][i];
    if (!name) continue;
    if (CControlUI* c = pm_.FindControl(name)) c->SetEnabled((on & 1u << i) != 0);
  }
}

void LightLayoutSwitch::SetComboTexts(const char* first_key, const char* second_key) {
  CControlUI* c = pm_.FindControl("default_light_fx_combo");
  auto* combo = c ? static_cast<CComboUI*>(c->GetInterface("Combo")) : nullptr;
  if (!combo) return;
  const char* keys[] = {first_key, second_key};
  for (int i = 0; i < 2; ++i)
    if (CControlUI* entry = combo->GetItemAt(i)) {
      entry->SetResourceText(true);
      entry->SetText(keys[i]);
    }
}

void LightLayoutSwitch::SwitchDefaultLightLayout(int kind, int number, int device_index, bool driver_mode) {
  int groups = DefaultLightGroups(kind, number);
  if (groups < 0) return;
  Apply(LightFamily::Default, E);
  if (kind == DeviceTypeKeyboard) {
    if (device_index == 11) direction_hidden_ = true;
    SetComboTexts(number == 15 ? "light_set_up_to_down_text" : "light_set_left_to_right_text",
                  number == 15 ? "light_set_down_to_up_text" : "light_set_right_to_left_text");
  }
  if (kind == DeviceTypeMouse) {
    direction_hidden_ = true;
    if (driver_mode) groups = static_cast<int>(E);
  }
  Apply(LightFamily::Default, static_cast<unsigned>(groups));
  if (direction_hidden_)
    if (CControlUI* d = pm_.FindControl("default_light_fx_layout")) d->SetVisible(false);
}

void LightLayoutSwitch::SwitchCustomLightLayout(int kind, int mode) {
  const int groups = CustomLightGroups(kind, mode);
  if (groups >= 0) Apply(LightFamily::Custom, static_cast<unsigned>(groups));
}

void LightLayoutSwitch::SwitchAreaLightLayout(int kind, int number) {
  const int groups = AreaLightGroups(kind, number);
  if (groups < 0) return;
  Apply(LightFamily::Area, static_cast<unsigned>(groups));
  if (kind != DeviceTypeKeyboard) return;
  int speed = -1;
  if (number == 0 || number == 2 || number == 4) speed = SpeedSliderPosition(0);
  if (number == 3) speed = SpeedSliderPosition(2);
  if (speed < 0) return;
  if (CControlUI* c = pm_.FindControl("area_speed_slider"))
    if (auto* slider = static_cast<CSliderUI*>(c->GetInterface("Slider"))) slider->SetValue(speed);
}

}  // namespace kavulo
