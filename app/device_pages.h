#pragma once
// What the main window asks of the device pages and the software lighting, and what they may
// use of the main window. The pages subsystem installs its implementation; the one here answers as
// a program without pages.
#include <json/value.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/function_editor.h"
#include "app/game_modes.h"
#include "app/headset_settings.h"
#include "app/main_messages.h"
#include "app/shell_host.h"
#include "device/device_records.h"
#include "device/device_result.h"
#include "device/keyboard_records.h"
#include "device/mouse_records.h"
#include "device/profile_records.h"
#include "platform/core/event.h"

namespace kavulo {

// The device kinds of the software lighting, in the order of their light threads.
enum class LightKind { Keyboard, Mouse, Pad, Hub, Headset, Synchro };
inline constexpr int kLightKindCount = 6;

// The effect steps and players the light loops run.
enum class LightEffect {
  KeyboardBreathingEffect,
  KeyboardStaticEffect,
  KeyboardBlinkEffect,
  KeyboardRippleEffect,
  KeyboardPatternSweepEffect,
  KeyboardColumnWaveEffect,
  KeyboardNeighbourGlowEffect,
  KeyboardSpectrumEffect,
  KeyboardRainbowCycleEffect,
  KeyboardCentreRippleEffect,
  KeyboardPhasedAnimationEffect,
  KeyboardFourColourBreathingEffect,
  KeyboardFourColourBlinkEffect,
  KeyboardLightsOffEffect,
  PlayKeyboardCustomAnimation,
  RunKeyboardLedEffects,
  MouseColourWaveEffect,
  MouseBlinkEffect,
  MouseBreathingEffect,
  MouseStaticEffect,
  MouseFlowEffect,
  MouseSpectrumEffect,
  MouseFourColourBreathingEffect,
  MouseFourColourBlinkEffect,
  MouseLightsOffEffect,
  PlayMouseCustomAnimation,
  RunMouseLedEffects,
  PadBreathingEffect,
  PadStaticEffect,
  PadBlinkEffect,
  PadColourWaveEffect,
  PadSpectrumEffect,
  PadLightsOffEffect,
  PlayPadCustomAnimation,
  HubBreathingEffect,
  HubStaticEffect,
  HubBlinkEffect,
  HubColourWaveEffect,
  HubSpectrumEffect,
  HubLightsOffEffect,
  PlayHubCustomAnimation,
  RunHubLedEffects,
  HeadsetBreathingEffect,
  HeadsetStaticEffect,
  HeadsetBlinkEffect,
  HeadsetSpectrumEffect,
  HeadsetLightsOffEffect,
  PlayHeadsetCustomAnimation,
  SynchroBreathingEffect,
  SynchroStaticEffect,
  SynchroBlinkEffect,
  SynchroSpectrumEffect,
  SynchroLightsOffEffect,
};

// The light loop's wake-up: one event for its thread, and per kind a flag saying the kind asked
// (a key or a settings change), so that one wait serves every kind.
class LightWake {
 public:
  void Wake(LightKind kind) {
    asked_[static_cast<size_t>(kind)].store(true);
    event_.Set();
  }
  void WakeAll() {
    for (auto& a : asked_) a.store(true);
    event_.Set();
  }
  // Whether the kind asked since the last call.
  bool Take(LightKind kind) { return asked_[static_cast<size_t>(kind)].exchange(false); }
  Event& event() { return event_; }

 private:
  Event event_{Event::Reset::Auto};
  std::array<std::atomic<bool>, kLightKindCount> asked_{};
};

// The software light state of one kind, laid out like the kind's profile block head; the light
// threads read the mode (byte 1) and the speed index (byte 3) while the pages write it.
struct SoftLightState {
  static constexpr size_t kModeByte = ProfileHeadByte::kMode, kSpeedByte = ProfileHeadByte::kSpeed;
  std::array<std::atomic<uint8_t>, 21> bytes{};
  // The wake-up a writer gives after it changed the bytes: a light loop with a still effect sleeps
  // until then (or its keep-alive) instead of looking for changes. Set before the loop starts.
  void SetChangeWake(LightWake* wake, LightKind kind) {
    kind_ = kind;
    change_wake_.store(wake);
  }
  void Changed() const {
    if (LightWake* w = change_wake_.load()) w->Wake(kind_);
  }
  uint8_t profile() const { return bytes[ProfileHeadByte::kProfile].load(std::memory_order_relaxed); }
  void SetProfile(uint8_t profile) { bytes[ProfileHeadByte::kProfile].store(profile, std::memory_order_relaxed); }
  uint8_t mode() const { return bytes[kModeByte].load(std::memory_order_relaxed); }
  uint8_t speed() const { return bytes[kSpeedByte].load(std::memory_order_relaxed); }
  // The mode, brightness, speed index, colour cycle and colour of a block's head; the direction
  // stays as it is.
  void TakeLight(const ProfileBlockHead& head) {
    namespace B = ProfileHeadByte;
    bytes[B::kMode] = head.light_mode;
    bytes[B::kBrightness] = head.brightness;
    bytes[B::kSpeed] = head.speed_index;
    bytes[B::kColourCycle] = head.colour_cycle;
    bytes[B::kRed] = head.red;
    bytes[B::kGreen] = head.green;
    bytes[B::kBlue] = head.blue;
    Changed();
  }
  // The speed byte of a block as the device keeps it (2 − index) turned into the index; 8-bit
  // arithmetic, as the block came.
  void TakeDeviceSpeed() {
    bytes[kSpeedByte] = static_cast<uint8_t>(kMaxSpeedIndex - speed());
    Changed();
  }
  // All bytes into the first bytes of a profile-table entry, and back.
  void SaveTo(std::span<uint8_t> entry) const {
    for (size_t i = 0; i < bytes.size() && i < entry.size(); ++i) entry[i] = bytes[i].load();
  }
  void LoadFrom(std::span<const uint8_t> entry) {
    for (size_t i = 0; i < bytes.size() && i < entry.size(); ++i) bytes[i] = entry[i];
    Changed();
  }

 private:
  std::atomic<LightWake*> change_wake_{nullptr};
  LightKind kind_ = LightKind::Keyboard;
};

// The values of the main window's own mouse page.
struct MousePageValues {
  uint8_t pointer_speed = 0;
  int pointer_precision = 0;
  uint8_t scroll_speed = 0;
  uint8_t page_scroll = 0;
  uint8_t double_click = 0;
};

// The device object takes the profile of the game mode shown (DeviceProfileStem) and its colour,
// and loads it; with `refresh_page` its page shows it.
void LoadShownProfile(GameModeView& view, CZolvarisUSBDevice& device, bool refresh_page);

// What the device pages and the software lighting use of the main window.
class PageHost : public virtual ShellWindow, public virtual ShellDevices, public virtual GameModeView {
 public:
  virtual GameModeServices& game_modes() = 0;
  virtual FunctionEditorServices& editor() = 0;
  // Creates the dialog over the main window, hands it its input, centres it (or has `place` put
  // it) and runs it modally as the open modal child (closed with the main window); -1 when its
  // window could not be made.
  virtual int RunModalChild(DuiLib::WindowImplBase& wnd, const char* title, const std::function<void()>& give_input,
                            const std::function<void()>& place = {}) = 0;
  // The light state the light loops run; the lighting-control flag (set while this program
  // drives the devices' lighting).
  virtual SoftLightState& light_state(LightKind kind) = 0;
  virtual int lighting_control() const = 0;
  // Per kind the LED effect entries (keyboard 126, mouse 26, pad 15, hub 12, headset 1; none for
  // synchronised lighting) and the picture's LED buttons (null where the layout has none); the
  // mouse's second row of 8 and the pad's 4 x 8 colour grid.
  virtual std::span<LedEffectEntry> led_effects(LightKind kind) = 0;
  virtual std::span<DuiLib::CControlUI* const> led_buttons(LightKind kind) const = 0;
  virtual std::span<DuiLib::CControlUI* const> mouse_second_row_buttons() const = 0;
  virtual std::span<DuiLib::CControlUI* const> pad_grid_buttons() const = 0;
  // The values of the game mode shown: the mouse and keyboard blocks of the main window's own
  // pages, the mouse page's pointer values, the headset page.
  virtual MouseSettingsImage& mouse_block() = 0;
  virtual KeyboardSettingsImage& keyboard_block() = 0;
  virtual MousePageValues& mouse_page_values() = 0;
  virtual HeadsetSettings& headset_settings() = 0;
  // The headset's virtual 7.1 record, handed to its audio library.
  virtual Virtual71Record& headset_surround() = 0;
  // The keyboard repeat rate (0..31) and repeat-delay index (0..3) last given to the user's input
  // settings or shown by a page.
  virtual int& current_repeat_rate() = 0;
  virtual int& current_repeat_delay() = 0;
  // The copies read through the main window's channels: the mouse's and the pad's
  // configuration, the mouse's key map, the profile entries (the mouse's 0..9, then the pad's).
  virtual const DeviceConfigBlock& mouse_config() const = 0;
  virtual const DeviceConfigBlock& pad_config() const = 0;
  virtual const std::array<uint8_t, 512>& mouse_key_map() const = 0;
  virtual const std::array<uint8_t, 128>& profile_entry(size_t i) const = 0;
  // The mouse's ten profile entries, which its on-board profile writer fills.
  virtual std::span<std::array<uint8_t, 128>> mouse_profile_places() = 0;
  virtual void ReadMouseConfig() = 0;
  virtual void ReadMouseProfile() = 0;
  // A sensor calibration runs.
  virtual bool calibrating() const = 0;
  // The macro names of "krevo_macro.config"; the light names of "krevo_default_light.json"
  // (default and area names of keyboard and mouse); the user's mouse light names (mode − 9).
  virtual const std::vector<std::string>& macro_names() const = 0;
  virtual void LoadMacroNames() = 0;
  virtual const std::vector<std::string>& light_names(int list) const = 0;
  virtual std::vector<std::string>& mouse_custom_light_names() = 0;
  // The mouse's key information list from the key map of on-board profile `profile`.
  virtual void RefreshKeyInfoList(int profile) = 0;
  // 3 while the synchronised-lighting window is closed, 1 while it is open.
  virtual int& synchro_window_state() = 0;

 protected:
  ~PageHost() = default;
};

class DevicePageServices {
 public:
  virtual ~DevicePageServices() = default;
  // Before the first call; the host outlives the service.
  void Attach(PageHost& host) { host_ = &host; }

  // Start-up and page filling.
  virtual void LoadProfilePages() {}
  // The game modes' sequence (every page reloaded from the game mode shown).
  void RefreshAllPages() { host().game_modes().RefreshAllPages(); }
  // Synchronised lighting from the shown profile; 0 when it cannot be read.
  virtual int LoadSynchroLight() { return 0; }
  virtual void ApplyDeviceProfile(int /*page_index*/) {}
  // Game-library mode n into the device of the family with an on-board game-mode library, when
  // n is the selected game-library slot (the game-mode commands call it for a library card).
  virtual void ApplyOnboardGameModeProfile(int /*n*/) {}
  // The tool-tip title and text of the three key-cover buttons ("krevoms_key_0" ... "_2").
  virtual const char* KeyCoverTitle(int /*index*/) { return ""; }
  virtual const char* KeyCoverText(int /*index*/) { return ""; }
  // Every device object of the mouse, mouse-pad and keyboard lists, in that order, takes the flag:
  // the device objects exist also in a program without pages.
  virtual void SetDevicesRedrawPanel(int flag);
  virtual void SetDevicesLightsOn(int flag);
  // Every device object re-reads its profile section and refreshes its page: after the editor
  // renumbered the macros of every profile, no device may write the old numbers back.
  virtual void ReloadDeviceProfiles();
  // Indexes the main window's mouse key map for the mouse page.
  virtual void IndexMouseKeyMap() {}
  // Writes the headset page's values into the shown profile document.
  virtual void SaveHeadsetSettings() {}
  // Device-opened work.
  virtual void ReadKeyboardKeyMap() {}
  virtual void LoadKeyboardLightSettings() {}
  virtual void LoadHeadsetLightSettings() {}
  virtual void ShowKeyboardKeyMap(int /*flag*/) {}
  virtual int WriteKeyboardOnboardProfiles(int /*slot*/, int /*all*/) { return 0; }
  virtual int WriteMouseOnboardProfiles(int /*slot*/, int /*all*/) { return 0; }
  virtual void SyncKeyboardProfileSlot() {}
  // Power and special game mode.
  virtual void PollMouseBattery() {}
  virtual void ShowPadPower() {}
  virtual void ShowMouseBattery() {}
  virtual void ShowCoverInfo(const Json::Value&, int /*special_kind*/) {}
  virtual void UpdateSpecialGameMode(WPARAM /*mode*/, LPARAM /*kind*/) {}
  // Lighting.
  virtual void OnKeySyncMessage(WPARAM /*key*/, LPARAM /*state*/) {}
  virtual void OnSynchroRefresh(WPARAM, LPARAM) {}
  // The kind's frame to its device, from a light loop; the channel's result (kDeviceFrameLater:
  // the wire was still busy, the frame is to be sent again shortly).
  virtual int SendLightFrame(LightKind) { return kDeviceOk; }
  // The kind's frame on its page's previews, on the window's thread.
  virtual void ShowLightPreviews(LightKind) {}
  virtual void RunEffect(LightEffect) {}
  // Whether the kind's per-LED runner has effects to step; while it has none, the kind's light
  // loop may sleep from one effect step to the next.
  virtual bool HasLedEffects(LightKind) { return true; }
  // Whether the kind's user light player has anything to play; while it has not, a kind in a user
  // light mode rests like a still effect.
  virtual bool HasCustomAnimation(LightKind) { return true; }
  // The pause an effect step takes before it computes, ms: the light loop waits it out and then
  // runs the step, whose own pause then does nothing.
  virtual int StepPauseMs(LightEffect) { return 0; }
  virtual void RepaintSynchroLightWindow() {}
  virtual bool HasSynchroLightWindow() { return false; }
  // The headset's audio library: bound at start-up; the light switched off at the end.
  virtual void LoadHeadsetAudioLibrary() {}
  virtual void SwitchHeadsetLightOff() {}
  // Keyboard repeat-delay index 0..3 of the keyboard page.
  virtual int KeyboardRepeatDelayIndex() { return 0; }

  // The light settings of the other kinds, read from the shown profile.
  virtual void LoadMouseLightSettings() {}
  virtual void LoadPadLightSettings() {}
  virtual void LoadHubLightSettings() {}
  // The main window's own keyboard and mouse pages: read from a profile section, shown, saved.
  virtual void ReadKeyboardSystemStages(const Json::Value& /*section*/) {}
  virtual void ShowKeyboardSettings() {}
  virtual void SaveKeyboardSettings() {}
  virtual void ReadMouseStages(const Json::Value& /*section*/) {}
  virtual void ShowMouseSettings() {}
  virtual void SaveMouseSettings() {}
  // A mouse in driver mode: stage level to the sensor and pointer speed, polling-rate factor,
  // sensor DPI stage.
  virtual void ApplyDpiStageValue(int /*stage*/, int /*level*/) {}
  virtual void SetPollingRateScale(int /*option*/) {}
  virtual void SelectSensorDpiStage(int /*stage*/) {}
  virtual void SelectMouseSettingOption(int /*option*/) {}
  // Editors and dialogs the pages open.
  virtual void OpenKeyEditor(int /*key*/) {}
  virtual void OpenDeviceEditor(int /*unused*/) {}
  // Every device object takes the profile the pages show (and the shown card's colour) and
  // reloads it.
  virtual void PushProfileNameToDevices() {}
  virtual void OpenDpiColourDialog(int /*stage*/) {}
  // `state`: the window state of the main window (3 closed, 1 open).
  virtual void OpenSynchroLightWindow(int /*state*/) {}
  // Defaults of the shown profile.
  virtual void RestoreDeviceDefaults() {}
  virtual void ResetMouseProfileToDefault() {}
  virtual void ResetKeyboardProfileToDefault() {}
  virtual void ResetHeadsetProfileToDefault() {}
  // Synchronised lighting: the bar's synchro checks into the profile; the open window's device
  // row locked or unlocked.
  virtual void SaveSynchroFlags() {}
  virtual void LockSynchroDeviceEntry(bool /*lock*/) {}

 protected:
  PageHost& host() const { return *host_; }

 private:
  PageHost* host_ = nullptr;
};

}  // namespace kavulo
