#pragma once
// One attached keyboard: its key and light maps, profile block, key assignments and macros on
// the device, its lighting (the keyboard's own effects, the per-LED effects and the custom
// animation), its threads, and the settings page it is the control of.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/keyboard_lighting.h"
#include "device/keyboard_protocol.h"
#include "device/keyboard_records.h"
#include "device/led_effects.h"
#include "device/profile_data.h"
#include "device/usb_device.h"

namespace DuiLib {
class CLabelUI;
class CRichEditUI;
class CSliderUI;
class CButtonUI;
class CControlUI;
}  // namespace DuiLib

namespace kavulo {

class CZolvarisKeyboardDevice : public CZolvarisUSBDevice {
 public:
  static constexpr int kProfileChangedDelayMs = 100;
  static constexpr int kFirstCustomMode = 16;

  explicit CZolvarisKeyboardDevice(hid::HidBackend* backend = nullptr);
  ~CZolvarisKeyboardDevice() override;

  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;

  // The device interface.
  void BindPageControls() override;
  int LoadLightingFromProfile() override;
  void SendLightFrame() override;
  void InitialiseDevice() override;
  void ReadActiveProfile() override;
  void RefreshPowerStatus() override;
  int LoadProfile() override;
  void RefreshSettingsPage() override;
  void LoadDefaultProfile() override;
  // Results are the device's: 1 written, 0 with nothing sent (channel closed, table unknown), a
  // negative device result when a chunk was refused.
  int WriteKeyAssignments(int profile, const std::vector<KeyListRecord>& assignments) override;
  int ResendKeyAssignments(int profile) override;
  int UploadMacros(const std::vector<int>& macros) override;
  int WriteProfileSettings(int profile_slot, int active_slot, int game_mode_count, int screen_width,
                           int screen_height) override;
  void LoadLibraryNames() override;

  // The keyboard's own slots.
  virtual void BindKeyboardControls();
  virtual void ResetEffectState();
  virtual void LightMatrixKeys();
  virtual void SpreadMatrix();
  virtual void OnKeyNotification(int code, int event);
  virtual void OnKeyEvent(int key, int event);
  virtual void ColumnWaveEffect();
  virtual void RowWaveEffect();
  virtual void StartRippleAtKey(int key, int event);
  virtual void RippleEffect();
  virtual void PatternSweepEffect();
  virtual void SetKeyHoldState(int key, int event);
  virtual void KeyHoldFadeEffect();
  virtual void NeighbourGlowKeyEvent(int key, int event);
  virtual bool IsNeighbourHeld(int column, int row, int key);
  virtual void InitRainbowOffsets();
  virtual void RainbowCycleEffect();
  virtual void InitCentreRipple();
  virtual void CentreRippleEffect();
  virtual void PhasedAnimationEffect();

  // Device.
  int ReadDeviceTables();
  void BuildKeyLedMaps();
  int ReadProfileBlock(int* profile);
  int ReadPowerBlock();
  int MacrosFit(const std::vector<int>& macros);
  // A block in the device's form into on-board profile `profile` (0 without on-board profiles).
  // Results are the device's: 1 written, 0 with the channel closed, -201 for a profile outside
  // 0..255 (nothing sent), another negative device result when the device refused it.
  int WriteProfileBlock(int profile, const KeyboardProfileBlock& block);
  void LoadProfileFiles();
  bool SaveProfile();
  // Repeat rate | delay index << 16, 6-key | polling index << 16, W-key | Win-lock << 16; kept in
  // the profile's "SystemStages" (written to the file by SaveProfile).
  void SetKeySettings(uint32_t word0, uint32_t word1, uint32_t word2);
  std::array<uint32_t, 3> GetKeySettings() const;

  // Lighting.
  void RunLedEffects();
  void ClearKeyStates();
  // One light-thread pass: the mode's effect when its ticks are due (the custom animation on
  // every pass for a mode outside the table), then the per-LED effects.
  void LightPass(int& ticks);

  // The page.
  void BuildKeyLayout(int variant);
  void UpdateKeyTooltip(int key, const std::string& text);
  void RefreshKeyAssignmentTips();
  void SelectPollingRate(int n);
  void SetWinLockOption(int flag);
  int IsWinLockOption();
  void SetWFlagOption(int flag);
  int IsWFlagOption();
  void Set6FlagOption(int flag);
  int Is6FlagOption();
  void SetRepeatRate(int value);
  int GetRepeatRate();
  void SelectRepeatDelay(int n);
  int GetRepeatDelay();
  void ShowRepeatDelayTime(int n);
  void EnableRepeatTest(int flag);
  void ClearRepeatTest();
  void SetRepeatTestTip();
  // The current language's text of a language key, as the page's "text_test" label resolves it.
  std::string LanguageText(const std::string& key);

  // For the main window and tests.
  CKeyboardProfiledata& profile_data() { return profile_; }
  const KeyboardProtocol& protocol() const { return protocol_; }
  const KeyboardLighting& lighting() const { return lighting_; }
  const LedEffectPlayer& led_effect_player() const { return led_player_; }
  const std::vector<KeyListRecord>& key_list() const { return key_list_; }
  KeyboardKeySettings key_settings() const { return key_settings_; }
  // The colours the last frame showed, by logical key.
  std::vector<LedColour> output_colours() const;

 private:
  void StopThreads();
  // A control of the page by name (first in the tree), or null.
  DuiLib::CControlUI* FindPageControl(const std::string& name);
  template <typename T>
  T* CachedControl(T*& cache, const char* name);
  // Selects option `prefix` + i for i == n and clears the others, without notification.
  void SelectOptionGroup(const char* prefix, int count, int n);
  void SetOptionFlag(const char* name, int flag);
  int OptionFlag(const char* name);
  // Binds the key and light buttons of a keyboard picture and appends the speed rows.
  void BindKeyPicture(DuiLib::CContainerUI* picture);
  // Mode, brightness, speed, direction, colour cycle and colour from `light`; a mode change
  // restarts the effect state. Called with the lighting lock held.
  void TakeLightSettings(const LightSettings& light, bool always_init);
  std::span<LedColour> KeyLeds();
  int WriteKeyList(int profile, std::vector<KeyListRecord> assignments);

  KeyboardProtocol protocol_;
  KeyboardLighting lighting_;
  LedEffectPlayer led_player_;
  CKeyboardProfiledata profile_;
  std::vector<KeyListRecord> key_list_;
  KeyboardKeySettings key_settings_;
  std::vector<LedColour> output_;
  // The key/LED maps and position count of the last table read, for the threads.
  KeyLedMaps maps_;
  int table_positions_ = 0;
  // Cached page controls.
  DuiLib::CSliderUI* repeat_rate_slider_ = nullptr;
  DuiLib::CLabelUI* repeat_delay_label_ = nullptr;
  DuiLib::CRichEditUI* repeat_edit_ = nullptr;
  DuiLib::CControlUI* reset_repeat_button_ = nullptr;
  DuiLib::CLabelUI* text_test_ = nullptr;
};

}  // namespace kavulo
