#include "pages/page_services.h"

#include "pages/editor_launch.h"
#include "pages/onboard/onboard_pages.h"
#include "pages/profile_apply_page.h"
#include "pages/settings/mouse_stage_controls.h"
#include "pages/settings/settings_pages.h"

namespace kavulo {

PageServices::PageServices() = default;
PageServices::~PageServices() = default;

ProfileApplyPages& PageServices::profile_apply() {
  if (!profile_apply_) profile_apply_ = std::make_unique<ProfileApplyPages>(host());
  return *profile_apply_;
}

OnboardPages& PageServices::onboard() {
  if (!onboard_) {
    // The labels show the key list the keyboard page read from the shown game mode.
    onboard_ = std::make_unique<OnboardPages>(host(), Lighting().engine(), *this, [this] {
      return std::span<const uint8_t>(settings().keyboard_key_order());
    });
  }
  return *onboard_;
}

SettingsPages& PageServices::settings() {
  if (!settings_)
    settings_ = std::make_unique<SettingsPages>(host(), [this] { Lighting().engine().mouse().ResetMarquee(); });
  return *settings_;
}

MouseStageControls& PageServices::mouse_stages() {
  if (!mouse_stages_) mouse_stages_ = std::make_unique<MouseStageControls>(host());
  return *mouse_stages_;
}

void PageServices::ApplyDeviceProfile(int page_index) { profile_apply().ApplyDeviceProfile(page_index); }

void PageServices::ApplyOnboardGameModeProfile(int n) { profile_apply().ApplyOnboardGameModeProfile(n); }

EditorLaunch& PageServices::editors() {
  if (!editors_) editors_ = std::make_unique<EditorLaunch>(host(), *this);
  return *editors_;
}

void PageServices::OpenKeyEditor(int key) { editors().OpenKeyEditor(key); }
void PageServices::OpenDeviceEditor(int) { editors().OpenDeviceEditor(); }
void PageServices::PushProfileNameToDevices() { editors().PushProfileNameToDevices(); }
void PageServices::ReadKeyboardKeyMap() { onboard().ReadKeyboardKeyMap(); }
void PageServices::ShowKeyboardKeyMap(int profile) { onboard().ShowKeyboardKeyMap(profile); }
int PageServices::WriteKeyboardOnboardProfiles(int slot, int all) {
  return onboard().WriteKeyboardOnboardProfiles(slot, all);
}
int PageServices::WriteMouseOnboardProfiles(int slot, int all) {
  return onboard().WriteMouseOnboardProfiles(slot, all);
}
void PageServices::SyncKeyboardProfileSlot() { onboard().SyncKeyboardProfileSlot(); }
void PageServices::LoadProfilePages() { settings().LoadProfilePages(); }
void PageServices::ReadKeyboardSystemStages(const Json::Value& section) {
  settings().ReadKeyboardSystemStages(section);
}
void PageServices::ShowKeyboardSettings() { settings().ShowKeyboardSettings(); }
void PageServices::SaveKeyboardSettings() { settings().SaveKeyboardSettings(); }
void PageServices::ReadMouseStages(const Json::Value& section) { settings().ReadMouseStages(section); }
void PageServices::ShowMouseSettings() { settings().ShowMouseSettings(); }
void PageServices::SaveMouseSettings() { settings().SaveMouseSettings(); }
void PageServices::SaveHeadsetSettings() { settings().SaveHeadsetSettings(); }
int PageServices::KeyboardRepeatDelayIndex() { return settings().KeyboardRepeatDelayIndex(); }

void PageServices::OpenDpiColourDialog(int stage) { mouse_stages().OpenDpiColourDialog(stage); }
void PageServices::ApplyDpiStageValue(int stage, int level) { mouse_stages().ApplyDpiStageValue(stage, level); }
void PageServices::SelectSensorDpiStage(int value) { mouse_stages().SelectSensorDpiStage(value); }
void PageServices::SetPollingRateScale(int option) { mouse_stages().SetPollingRateScale(option); }
void PageServices::SelectMouseSettingOption(int option) { mouse_stages().SelectMouseSettingOption(option); }

// The pages and the lighting of this folder take the place of the shell's answers as they land.
std::unique_ptr<DevicePageServices> MakePageServices() { return std::make_unique<PageServices>(); }

}  // namespace kavulo
