#include "device/keyboard_device.h"

#include <algorithm>
#include <cstring>

#include "device/device_identity.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/light_tables.h"
#include "device/profile_records.h"
#include "device/usb_ids.h"
#include "platform/core/clock.h"
#include "platform/core/trace.h"
#include "platform/ui/container.h"
#include "platform/ui/controls.h"

namespace kavulo {

namespace {

constexpr const char kDefaultLightFile[] = "krevo_default_light.json";
constexpr const char kUserLightFile[] = "krevo_light.config";
constexpr const char kMacroLibraryFile[] = "krevo_macro.config";

// Replaces `names` with the `key` texts of the elements of `list`; nothing when the list is
// missing.
void TakeNames(const Json::Value& list, const char* key, std::vector<std::string>* names) {
  if (!list.isArray()) return;
  names->clear();
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) names->push_back(JsonString(list[i], key));
}

DuiLib::CControlUI* MatchName(DuiLib::CControlUI* control, void* name) {
  return control->GetName() == static_cast<const char*>(name) ? control : nullptr;
}

}  // namespace

CZolvarisKeyboardDevice::CZolvarisKeyboardDevice(hid::HidBackend* backend)
    : CZolvarisUSBDevice(backend, RecordKind::kKeyboard),
      protocol_(command_channel_, records_),
      lighting_(light_settings_, effect_position_, std::span<uint8_t>(effect_bytes_.data(), kKeyLevelCount)),
      led_player_(kLogicalKeyCount) {
  device_type_ = DeviceTypeKeyboard;
  profile_.SetDefaultProfilePath(GetDefaultProfilePath());
  // Modes 0..15 are the keyboard's own; the light library's entries follow them.
  profile_.SetFirstCustomItem(kFirstCustomMode);
  SetThreadBodies(
      "MS灯光线程设定退出", [this](int& ticks) { LightPass(ticks); }, "MS设备同步线程设定退出",
      [this](const DeviceNotification& n) {
        if (n.kind == NotifyKind::kProfileChanged) ArmOwnerTimer(TIMER_OPTION_TASK_1002, kProfileChangedDelayMs);
        if (n.kind == NotifyKind::kKeyDown || n.kind == NotifyKind::kKeyUp) OnKeyNotification(n.key, n.key_action());
      });
}

CZolvarisKeyboardDevice::~CZolvarisKeyboardDevice() {
  EndWorkerUse();
  StopThreads();
}

void CZolvarisKeyboardDevice::StopThreads() {
  StopLightThread();
  StopSyncThread();
}

const char* CZolvarisKeyboardDevice::GetClass() const { return "ZolvarisKeyboardDevice"; }

void* CZolvarisKeyboardDevice::GetInterface(const char* pstrName) {
  if (pstrName && std::strcmp(pstrName, "ZolvarisKeyboardDevice") == 0) return this;
  return CZolvarisUSBDevice::GetInterface(pstrName);
}

// ---- Device ----

int CZolvarisKeyboardDevice::ReadDeviceTables() {
  const int r = protocol_.ReadDeviceTables();
  BuildKeyLedMaps();
  return r;
}

void CZolvarisKeyboardDevice::BuildKeyLedMaps() {
  // The light thread and the notification thread read the maps: they change under the lock.
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  key_to_led_.clear();
  led_to_key_.clear();
  if (!protocol_.tables_read()) return;
  maps_ = protocol_.maps();
  table_positions_ = protocol_.table_positions();
  for (int k = 0; k < kLogicalKeyCount; ++k) {
    const uint8_t led = maps_.key_led[static_cast<size_t>(k)];
    key_to_led_[k] = led;
    if (led != kNoKeySlot) led_to_key_.emplace(led, k);
  }
}

void CZolvarisKeyboardDevice::InitialiseDevice() {
  ReadDeviceTables();
  LoadProfile();
  if (identity_.product_id == kProductIdV25QN) {
    // The block's byte 23 tells which picture this model's layout needs.
    if (command_channel_.IsOpen()) {
      DeviceConfigBlock block;
      if (command_channel_.ReadConfigBlock(block.bytes.data()) == kDeviceOk) {
        BuildKeyLayout(block.bytes[23] == 0 ? 1 : 0);
      }
    }
  }
  RefreshSettingsPage();
  StartLightThread();
  records_.SendReady(page_index_);
}

void CZolvarisKeyboardDevice::ReadActiveProfile() {
  int profile = 0;
  ReadProfileBlock(&profile);
}

int CZolvarisKeyboardDevice::ReadProfileBlock(int* profile) {
  KeyboardProfileBlock block;
  uint8_t p = 0;
  // A read that failed is not taken for the keyboard's settings and is not reported.
  if (protocol_.ReadProfileBlock(&block, &p) != kDeviceOk) return 0;
  {
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    TakeLightSettings(block.Light(light_settings_), false);
    key_settings_ = block.KeyFlags(key_settings_);
  }
  if (profile) *profile = p;
  SetProfileRead(1);
  records_.SendProfileRead(p);
  return 1;
}

void CZolvarisKeyboardDevice::TakeLightSettings(const LightSettings& light, bool always_init) {
  const uint8_t old_mode = light_settings_.mode;
  CopyLightValues(light, &light_settings_);
  if (light.mode != old_mode) lighting_.ResetEffectState();
  if (light.mode != old_mode || always_init) {
    if (light.mode == KeyboardLightMode::CentreRipple) {
      lighting_.InitCentreRipple();
    } else {
      lighting_.InitRainbowOffsets();
    }
  }
}

void CZolvarisKeyboardDevice::RefreshPowerStatus() { ReadPowerBlock(); }

int CZolvarisKeyboardDevice::ReadPowerBlock() { return ReadPowerStatusToOwner(); }

int CZolvarisKeyboardDevice::WriteProfileSettings(int profile_slot, int active_slot, int, int, int) {
  const LightSettings light = profile_.ReadLightInfo();
  const KeyboardKeySettings keys = KeyboardKeySettings::FromWords(profile_.ReadSystemStages());
  return WriteProfileBlock(profile_slot,
                           KeyboardProfileBlock::Build(static_cast<uint8_t>(active_slot & 0xFF), light, keys));
}

int CZolvarisKeyboardDevice::WriteProfileBlock(int profile, const KeyboardProfileBlock& block) {
  if (profile < 0 || profile > 255) {
    DebugTrace("keyboard profile %d out of range; nothing written", profile);
    return kDeviceBadArgument;
  }
  return protocol_.WriteProfileBlock(static_cast<uint8_t>(profile), block);
}

int CZolvarisKeyboardDevice::WriteKeyList(int profile, std::vector<KeyListRecord> assignments) {
  if (profile < 0 || profile > 255) {
    DebugTrace("keyboard profile %d out of range; no key table written", profile);
    return kDeviceBadArgument;
  }
  return protocol_.WriteKeyAssignments(static_cast<uint8_t>(profile), assignments);
}

int CZolvarisKeyboardDevice::WriteKeyAssignments(int profile, const std::vector<KeyListRecord>& assignments) {
  return WriteKeyList(profile, assignments);
}

int CZolvarisKeyboardDevice::ResendKeyAssignments(int profile) { return WriteKeyList(profile, key_list_); }

int CZolvarisKeyboardDevice::UploadMacros(const std::vector<int>& macros) {
  return protocol_.UploadMacros(macros, GetUserDataFolder());
}

int CZolvarisKeyboardDevice::MacrosFit(const std::vector<int>& macros) {
  return protocol_.MacrosFit(macros, GetUserDataFolder());
}

// ---- Profile ----

void CZolvarisKeyboardDevice::LoadProfileFiles() { SetProfileFilePaths(profile_); }

bool CZolvarisKeyboardDevice::SaveProfile() { return profile_.Save(); }

int CZolvarisKeyboardDevice::LoadProfile() {
  LoadProfileFiles();
  profile_.LoadDeviceSection(profile_.GetProfilePath());
  key_list_ = profile_.ReadKeyList();
  LoadLightingFromProfile();
  key_settings_ = KeyboardKeySettings::FromWords(profile_.ReadSystemStages());
  return 1;
}

void CZolvarisKeyboardDevice::LoadDefaultProfile() {
  profile_.LoadDeviceSection(GetDefaultProfilePath());
  key_list_ = profile_.ReadKeyList();
  LoadLightingFromProfile();
  key_settings_ = KeyboardKeySettings::FromWords(profile_.ReadSystemStages());
  SaveProfile();
  RefreshSettingsPage();
}

int CZolvarisKeyboardDevice::LoadLightingFromProfile() {
  LightSettings settings = profile_.ReadLightInfo();
  if (settings.brightness > kMaxBrightnessIndex || settings.speed > kMaxSpeedIndex) {
    DebugTrace("keyboard brightness %d or speed %d out of range; kept as they were", settings.brightness,
               settings.speed);
    if (settings.brightness > kMaxBrightnessIndex) settings.brightness = light_settings_.brightness;
    if (settings.speed > kMaxSpeedIndex) settings.speed = light_settings_.speed;
  }
  // The files are read before the lighting is held.
  std::vector<LedEffectEntry> led_effects = profile_.ReadLightList();
  profile_.LoadConfigJson(profile_.GetConfigPath());
  std::vector<LightEffectStep> steps = profile_.ReadCustomEffectSteps();
  // Every logical key has its place in the LED buffer, whatever the page's LED count.
  if (led_count_ < kLogicalKeyCount) SetLedCount(kLogicalKeyCount);
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  // The buffer, hues and position start afresh, and then the mode's seeds are sown, so the
  // rainbow keeps its spread over the keys.
  std::fill(led_buffer_.begin(), led_buffer_.begin() + kLogicalKeyCount, LedColour{});
  lighting_.ClearHues();
  effect_position_ = 0;
  TakeLightSettings(settings, true);
  {
    std::lock_guard<std::mutex> effects(led_effect_lock_);
    led_effects_ = std::move(led_effects);
    led_player_.ClearKeyStates();
  }
  {
    std::lock_guard<std::mutex> lock(step_list_lock_);
    step_list_ = std::move(steps);
    step_count_ = static_cast<int>(step_list_.size());
    step_index_ = 0;
  }
  return 1;
}

void CZolvarisKeyboardDevice::SetKeySettings(uint32_t word0, uint32_t word1, uint32_t word2) {
  key_settings_ = KeyboardKeySettings::FromWords({word0, word1, word2});
  profile_.WriteSystemStages(key_settings_.ToWords());
}

std::array<uint32_t, 3> CZolvarisKeyboardDevice::GetKeySettings() const { return key_settings_.ToWords(); }

void CZolvarisKeyboardDevice::LoadLibraryNames() {
  const std::string folder = GetUserDataFolder();
  macro_names_.clear();
  TakeNames(JsonArray(*ReadJsonDocument(folder + kMacroLibraryFile), "MacroInfo"), "MacroName", &macro_names_);
  const int index = profile_.GetDeviceIndex();
  if (index < 0) {
    DebugTrace("keyboard device index %d out of range; light names kept", index);
    return;
  }
  const auto at = static_cast<size_t>(index);
  const auto defaults_doc = ReadJsonDocument(GetDefaultDataFolder() + kDefaultLightFile);
  const Json::Value& defaults = *defaults_doc;
  TakeNames(JsonAt(JsonArray(defaults, "DefaultLightName"), at), "LightName", &default_light_names_);
  TakeNames(JsonAt(JsonArray(defaults, "AreaLightName"), at), "LightName", &area_light_names_);
  TakeNames(JsonAt(JsonArray(*ReadJsonDocument(folder + kUserLightFile), "LightInfo"), at), "LightName",
            &user_light_names_);
}

void CZolvarisKeyboardDevice::RefreshSettingsPage() {
  LoadLibraryNames();
  RefreshKeyAssignmentTips();
  SetWinLockOption(key_settings_.win_lock);
  SetWFlagOption(key_settings_.w_flag);
  Set6FlagOption(key_settings_.key6_flag);
  SetRepeatRate(key_settings_.repeat_rate);
  SelectRepeatDelay(key_settings_.repeat_delay);
  ClearRepeatTest();
  SetRepeatTestTip();
  SelectPollingRate(key_settings_.polling_rate);
}

// ---- Lighting ----

std::span<LedColour> CZolvarisKeyboardDevice::KeyLeds() {
  return std::span<LedColour>(led_buffer_.data(), std::min<size_t>(led_buffer_.size(), kLogicalKeyCount));
}

void CZolvarisKeyboardDevice::LightPass(int& ticks) {
  const int mode = light_settings_.mode;
  const int row = KeyboardLightMode::SpeedRow(mode);
  if (row < 0) {
    PlayCustomAnimation(kKeyboardMouseStepRules);
  } else if (StepDue(ticks, row, light_settings_.speed)) {
    switch (mode) {
      case KeyboardLightMode::Breathing:
        BreathingEffect();
        break;
      case KeyboardLightMode::Static:
        StaticEffect();
        break;
      case KeyboardLightMode::Blink:
        BlinkEffect();
        break;
      case KeyboardLightMode::Spectrum:
        SpectrumEffect();
        break;
      case KeyboardLightMode::LightsOff:
        LightsOffEffect();
        break;
      case KeyboardLightMode::Idle11:
      case KeyboardLightMode::Idle12:
        break;
      default:
        lighting_.RunModeEffect(mode, KeyLeds());
        break;
    }
  }
  RunLedEffects();
}

void CZolvarisKeyboardDevice::RunLedEffects() {
  std::lock_guard<std::mutex> effects(led_effect_lock_);
  const size_t n = std::min(led_effects_.size(), static_cast<size_t>(std::max(led_count_, 0)));
  led_player_.Run(std::span<const LedEffectEntry>(led_effects_.data(), n), led_override_colours_, speed_table_,
                  NowMs());
}

void CZolvarisKeyboardDevice::ClearKeyStates() {
  std::lock_guard<std::mutex> effects(led_effect_lock_);
  led_player_.ClearKeyStates();
}

void CZolvarisKeyboardDevice::SendLightFrame() {
  if (!AreLightsOn()) return;
  std::array<uint8_t, kFrameBytes> frame{};
  const bool synchro = command_channel_.IsSynchro();
  std::vector<LedColour> shown;
  int positions = 0;
  {
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    positions = table_positions_;
    std::lock_guard<std::mutex> effects(led_effect_lock_);
    const size_t n = std::min<size_t>(led_buffer_.size(), kLogicalKeyCount);
    output_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      // The per-LED colour goes into the output copy only, so the effects keep their own buffer.
      LedColour out = led_buffer_[i];
      if (!synchro && LedEffectEnabled(static_cast<int>(i)) && i < led_override_colours_.size()) {
        out = LedColour::FromPacked(led_override_colours_[i]);
      }
      output_[i] = out;
      const uint8_t slot = maps_.key_led[i];
      if (slot == kNoKeySlot || slot >= positions || 3 * slot + 2 >= kFrameBytes) continue;
      frame[3u * slot] = ScaleLevel(out.red, out.level);
      frame[3u * slot + 1] = ScaleLevel(out.green, out.level);
      frame[3u * slot + 2] = ScaleLevel(out.blue, out.level);
    }
    shown = output_;
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    DuiLib::CDeviceKeyButtonUI* button = GetLedButton(static_cast<int>(i));
    if (button && button->IsVisible()) {
      const LedColour& led = shown[i];
      button->SetLightState(uint32_t{led.red} | uint32_t{led.blue} << 8 | uint32_t{led.green} << 16, led.level, 1);
    }
  }
  if (command_channel_.IsSlowLink()) return;
  const uint32_t length = identity_.product_id == kProductIdV25QN ? 3u : 3u * static_cast<uint32_t>(positions);
  // Before the first table read there is no slot to send (0 bytes).
  if (length > 0) WriteFrame(frame.data(), length);
}

std::vector<LedColour> CZolvarisKeyboardDevice::output_colours() const {
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  return output_;
}

void CZolvarisKeyboardDevice::ResetEffectState() { lighting_.ResetEffectState(); }
void CZolvarisKeyboardDevice::LightMatrixKeys() { lighting_.LightMatrixKeys(); }
void CZolvarisKeyboardDevice::SpreadMatrix() { lighting_.SpreadMatrix(); }
void CZolvarisKeyboardDevice::ColumnWaveEffect() { lighting_.ColumnWaveEffect(KeyLeds()); }
void CZolvarisKeyboardDevice::RowWaveEffect() { lighting_.RowWaveEffect(KeyLeds()); }
void CZolvarisKeyboardDevice::StartRippleAtKey(int key, int event) { lighting_.StartRippleAtKey(key, event); }
void CZolvarisKeyboardDevice::RippleEffect() { lighting_.RippleEffect(KeyLeds()); }
void CZolvarisKeyboardDevice::PatternSweepEffect() { lighting_.PatternSweepEffect(KeyLeds()); }
void CZolvarisKeyboardDevice::SetKeyHoldState(int key, int event) { lighting_.SetKeyHoldState(key, event); }
void CZolvarisKeyboardDevice::KeyHoldFadeEffect() { lighting_.KeyHoldFadeEffect(KeyLeds()); }
void CZolvarisKeyboardDevice::NeighbourGlowKeyEvent(int key, int event) { lighting_.NeighbourGlowKeyEvent(key, event); }
bool CZolvarisKeyboardDevice::IsNeighbourHeld(int column, int row, int key) {
  return lighting_.IsNeighbourHeld(column, row, key);
}
void CZolvarisKeyboardDevice::InitRainbowOffsets() { lighting_.InitRainbowOffsets(); }
void CZolvarisKeyboardDevice::RainbowCycleEffect() { lighting_.RainbowCycleEffect(KeyLeds()); }
void CZolvarisKeyboardDevice::InitCentreRipple() { lighting_.InitCentreRipple(); }
void CZolvarisKeyboardDevice::CentreRippleEffect() { lighting_.CentreRippleEffect(KeyLeds()); }
void CZolvarisKeyboardDevice::PhasedAnimationEffect() { lighting_.PhasedAnimationEffect(KeyLeds()); }

// ---- Key notifications ----

void CZolvarisKeyboardDevice::OnKeyNotification(int code, int event) {
  if (code < 0 || code >= kNoKeySlot || (event != 1 && event != 2)) return;
  uint8_t key = kNoLogicalKey;
  {
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    key = maps_.KeyAtPosition(static_cast<uint8_t>(code));
  }
  if (key != kNoLogicalKey) OnKeyEvent(key, event);
}

void CZolvarisKeyboardDevice::OnKeyEvent(int key, int event) {
  // The light thread steps the same state; one lock keeps a key event and a step apart.
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  lighting_.OnKeyEvent(light_settings_.mode, key, event);
}

// ---- Page ----

DuiLib::CControlUI* CZolvarisKeyboardDevice::FindPageControl(const std::string& name) {
  DuiLib::CControlUI* found = nullptr;
  if (KeptPageControl(name, &found)) return found;
  found = FindControl(&MatchName, const_cast<char*>(name.c_str()), DuiLib::UIFIND_ALL);
  KeepPageControl(name, found);
  return found;
}

template <typename T>
T* CZolvarisKeyboardDevice::CachedControl(T*& cache, const char* name) {
  if (!cache) cache = dynamic_cast<T*>(FindPageControl(name));
  return cache;
}

void CZolvarisKeyboardDevice::BindPageControls() { BindKeyboardControls(); }

void CZolvarisKeyboardDevice::BindKeyPicture(DuiLib::CContainerUI* picture) {
  BindKeyButtons(picture, true);
  AppendSpeedRows(identity_.product_id == kProductIdT607 ? LightSpeedTable::KeyboardT607()
                                                         : LightSpeedTable::KeyboardStandard());
}

void CZolvarisKeyboardDevice::BindKeyboardControls() {
  ForgetPageControls();
  if (GetName().IsEmpty()) {
    ClearBindings();
    return;
  }
  auto* picture = dynamic_cast<DuiLib::CContainerUI*>(FindPageControl("keyboard_device_key_light_0"));
  BindKeyPicture(picture);
  if (!select_panel_ && picture) select_panel_ = dynamic_cast<DuiLib::CSelectPanelUI*>(picture);
}

void CZolvarisKeyboardDevice::BuildKeyLayout(int variant) {
  if (auto* tabs = dynamic_cast<DuiLib::CTabLayoutUI*>(FindPageControl("keyboard_device_key_layout"))) {
    tabs->SelectItem(variant, false);
  }
  auto* picture =
      dynamic_cast<DuiLib::CContainerUI*>(FindPageControl("keyboard_device_key_light_" + std::to_string(variant)));
  if (!picture) return;
  if (auto* panel = dynamic_cast<DuiLib::CSelectPanelUI*>(picture)) select_panel_ = panel;
  BindKeyPicture(picture);
}

std::string CZolvarisKeyboardDevice::LanguageText(const std::string& key) {
  DuiLib::CLabelUI* label = CachedControl(text_test_, "text_test");
  if (!label) return {};
  label->SetText(key.c_str());
  return label->GetText().GetData();
}

void CZolvarisKeyboardDevice::UpdateKeyTooltip(int key, const std::string& text) {
  DuiLib::CDeviceKeyButtonUI* button = GetKeyButton(key);
  if (!button) return;
  const std::string title = LanguageText(LogicalKeyName(key));
  const std::string tip = title + LanguageText("Key_Set") + text;
  button->ShowKeyFunction(title.c_str(), text.c_str(), tip.c_str());
}

void CZolvarisKeyboardDevice::RefreshKeyAssignmentTips() {
  const auto translate = [this](const std::string& key) { return LanguageText(key); };
  for (size_t i = 0; i < key_list_.size(); ++i) {
    const KeyListRecord& r = key_list_[i];
    const KeyCode code{r.assignment[0], r.assignment[1], r.assignment[2]};
    if (auto text = KeyAssignmentText(code, macro_names_, translate)) UpdateKeyTooltip(static_cast<int>(i), *text);
  }
  ShowRepeatDelayTime(key_settings_.repeat_delay);
  SetRepeatTestTip();
}

void CZolvarisKeyboardDevice::SelectOptionGroup(const char* prefix, int count, int n) {
  if (n < 0 || n >= count) n = 0;
  for (int i = 0; i < count; ++i) {
    auto* option = dynamic_cast<DuiLib::COptionUI*>(FindPageControl(prefix + std::to_string(i)));
    if (option) option->Selected(i == n, false);
  }
}

void CZolvarisKeyboardDevice::SetOptionFlag(const char* name, int flag) {
  if (auto* option = dynamic_cast<DuiLib::COptionUI*>(FindPageControl(name)))
    option->Selected((flag & 0xFF) != 0, false);
}

int CZolvarisKeyboardDevice::OptionFlag(const char* name) {
  auto* option = dynamic_cast<DuiLib::COptionUI*>(FindPageControl(name));
  return option && option->IsSelected() ? 1 : 0;
}

void CZolvarisKeyboardDevice::SelectPollingRate(int n) { SelectOptionGroup("polling_rate_option_", 4, n); }
void CZolvarisKeyboardDevice::SetWinLockOption(int flag) { SetOptionFlag("winlockflag_option", flag); }
int CZolvarisKeyboardDevice::IsWinLockOption() { return OptionFlag("winlockflag_option"); }
void CZolvarisKeyboardDevice::SetWFlagOption(int flag) { SetOptionFlag("wflag_option", flag); }
int CZolvarisKeyboardDevice::IsWFlagOption() { return OptionFlag("wflag_option"); }
void CZolvarisKeyboardDevice::Set6FlagOption(int flag) { SetOptionFlag("6flag_option", flag); }
int CZolvarisKeyboardDevice::Is6FlagOption() { return OptionFlag("6flag_option"); }

void CZolvarisKeyboardDevice::SetRepeatRate(int value) {
  if (auto* slider = CachedControl(repeat_rate_slider_, "repeat_rate_slider")) slider->SetValue(value);
}

int CZolvarisKeyboardDevice::GetRepeatRate() {
  auto* slider = CachedControl(repeat_rate_slider_, "repeat_rate_slider");
  return slider ? slider->GetValue() : 0;
}

void CZolvarisKeyboardDevice::SelectRepeatDelay(int n) {
  if (n < 0 || n > 3) n = 0;
  SelectOptionGroup("repeat_delay_check_", 4, n);
  ShowRepeatDelayTime(n);
}

int CZolvarisKeyboardDevice::GetRepeatDelay() {
  for (int i = 0; i < 4; ++i) {
    if (OptionFlag(("repeat_delay_check_" + std::to_string(i)).c_str())) return i;
  }
  return 0;
}

void CZolvarisKeyboardDevice::ShowRepeatDelayTime(int n) {
  if (n < 0 || n > 3) n = 0;
  DuiLib::CLabelUI* label = CachedControl(repeat_delay_label_, "repeat_delay_time_label1");
  if (!label) return;
  const std::string text = LanguageText("Repeat_Delay_Time") + std::to_string(n * 250 + 250) + "ms";
  label->SetText(text.c_str());
}

void CZolvarisKeyboardDevice::EnableRepeatTest(int flag) {
  DuiLib::CRichEditUI* edit = CachedControl(repeat_edit_, "repeat_input_richedit");
  if (!edit) return;
  edit->SetEnabled(flag != 0);
  if (auto* button = CachedControl(reset_repeat_button_, "reset_repeat_btn")) button->SetEnabled(flag != 0);
}

void CZolvarisKeyboardDevice::ClearRepeatTest() {
  if (auto* edit = CachedControl(repeat_edit_, "repeat_input_richedit")) edit->SetText("");
}

void CZolvarisKeyboardDevice::SetRepeatTestTip() {
  DuiLib::CRichEditUI* edit = CachedControl(repeat_edit_, "repeat_input_richedit");
  if (!edit) return;
  const std::string tip = LanguageText("Repeat_input_text");
  edit->SetPromptText(tip.c_str());
}

}  // namespace kavulo
