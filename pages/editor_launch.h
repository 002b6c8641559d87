#pragma once
// The device pages' editors: the function editor for one key or for a device's lighting, and
// the value-key picker of some mice. The editors only change files; afterwards the device, its
// page and, while a game mode is shown, the device's memory are made to follow them.
#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/device_pages.h"

namespace kavulo {

class CZolvarisUSBDevice;

class EditorLaunch {
 public:
  // `pages` applies profiles to devices; both outlive the launcher.
  EditorLaunch(PageHost& host, DevicePageServices& pages) : host_(host), pages_(pages) {}

  void OpenKeyEditor(int key);
  void OpenDeviceEditor();
  void PushProfileNameToDevices();

  // The key-value list a mouse model's value keys choose from (0 for the models without one).
  static int KeyValueListOf(uint16_t product_id);

 private:
  // What an editor is handed about the selected device.
  struct Target {
    CZolvarisUSBDevice* device = nullptr;
    uint16_t product_id = 0;
    int kind = 0;  // DeviceType, a receiver's mouse counted as a mouse
    int section = 0;
    int led_count = 0;
    bool driver_mode = false;
    std::string path;
    Json::Value profile;
  };
  // The selected device and its profile as the pages show it; false (nothing to edit) without a
  // device or a readable profile.
  bool TakeTarget(Target& t);
  void RunValueKeyPicker(const Target& t, int key);
  int RunDeviceEditor(const Target& t, const std::vector<uint8_t>& selection, int mask, int key, bool* files_changed);
  bool ShowsGameModeProfile();

  PageHost& host_;
  DevicePageServices& pages_;
};

}  // namespace kavulo
