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

// One entry of the device bar; its key is (vendor id, product id, type, sub type).
struct DeviceOptionRow {
  const char* option_layout;
  const char* option_group;
  const char* power_page_name;
  const char* model_name;  // shown as it stands, leading blanks included
  int tab_page;
  int power_page;  // -1 and -2: none
  int profile_section;
  int vendor_id;
  int product_id;
  int device_type;
  int sub_type;
};
extern const std::array<DeviceOptionRow, kDeviceOptionCount> DeviceOptionTable;

// How the device page of option row i is built.
struct DeviceKindRow {
  int led_count;
  int key_count;
  int show_power;
  int selected_led;  // -1 none; mice only
  int onboard_profiles;
  int onboard_game_modes;
  const char* page_layout;
  const char* config_name;
};
extern const std::array<DeviceKindRow, kDeviceOptionCount> DeviceKindTable;

// The updatable components; current versions are filled in by the update check on its copies.
extern const std::array<UpdateInfo, kFirmwareCatalogueCount> FirmwareCatalogue;

// The first option row with these four values, or -1.
int FindOptionRow(int vendor_id, int product_id, int device_type, int sub_type);

}  // namespace kavulo
