#include "pages/editor_launch.h"

#include <algorithm>

#include "app/data_folders.h"
#include "app/msg_wnd.h"
#include "device/device_tables.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/mouse_device.h"
#include "device/usb_ids.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

// The editor's feature mask.
constexpr int kKeysAndMacros = 1, kLighting = 2;
// The first value key of the mice with key-value lists, and where their value keys go on.
constexpr int kFirstValueKey = 13, kLastValueKey = 15, kMoreValueKeys = 20;
// The key whose editor of the V21QN mouse also edits the whole mouse's lighting.
constexpr int kV21QNLightKey = 2;

bool IsValueKey(int key) { return (key >= kFirstValueKey && key <= kLastValueKey) || key >= kMoreValueKeys; }

}  // namespace

int EditorLaunch::KeyValueListOf(uint16_t product_id) {
  switch (product_id) {
    case kProductIdV23QN:
      return 1;
    case kProductIdV24QN:
      return 2;
    default:
      return 0;  // V21QN's list, and the first list for a model that has none of its own
  }
}

bool EditorLaunch::ShowsGameModeProfile() { return host_.IsGameModeActive() && host_.GetViewedGameModeSlot() != -1; }

bool EditorLaunch::TakeTarget(Target& t) {
  t.device = host_.GetSelectedDeviceControl();
  if (!t.device) return false;
  const DeviceIdentity id = t.device->GetIdentity();
  t.product_id = id.product_id;
  const int type = t.device->GetDeviceType();
  t.kind = type == DeviceTypeReceiverMouse ? DeviceTypeMouse : type;
  // The device's own row: models without ids of their own would find a generic row by them.
  int row = t.device->GetPageIndex();
  if (row < 0 || static_cast<size_t>(row) >= DeviceOptionTable.size())
    row = FindOptionRow(id.vendor_id, id.product_id, type, t.device->GetSubType());
  t.section = row < 0 ? 0 : DeviceOptionTable[static_cast<size_t>(row)].profile_section;
  t.led_count = std::max(t.device->GetLedCount(), 0);
  t.driver_mode = t.device->IsDriverMode();
  const std::string& stem = t.driver_mode ? host_.library_profile_stem() : host_.shown_profile_stem();
  // The stem comes from data: only a plain file name is read.
  if (!IsSafeFileName(stem + ".json")) {
    DebugTrace("profile \"%s\" is no plain file name; no editor opens", stem.c_str());
    return false;
  }
  t.path = GetUserDataFolder(host_.main_window()) + stem + ".json";
  t.profile = ReadJsonFile(t.path);
  return !t.profile.isNull();
}

void EditorLaunch::OpenKeyEditor(int key) {
  if (key < 0 || key > 0xFFFF) return;
  Target t;
  CZolvarisUSBDevice* device = host_.GetSelectedDeviceControl();
  auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(device);
  // The driver-mode key handling learns which filter table the key belongs to.
  if (mouse) mouse->SetEditedKey(key);
  if (!TakeTarget(t)) return;
  if (mouse &&
      !HasOtherLeftButtonKey(JsonAt(JsonArray(t.profile, ProfileJson::kDevice), static_cast<size_t>(t.section)), key)) {
    ShowMessageBox(host_.main_window(), "", "message_text_6", host_.ui_dpi(), true, 0);
    return;
  }
  int mask = kKeysAndMacros;
  std::vector<uint8_t> selection(static_cast<size_t>(t.led_count), 0);
  HidCommandChannel& channel = t.device->command_channel();
  if (t.kind == DeviceTypeKeyboard && t.product_id == kProductIdT607 && host_.lighting_control() && channel.IsOpen() &&
      !channel.IsSynchro()) {
    mask |= kLighting;
    if (key < t.led_count) selection[static_cast<size_t>(key)] = 1;
  }
  if (mouse && IsValueKey(key)) {
    RunValueKeyPicker(t, key);
    return;
  }
  if (mouse && t.product_id == kProductIdV21QN && key == kV21QNLightKey) {
    mask |= kLighting;
    selection.assign(selection.size(), 1);
  }
  bool files_changed = false;
  const int result = RunDeviceEditor(t, selection, mask, key, &files_changed);
  if (result < 0) return;
  if (ReadJsonFile(t.path).isNull()) return;
  if (result != 1 && !files_changed) return;
  host_.LoadMacroNames();
  if (files_changed) {
    pages_.ReloadDeviceProfiles();
  } else {
    t.device->LoadProfile();
    t.device->RefreshSettingsPage();
  }
  if (ShowsGameModeProfile()) {
    if (host_.library_view())
      pages_.ApplyOnboardGameModeProfile(host_.game_mode_state().shown_library_slot);
    else
      pages_.ApplyDeviceProfile(t.device->GetPageIndex());
  }
  if (mask & kLighting) t.device->LoadLightingFromProfile();
}

void EditorLaunch::RunValueKeyPicker(const Target& t, int key) {
  auto picker = host_.editor().MakeKeyFunctionPicker(key, t.path, KeyValueListOf(t.product_id));
  if (!picker) return;
  const int result = host_.RunModalChild(*picker, "KeySetWnd", [&] { picker->SetDpi(host_.ui_dpi()); });
  if (result != 1) return;
  const Json::Value profile = ReadJsonFile(t.path);
  if (profile.isNull()) return;
  auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(t.device);
  if (!mouse) return;
  const GameModeSlotState& gm = host_.game_mode_state();
  if (host_.IsGameModeActive() && gm.shown_library_slot == gm.library_slot)
    mouse->SelectDriverKeyTable(JsonInt(profile, "KeyIndex") - kFirstValueKey, JsonInt(profile, "KeyValueIndex"));
  mouse->BuildKeyInfoList();
}

int EditorLaunch::RunDeviceEditor(const Target& t, const std::vector<uint8_t>& selection, int mask, int key,
                                  bool* files_changed) {
  auto editor = host_.editor().MakeDeviceFunctionEditor();
  if (!editor) return -1;
  const int result = host_.RunModalChild(*editor, "DeviceSetWnd", [&] {
    editor->SetDeviceInfoIndexed(selection, mask, t.profile, t.path, static_cast<uint16_t>(key), t.kind, t.section,
                                 host_.ui_dpi());
    editor->SetDriverModeFlag(t.driver_mode);
    if (t.kind == DeviceTypeMouse) editor->SetDpiShiftRange(kDevicePageDpiRange);
  });
  if (files_changed) *files_changed = result >= 0 && editor->IsGameModeFilesChanged();
  return result;
}

void EditorLaunch::OpenDeviceEditor() {
  CZolvarisUSBDevice* device = host_.GetSelectedDeviceControl();
  if (!device) return;
  // A device in synchronised lighting takes its light from there.
  if (device->command_channel().IsOpen() && device->command_channel().IsSynchro()) return;
  Target t;
  if (!TakeTarget(t)) return;
  const std::vector<uint8_t> every_led(static_cast<size_t>(t.led_count), 1);
  if (RunDeviceEditor(t, every_led, kLighting, 0, nullptr) != 1) return;
  device->LoadProfile();
  device->RefreshSettingsPage();
  if (ShowsGameModeProfile()) {
    const GameModeSlotState& gm = host_.game_mode_state();
    device->WriteProfileSettings(host_.GetViewedGameModeSlot(), gm.active_slot, gm.hardware_count, host_.screen_width(),
                                 host_.screen_height());
  }
  device->LoadLightingFromProfile();
}

void EditorLaunch::PushProfileNameToDevices() {
  const GameModeSlotState& gm = host_.game_mode_state();
  for (const auto* list : {&host_.pads(), &host_.mice(), &host_.keyboards()})
    for (CZolvarisUSBDevice* device : *list) {
      std::string name = host_.shown_profile_stem();
      auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(device);
      if (mouse && mouse->IsDriverMode())
        name = host_.library_profile_stem();
      else if (host_.IsGameModeActive() && !device->HasOnboardProfiles() && gm.viewed_slot > 0)
        name = host_.first_card_stem();
      device->SetProfileName(name);
      device->SetIndicatorColour(host_.indicator_colour());
      device->LoadProfile();
      device->RefreshSettingsPage();
    }
}

}  // namespace kavulo
