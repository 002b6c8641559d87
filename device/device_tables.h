#pragma once
// The constant tables of the supported devices, built during static initialisation (before any
// window) and never changed. Not for use from other static initialisers.
#include <array>
#include <cstddef>
#include <cstdint>

#include "device/device_identity.h"
#include "device/update_info.h"

namespace kavulo {

inline constexpr size_t kHidInterfaceCount = 27;
inline constexpr size_t kDeviceOptionCount = 14;
inline constexpr size_t kFirmwareCatalogueCount = 15;

// Which HID collections to open and what they are. Rows 0..8 are the main window's own channels,
// rows above 8 belong to models with their own device page.
extern const std::array<DeviceIdentity, kHidInterfaceCount> HidInterfaceTable;

// A model without a row in the power-switch layout: two values in use, both meaning none.
inline constexpr int kNoPowerPage = -1;
inline constexpr int kNoPowerPageOther = -2;

// One entry of the device bar; its key is (vendor id, product id, type, sub type).
struct DeviceOptionRow {
  const char* option_layout = "XML\\CustomControlXML\\DeviceOption.xml";
  const char* option_group = "tab_header_device";
  const char* power_page_name = "krevo_device_power_switch";
  const char* model_name = "";  // shown as it stands, leading blanks included
  int tab_page = 0;
  int power_page = kNoPowerPage;
  int profile_section = 0;
  int vendor_id = 0;
  int product_id = 0;
  int device_type = DeviceTypeNone;
  int sub_type = kSubTypeCommand;
};
extern const std::array<DeviceOptionRow, kDeviceOptionCount> DeviceOptionTable;
// Rows 0..4 are the fixed kinds (mouse, keyboard, pad, headset, hub); the models follow.
inline constexpr size_t kFirstModelOptionRow = 5;

inline constexpr int kNoSelectedLed = -1;

// How the device page of option row i is built.
struct DeviceKindRow {
  int led_count = 0;
  int key_count = 0;
  int show_power = 0;
  int selected_led = kNoSelectedLed;  // mice only
  int onboard_profiles = 0;
  int onboard_game_modes = 0;
  const char* page_layout = "";
  const char* config_name = "krevo_light";
};
extern const std::array<DeviceKindRow, kDeviceOptionCount> DeviceKindTable;

// The updatable components; current versions are filled in by the update check on its copies.
extern const std::array<UpdateInfo, kFirmwareCatalogueCount> FirmwareCatalogue;

// The first option row with these four values, or -1.
int FindOptionRow(int vendor_id, int product_id, int device_type, int sub_type);

}  // namespace kavulo
