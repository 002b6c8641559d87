#pragma once
// One attached mouse, wired or behind the 2.4 GHz receiver: the model of the device and its
// page. In device mode everything goes over the vendor command channel; in driver mode the
// sensor settings are registers behind the HID filter, the buttons are remapped by the filters
// and performed in software.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/hid_filter_control.h"
#include "device/input_filter_control.h"
#include "device/light_tables.h"
#include "device/mouse_driver_mode.h"
#include "device/mouse_key_engine.h"
#include "device/mouse_protocol.h"
#include "device/mouse_records.h"
#include "device/profile_data.h"
#include "device/usb_device.h"

namespace DuiLib {
class CLabelUI;
class CListUI;
}  // namespace DuiLib

namespace kavulo {

// The running light's LED columns (255: none) and the marquee's.
inline constexpr uint8_t kNoLed = 255;
extern const std::array<std::array<uint8_t, 3>, 9> MouseLedColumns;
extern const std::array<std::array<uint8_t, 3>, 7> MarqueeColumns;
extern const std::array<RgbColour, 12> MarqueePalette;

class CZolvarisMouseDevice : public CZolvarisUSBDevice {
 public:
  explicit CZolvarisMouseDevice(hid::HidBackend* backend = nullptr);
  ~CZolvarisMouseDevice() override;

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
  int WriteKeyAssignments(int profile, const std::vector<KeyListRecord>& assignments) override;
  int ResendKeyAssignments(int profile) override;
  int UploadMacros(const std::vector<int>& macros) override;
  int WriteProfileSettings(int profile_slot, int active_slot, int game_mode_count, int screen_width,
                           int screen_height) override;
  int SetDriverLightMode(int mode) override;
  void LoadLibraryNames() override;
  void SetDriverMode(int flag) override;
  // The mouse's own slots.
  virtual void BindMouseControls();
  virtual void ColourWaveEffect();
  virtual void FlowEffect();
  virtual void RunningLightEffect();
  virtual void MarqueeEffect();

  // The model.
  std::vector<DpiStageRecord> GetDpiStageList() const { return dpi_stages_; }
  void SetDpiStageList(const std::vector<DpiStageRecord>& stages);
  std::array<uint32_t, 3> GetSystemStages() const { return system_.ToWords(); }
  void SetSystemStages(const std::array<uint32_t, 3>& words);
  void LoadProfileFiles();
  bool SaveProfile();
  void ReadDpiSettings();
  // 1 when a block (or in driver mode a new active stage) was taken over.
  int ReadProfileBlock(int* profile);
  int WriteProfileBlock(int profile, MouseProfileBlock block);
  void BuildButtonLedMap();
  void SetCurrentProfile(int flag) { current_profile_ = flag; }
  int GetCurrentProfile() const { return current_profile_; }
  void SetSelectedLed(int index) { selected_led_ = index; }
  int GetSelectedLed() const { return selected_led_; }
  void SetMacroName(const std::string& text) { macro_name_ = text; }
  const std::string& GetMacroName() const { return macro_name_; }
  int GetDpiStageCount() const { return dpi_stage_count_; }
  // The filter path the next key edit concerns, from the logical button edited (the DPI buttons
  // leave it as it was).
  void SetEditedKey(int logical_button);
  // Close, then open the notification channel on `path`.
  void ReopenSyncChannel(const std::string& path) {
    CloseSyncChannel();
    OpenSyncChannel(path);
  }
  int GetEditedKeyPath() const { return edited_key_path_; }

  // Driver mode.
  void SelectDriverKeyTable(int key, int value);
  void RestoreDefaultDriverKeys();
  int BuildKeyAssignmentData(int profile, const std::vector<KeyListRecord>& assignments);
  void StartButtonActionThread() { actions_.StartButtonActionThread(); }
  void StopButtonActionThread() { actions_.StopButtonActionThread(); }
  void StartExtraButtonActionThread() { actions_.StartExtraButtonActionThread(); }
  void StopExtraButtonActionThread() { actions_.StopExtraButtonActionThread(); }
  void StartConsumerActionThread() { actions_.StartConsumerActionThread(); }
  void StopConsumerActionThread() { actions_.StopConsumerActionThread(); }
  void StartMacroPlayback() { actions_.StartMacroPlayback(); }
  void StopMacroPlayback() { actions_.StopMacroPlayback(); }
  HidFilterControl& hid_filter() { return hid_filter_; }
  InputFilterControl& input_filter() { return input_filter_; }
  MouseButtonActions& button_actions() { return actions_; }
  MouseDriverMode& driver_mode() { return driver_; }

  // What the main window and the tests read.
  CMouseProfiledata& profile_data() { return profile_; }
  const MouseProfileBlock& raw_block() const { return protocol_.profile_block(); }
  // The active DPI stage the mouse last reported.
  int GetCurrentDpiStage() const { return protocol_.profile_block().active_stage(); }
  MouseLightMirror GetLightMirror() const;
  MouseSystemSettings GetSystemSettings() const { return system_; }
  const std::vector<KeyListRecord>& key_list() const { return key_list_; }
  const std::array<uint8_t, kMouseLogicalButtons>& button_positions() const { return protocol_.button_positions(); }
  MouseProtocol& protocol() { return protocol_; }

  // The page: DPI stages, polling rate, pointer, scroll and double-click controls, the settings
  // tabs and the key information list.
  void EnableDpiStage(int n, bool on);
  void ShowDpiStage(int n, int value);
  // A new value of stage n (a sensor level in driver mode): shown, put into the stage list (grown
  // with zeroed stages to hold it) and the profile data, and saved.
  void SetDpiStage(int n, int value);
  int GetDpiSlider(int n);
  int GetDpiEdit(int n);
  void SetDpiButtonColour(int n, uint32_t argb);
  int SetDpiStageColour(int n, int colour);
  void SelectPollingRate(int n);
  void SetPointerSpeed(int value);
  int GetPointerSpeed();
  void SetPointerPrecision(int flag);
  int GetPointerPrecision();
  void SetScrollSettings(int page_flag, int speed);
  int GetScrollsPage();
  int GetScrollSpeed();
  void SetDoubleClickSpeed(int value);
  int GetDoubleClickSpeed();
  int GetDoubleClickMax();
  void SelectSettingsTab(int n);
  void ShowLightTips();
  // The page's logo: its tooltip names it only until the light tips replace it.
  bool IsLogoButton(const DuiLib::CControlUI* control) const { return control && control == logo_; }
  void UpdateKeyInfoItem(int button, const std::string& text);
  void BuildKeyInfoList();
  std::vector<MacroImageEvent> LoadMacroEvents(int index) const;
  static int MacroCodeToInput(int type, int code) { return kavulo::MacroCodeToInput(type, code); }
  int MacrosFit(const std::vector<int>& macros);

  // Lighting: one light-thread pass, and the per-LED frames of the LED effect table.
  void LightPass(int& ticks);
  void LedBreathingFrame(bool reset);
  void LedBlinkFrame(bool reset);
  void LedColourCycleFrame(bool reset);

 private:
  DuiLib::CControlUI* FindPage(const char* name);
  std::string Translate(const std::string& key);
  // The key button's tool title for logical button i.
  const char* KeyTitle(int button) const;
  void StopThreads();
  // Per-LED effect state of the LED effect table's entries.
  struct LedEffectState {
    uint8_t breath_level = 0, breath_wheel = 0;
    bool blink_on = false;
    uint8_t blink_wheel = 0;
    uint64_t blink_time = 0, blink_period = 0;
    uint8_t cycle_wheel = 0;
    int cycle_count = 0, cycle_period = 0;
  };

  HidFilterControl hid_filter_;
  InputFilterControl input_filter_;
  MouseButtonActions actions_;
  MouseDriverMode driver_;
  MouseProtocol protocol_;
  CMouseProfiledata profile_;
  MouseLightMirror mirror_;
  MouseLightMirror previous_mirror_;
  std::vector<KeyListRecord> key_list_;
  std::vector<DpiStageRecord> dpi_stages_;
  MouseSystemSettings system_;
  int selected_led_ = -1;
  int dpi_stage_count_ = kMouseDpiStageCount;
  int current_profile_ = 1;
  int edited_key_path_ = 0;
  std::string macro_name_;
  std::vector<DuiLib::CDeviceKeyButtonUI*> indicators_;
  DuiLib::CContainerUI* indicator_panel_ = nullptr;
  DuiLib::CDeviceKeyButtonUI* logo_ = nullptr;
  DuiLib::CLabelUI* text_test_ = nullptr;
  DuiLib::CListUI* key_info_list_ = nullptr;
  std::vector<LedEffectState> led_state_;
};

}  // namespace kavulo
