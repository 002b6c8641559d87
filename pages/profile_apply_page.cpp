#include "pages/profile_apply_page.h"

#include "app/device_option.h"
#include "app/msg_wnd.h"
#include "device/device_tables.h"
#include "device/mouse_device.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr char kGameModeCardPrefix[] = "krevo_gm_button_";
constexpr char kMissingDefaultsText[] = "message_text_9";
constexpr char kUploadFailedText[] = "message_text_7";
constexpr char kTooLargeText[] = "message_text_16";

}  // namespace

std::string FormatCountMessage(const std::string& text, int count) {
  const std::string number = std::to_string(count);
  for (const char* placeholder : {"%d", "%i", "%u"}) {
    const size_t at = text.find(placeholder);
    if (at != std::string::npos) return text.substr(0, at) + number + text.substr(at + 2);
  }
  return text + " " + number;
}

ProfileApplyPages::ProfileApplyPages(PageHost& host) : host_(host) {}

ProfileApplyPages::~ProfileApplyPages() = default;

ProfileApplyService& ProfileApplyPages::service() {
  if (!service_) {
    service_ =
        std::make_unique<ProfileApplyService>([this](const ProfileApplyOutcome& o) { ShowApplyNotice(host_, o); });
  }
  return *service_;
}

ProfileApplyInputs ProfileApplyPages::Inputs(int page_index) {
  ProfileApplyInputs in;
  in.user_folder = GetUserDataFolder();
  in.default_folder = GetDefaultDataFolder();
  const GameModeSlotState& gm = host_.game_mode_state();
  in.game_mode_stems = host_.game_modes().HardwareGameModeStems();
  // A hardware game mode the list does not name has no document of its own.
  in.game_mode_stems.resize(static_cast<size_t>(std::max(gm.hardware_count, 0)));
  in.active_slot = gm.active_slot;
  for (size_t i = 0; i < in.game_mode_stems.size(); ++i) {
    DuiLib::CControlUI* card = host_.FindControl((kGameModeCardPrefix + std::to_string(i)).c_str());
    in.card_colours.push_back(card ? std::optional<uint32_t>(host_.game_modes().CardLedColor(card)) : std::nullopt);
  }
  in.screen_width = host_.screen_width();
  in.screen_height = host_.screen_height();
  if (page_index >= 0 && static_cast<size_t>(page_index) < DeviceOptionTable.size())
    in.model_name = DeviceOptionTable[static_cast<size_t>(page_index)].model_name;
  return in;
}

GameLibraryInputs ProfileApplyPages::Library() {
  GameLibraryInputs library;
  library.library_slot = host_.game_mode_state().library_slot;
  if (!host_.HasHardwareGameModeDevice()) return library;
  DuiLib::CDeviceOptionUI* entry = host_.DeviceEntry(host_.FindHardwareGameModeModel());
  auto* mouse = entry ? dynamic_cast<CZolvarisMouseDevice*>(entry->GetDevice()) : nullptr;
  if (!mouse) return library;
  library.device = mouse;
  library.gate = mouse->use_gate();
  library.section_index = mouse->profile_data().GetDeviceIndex();
  return library;
}

void ProfileApplyPages::ApplyDeviceProfile(int page_index) {
  DuiLib::CDeviceOptionUI* entry = host_.DeviceEntry(page_index);
  CZolvarisUSBDevice* device = entry ? entry->GetDevice() : nullptr;
  if (!device) return;
  service().ApplyDeviceProfile(device, Inputs(page_index), Library());
}

void ProfileApplyPages::ApplyOnboardGameModeProfile(int n) {
  GameLibraryInputs library = Library();
  if (!library.device) return;
  const int row = host_.FindHardwareGameModeModel();
  service().ApplyOnboardGameModeProfile(n, Inputs(row), std::move(library));
}

void ShowApplyNotice(PageHost& host, const ProfileApplyOutcome& outcome) {
  using Notice = ProfileApplyOutcome::Notice;
  switch (outcome.notice) {
    case Notice::kNone:
      return;
    case Notice::kMissingDefaults:
      ShowMessageBox(host.main_window(), "", kMissingDefaultsText, host.ui_dpi(), true, 1);
      return;
    case Notice::kMacroUploadFailed:
      ShowMessageBox(host.main_window(), "", kUploadFailedText, host.ui_dpi(), true, 0);
      return;
    case Notice::kMacrosTooLarge: {
      const std::string text =
          outcome.model_name + FormatCountMessage(host.TranslateText(kTooLargeText), outcome.excess);
      ShowMessageBox(host.main_window(), "", text.c_str(), host.ui_dpi(), false, 1);
      return;
    }
  }
}

}  // namespace kavulo
