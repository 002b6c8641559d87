#pragma once
// Subsystem 3's side of its seam: what the program installs as the main window's device pages
// and software lighting.
#include <memory>

#include "app/device_pages.h"
#include "pages/lighting/lighting_pages.h"

namespace kavulo {

class EditorLaunch;
class ProfileApplyPages;
class OnboardPages;
class SettingsPages;
class MouseStageControls;

// The lighting members come from the lighting part; the others are this folder's own.
class PageServices : public LightingPageServices {
 public:
  PageServices();
  ~PageServices() override;

  void ApplyDeviceProfile(int page_index) override;
  void ApplyOnboardGameModeProfile(int n) override;
  void OpenKeyEditor(int key) override;
  void OpenDeviceEditor(int unused) override;
  void PushProfileNameToDevices() override;

  // The keyboard's key map and labels, and the on-board profile writers.
  void ReadKeyboardKeyMap() override;
  void ShowKeyboardKeyMap(int profile) override;
  int WriteKeyboardOnboardProfiles(int slot, int all) override;
  int WriteMouseOnboardProfiles(int slot, int all) override;
  void SyncKeyboardProfileSlot() override;
  OnboardPages& onboard();

  // The settings pages.
  void LoadProfilePages() override;
  void ReadKeyboardSystemStages(const Json::Value& section) override;
  void ShowKeyboardSettings() override;
  void SaveKeyboardSettings() override;
  void ReadMouseStages(const Json::Value& section) override;
  void ShowMouseSettings() override;
  void SaveMouseSettings() override;
  void SaveHeadsetSettings() override;
  int KeyboardRepeatDelayIndex() override;
  SettingsPages& settings();

  // The mouse's stages and filters.
  void OpenDpiColourDialog(int stage) override;
  void ApplyDpiStageValue(int stage, int level) override;
  void SelectSensorDpiStage(int value) override;
  void SetPollingRateScale(int option) override;
  void SelectMouseSettingOption(int option) override;

 private:
  ProfileApplyPages& profile_apply();
  EditorLaunch& editors();
  std::unique_ptr<EditorLaunch> editors_;
  std::unique_ptr<OnboardPages> onboard_;
  MouseStageControls& mouse_stages();
  std::unique_ptr<ProfileApplyPages> profile_apply_;
  std::unique_ptr<SettingsPages> settings_;
  std::unique_ptr<MouseStageControls> mouse_stages_;
};

std::unique_ptr<DevicePageServices> MakePageServices();

}  // namespace kavulo
