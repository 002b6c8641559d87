#include "gamemode/game_mode_services.h"

#include <strings.h>

#include "app/main_wnd.h"
#include "controls/wp_button.h"
#include "device/device_identity.h"
#include "device/device_records.h"
#include "device/input_settings.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "device/mouse_pad_device.h"
#include "device/page_controls.h"
#include "platform/core/trace.h"
#include "platform/ui/ui.h"

namespace kavulo {

namespace {

DuiLib::CWPButton* AsCard(DuiLib::CControlUI* c) {
  return c ? static_cast<DuiLib::CWPButton*>(c->GetInterface("WPButton")) : nullptr;
}

// Double-click time from the page's slider: its maximum gives the shortest time.
constexpr int kDoubleClickBaseMs = 200, kDoubleClickStepMs = 70;

}  // namespace

GameModePage& GameModes::page() {
  if (!page_)
    page_ = folder_ ? std::make_unique<GameModePage>(host(), GameModeStore(*folder_))
                    : std::make_unique<GameModePage>(host());
  return *page_;
}

void GameModes::SetCardSwatch(DuiLib::CControlUI* card, bool on) {
  if (DuiLib::CWPButton* c = AsCard(card)) c->SetShowSwatch(on);
}

uint32_t GameModes::CardLedColor(DuiLib::CControlUI* card) {
  DuiLib::CWPButton* c = AsCard(card);
  return c ? c->GetLedColor() : 0;
}

void GameModes::SelectSlotFromSpecialKind() {
  GameModeSlotState& gm = host().game_mode_state();
  if (gm.special_kind >= 0 && gm.special_kind <= 3) gm.active_slot = 5 + gm.special_kind;
}

void GameModes::SelectGameMode(DuiLib::CControlUI* card) {
  GameModeSlotState& gm = host().game_mode_state();
  if (host().IsSpecialGameModeKind() || !card) return;
  DebugTrace("m_bSpecialGm %d m_bSpecialGmSelected %d", gm.m_bSpecialGm ? 1 : 0, gm.m_bSpecialGmSelected ? 1 : 0);
  const std::string name = card->GetName().str();
  std::string prefix;
  int n = 0;
  if (strcasecmp(name.c_str(), kSpecialCardName) == 0) {
    if (gm.special_kind != 0) return;
    gm.active_slot = 5;
  } else if (SplitIndexedName(name, prefix, n) && strcasecmp(prefix.c_str(), kGameModeCardPrefix) == 0) {
    if (n == gm.active_slot) return;
    if (n >= gm.hardware_count) {
      // A software game mode takes a hardware slot through the game-mode editor.
      AssignSoftwareGameMode(n);
      return;
    }
    gm.active_slot = gm.previous_active_slot = n;
  } else if (strcasecmp(prefix.c_str(), kLibraryCardPrefix) == 0) {
    if (n < 0 || n >= EntryCount(page().store().Read(GameModeListFile::kGameLibrary))) return;
    gm.library_slot = n;
    page().SelectGameLibraryButton();
    host().pages().ApplyOnboardGameModeProfile(n);
  }
  page().SelectGameModeButton(gm.active_slot);
  page().RefreshAllPages();
  WriteActiveProfileToDevices(gm.active_slot);
}

int GameModes::ProcessDetectionPass() {
  std::lock_guard lock(pass_mu_);
  // Without a device that keeps on-board profiles no switch has an effect: the display is not
  // asked until one comes.
  bool can_switch = true;
  if (const os::HWND window = g_MainWindowHandle.load();
      window && os::RunOnWindowThread(window, [&] { can_switch = host().FindSoftwareModeModel(); }) && !can_switch)
    return kUntilDevicesChange;
  if (!foreground_) {
    if (!probe_) probe_ = os::MakeX11ForegroundProbe();
    foreground_ = std::make_unique<ForegroundSwitch>(std::move(probe_), [this](const std::string& path) {
      bool linked = false;
      const os::HWND window = g_MainWindowHandle.load();
      return window && os::RunOnWindowThread(window, [&] { linked = SwitchProfileForProcess(path); }) && linked;
    });
  }
  return foreground_->Pass();
}

bool GameModes::SwitchProfileForProcess(const std::string& path) {
  if (!host().FindSoftwareModeModel() || host().IsSpecialGameModeKind()) return false;
  int apply = -1;
  const bool linked = SwitchSlotForProcess(host().game_mode_state(), page().process_links(), path, &apply);
  if (apply >= 0) {
    page().SelectGameModeButton(apply);
    page().RefreshAllPagesAndDevices();
    WriteActiveProfileToDevices(apply);
  }
  return linked;
}

void GameModes::WriteActiveProfileToDevices(int slot) {
  if (slot < 0 || slot > kMaxProfileNumber) {
    DebugTrace("active profile %d not written", slot);
    return;
  }
  const auto profile = static_cast<uint8_t>(slot);
  // The main window's own devices keep on-board profiles too: they take the slot in force.
  HidCommandChannel& wired = host().channel(ShellDevices::kWiredMouse);
  HidCommandChannel& receiver = host().channel(ShellDevices::kReceiver);
  if (wired.IsOpen())
    WriteActiveProfileIndex(wired, profile);
  else if (receiver.IsOpen() && receiver.QueryLink())
    WriteActiveProfileIndex(receiver, profile);
  for (ShellDevices::Channel c : {ShellDevices::kKeyboard, ShellDevices::kPad, ShellDevices::kHub})
    if (host().channel(c).IsOpen()) WriteActiveProfileIndex(host().channel(c), profile);
  for (const auto* list : {&host().keyboards(), &host().mice(), &host().pads()})
    for (CZolvarisUSBDevice* d : *list)
      WriteActiveProfileIndex(d->command_channel(), d->HasOnboardProfiles() ? profile : 0);
}

// A device that read its active profile keeps what it read in the profile: the document is
// reloaded, its section read again, the device's light and own values stored, and saved.
void GameModes::AdoptReadProfile(CZolvarisUSBDevice& device) {
  auto finish = [&](CBasicProfiledata& data) {
    data.LoadDeviceSection(data.GetProfilePath());
    data.WriteLightInfo(device.GetLightSettings());
  };
  if (auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(&device)) {
    mouse->LoadProfileFiles();
    finish(mouse->profile_data());
    mouse->profile_data().SetActiveStage(mouse->GetCurrentDpiStage());
    mouse->SaveProfile();
  } else if (auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(&device)) {
    keyboard->LoadProfileFiles();
    finish(keyboard->profile_data());
    const std::array<uint32_t, 3> words = keyboard->GetKeySettings();
    keyboard->SetKeySettings(words[0], words[1], words[2]);
    keyboard->SaveProfile();
  } else if (auto* pad = dynamic_cast<CZolvarisMousePadDevice*>(&device)) {
    pad->LoadProfileFiles();
    finish(pad->profile_data());
    pad->SaveProfile();
  }
  device.SetProfileRead(0);
}

void GameModes::ApplyGameModeSlot(WPARAM wparam, LPARAM lparam) {
  GameModeSlotState& gm = host().game_mode_state();
  if (wparam >= static_cast<WPARAM>(std::max(0, gm.hardware_count))) return;
  const int slot = static_cast<int>(wparam);
  const bool onboard = lparam != 0;
  gm.game_mode_view = true;
  if (onboard) {
    gm.active_slot = gm.previous_active_slot = gm.viewed_slot = slot;
    page().SelectGameModeButton(slot);
  } else if (auto* bar = host().FindControl("krevo_bar");
             bar && static_cast<DuiLib::CTabLayoutUI*>(bar->GetInterface("TabLayout")) &&
             static_cast<DuiLib::CTabLayoutUI*>(bar->GetInterface("TabLayout"))->GetCurSel() == 1) {
    // A card's settings are shown: the first game mode becomes the one shown.
    if (DuiLib::CWPButton* first = page().Card(std::string(kGameModeCardPrefix) + "0")) {
      host().SetShownProfileStem(first->GetUserData().str());
      host().SetIndicatorColour(first->GetLedColor());
      gm.viewed_slot = 0;
      gm.game_mode_view = gm.hardware_count > 0;
      gm.m_bSpecialGmSelected = false;
      if (DuiLib::CControlUI* label = host().FindControl("gm_name_label")) label->SetText(first->GetModeName());
    }
  }
  DuiLib::CControlUI* label = host().FindControl("gm_name_label");
  const std::string name = label ? label->GetText().str() : std::string();
  for (CZolvarisUSBDevice* d : host().mice()) {
    if (d->IsDriverMode()) {
      if (!d->IsProfileRead()) continue;
      // The sensor's stage is what changed: stored, and the page shows it; nothing else follows.
      auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(d);
      if (!mouse) continue;
      mouse->LoadProfileFiles();
      mouse->profile_data().SetActiveStage(mouse->GetCurrentDpiStage());
      mouse->SaveProfile();
      mouse->SetProfileRead(0);
      mouse->LoadProfile();
      mouse->RefreshSettingsPage();
      return;
    }
    d->SetProfileName(DeviceProfileStem(host(), *d));
    if (d->IsProfileRead()) AdoptReadProfile(*d);
    if (auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(d)) mouse->SetMacroName(name);
  }
  for (const auto* list : {&host().keyboards(), &host().pads()}) {
    for (CZolvarisUSBDevice* d : *list) {
      d->SetProfileName(DeviceProfileStem(host(), *d));
      if (d->IsProfileRead()) AdoptReadProfile(*d);
    }
  }
  if (gm.mouse_reread_pending) {
    gm.mouse_reread_pending = false;
    host().pages().SaveMouseSettings();
  }
  page().RefreshAllPages();
  if (onboard) WriteActiveProfileToDevices(gm.active_slot);
  if (gm.game_mode_view) host().ShowSoftwareModeDevices(!(host().FindSoftwareModeModel() && gm.viewed_slot >= 1));
  page().EnableRepeatTest(host().IsViewedSlotActive(), false);
  ApplyDesktopSettings();
}

void GameModes::ApplyDesktopSettings() {
  for (CZolvarisUSBDevice* d : host().keyboards()) ApplyDesktopSettingsOf(*d);
  // With several mice the last one applied wins.
  for (CZolvarisUSBDevice* d : host().mice()) ApplyDesktopSettingsOf(*d);
}

void GameModes::ApplyDesktopSettingsOf(CZolvarisUSBDevice& device) {
  if (!device.command_channel().IsOpen()) return;
  if (auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(&device)) {
    SetKeyboardRepeatRate(keyboard->GetRepeatRate());
    SetKeyboardRepeatDelay(keyboard->GetRepeatDelay());
    return;
  }
  auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(&device);
  if (!mouse) return;
  applied_pointer_.pointer_speed = static_cast<uint8_t>(mouse->GetPointerSpeed());
  ApplyMouseSpeedThread(applied_pointer_.pointer_speed * 2 + 2);
  applied_pointer_.pointer_precision = mouse->GetPointerPrecision();
  SetPointerPrecision(applied_pointer_.pointer_precision);
  applied_pointer_.page_scroll = static_cast<uint8_t>(mouse->GetScrollsPage());
  applied_pointer_.scroll_speed = static_cast<uint8_t>(mouse->GetScrollSpeed());
  ApplyWheelLinesThread(applied_pointer_.page_scroll ? -1 : applied_pointer_.scroll_speed + 1);
  applied_pointer_.double_click = static_cast<uint8_t>(mouse->GetDoubleClickSpeed());
  SetDoubleClickTime((mouse->GetDoubleClickMax() - applied_pointer_.double_click) * kDoubleClickStepMs +
                     kDoubleClickBaseMs);
}

void GameModes::ApplyGameLibraryProfile() {
  const std::string name = [&] {
    DuiLib::CControlUI* label = host().FindControl("gm_name_label");
    return label ? label->GetText().str() : std::string();
  }();
  for (CZolvarisUSBDevice* d : host().mice()) {
    auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(d);
    if (!mouse || !mouse->IsDriverMode() || !mouse->IsProfileRead()) continue;
    page().SelectGameLibraryButton();
    mouse->SetProfileName(host().library_profile_stem());
    mouse->LoadProfileFiles();
    mouse->profile_data().LoadDeviceSection(mouse->profile_data().GetProfilePath());
    mouse->profile_data().SetActiveStage(mouse->GetCurrentDpiStage());
    mouse->SetCurrentProfile(1);
    mouse->SaveProfile();
    mouse->SetProfileRead(0);
    mouse->SetMacroName(name);
    mouse->LoadProfile();
    mouse->RefreshSettingsPage();
  }
}

// The game modes and the advisor of this folder take the place of the shell's answers as they land.
std::unique_ptr<GameModeServices> MakeGameModeServices() { return std::make_unique<GameModes>(); }

}  // namespace kavulo
