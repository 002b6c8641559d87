#include "device/mouse_device.h"

#include <algorithm>
#include <cstring>

#include "device/device_identity.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/light_tables.h"
#include "device/macro_image.h"
#include "device/usb_ids.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {

namespace {
constexpr int kProfileChangedDelayMs = 100;
constexpr const char kMacroLibraryFile[] = "krevo_macro.config";
}  // namespace

CZolvarisMouseDevice::CZolvarisMouseDevice(hid::HidBackend* backend)
    : CZolvarisUSBDevice(backend, RecordKind::kMouse),
      actions_(input_filter_, ""),
      driver_(hid_filter_, input_filter_, actions_),
      protocol_(command_channel_, records_) {
  device_type_ = DeviceTypeMouse;
  step_count_ = 0;
  ClearEffectBuffers();
  effect_bytes_[kMarqueeFirst] = 1;
  profile_.SetDefaultProfilePath(GetDefaultProfilePath());
  profile_.SetFirstCustomItem(kMouseFirstCustomMode);
  SetThreadBodies(
      "MS灯光线程设定退出", [this](int& ticks) { LightPass(ticks); }, "MS设备同步线程设定退出",
      [this](const DeviceNotification& n) {
        if (n.kind == NotifyKind::kProfileChanged) ArmOwnerTimer(TIMER_OPTION_TASK_1002, kProfileChangedDelayMs);
      });
}

CZolvarisMouseDevice::~CZolvarisMouseDevice() {
  EndWorkerUse();
  StopThreads();
}

void CZolvarisMouseDevice::StopThreads() {
  indicators_.clear();
  StopLightThread();
  StopSyncThread();
  // No thread outlives the object: the action threads first, then the player they hand over to.
  actions_.StopAll();
}

void CZolvarisMouseDevice::SetDriverMode(int flag) {
  CZolvarisUSBDevice::SetDriverMode(flag);
  dpi_stage_count_ = kMouseDpiStageCount;
}

void CZolvarisMouseDevice::SetEditedKey(int logical_button) {
  const int path = EditedKeyPathOf(logical_button);
  if (path >= 0) edited_key_path_ = path;
}

MouseLightMirror CZolvarisMouseDevice::GetLightMirror() const {
  std::lock_guard<std::recursive_mutex> light(light_lock_);
  return mirror_;
}

// ---- Model ----

void CZolvarisMouseDevice::SetDpiStageList(const std::vector<DpiStageRecord>& stages) {
  dpi_stages_ = stages;
  profile_.WriteDpiStages(stages);
}

void CZolvarisMouseDevice::SetDpiStage(int n, int value) {
  ShowDpiStage(n, value);
  if (n < 0) return;
  std::vector<DpiStageRecord> stages = dpi_stages_;
  if (stages.size() <= static_cast<size_t>(n)) stages.resize(static_cast<size_t>(n) + 1);
  stages[static_cast<size_t>(n)].SetDpiX(static_cast<uint16_t>(value));
  SetDpiStageList(stages);
  SaveProfile();
}

void CZolvarisMouseDevice::SetSystemStages(const std::array<uint32_t, 3>& words) {
  system_ = MouseSystemSettings::FromWords(words);
  profile_.WriteSystemStages(words);
}

void CZolvarisMouseDevice::LoadProfileFiles() {
  const std::string folder = GetUserDataFolder();
  profile_.SetProfilePath(UserProfilePath());
  profile_.SetConfigPath(folder + config_name_ + ".config");
}

bool CZolvarisMouseDevice::SaveProfile() { return profile_.Save(); }

int CZolvarisMouseDevice::LoadProfile() {
  LoadProfileFiles();
  profile_.LoadDeviceSection(profile_.GetProfilePath());
  key_list_ = profile_.ReadKeyList();
  LoadLightingFromProfile();
  dpi_stages_ = profile_.ReadDpiStages();
  system_ = MouseSystemSettings::FromWords(profile_.ReadSystemStages());
  return 1;
}

void CZolvarisMouseDevice::LoadDefaultProfile() {
  const std::string source = IsDriverMode() ? GetDefaultGamePath() : GetDefaultProfilePath();
  profile_.LoadDeviceSection(source);
  key_list_ = profile_.ReadKeyList();
  LoadLightingFromProfile();
  dpi_stages_ = profile_.ReadDpiStages();
  system_ = MouseSystemSettings::FromWords(profile_.ReadSystemStages());
  SaveProfile();
  // The sensor keys of the user's profile go back to their factory values. Only the user's file
  // is changed: the default data is never written to.
  const SensorKeyModel* model = FindSensorKeyModel(identity_.product_id);
  const std::string folder = GetUserDataFolder();
  if (model && !ReadJsonDocument(folder + kDriverGameModeFile)->isNull()) {
    const std::string target = UserProfilePath();
    Json::Value document = ReadJsonFile(target);
    if (document.isObject()) {
      Json::Value& list = document[model->list_name];
      if (!list.isArray()) list = Json::Value(Json::arrayValue);
      for (Json::ArrayIndex i = 0; i < 3; ++i) {
        if (!list[i].isObject()) list[i] = Json::Value(Json::objectValue);
        list[i]["value"] = model->defaults[i];
      }
      if (!ReplaceJsonFile(target, document)) DebugTrace("sensor-key values of %s not reset", target.c_str());
    }
  }
  RefreshSettingsPage();
}

void CZolvarisMouseDevice::LoadLibraryNames() {
  const int index = profile_.GetDeviceIndex();
  if (index < 0) return;
  LoadLightNames(index);
  const auto library_doc = ReadJsonDocument(GetUserDataFolder() + kMacroLibraryFile);
  const Json::Value& library = *library_doc;
  if (library.isNull()) return;
  const Json::Value& infos = JsonArray(library, "MacroInfo");
  macro_names_.clear();
  for (Json::ArrayIndex i = 0; i < infos.size(); ++i) macro_names_.push_back(JsonString(infos[i], "MacroName"));
}

// ---- Device ----

void CZolvarisMouseDevice::BindPageControls() {
  BindMouseControls();
  if (IsDriverMode()) input_filter_.BindInjectionLibrary();
}

void CZolvarisMouseDevice::InitialiseDevice() {
  if (IsDriverMode()) driver_.PrepareAttach(identity_.product_id, GetUserDataFolder());
  ReadDpiSettings();
  LoadProfile();
  RefreshSettingsPage();
  StartLightThread();
  records_.SendReady(page_index_);
}

void CZolvarisMouseDevice::ReadDpiSettings() {
  if (!command_channel_.IsOpen()) return;
  protocol_.ReadDeviceTables(IsDriverMode());
  BuildButtonLedMap();
  const DeviceConfigBlock& block = records_.config_block();
  for (int i = 0; i < dpi_stage_count_; ++i) {
    auto* slider = dynamic_cast<DuiLib::CProgressUI*>(FindPage(("DPI_slider_" + std::to_string(i)).c_str()));
    if (!slider) continue;
    slider->SetMinValue(IsDriverMode() ? 0 : 200);
    slider->SetMaxValue(IsDriverMode() ? block.highest_level() : 12800);
  }
}

void CZolvarisMouseDevice::BuildButtonLedMap() {
  // The positions are rebuilt with every table read; here they are mirrored into the base maps.
  key_to_led_.clear();
  led_to_key_.clear();
  const auto& positions = protocol_.button_positions();
  for (int b = 0; b < kMouseLogicalButtons; ++b) {
    if (positions[b] == kNoButtonPosition) continue;
    key_to_led_[b] = positions[b];
    led_to_key_.emplace(positions[b], b);
  }
}

void CZolvarisMouseDevice::ReadActiveProfile() {
  int profile = 0;
  ReadProfileBlock(&profile);
}

int CZolvarisMouseDevice::ReadProfileBlock(int* profile) {
  if (IsDriverMode()) {
    // The sensor keeps one profile: what changes is the active stage.
    uint8_t stage = 0;
    if (driver_.PollActiveStage(&stage) != 1) return 0;
    protocol_.profile_block().bytes[12] = stage;
    if (profile) *profile = 0;
    SetProfileRead(1);
    records_.SendProfileRead(0);
    return 1;
  }
  uint8_t p = 0;
  if (protocol_.ReadProfileBlock(&p) != kDeviceOk) return 0;
  {
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    previous_mirror_ = mirror_;
    mirror_ = protocol_.mirror();
    light_settings_ = mirror_.ToLight(light_settings_);
  }
  if (profile) *profile = p;
  SetProfileRead(1);
  records_.SendProfileRead(p);
  return 1;
}

void CZolvarisMouseDevice::RefreshPowerStatus() { ReadPowerStatusToOwner(); }

int CZolvarisMouseDevice::WriteProfileSettings(int profile_slot, int active_slot, int game_mode_count, int screen_width,
                                               int screen_height) {
  MouseProfileBlock::Inputs in;
  in.active_slot = static_cast<uint8_t>(active_slot);
  // Read back from the profile data, not taken from the records: stages the document holds beyond
  // the stage list reach the block as well.
  in.light = profile_.ReadLightInfo();
  in.stages = profile_.ReadDpiStages();
  in.active_stage = profile_.GetActiveStage();
  in.system = MouseSystemSettings::FromWords(profile_.ReadSystemStages());
  in.game_mode_count = game_mode_count;
  in.screen_width = screen_width;
  in.screen_height = screen_height;
  in.correct_sets = profile_.ReadCorrectInfo();
  in.indicator_colour = indicator_colour_;
  return WriteProfileBlock(profile_slot, MouseProfileBlock::Build(in));
}

int CZolvarisMouseDevice::WriteProfileBlock(int profile, MouseProfileBlock block) {
  if (IsDriverMode()) return driver_.WriteProfileBlock(block);
  // A slot past the last profile has no place of its own in the mouse's memory.
  if (profile < 0 || profile > kMaxProfileNumber) {
    DebugTrace("mouse profile %d out of range; nothing written", profile);
    return kDeviceBadArgument;
  }
  return protocol_.WriteProfileBlock(static_cast<uint8_t>(profile), block);
}

int CZolvarisMouseDevice::WriteKeyAssignments(int profile, const std::vector<KeyListRecord>& assignments) {
  if (IsDriverMode()) {
    return driver_.WriteKeyAssignments(edited_key_path_, identity_.product_id, GetUserDataFolder(), assignments);
  }
  if (profile < 0 || profile > kMaxProfileNumber) {
    DebugTrace("mouse profile %d out of range; no key table written", profile);
    return kDeviceBadArgument;
  }
  return protocol_.WriteKeyAssignments(static_cast<uint8_t>(profile), identity_.product_id, assignments);
}

int CZolvarisMouseDevice::ResendKeyAssignments(int profile) {
  const std::vector<KeyListRecord> copy = key_list_;
  return WriteKeyAssignments(profile, copy);
}

int CZolvarisMouseDevice::SetDriverLightMode(int mode) {
  if (!IsDriverMode()) return 1;
  LightSettings settings;
  {
    std::lock_guard<std::recursive_mutex> light(light_lock_);
    mirror_.bytes[1] = static_cast<uint8_t>(mode);
    light_settings_.mode = static_cast<uint8_t>(mode);
    settings = light_settings_;
  }
  profile_.WriteLightInfo(settings);
  SaveProfile();
  driver_.SetLightMode(mode);
  return 1;
}

void CZolvarisMouseDevice::SelectDriverKeyTable(int key, int value) {
  driver_.SelectDriverKeyTable(identity_.product_id, key, value);
}

void CZolvarisMouseDevice::RestoreDefaultDriverKeys() {
  if (IsDriverMode()) driver_.RestoreDefaultDriverKeys(identity_.product_id);
}

int CZolvarisMouseDevice::BuildKeyAssignmentData(int, const std::vector<KeyListRecord>& assignments) {
  return kavulo::BuildKeyAssignmentData(input_filter_, edited_key_path_, assignments);
}

void CZolvarisMouseDevice::RefreshSettingsPage() {
  LoadLibraryNames();
  BuildKeyInfoList();
  const int stages = std::min(dpi_stage_count_, static_cast<int>(dpi_stages_.size()));
  bool enabled_once = false;
  for (int i = 0; i < stages; ++i) {
    const DpiStageRecord& r = dpi_stages_[static_cast<size_t>(i)];
    if (!IsDriverMode()) {
      EnableDpiStage(i, r.active != 0);
    } else if (current_profile_ == 1 && !enabled_once && (r.active == 0 || i == dpi_stage_count_ - 1)) {
      EnableDpiStage(i, r.active != 0);
      enabled_once = true;
    }
    ShowDpiStage(i, r.DpiX());
    SetDpiButtonColour(i, 0xFF000000u | uint32_t{r.red} << 16 | uint32_t{r.green} << 8 | r.blue);
  }
  SetPointerSpeed(system_.mouse_speed);
  SetPointerPrecision(system_.pointer_precision);
  SetDoubleClickSpeed(system_.double_click_time);
  SetScrollSettings(system_.scroll_page, system_.wheel_lines);
  SelectPollingRate(system_.polling_rate);
  if (IsDriverMode() && current_profile_ == 1) {
    uint8_t mode;
    {
      std::lock_guard<std::recursive_mutex> light(light_lock_);
      mode = light_settings_.mode;
    }
    driver_.PushSettings(dpi_stages_, system_.polling_rate, mode, profile_.GetActiveStage());
  }
}

int CZolvarisMouseDevice::UploadMacros(const std::vector<int>& macros) {
  // Driver mode plays macros in software: nothing goes to the mouse.
  if (IsDriverMode()) return 0;
  return UploadMacroList(records_, macros, GetUserDataFolder());
}

std::vector<MacroImageEvent> CZolvarisMouseDevice::LoadMacroEvents(int index) const {
  return kavulo::LoadMacroEvents(index, GetUserDataFolder());
}

int CZolvarisMouseDevice::MacrosFit(const std::vector<int>& macros) {
  return MacroListFits(records_, macros, GetUserDataFolder());
}

DuiLib::CControlUI* CZolvarisMouseDevice::FindPage(const char* name) { return FindPageControl(name); }

}  // namespace kavulo
