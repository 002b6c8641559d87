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
  void SelectMouseSettingOption(int tab) override;

  // The keyboard's key map and labels, and the on-board profile writers.
  void ReadKeyboardKeyMap() override;
  void ShowKeyboardKeyMap(int profile) override;
  int WriteKeyboardOnboardProfiles(int slot, int all) override;
  int WriteMouseOnboardProfiles(int slot, int all) override;
  void SyncKeyboardProfileSlot() override;
  OnboardPages& onboard();

 private:
  ProfileApplyPages& profile_apply();
  EditorLaunch& editors();
  std::unique_ptr<ProfileApplyPages> profile_apply_;
  std::unique_ptr<EditorLaunch> editors_;
  std::unique_ptr<OnboardPages> onboard_;
};

std::unique_ptr<DevicePageServices> MakePageServices();

}  // namespace kavulo
