#include "pages/page_services.h"

#include "pages/editor_launch.h"
#include "pages/onboard/onboard_pages.h"
#include "pages/profile_apply_page.h"

namespace kavulo {

PageServices::PageServices() = default;
PageServices::~PageServices() = default;

ProfileApplyPages& PageServices::profile_apply() {
  if (!profile_apply_) profile_apply_ = std::make_unique<ProfileApplyPages>(host());
  return *profile_apply_;
}

OnboardPages& PageServices::onboard() {
  if (!onboard_) {
    // The keyboard page keeps the shown game mode's key list; until it does, no label changes.
    onboard_ =
        std::make_unique<OnboardPages>(host(), Lighting().engine(), *this, [] { return std::span<const uint8_t>(); });
  }
  return *onboard_;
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
void PageServices::SelectMouseSettingOption(int tab) { editors().SelectMouseSettingOption(tab); }

void PageServices::ReadKeyboardKeyMap() { onboard().ReadKeyboardKeyMap(); }
void PageServices::ShowKeyboardKeyMap(int profile) { onboard().ShowKeyboardKeyMap(profile); }
int PageServices::WriteKeyboardOnboardProfiles(int slot, int all) {
  return onboard().WriteKeyboardOnboardProfiles(slot, all);
}
int PageServices::WriteMouseOnboardProfiles(int slot, int all) {
  return onboard().WriteMouseOnboardProfiles(slot, all);
}
void PageServices::SyncKeyboardProfileSlot() { onboard().SyncKeyboardProfileSlot(); }

// The pages and the lighting of this folder take the place of the shell's answers as they land.
std::unique_ptr<DevicePageServices> MakePageServices() { return std::make_unique<PageServices>(); }

}  // namespace kavulo
