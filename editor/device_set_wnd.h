#pragma once
// The modal device function editor of one device: a key's function (the key tab), with the macro,
// lighting and game-mode tabs as its feature mask asks. It only edits files; the main window
// re-reads and applies them once it closes (1 saved, 0 otherwise).
#include <json/value.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/function_editor.h"
#include "device/device_hook.h"
#include "editor/keys/key_tab.h"
#include "editor/lighting/lighting_tab.h"
#include "platform/os/file_dialog.h"

namespace kavulo {

class CKrevoDeviceSetWnd : public DeviceFunctionEditor {
 public:
  // Skin selector 0: "krevodeviceset.xml"; any other: "krevodeviceset1.xml".
  explicit CKrevoDeviceSetWnd(int skin = 0);
  ~CKrevoDeviceSetWnd() override;

  void SetDeviceInfo(const std::vector<uint8_t>& selection, int led_count, int feature_mask, const Json::Value& profile,
                     const std::string& path, uint16_t key_index, int device_kind, int ui_dpi) override;
  void SetDeviceInfoIndexed(const std::vector<uint8_t>& selection, int feature_mask, const Json::Value& profile,
                            const std::string& path, uint16_t key_index, int device_kind, int device_index,
                            int ui_dpi) override;
  void SetDriverModeFlag(bool driver_mode) override { m_bDriverMode = driver_mode; }
  bool GetDriverModeFlag() const { return m_bDriverMode; }
  void SetDpiShiftRange(DpiRange range) override;
  bool IsGameModeFilesChanged() const override { return m_bGameModeFilesChanged; }

  // What the tests and the callers read.
  KeyAssignmentTab& key_tab() { return m_KeyTab; }
  LightingTab& lighting_tab() { return m_Lighting; }
  int GetDpi() const { return m_nDpi; }
  int device_index() const { return m_nDeviceIndex; }
  bool all_leds_selected() const { return m_bAllLedsSelected; }
  const std::array<uint8_t, 512>& led_selection() const { return m_LedSelection; }
  size_t led_count() const { return m_nLedCount; }

  // The game-mode tab: the list "krevo_gm.config" as cards, one entry shown and saved.
  int LoadGameModes(int index);
  void AddGameModeCard(int index);
  void AddHardwareSlot(const std::string& name);
  void ShowGameMode(int index);
  // 1 saved, 0 refused (or not written).
  int SaveGameMode(int index);
  void ChooseGameImage();
  void ShowGameImage(const std::string& path);
  void ChooseLinkedProgram();
  void SetLinkName(const std::string& path);
  bool IsProgramLinked(const std::string& path) const;
  bool ChooseFileDialog(const os::FileFilter& filter, os::HWND owner, std::string* path);
  int selected_game_mode() const { return m_nSelectedGameMode; }
  int hardware_game_mode_count() const { return m_nGmHardwareCount; }

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  const char* WindowClass() const override { return "DeviceSetWnd"; }
  DuiLib::CDuiString SkinFileName() override;
  void InitWindow() override;
  DuiLib::CControlUI* CreateControl(const char* pstrClass) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  DuiLib::LRESULT OnSysCommand(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                               bool& bHandled) override;
  DuiLib::LRESULT OnDestroy(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam, bool& bHandled) override;
  DuiLib::LRESULT HandleCustomMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                      bool& bHandled) override;
  void OnWindowInit(DuiLib::TNotifyUI& msg);
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  void OnCheckClick(DuiLib::TNotifyUI& msg);
  void OnItemSelect(DuiLib::TNotifyUI& msg);
  void OnTextChanged(DuiLib::TNotifyUI& msg);
  void OnValueChanged(DuiLib::TNotifyUI& msg);
  void OnColorChanged(DuiLib::TNotifyUI& msg);
  // The window's own focus message keeps its handler beside this notification's.
  using DeviceFunctionEditor::OnKillFocus;
  void OnKillFocus(DuiLib::TNotifyUI& msg);

 private:
  static constexpr int kKeysAndMacros = 1, kLighting = 2, kGameModes = 4;
  void ApplyDpi(int dpi);
  void TakeSelection(const uint8_t* bytes, size_t count);
  // Shows and enables one of the four tab options.
  void OfferTab(const char* name);
  void SelectFunctionPage(int page);
  // The whole device's lighting page (2) when every LED is selected, else the area page (4).
  int LightingPage() const { return m_bAllLedsSelected ? 2 : 4; }
  void SetKeyCapture(bool on);
  // A text key in the window's language ("str_test").
  std::string Translate(const char* key);
  // The game-mode tab's handlers; false when the sender is none of its controls.
  bool OnGameModeClick(DuiLib::CControlUI* sender);
  bool OnGameModeSelectChanged(DuiLib::CControlUI* sender);
  bool OnGameModeTextChanged(DuiLib::CControlUI* sender);
  void ShowGameModeControls();
  void PickGameModeColour();

  int m_nSkin;
  KeyAssignmentTab m_KeyTab;
  LightingTab m_Lighting;
  CDeviceHook m_Hook;
  std::array<uint8_t, 512> m_LedSelection{};
  size_t m_nLedCount = 0;
  bool m_bAllLedsSelected = true;
  int m_nFeatureMask = 0;
  Json::Value m_Profile;
  std::string m_sProfilePath;
  uint16_t m_nKeyIndex = 126;
  int m_nDeviceKind = 0;
  int m_nDeviceIndex = 0;
  int m_nDpi = 96;
  bool m_bDriverMode = false;
  bool m_bGameModeFilesChanged = false;
  std::string m_sMacroConfigPath, m_sLightConfigPath;
  // The light library's entry of this device ("LightInfo"[device index]), for the lighting tab.
  Json::Value m_LightLibrary;

  // Game-mode tab state: the list as loaded, the programs linked by any entry, and the entry shown.
  Json::Value m_GameModeList;
  std::string m_sGameModePath;
  std::vector<std::string> m_LinkedPrograms;
  int m_nGmHardwareCount = 0;
  bool m_bGmHardwareEntry = false, m_bGmHardwareChoice = false;
  bool m_bGmLinked = false;
  std::string m_sGmAppPath, m_sGmAppName, m_sGmImage, m_sGmName;
  int m_nGmRed = 0, m_nGmGreen = 0x99, m_nGmBlue = 0xFF;
  int m_nSelectedGameMode = 0;
};

}  // namespace kavulo
