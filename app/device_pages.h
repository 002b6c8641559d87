#pragma once
// What the main window asks of the device pages and the software lighting. The pages
// subsystem installs its implementation; the one here answers as a program without pages.
#include <json/value.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "app/main_messages.h"

namespace kavulo {

class CMainWnd;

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

// The software light state of one kind, laid out like the kind's profile block head; the light
// threads read the mode (byte 1) and the speed index (byte 3) while the pages write it.
struct SoftLightState {
  static constexpr size_t kModeByte = 1, kSpeedByte = 3;
  std::array<std::atomic<uint8_t>, 21> bytes{};
  uint8_t mode() const { return bytes[kModeByte].load(std::memory_order_relaxed); }
  uint8_t speed() const { return bytes[kSpeedByte].load(std::memory_order_relaxed); }
};

class DevicePageServices {
 public:
  virtual ~DevicePageServices() = default;
  // Start-up and page filling.
  virtual void LoadProfilePages(CMainWnd&) {}
  virtual void RefreshAllPages(CMainWnd&) {}
  virtual void ApplyDeviceProfile(CMainWnd&, int /*page_index*/) {}
  // The tool-tip title and text of the three key-cover buttons ("krevoms_key_0" ... "_2").
  virtual const char* KeyCoverTitle(int /*index*/) { return ""; }
  virtual const char* KeyCoverText(int /*index*/) { return ""; }
  // Every device object of the mouse, mouse-pad and keyboard lists, in that order, takes the flag:
  // the device objects exist also in a program without pages.
  virtual void SetDevicesRedrawPanel(CMainWnd&, int flag);
  virtual void SetDevicesLightsOn(CMainWnd&, int flag);
  // Indexes the main window's mouse key map for the mouse page.
  virtual void IndexMouseKeyMap(CMainWnd&) {}
  // Writes the headset page's values into the shown profile document.
  virtual void SaveHeadsetSettings(CMainWnd&) {}
  // Device-opened work.
  virtual void ReadKeyboardKeyMap(CMainWnd&) {}
  virtual void LoadKeyboardLightSettings(CMainWnd&) {}
  virtual void LoadHeadsetLightSettings(CMainWnd&) {}
  virtual void ShowKeyboardKeyMap(CMainWnd&, int /*flag*/) {}
  virtual int WriteKeyboardOnboardProfiles(CMainWnd&, int /*slot*/, int /*all*/) { return 0; }
  virtual int WriteMouseOnboardProfiles(CMainWnd&, int /*slot*/, int /*all*/) { return 0; }
  virtual void SyncKeyboardProfileSlot(CMainWnd&) {}
  // Power and special game mode.
  virtual void PollMouseBattery(CMainWnd&) {}
  virtual void ShowPadPower(CMainWnd&) {}
  virtual void ShowMouseBattery(CMainWnd&) {}
  virtual void ShowCoverInfo(CMainWnd&, const Json::Value&, int /*special_kind*/) {}
  virtual void UpdateSpecialGameMode(CMainWnd&, WPARAM /*mode*/, LPARAM /*kind*/) {}
  // Lighting.
  virtual void OnKeySyncMessage(CMainWnd&, WPARAM /*key*/, LPARAM /*state*/) {}
  virtual void OnSynchroRefresh(CMainWnd&, WPARAM, LPARAM) {}
  virtual void SendLightFrame(CMainWnd&, LightKind) {}
  virtual void RunEffect(CMainWnd&, LightEffect) {}
  // Whether the kind's per-LED runner has effects to step; while it has none, the kind's light
  // loop may sleep from one effect step to the next.
  virtual bool HasLedEffects(CMainWnd&, LightKind) { return true; }
  virtual void RepaintSynchroLightWindow(CMainWnd&) {}
  virtual bool HasSynchroLightWindow(CMainWnd&) { return false; }
  // The headset's audio library: bound at start-up; the light switched off at the end.
  virtual void LoadHeadsetAudioLibrary(CMainWnd&) {}
  virtual void SwitchHeadsetLightOff(CMainWnd&) {}
  // Keyboard repeat-delay index 0..3 of the keyboard page.
  virtual int KeyboardRepeatDelayIndex(CMainWnd&) { return 0; }

  // The light settings of the other kinds, read from the shown profile.
  virtual void LoadMouseLightSettings(CMainWnd&) {}
  virtual void LoadPadLightSettings(CMainWnd&) {}
  virtual void LoadHubLightSettings(CMainWnd&) {}
  // The main window's own keyboard and mouse pages: read from a profile section, shown, saved.
  virtual void ReadKeyboardSystemStages(CMainWnd&, const Json::Value& /*section*/) {}
  virtual void ShowKeyboardSettings(CMainWnd&) {}
  virtual void SaveKeyboardSettings(CMainWnd&) {}
  virtual void ReadMouseStages(CMainWnd&, const Json::Value& /*section*/) {}
  virtual void ShowMouseSettings(CMainWnd&) {}
  virtual void SaveMouseSettings(CMainWnd&) {}
  // A mouse in driver mode: stage level to the sensor and pointer speed, polling-rate factor,
  // sensor DPI stage.
  virtual void ApplyDpiStageValue(CMainWnd&, int /*stage*/, int /*level*/) {}
  virtual void SetPollingRateScale(CMainWnd&, int /*option*/) {}
  virtual void SelectSensorDpiStage(CMainWnd&, int /*stage*/) {}
  virtual void SelectMouseSettingOption(CMainWnd&, int /*option*/) {}
  // Editors and dialogs the pages open.
  virtual void OpenKeyEditor(CMainWnd&, int /*key*/) {}
  virtual void OpenDeviceEditor(CMainWnd&, int /*unused*/) {}
  virtual void OpenDpiColourDialog(CMainWnd&, int /*stage*/) {}
  // `state`: the window state of the main window (3 closed, 1 open).
  virtual void OpenSynchroLightWindow(CMainWnd&, int /*state*/) {}
  // Defaults of the shown profile.
  virtual void RestoreDeviceDefaults(CMainWnd&) {}
  virtual void ResetMouseProfileToDefault(CMainWnd&) {}
  virtual void ResetKeyboardProfileToDefault(CMainWnd&) {}
  virtual void ResetHeadsetProfileToDefault(CMainWnd&) {}
  // Synchronised lighting: the bar's synchro checks into the profile; the open window's device
  // row locked or unlocked.
  virtual void SaveSynchroFlags(CMainWnd&) {}
  virtual void LockSynchroDeviceEntry(CMainWnd&, bool /*lock*/) {}
};

}  // namespace kavulo
