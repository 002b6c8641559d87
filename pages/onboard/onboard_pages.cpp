#include "pages/onboard/onboard_pages.h"

#include <strings.h>

#include <algorithm>

#include "app/data_folders.h"
#include "app/msg_wnd.h"
#include "controls/device_key_button.h"
#include "device/device_tables.h"
#include "device/hid_command_channel.h"
#include "device/key_tables.h"
#include "pages/lighting/lighting_engine.h"
#include "pages/profile_apply_page.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

// The device table's rows of the window's own mouse and keyboard: their model names begin the
// macro-overflow message.
constexpr size_t kMouseModelRow = 0, kKeyboardModelRow = 1;
constexpr size_t kSoftLightBytes = 21;
// The light state's profile, light (1..8) and colour-wheel position (9).
constexpr size_t kSyncedLightBytes = 10;

}  // namespace

OnboardPages::OnboardPages(PageHost& host, LightingEngine& lighting, DevicePageServices& pages, KeyOrder key_order)
    : host_(host), lighting_(lighting), pages_(pages), key_order_(std::move(key_order)) {}

// The worker goes first: no outcome comes back to a half-destroyed object.
OnboardPages::~OnboardPages() { service_.reset(); }

ProfileApplyService& OnboardPages::service() {
  if (!service_) service_ = std::make_unique<ProfileApplyService>(ProfileApplyService::DoneHandler{});
  return *service_;
}

void OnboardPages::ReadKeyboardKeyMap() {
  HidCommandChannel& ch = host_.channel(ShellDevices::kKeyboard);
  if (!ch.IsOpen()) {
    DebugTrace("keyboard key map: no keyboard");
    return;
  }
  // A read that fails leaves the copies as they were.
  ch.Begin();
  DeviceConfigBlock config;
  if (ch.ReadConfigBlock(config.bytes.data()) == kDeviceOk) keyboard_config_ = config;
  if (!ch.SetTransferSize(3u * keyboard_config_.key_position_count())) {
    ch.End();
    ShowMessageBox(host_.main_window(), "", "message_text_11", host_.ui_dpi(), true, 0);
    return;
  }
  KeyMap map{};
  if (ch.ReadKeyMap(map.data()) == kDeviceOk) keyboard_key_map_ = map;
  ch.End();
  // Rebuilt whole: a key kept from another keyboard's map would be written over some other key.
  const std::array<uint8_t, kLogicalKeyCount> found =
      FindKeyPositions(keyboard_key_map_, keyboard_config_.key_position_count());
  std::array<int, kLogicalKeyCount> index;
  std::transform(found.begin(), found.end(), index.begin(),
                 [](uint8_t p) { return p == kNoKeySlot ? LightingEngine::kNoKeyPosition : int{p}; });
  lighting_.SetKeyboardKeyMapIndex(index);
}

void OnboardPages::ShowKeyboardKeyMap(int /*profile*/) {
  const std::span<const uint8_t> codes = key_order_ ? key_order_() : std::span<const uint8_t>();
  const std::span<DuiLib::CControlUI* const> buttons = host_.led_buttons(LightKind::Keyboard);
  const auto translate = [&](const std::string& key) { return host_.TranslateText(key); };
  for (size_t k = 0; k < static_cast<size_t>(kLogicalKeyCount) && 3 * k + 2 < codes.size() && k < buttons.size(); ++k) {
    auto* button =
        buttons[k] ? static_cast<DuiLib::CDeviceKeyButtonUI*>(buttons[k]->GetInterface("DeviceKeyButton")) : nullptr;
    if (!button) continue;
    const KeyCode code{codes[3 * k], codes[3 * k + 1], codes[3 * k + 2]};
    const std::optional<std::string> name = KeyboardPageKeyName(code, host_.macro_names(), translate);
    if (!name) continue;  // the button keeps its label
    LabelKeyButton(*button, static_cast<int>(k), code, *name);
  }
}

void OnboardPages::LabelKeyButton(DuiLib::CDeviceKeyButtonUI& button, int key, KeyCode code, const std::string& name) {
  // Names compare as language keys: a macro named like a key's text is still a change.
  const std::string own = LogicalKeyName(key);
  button.SetDefaultState(strcasecmp(name.c_str(), own.c_str()) == 0 ? 1 : 0);
  button.SetUserToolTitle(host_.TranslateText(own).c_str());
  // A macro's name and a combination's joined texts are shown as they are.
  const bool plain =
      IsMacroAssignment(code) || (code.type == KeyAssignmentType::kKeyCombination && code.b1 != 0 && code.b2 != 0);
  button.SetUserToolText((plain ? name : host_.TranslateText(name)).c_str());
}

OnboardInputs OnboardPages::Inputs(size_t model_row) const {
  OnboardInputs in;
  in.user_folder = GetUserDataFolder(host_.main_window());
  const GameModeSlotState& gm = host_.game_mode_state();
  in.game_mode_stems = host_.game_modes().HardwareGameModeStems();
  in.hardware_count = std::clamp(gm.hardware_count, 0, kFirstSpecialSlot);
  in.active_slot = gm.active_slot;
  in.screen_width = host_.screen_width();
  in.screen_height = host_.screen_height();
  in.model_name = DeviceOptionTable[model_row].model_name;
  return in;
}

int OnboardPages::WriteKeyboardOnboardProfiles(int slot, int all) {
  HidCommandChannel& ch = host_.channel(ShellDevices::kKeyboard);
  if (!ch.IsOpen()) {
    DebugTrace("keyboard on-board profiles: no keyboard");
    return 0;
  }
  OnboardInputs in = Inputs(kKeyboardModelRow);
  in.device_key_map = keyboard_key_map_;
  in.position_count = keyboard_config_.key_position_count();
  OnboardBuild build = BuildKeyboardOnboardWrite(slot, all != 0, in, lighting_.keyboard_key_map_index(),
                                                 keyboard_config_.macro_memory_size(), profiles_);
  if (!build.write) {
    ShowNotice(build.notice);
    return 0;
  }
  Queue(std::move(*build.write), {&ch, nullptr});
  return 1;
}

int OnboardPages::WriteMouseOnboardProfiles(int slot, int /*all*/) {
  HidCommandChannel& wired = host_.channel(ShellDevices::kWiredMouse);
  HidCommandChannel& receiver = host_.channel(ShellDevices::kReceiver);
  if (!wired.IsOpen() && !receiver.IsOpen()) {
    DebugTrace("mouse on-board profiles: no mouse");
    return 0;
  }
  OnboardInputs in = Inputs(kMouseModelRow);
  in.device_key_map = host_.mouse_key_map();
  in.position_count = host_.mouse_config().key_position_count();
  OnboardBuild build = BuildMouseOnboardWrite(slot, in, lighting_.mouse_key_map_index(), host_.mouse_profile_places());
  if (!build.write) {
    ShowNotice(build.notice);
    return 0;
  }
  Queue(std::move(*build.write), {&wired, &receiver});
  return 1;
}

void OnboardPages::Queue(OnboardWrite write, OnboardChannels channels) {
  const OnboardKind kind = write.kind;
  service().Run([this, kind, w = std::move(write), channels](const Event* stop) -> ProfileApplyService::Continuation {
    OnboardOutcome outcome = RunOnboardWrite(w, channels, stop);
    return [this, kind, outcome = std::move(outcome)] { TakeOutcome(kind, outcome); };
  });
}

void OnboardPages::TakeOutcome(OnboardKind kind, const OnboardOutcome& outcome) {
  if (kind == OnboardKind::kKeyboard && outcome.config) keyboard_config_ = *outcome.config;
  ShowApplyNotice(host_, outcome);
}

void OnboardPages::ShowNotice(ProfileApplyOutcome::Notice notice) {
  ProfileApplyOutcome outcome;
  outcome.notice = notice;
  ShowApplyNotice(host_, outcome);
}

void OnboardPages::SyncKeyboardProfileSlot() {
  SoftLightState& light = host_.light_state(LightKind::Keyboard);
  const size_t kept = light.bytes[0];
  if (kept < profiles_.size()) {
    for (size_t i = 0; i < kSoftLightBytes; ++i) profiles_[kept].bytes[i] = light.bytes[i];
  } else {
    DebugTrace("keyboard profile %zu has no image to keep its light in", kept);
  }
  HidCommandChannel& ch = host_.channel(ShellDevices::kKeyboard);
  uint8_t p = 0;
  // A read from nowhere would move the window to slot 0.
  if (ch.ReadMemory(&p, 1, kActiveProfileIndexOffset) != kDeviceOk || p >= kOnboardSlotCount) {
    DebugTrace("keyboard active profile not followed (%d)", p);
    return;
  }
  KeyboardProfileBlock block;
  if (ch.ReadMemory(block.bytes.data(), KeyboardProfileBlock::kSize,
                    static_cast<uint32_t>(p) * KeyboardProfileBlock::kSize) != kDeviceOk) {
    DebugTrace("keyboard profile %d not read", p);
    return;
  }
  block.bytes[KeyboardProfileBlock::kProfileByte] = p;
  if (!FollowDeviceProfile(host_.game_mode_state(), p)) return;
  KeyboardSettingsImage& page = host_.keyboard_block();
  page.SetProfile(p);
  page.SetLight(block.Light(LightSettings{}));
  page.SetWFlag(block.bytes[KeyboardProfileBlock::kWFlagByte]);
  page.SetKey6Flag(block.bytes[KeyboardProfileBlock::kKey6FlagByte]);
  page.SetWinLock(block.bytes[KeyboardProfileBlock::kWinLockByte]);
  for (size_t i = 0; i < kSyncedLightBytes; ++i) light.bytes[i] = page.bytes[i];
  light.Changed();
  host_.game_modes().SelectGameModeButton(p);
  pages_.SaveKeyboardSettings();
}

}  // namespace kavulo
