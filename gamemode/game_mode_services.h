#pragma once
// Subsystem 5's side of its seam: what the program installs as the game modes and the usage
// advisor.
#include <memory>
#include <mutex>
#include <optional>

#include "app/device_pages.h"
#include "app/game_modes.h"
#include "gamemode/foreground_switch.h"
#include "gamemode/game_mode_page.h"
#include "gamemode/gm_edit_wnd.h"

namespace kavulo {

class GameModes : public GameModeServices {
 public:
  GameModes() = default;
  // The store's files in `folder` instead of the user data folder.
  explicit GameModes(std::string folder) : folder_(std::move(folder)) {}

  // The page (Part of the game-mode page).
  void BuildGameModePage() override { page().BuildGameModePage(); }
  void SelectGameModeButton(int slot) override { page().SelectGameModeButton(slot); }
  void SelectGameLibraryButton(int) override { page().SelectGameLibraryButton(); }
  void ShowGameModeSettings(const std::string& card, int n) override { page().ShowGameModeSettings(card, n); }
  void ShowGameLibrarySettings(const std::string& card, int n) override { page().ShowGameLibrarySettings(card, n); }
  void LeaveGameModeView() override { page().LeaveGameModeView(); }
  void RefreshAllPages() override { page().RefreshAllPages(); }
  void RefreshAllPagesAndDevices() override { page().RefreshAllPagesAndDevices(); }
  std::vector<std::string> HardwareGameModeStems() override { return page().HardwareGameModeStems(); }
  void SetCardSwatch(DuiLib::CControlUI* card, bool on) override;
  uint32_t CardLedColor(DuiLib::CControlUI* card) override;

  // The state: the slot in force written to the devices, a profile a device reports adopted.
  void WriteActiveProfileToDevices(int slot) override;
  void ApplyGameModeSlot(WPARAM slot, LPARAM onboard) override;
  void ApplyGameLibraryProfile() override;
  void SelectSlotFromSpecialKind() override;
  // A card's picture zone makes its game mode the one in force.
  void SelectGameMode(DuiLib::CControlUI* card) override;
  // The zones of adding, editing and removing a game mode.
  void AddGameMode(DuiLib::CControlUI* card) override;
  void EditGameMode(DuiLib::CControlUI* card) override;
  void DeleteGameMode(DuiLib::CControlUI* card) override;

  // The program in front, on the detection thread; the switch itself runs on the window's.
  int ProcessDetectionPass() override;
  // The probe the passes ask (the X11 one unless given before the first pass).
  void SetForegroundProbe(std::unique_ptr<os::ForegroundProbe> probe) { probe_ = std::move(probe); }
  // On the window's thread: whether `path` is a hardware game mode's program; switches to it, or
  // back to the slot it replaced.
  bool SwitchProfileForProcess(const std::string& path);

  GameModePage& page();

 private:
  void AdoptReadProfile(CZolvarisUSBDevice& device);
  void ApplyDesktopSettings();
  // The keyboard's repeat or the mouse's pointer values to the desktop.
  void ApplyDesktopSettingsOf(CZolvarisUSBDevice& device);
  // The game-mode editor, modally over the main window, on the list as stored; `prepare` runs
  // before it is shown. Its modal result.
  int RunEditor(CGMEditWnd& editor, int edit, int index, GameModeListFile file, bool software_allowed,
                bool slot_devices, const std::function<void(CGMEditWnd&)>& prepare);
  bool StorePlacement(GameModeListFile file, const CGMEditWnd& editor);
  void Relayout();
  // The shown game mode's profile to every connected model of the bar; with `desktop` also its
  // desktop settings while that game mode is in force.
  void ApplyToConnectedDevices(bool desktop);
  // The editor's assignment of software game mode n to a hardware slot.
  void AssignSoftwareGameMode(int n);
  std::optional<std::string> folder_;
  std::unique_ptr<GameModePage> page_;
  // One pass at a time, whoever runs it.
  std::mutex pass_mu_;
  std::unique_ptr<os::ForegroundProbe> probe_;
  std::unique_ptr<ForegroundSwitch> foreground_;
  // The mouse page's values the desktop was last given.
  MousePageValues applied_pointer_;
};

std::unique_ptr<GameModeServices> MakeGameModeServices();

}  // namespace kavulo
