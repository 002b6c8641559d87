#pragma once
// What the main window asks of game modes and the usage advisor: the slot state it keeps, the
// usage model, the operations of the game-mode subsystem, which installs its own, and what that
// subsystem may use of the main window.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/main_messages.h"
#include "app/shell_host.h"
#include "platform/core/event.h"
#include "platform/ui/window.h"

namespace kavulo {

class CZolvarisUSBDevice;
class DevicePageServices;

// The file in the user data folder whose lock (FileLock) every writer of the game-mode lists holds
// for its read-modify-write, in this process and others.
inline constexpr const char* kGameModeStoreLockFile = "krevo_gm.store";

// The main window's game-mode state. Slots: 0..4 hardware game modes (the on-board profile
// numbers), 5..8 the special kinds 0..3, -1 none.
struct GameModeSlotState {
  int viewed_slot = 0;
  int active_slot = 0;
  int previous_active_slot = 0;
  // The selected game-library entry, and the one whose settings are shown.
  int library_slot = 0;
  int shown_library_slot = 0;
  int hardware_count = 0;
  bool game_mode_view = false;
  bool m_bSpecialGm = false;
  bool m_bSpecialGmSelected = false;
  int special_kind = 4;
  // Set when the mouse profile is read again on request; the next profile adoption saves the
  // mouse page.
  bool mouse_reread_pending = false;
};

// The usage model: whether the advisor is on, its sense flags and the configured time.
class UsageAdvisor {
 public:
  static constexpr int kSenseFlagCount = 5;
  static constexpr int kNightStartHour = 22, kNightStartMinute = 0, kNightEndHour = 8, kNightEndMinute = 0;
  void SetActivated(bool on) { activated_ = on; }
  void SetStarted(bool on) { started_ = on; }
  bool SetSenseFlag(int index, bool on);
  bool SetTime(int hour, int minute);
  bool IsActivated() const { return activated_; }
  bool IsStarted() const { return started_; }
  bool GetSenseFlag(int index) const { return index >= 0 && index < kSenseFlagCount && sense_[index]; }
  int hour() const { return hour_; }
  int minute() const { return minute_; }

 private:
  bool activated_ = false;
  bool started_ = false;
  std::array<bool, kSenseFlagCount> sense_{};
  int hour_ = 18;
  int minute_ = 0;
};

// The usage-advisor window.
class UsageAdvisorWindow : public DuiLib::WindowImplBase {
 public:
  virtual void SetPromptMode(int mode, int ui_dpi, int rows) = 0;
};

// The game-mode state as the main window keeps it, for the pages and the game modes.
class GameModeView {
 public:
  virtual GameModeSlotState& game_mode_state() = 0;
  // -1 when no game mode is shown; see ViewedGameModeSlot.
  virtual int GetViewedGameModeSlot() const = 0;
  // The pages show a game mode's profile.
  virtual bool IsGameModeActive() const = 0;
  // The game mode shown is the one in use on the devices.
  virtual bool IsViewedSlotActive() const = 0;
  // `m_bSpecialGm` and a special kind 1..3.
  virtual bool IsSpecialGameModeKind() const = 0;
  // The profile stems ("<stem>.json" in the user data folder) of the game mode shown, of the
  // game-library card shown and of the first hardware card.
  virtual const std::string& shown_profile_stem() const = 0;
  virtual void SetShownProfileStem(std::string stem) = 0;
  virtual const std::string& library_profile_stem() const = 0;
  virtual void SetLibraryProfileStem(std::string stem) = 0;
  virtual const std::string& first_card_stem() const = 0;
  virtual void SetFirstCardStem(std::string stem) = 0;
  // A game-library card is shown instead of a game mode.
  virtual bool library_view() const = 0;
  virtual void SetLibraryView(bool on) = 0;
  // The LED colour of the game mode shown (ARGB).
  virtual uint32_t indicator_colour() const = 0;
  virtual void SetIndicatorColour(uint32_t argb) = 0;
  virtual UsageAdvisor& usage_advisor() = 0;

 protected:
  ~GameModeView() = default;
};

// The profile stem a device object loads for the game mode shown: the shown game-library entry's
// for a mouse in driver mode; the first hardware game mode's for a device without on-board
// profiles while a later hardware game mode is shown (such a device keeps one profile); else the
// shown game mode's.
std::string DeviceProfileStem(GameModeView& view, const CZolvarisUSBDevice& device);

// What the game modes and the usage advisor use of the main window.
class GameModeHost : public virtual ShellWindow, public virtual ShellDevices, public virtual GameModeView {
 public:
  virtual DevicePageServices& pages() = 0;
  // The macro names of "krevo_macro.config"; the mouse's key information list from the key map of
  // on-board profile `profile`.
  virtual void LoadMacroNames() = 0;
  virtual void RefreshKeyInfoList(int profile) = 0;
  // The game-mode view tabs by the connected models (the game library only for models with
  // on-board game modes); `synchro_window` also locks or unlocks the open synchronised-lighting
  // window's device row.
  virtual void UpdateGameModeTabs(bool synchro_window) = 0;
  // Bar filters of the game-mode views: `all` false keeps only the models with on-board profiles
  // in the bar; `only` keeps only the first model with on-board game modes.
  virtual void ShowSoftwareModeDevices(bool all) = 0;
  virtual void ShowHardwareGameModeDevices(bool only) = 0;
  // WM_CLOSE to every open child window, the game-mode editor among them.
  virtual void CloseChildWindows() = 0;
  // The game-mode editor's window while it runs, so that the main window can close it.
  virtual void SetGameModeEditor(os::HWND window) = 0;
  virtual void PlaceOnMonitor() = 0;
  // The window's "windowinit" handling has ended.
  virtual bool init_done() const = 0;

 protected:
  ~GameModeHost() = default;
};

class GameModeServices {
 public:
  virtual ~GameModeServices() = default;
  // Before the first call; the host outlives the service.
  void Attach(GameModeHost& host) { host_ = &host; }

  virtual void BuildGameModePage() {}
  virtual void ApplyGameModeSlot(WPARAM, LPARAM) {}
  virtual void SelectGameLibraryButton(int /*slot*/) {}
  // Every settings page reloaded from the game mode shown; the second also every device object.
  virtual void RefreshAllPages() {}
  virtual void RefreshAllPagesAndDevices() {}
  // The special kind's slot (5 + kind) becomes the active one.
  virtual void SelectSlotFromSpecialKind() {}
  // A profile read in the game-library view: the mice in driver mode adopt the selected entry's.
  virtual void ApplyGameLibraryProfile() {}
  virtual void OnDisplayResolutionChanged(WPARAM, LPARAM) {}
  virtual void ShowSceneAdvice(WPARAM, LPARAM) {}
  virtual void VigilOxaSenseEvent() {}
  virtual void DeleteGameMode(DuiLib::CControlUI*) {}
  virtual void AddGameMode(DuiLib::CControlUI*) {}
  virtual void EditGameMode(DuiLib::CControlUI*) {}
  virtual void SelectGameMode(DuiLib::CControlUI*) {}
  // What a detection pass returns instead of a pause: nothing can switch until the devices change.
  static constexpr int kUntilDevicesChange = -2;
  // One pass of the foreground-process detection; returns the pause before the next in ms, -1
  // when there is no next, kUntilDevicesChange to rest until a device comes or goes.
  virtual int ProcessDetectionPass() { return -1; }
  virtual std::unique_ptr<UsageAdvisorWindow> MakeUsageAdvisorWindow() { return nullptr; }
  // The game-mode views of the pages.
  virtual void ShowGameModeSettings(const std::string& /*card*/, int /*index*/) {}
  virtual void ShowGameLibrarySettings(const std::string& /*card*/, int /*index*/) {}
  virtual void LeaveGameModeView() {}
  virtual void SelectGameModeButton(int /*slot*/) {}
  virtual void WriteActiveProfileToDevices(int /*slot*/) {}
  // "gamemodeinfo"[i]."game_uuid" of the hardware game modes (i = 0 .. hardware count − 1) of
  // the game-mode list as the game-mode page last loaded it; none without game modes.
  virtual std::vector<std::string> HardwareGameModeStems() { return {}; }
  // A game-mode card's colour swatch, and the LED colour it holds (ARGB).
  virtual void SetCardSwatch(DuiLib::CControlUI* /*card*/, bool /*on*/) {}
  virtual uint32_t CardLedColor(DuiLib::CControlUI* /*card*/) { return 0; }

 protected:
  GameModeHost& host() const { return *host_; }

 private:
  GameModeHost* host_ = nullptr;
};

// The viewed slot as the pages use it: -1 when no game mode is shown; a special mode shown gives
// 5 for kind 0, 6..8 for kinds 1..3 while that slot is active, else -1; otherwise the viewed
// slot when it is a hardware slot.
int ViewedGameModeSlot(const GameModeSlotState& s);
// The game mode shown is the one in force on the devices.
bool ViewedSlotActive(const GameModeSlotState& s);
// A device reports on-board profile p in force: a special slot (5 and up) is shown as none, a
// hardware slot as itself, and it becomes the active slot; false (nothing changed) for a slot
// that is neither.
bool FollowDeviceProfile(GameModeSlotState& s, int p);

}  // namespace kavulo
