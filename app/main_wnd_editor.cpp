// The device function editor opened from the device pictures: a click on one key or LED, or a
// rubber band over a picture; afterwards the main window re-reads and re-applies what the editor
// may have changed in the shown profile.
#include "app/main_wnd.h"
#include "app/msg_wnd.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "device/mouse_pad_device.h"
#include "device/profile_data.h"

namespace kavulo {
namespace {

// The editor's pages.
constexpr int kKeysPage = 1, kLightingPage = 2;
constexpr int kKeyboardLeds = 126, kMouseLeds = 26, kPadLeds = 15, kHubLeds = 12, kHeadsetLeds = 1;
// The left mouse button as a key assignment (type 16, b1 1, b2 0).
constexpr unsigned kLeftButton = 0x100100;

const Json::Value& DeviceSection(const Json::Value& profile, size_t i) {
  return JsonAt(JsonArray(profile, ProfileJson::kDevice), i);
}

std::vector<uint8_t> AllSelected(int leds) { return std::vector<uint8_t>(static_cast<size_t>(leds), 1); }

bool InPicture(int n, int count) { return n >= 0 && n < count; }

}  // namespace

bool HasOtherLeftButtonKey(const Json::Value& section, int k) {
  const Json::Value& keys = JsonArray(section, ProfileJson::kKeyList);
  auto holds_left = [&keys](Json::ArrayIndex i) {
    return JsonUInt(JsonAt(keys, i), ProfileJson::kAssignment) == kLeftButton;
  };
  if (k < 0 || !holds_left(static_cast<Json::ArrayIndex>(k))) return true;
  for (Json::ArrayIndex i = 0; i < keys.size(); ++i)
    if (i != static_cast<Json::ArrayIndex>(k) && holds_left(i)) return true;
  return false;
}

bool CMainWnd::HasOtherLeftButtonKey(const Json::Value& section, int k) {
  return kavulo::HasOtherLeftButtonKey(section, k);
}

void CMainWnd::SendSettingEvent(WPARAM code) {
  if (code != 0) os::SendMessage(m_hWnd, WM_MAIN_SETTING_EVENT_MSG, code, 0);
}

int CMainWnd::SelectedProfileDeviceIndex() {
  CZolvarisUSBDevice* device = GetSelectedDeviceControl();
  if (auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(device)) return mouse->profile_data().GetDeviceIndex();
  if (auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(device)) return keyboard->profile_data().GetDeviceIndex();
  if (auto* pad = dynamic_cast<CZolvarisMousePadDevice*>(device)) return pad->profile_data().GetDeviceIndex();
  return -1;
}

CMainWnd::DeviceEditorRun CMainWnd::LaunchDeviceEditor(const std::vector<uint8_t>& selection, int feature_mask,
                                                       int key_index, int kind,
                                                       const std::function<bool(const Json::Value&)>& admit) {
  DeviceEditorRun run;
  run.path = UserProfilePath(m_sGmProfileStem);
  if (run.path.empty()) return run;
  run.profile = ReadJsonFile(run.path);
  if (run.profile.isNull()) return run;
  if (admit && !admit(run.profile)) return run;
  auto editor = m_services.editor->MakeDeviceFunctionEditor();
  if (!editor) return run;
  const int result = RunModalChild(*editor, "DeviceSetWnd", m_hModalChild, [&] {
    editor->SetDeviceInfo(selection, static_cast<int>(selection.size()), feature_mask, run.profile, run.path,
                          static_cast<uint16_t>(key_index), kind, m_nUiDpi);
    if (kind == kKindMouse) editor->SetDpiShiftRange(kMainPageDpiRange);
  });
  if (result < 0) return run;
  run.opened = true;
  run.result = result;
  run.files_changed = editor->IsGameModeFilesChanged();
  return run;
}

void CMainWnd::AfterKeyboardKeyEdit(const DeviceEditorRun& run) {
  const Json::Value profile = ReadJsonFile(run.path);
  if (profile.isNull()) return;
  DevicePageServices& pages = *m_services.pages;
  // A macro deleted in the editor renumbered the game-mode files even when it was cancelled.
  const bool applied = run.result == 1 || run.files_changed;
  if (applied) {
    pages.LoadKeyboardLightSettings();
    if (run.files_changed) {
      pages.ReloadDeviceProfiles();
      pages.WriteKeyboardOnboardProfiles(0, 1);
    } else if (IsGameModeActive() && GetViewedGameModeSlot() != -1)
      pages.WriteKeyboardOnboardProfiles(GetViewedGameModeSlot(), 0);
  }
  pages.ReadKeyboardSystemStages(DeviceSection(profile, 0));
  pages.ShowKeyboardSettings();
  LoadMacroNames();
  pages.ShowKeyboardKeyMap(0);
  if (applied) SendSettingEvent(0x30002);
}

void CMainWnd::AfterMouseKeyEdit(const DeviceEditorRun& run) {
  const Json::Value profile = ReadJsonFile(run.path);
  if (profile.isNull()) return;
  DevicePageServices& pages = *m_services.pages;
  if (run.result == 1 || run.files_changed) {
    if (run.files_changed) {
      pages.ReloadDeviceProfiles();
      pages.WriteMouseOnboardProfiles(0, 0);
    } else if (IsGameModeActive()) {
      if (GetViewedGameModeSlot() != -1) pages.WriteMouseOnboardProfiles(GetViewedGameModeSlot(), 0);
      SendSettingEvent(0x30001);
    }
  }
  pages.ReadMouseStages(DeviceSection(profile, 1));
  pages.ShowMouseSettings();
  LoadMacroNames();
  RefreshKeyInfoList(0);
}

void CMainWnd::AfterMouseLightEdit() {
  m_services.pages->LoadMouseLightSettings();
  ScheduleMouseStateSend();
  RefreshKeyInfoList(0);
}

void CMainWnd::AfterKeyboardLightEdit(const DeviceEditorRun& run) {
  DevicePageServices& pages = *m_services.pages;
  pages.LoadKeyboardLightSettings();
  SendKeyboardBlock();
  // The profile as it was before the editor: the editor changes no system stages.
  pages.ReadKeyboardSystemStages(DeviceSection(run.profile, 0));
  pages.ShowKeyboardSettings();
  pages.ShowKeyboardKeyMap(0);
}

bool CMainWnd::AnyMouseSynchro() { return channel(kWiredMouse).IsSynchro() || channel(kReceiver).IsSynchro(); }

// The index comes from the button's name: one outside the picture stands for no key or LED.
void CMainWnd::OnKeyboardKeyClick(const ControlEvent& e) {
  if (!InPicture(e.index, kKeyboardLeds)) return;
  const DeviceEditorRun run = LaunchDeviceEditor(AllSelected(kKeyboardLeds), kKeysPage, e.index, kKindKeyboard);
  if (run.opened) AfterKeyboardKeyEdit(run);
}

void CMainWnd::OnMouseKeyClick(const ControlEvent& e) {
  const int n = e.index;
  // The editor takes a 16-bit key index.
  if (!InPicture(n, 0x10000)) return;
  // The last key with the left-button function keeps it.
  const auto keeps_left_button = [this, n](const Json::Value& profile) {
    if (HasOtherLeftButtonKey(DeviceSection(profile, 1), n)) return true;
    ShowMessageBox(m_hWnd, "", "message_text_6", m_nUiDpi, true, 0);
    return false;
  };
  const DeviceEditorRun run = LaunchDeviceEditor(AllSelected(kMouseLeds), kKeysPage, n, kKindMouse, keeps_left_button);
  if (run.opened) AfterMouseKeyEdit(run);
}

void CMainWnd::OnMouseLedClick(const ControlEvent& e) {
  if (AnyMouseSynchro() || !InPicture(e.index, kMouseLeds)) return;
  if (LaunchDeviceEditor(AllSelected(kMouseLeds), kLightingPage, e.index, kKindMouse).result != 1) return;
  AfterMouseLightEdit();
  SendSettingEvent(0x50001);
}

void CMainWnd::OnHubLedClick(const ControlEvent& e) {
  if (!InPicture(e.index, kHubLeds)) return;
  std::vector<uint8_t> selection(kHubLeds, 0);
  selection[static_cast<size_t>(e.index)] = 1;
  if (LaunchDeviceEditor(selection, kLightingPage, e.index, kKindHub).result == 1)
    m_services.pages->LoadHubLightSettings();
}

void CMainWnd::OnPictureBand(const ControlEvent& e) {
  if (m_nLightingControl.load() == 0) return;
  // The pictures of the main window's own pages, by the editor kind their routes name.
  enum class Synchro { None, Mouse, Keyboard };
  struct Picture {
    int kind;
    Synchro guard;
    const char* button_prefix;  // null: every key button
    int leds;
    bool whole_device;
    WPARAM event;
  };
  static constexpr Picture kPictures[] = {
      {kKindMouse, Synchro::Mouse, "krevoms_dkey_", kMouseLeds, true, 0x50001},
      {kKindKeyboard, Synchro::Keyboard, "krevokb_key_", kKeyboardLeds, true, 0x50002},
      {kKindHub, Synchro::None, "krevohub_key_", kHubLeds, false, 0x50005},
      {kKindPad, Synchro::None, nullptr, kPadLeds, false, 0x50003},
      {kKindHeadset, Synchro::None, "krevoheadset_dkey_", kHeadsetLeds, false, 0x50004},
  };
  const Picture* picture = nullptr;
  for (const Picture& p : kPictures)
    if (p.kind == e.arg) picture = &p;
  if (!picture) return;
  if (picture->guard == Synchro::Mouse && AnyMouseSynchro()) return;
  if (picture->guard == Synchro::Keyboard && channel(kKeyboard).IsSynchro()) return;

  int key_index = 0;
  std::vector<uint8_t> selection =
      CollectLedSelection(Find(e.name.c_str()), picture->leds, !picture->whole_device, nullptr, &key_index,
                          {.prefix = picture->button_prefix, .user_data_too = false});
  if (selection.empty()) return;
  // The mouse pad and the headset are lit as a whole.
  if (picture->kind == kKindPad) {
    selection = AllSelected(kPadLeds);
    key_index = 0;
  } else if (picture->kind == kKindHeadset) {
    selection = AllSelected(kHeadsetLeds);
  }
  const DeviceEditorRun run = LaunchDeviceEditor(selection, kLightingPage, key_index, picture->kind);
  if (run.result != 1) return;
  DevicePageServices& pages = *m_services.pages;
  switch (picture->kind) {
    case kKindMouse:
      AfterMouseLightEdit();
      break;
    case kKindKeyboard:
      AfterKeyboardLightEdit(run);
      break;
    case kKindHub:
      pages.LoadHubLightSettings();
      break;
    case kKindPad:
      pages.LoadPadLightSettings();
      break;
    default:
      pages.LoadHeadsetLightSettings();
      break;
  }
  SendSettingEvent(picture->event);
}

}  // namespace kavulo
