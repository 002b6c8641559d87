#pragma once
// What the main window asks of game modes and the usage advisor: the slot state it keeps, the
// usage model, and the operations of the game-mode subsystem, which installs its own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/main_messages.h"
#include "platform/core/event.h"
#include "platform/ui/window.h"

namespace kavulo {

class CMainWnd;

// The main window's game-mode state.
struct GameModeSlotState {
  int viewed_slot = 0;
  int active_slot = 0;
  int previous_active_slot = 0;
  int library_slot = 0;
  int hardware_count = 0;
  bool game_mode_view = false;
  bool m_bSpecialGm = false;
  bool m_bSpecialGmSelected = false;
  int special_kind = 4;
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

class GameModeServices {
 public:
  virtual ~GameModeServices() = default;
  virtual void BuildGameModePage(CMainWnd&) {}
  virtual void ApplyGameModeSlot(CMainWnd&, WPARAM, LPARAM) {}
  virtual void SelectGameLibraryButton(CMainWnd&, int /*slot*/) {}
  virtual void OnDisplayResolutionChanged(CMainWnd&, WPARAM, LPARAM) {}
  virtual void ShowSceneAdvice(CMainWnd&, WPARAM, LPARAM) {}
  virtual void VigilOxaSenseEvent(CMainWnd&) {}
  virtual void DeleteGameMode(CMainWnd&, DuiLib::CControlUI*) {}
  virtual void AddGameMode(CMainWnd&, DuiLib::CControlUI*) {}
  virtual void EditGameMode(CMainWnd&, DuiLib::CControlUI*) {}
  virtual void SelectGameMode(CMainWnd&, DuiLib::CControlUI*) {}
  // One pass of the foreground-process detection (the thread waits between passes).
  virtual void ProcessDetectionPass(CMainWnd&) {}
  virtual std::unique_ptr<UsageAdvisorWindow> MakeUsageAdvisorWindow() { return nullptr; }
  // The game-mode views of the pages.
  virtual void ShowGameModeSettings(CMainWnd&, const std::string& /*card*/, int /*index*/) {}
  virtual void ShowGameLibrarySettings(CMainWnd&, const std::string& /*card*/, int /*index*/) {}
  virtual void LeaveGameModeView(CMainWnd&) {}
  virtual void SelectGameModeButton(CMainWnd&, int /*slot*/) {}
  virtual void WriteActiveProfileToDevices(CMainWnd&, int /*slot*/) {}
  // A game-mode card's colour swatch, and the LED colour it holds (ARGB).
  virtual void SetCardSwatch(CMainWnd&, DuiLib::CControlUI* /*card*/, bool /*on*/) {}
  virtual uint32_t CardLedColor(CMainWnd&, DuiLib::CControlUI* /*card*/) { return 0; }
};

// The viewed slot as the pages use it: -1 when no game mode is shown; a special mode gives 5
// for kind 0, 6..8 for kinds 1..3 while active, else -1; otherwise the viewed slot when it is a
// hardware slot.
int ViewedGameModeSlot(const GameModeSlotState& s);

}  // namespace kavulo
