#include "pages/settings/settings_pages.h"

#include <algorithm>
#include <span>
#include <utility>

#include "app/data_folders.h"
#include "app/device_option.h"
#include "device/input_settings.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/profile_data.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/ui/ui.h"

namespace kavulo {
namespace {

namespace PJ = ProfileJson;

constexpr int kMouseStages = kMouseDpiStageCount;
constexpr int kSpeakers = HeadsetSettings::kSpeakerCount;
constexpr int kScenes = HeadsetSettings::kSceneCount;
constexpr const char* kSceneKeys[HeadsetSettings::kSceneValues] = {
    "3d", "soundfield", "soundmode", "125hz", "250hz", "500hz", "1khz", "2khz", "4khz", "8khz", "16khz"};
constexpr int kFirstBand = 3, kBands = 8;
// The surround record takes the slider values in the units the audio library wants.
constexpr double kDistanceScale = 0.017, kAngleScale = 0.0628;
// Stage marks: green up to the active stage, white above it.
constexpr DWORD kStageUpToActive = 0x99FF00, kStageAboveActive = 0xFFFFFF;
constexpr const char* kActiveStageBar = "common/SliderBar_BK3.png";
constexpr const char* kActiveStageThumb = "common/SliderBar2_Thumb.png";
constexpr const char* kStageBar = "common/SliderBar_BK1.png";
constexpr const char* kStageThumb = "common/SliderBar1_Thumb.png";

std::string Indexed(const char* prefix, int n) { return prefix + std::to_string(n); }
bool InRange(int n, int count) { return n >= 0 && n < count; }
uint8_t LowByte(const Json::Value& v, const char* key) { return static_cast<uint8_t>(JsonInt(v, key)); }

// A missing list or entry gives zeros.
void FillKeyOrder(const Json::Value& section, std::span<uint8_t> image) {
  std::fill(image.begin(), image.end(), 0);
  const std::vector<KeyListRecord> keys = ReadKeyListRecords(JsonArray(section, PJ::kKeyList));
  for (size_t k = 0; k < image.size() / 3 && k < keys.size(); ++k)
    std::copy(std::begin(keys[k].assignment), std::end(keys[k].assignment), image.begin() + 3 * k);
}

LightSettings HeadLight(const ProfileBlockHead& h) {
  LightSettings light;
  light.mode = h.light_mode;
  light.brightness = h.brightness;
  light.speed = h.speed_index;
  light.direction = h.direction;
  light.colour_cycle = h.colour_cycle;
  light.red = h.red;
  light.green = h.green;
  light.blue = h.blue;
  return light;
}

DuiLib::CProgressUI* AsSlider(DuiLib::CControlUI* c) { return dynamic_cast<DuiLib::CProgressUI*>(c); }

}  // namespace

SettingsPages::SettingsPages(PageHost& host, std::function<void()> reset_marquee)
    : host_(host), reset_marquee_(std::move(reset_marquee)) {}

std::string SettingsPages::ProfilePath() const {
  // The pages edit the document of the card shown, in the game-mode view as well.
  const std::string& stem = host_.shown_profile_stem();
  const std::string folder = GetUserDataFolder(host_.main_window());
  DebugTrace("settings pages: profile %s%s.json", folder.c_str(), stem.c_str());
  if (!IsSafeFileName(stem)) return {};
  return folder + stem + ".json";
}

DuiLib::CControlUI* SettingsPages::Find(const std::string& name) const { return host_.FindControl(name.c_str()); }

void SettingsPages::SetSlider(const std::string& name, int value) const {
  if (DuiLib::CProgressUI* slider = AsSlider(Find(name))) slider->SetValue(value);
}

void SettingsPages::Select(const std::string& name, bool selected, bool notify) const {
  DuiLib::CControlUI* c = Find(name);
  if (auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface("Option")) : nullptr)
    option->Selected(selected, notify);
}

// ---- Profile loading ----

void SettingsPages::LoadProfilePages() {
  const std::string path = ProfilePath();
  if (path.empty()) return;
  const auto document = ReadJsonDocument(path);
  const Json::Value& doc = *document;
  // Only an object can be a profile document; anything else changes no page.
  if (!doc.isObject()) return;
  const Json::Value& devices = JsonArray(doc, PJ::kDevice);
  // A tab and the bar's item of its kind; an item the bar lacks is skipped.
  const auto tab = [&](const char* name, int item, bool open, bool show_when_open) {
    if (DuiLib::CControlUI* t = Find(name)) t->SetEnabled(open);
    DuiLib::CControlUI* entry = host_.DeviceEntry(item);
    if (!entry) return;
    if (!open)
      entry->SetVisible(false);
    else if (show_when_open)
      entry->SetVisible(true);
  };
  const bool keyboard = host_.channel(ShellDevices::kKeyboard).IsOpen();
  tab("kb_tab", 1, keyboard, false);
  if (keyboard) {
    ReadKeyboardSystemStages(JsonAt(devices, kKeyboardSection));
    ShowKeyboardSettings();
  }
  const bool mouse =
      host_.channel(ShellDevices::kWiredMouse).IsOpen() || host_.channel(ShellDevices::kReceiver).IsOpen();
  tab("ms_tab", 0, mouse, false);
  if (mouse) {
    ReadMouseStages(JsonAt(devices, kMouseSection));
    ShowMouseSettings();
  }
  tab("mp_tab", 2, host_.channel(ShellDevices::kPad).IsOpen(), true);
  tab("hub_tab", 4, host_.channel(ShellDevices::kHub).IsOpen(), true);
  // The headset's values are kept whether or not it is there; its page only while it is.
  ReadHeadsetSettings(JsonAt(devices, kHeadsetSection));
  const bool headset = host_.channel(ShellDevices::kHeadsetLight).IsOpen();
  tab("hd_tab", 3, headset, true);
  if (headset) ShowHeadsetSettings();
}

// ---- Keyboard page ----

void SettingsPages::ReadKeyboardSystemStages(const Json::Value& section) {
  KeyboardSettingsImage& image = host_.keyboard_block();
  const Json::Value& stages = JsonMember(section, PJ::kSystemStages);
  image.SetKey6Flag(JsonBool(stages, "Key6Flag") ? 1 : 0);
  image.SetWFlag(JsonBool(stages, "WFlag") ? 1 : 0);
  image.SetWinLock(JsonBool(stages, "WinFlag") ? 1 : 0);
  image.SetPollingRate(LowByte(stages, "PollingRate"));
  image.SetRepeatRate(LowByte(stages, "Repeat"));
  image.SetRepeatDelay(LowByte(stages, "RepeatDelay"));
  image.ClearReadMark();
  FillKeyOrder(section, keyboard_keys_);
}

void SettingsPages::ShowKeyboardSettings() {
  const KeyboardSettingsImage& image = host_.keyboard_block();
  SetSlider("krevo_kb_repeat_slider", image.repeat_rate());
  Select(Indexed("krevo_kb_repeat_delay_option_", image.repeat_delay()), true);
  int& delay = host_.current_repeat_delay();
  delay = image.repeat_delay();
  if (DuiLib::CControlUI* label = Find("repeat_delay_time_label"))
    label->SetText((host_.TranslateText("Repeat_Delay_Time") + std::to_string((delay + 1) * 250) + "ms").c_str());
  if (host_.IsViewedSlotActive()) {
    host_.current_repeat_rate() = image.repeat_rate();
    SetKeyboardRepeatRate(image.repeat_rate());
    SetKeyboardRepeatDelay(delay);
  }
  Select(Indexed("krevo_kb_polling_rate_option_", image.polling_rate()), true);
  Select("krevo_key6flag_option", image.key6_flag() != 0);
  Select("krevo_wflag_option", image.w_flag() != 0);
  Select("krevo_winflag_option", image.win_lock() != 0);
}

void SettingsPages::SaveKeyboardSettings() {
  if (!host_.channel(ShellDevices::kKeyboard).IsOpen()) return;
  const KeyboardSettingsImage& image = host_.keyboard_block();
  UpdateProfileSection(ProfilePath(), kKeyboardSection, [&](Json::Value& section) {
    StoreLightInfo(HeadLight(image.head()), ProfileObjectMember(section, PJ::kLightInfo));
    Json::Value& stages = ProfileObjectMember(section, PJ::kSystemStages);
    stages["Key6Flag"] = int{image.key6_flag()};
    stages["WFlag"] = int{image.w_flag()};
    stages["WinFlag"] = int{image.win_lock()};
    stages["PollingRate"] = int{image.polling_rate()};
    stages["Repeat"] = int{image.repeat_rate()};
    stages["RepeatDelay"] = int{image.repeat_delay()};
  });
}

// ---- Mouse page ----

void SettingsPages::ReadMouseStages(const Json::Value& section) {
  MouseSettingsImage& image = host_.mouse_block();
  const Json::Value& dpi = JsonMember(section, PJ::kDPIStages);
  image.SetActiveStage(LowByte(dpi, PJ::kStageActive));
  image.SetPollingRate(LowByte(JsonMember(section, PJ::kReportStages), PJ::kStageActive));
  const DeviceConfigBlock& config = host_.mouse_config();
  // A configuration that was never read gives no range: the sliders keep the layout's.
  const bool range = config.highest_level() > 0 && config.highest_level() >= config.dpi_base();
  const Json::Value& list = JsonArray(dpi, PJ::kStageDPIs);
  for (int s = 0; s < kMouseStages; ++s) {
    image.SetStage(s, ParseDpiStage(JsonAt(list, static_cast<size_t>(s))));
    if (DuiLib::CProgressUI* slider = AsSlider(Find(Indexed("krevo_DPI_slider_", s))); slider && range) {
      slider->SetMinValue(config.dpi_base());
      slider->SetMaxValue(config.highest_level());
    }
  }
  MousePageValues& v = host_.mouse_page_values();
  const Json::Value& system = JsonMember(section, PJ::kSystemStages);
  v.pointer_speed = LowByte(system, "MouseSpeed");
  v.pointer_precision = JsonBool(system, "PointerPrecision") ? 1 : 0;
  v.scroll_speed = LowByte(system, "WheelScorlllinse");
  v.page_scroll = JsonInt(system, "ScorllPage") != 0 ? 1 : 0;
  v.double_click = LowByte(system, "DoubleClickTime");
  FillKeyOrder(section, mouse_keys_);
}

void SettingsPages::ShowMouseSettings() {
  MouseSettingsImage& image = host_.mouse_block();
  const MousePageValues& v = host_.mouse_page_values();
  auto* double_click = AsSlider(Find("krevo_double_click_slider"));
  if (double_click) double_click->SetValue(v.double_click);
  Select(Indexed("krevo_polling_rate_option_", image.polling_rate()), true);
  SetSlider("krevo_scroll_speed_slider", v.scroll_speed);
  Select("krevo_scrolls_page_check", v.page_scroll != 0);
  SetSlider("krevo_pointer_speed_slider", v.pointer_speed);
  Select("krevo_pointer_precision_check", v.pointer_precision != 0);
  if (host_.IsViewedSlotActive()) {
    // In whole numbers, then into the settings' ranges: a stored value never wraps round.
    ApplyMouseSpeedThread(v.pointer_speed * 2 + 2);
    SetPointerPrecision(v.pointer_precision);
    ApplyWheelLinesThread(v.page_scroll ? -1 : v.scroll_speed + 1);
    if (double_click) {
      const int value = std::clamp<int>(v.double_click, 0, std::max(double_click->GetMaxValue(), 0));
      SetDoubleClickTime((double_click->GetMaxValue() - value) * 70 + 200);
    }
  }
  const int active = image.active_stage();
  for (int s = 0; s < kMouseStages; ++s) {
    DpiStageRecord stage = image.stage(s);
    Select(Indexed("krevo_DPI_enable_check_", s), stage.active != 0);
    if (DuiLib::CControlUI* layout = Find(Indexed("krevo_DPI_layout_", s))) layout->SetEnabled(stage.active != 0);
    if (DuiLib::CControlUI* mark = Find(Indexed("krevoms_DPIlank_", s))) {
      mark->SetChangerAlpha(255);
      mark->SetChangerColor(s <= active ? kStageUpToActive : kStageAboveActive);
      mark->SetIsChangerColor(true);
    }
    auto* slider = dynamic_cast<DuiLib::CSliderUI*>(Find(Indexed("krevo_DPI_slider_", s)));
    if (!slider) continue;
    const bool highlighted = s == active;
    slider->SetForeImage(highlighted ? kActiveStageBar : kStageBar);
    const char* thumb = highlighted ? kActiveStageThumb : kStageThumb;
    slider->SetThumbImage(thumb);
    slider->SetThumbHotImage(thumb);
    slider->SetThumbPushedImage(thumb);
    slider->SetValue(stage.DpiX());
    // A stored DPI beyond what the mouse takes is shown, kept and sent as the slider's edge.
    if (slider->GetValue() != stage.DpiX()) {
      stage.SetDpiX(static_cast<uint16_t>(slider->GetValue()));
      image.SetStage(s, stage);
    }
    if (DuiLib::CControlUI* edit = Find(Indexed("krevo_DPI_edit_", s)))
      edit->SetText(std::to_string(slider->GetValue()).c_str());
  }
  if (reset_marquee_) reset_marquee_();
}

void SettingsPages::SaveMouseSettings() {
  if (!host_.channel(ShellDevices::kReceiver).IsOpen() && !host_.channel(ShellDevices::kWiredMouse).IsOpen()) return;
  const MouseSettingsImage& image = host_.mouse_block();
  const MousePageValues& v = host_.mouse_page_values();
  UpdateProfileSection(ProfilePath(), kMouseSection, [&](Json::Value& section) {
    StoreLightInfo(HeadLight(image.head()), ProfileObjectMember(section, PJ::kLightInfo));
    Json::Value& dpi = ProfileObjectMember(section, PJ::kDPIStages);
    dpi[PJ::kStageActive] = int{image.active_stage()};
    ProfileObjectMember(section, PJ::kReportStages)[PJ::kStageActive] = int{image.polling_rate()};
    Json::Value& list = ProfileArrayMember(dpi, PJ::kStageDPIs);
    for (int s = 0; s < kMouseStages; ++s) StoreDpiStage(image.stage(s), list[static_cast<Json::ArrayIndex>(s)]);
    Json::Value& system = ProfileObjectMember(section, PJ::kSystemStages);
    system["MouseSpeed"] = int{v.pointer_speed};
    system["PointerPrecision"] = v.pointer_precision;
    system["WheelScorlllinse"] = int{v.scroll_speed};
    system["ScorllPage"] = v.page_scroll != 0;
    system["DoubleClickTime"] = int{v.double_click};
  });
}

// ---- Headset page ----

void SettingsPages::ReadHeadsetSettings(const Json::Value& section) {
  HeadsetSettings& h = host_.headset_settings();
  const Json::Value& s = JsonMember(section, PJ::kSystemStages);
  h.master = JsonInt(s, "master");
  h.right = JsonInt(s, "right");
  h.left = JsonInt(s, "left");
  h.mic = JsonInt(s, "micvol");
  h.eq_select = JsonInt(s, "eqselect");
  h.virtual71 = JsonInt(s, "virtual");
  h.speaker = JsonInt(s, "distance");
  h.enc = JsonBool(s, "enc") ? 1 : 0;
  const Json::Value& distances = JsonArray(s, "disvalue");
  const Json::Value& angles = JsonArray(s, "Anvalue");
  for (size_t i = 0; i < kSpeakers; ++i) {
    h.distance[i] = JsonInt(JsonAt(distances, i), "value");
    h.angle[i] = JsonInt(JsonAt(angles, i), "value");
  }
  const Json::Value& scenes = JsonArray(s, "eqinfo");
  for (size_t p = 0; p < kScenes; ++p)
    for (size_t k = 0; k < HeadsetSettings::kSceneValues; ++k) h.eq[p][k] = JsonInt(JsonAt(scenes, p), kSceneKeys[k]);
}

void SettingsPages::ShowHeadsetSettings() {
  const HeadsetSettings& h = host_.headset_settings();
  for (const auto& [name, value] : {std::pair{"hs_right_slider", h.right}, std::pair{"hs_left_slider", h.left},
                                    std::pair{"hs_master_slider", h.master}, std::pair{"hs_mic_vol_slider", h.mic}}) {
    SetSlider(name, value);
    if (DuiLib::CControlUI* label = Find(std::string(name) + "_value")) label->SetText(std::to_string(value).c_str());
  }
  // A speaker or a scene the page does not have is never used as an index.
  if (InRange(h.speaker, kSpeakers)) {
    SetSlider("hs_LB_slider", h.distance[static_cast<size_t>(h.speaker)]);
    SetSlider("hs_ANGLE_slider", h.angle[static_cast<size_t>(h.speaker)]);
    Select(Indexed("hs_slien_check_", h.speaker), true, true);
  }
  Virtual71Record& surround = host_.headset_surround();
  for (size_t i = 0; i < kSpeakers; ++i) {
    surround.distance[i] = static_cast<float>(h.distance[i] * kDistanceScale);
    surround.angle[i] = static_cast<float>(h.angle[i] * kAngleScale);
  }
  if (InRange(h.eq_select, kScenes)) {
    Select(Indexed("hs_scenes_btn_", h.eq_select), true, true);
    const auto& scene = h.eq[static_cast<size_t>(h.eq_select)];
    for (int b = 0; b < kBands; ++b) SetSlider(Indexed("HZ_Slider_", b), scene[static_cast<size_t>(kFirstBand + b)]);
  }
  Select("hs_virtual_check", h.virtual71 != 0, true);
  Select("hs_ENC_OnorOff_check", h.enc != 0, true);
}

void SettingsPages::SaveHeadsetSettings() {
  if (!host_.channel(ShellDevices::kHeadsetLight).IsOpen()) return;
  const HeadsetSettings& h = host_.headset_settings();
  UpdateProfileSection(ProfilePath(), kHeadsetSection, [&](Json::Value& section) {
    Json::Value& s = ProfileObjectMember(section, PJ::kSystemStages);
    s["master"] = h.master;
    s["right"] = h.right;
    s["left"] = h.left;
    s["micvol"] = h.mic;
    s["eqselect"] = h.eq_select;
    s["virtual"] = h.virtual71;
    s["distance"] = h.speaker;
    s["enc"] = h.enc;
    Json::Value& distances = ProfileArrayMember(s, "disvalue");
    Json::Value& angles = ProfileArrayMember(s, "Anvalue");
    for (Json::ArrayIndex i = 0; i < kSpeakers; ++i) {
      if (!distances[i].isObject()) distances[i] = Json::Value(Json::objectValue);
      distances[i]["value"] = h.distance[i];
      if (!angles[i].isObject()) angles[i] = Json::Value(Json::objectValue);
      angles[i]["value"] = h.angle[i];
    }
    Json::Value& scenes = ProfileArrayMember(s, "eqinfo");
    for (Json::ArrayIndex p = 0; p < kScenes; ++p) {
      if (!scenes[p].isObject()) scenes[p] = Json::Value(Json::objectValue);
      for (size_t k = 0; k < HeadsetSettings::kSceneValues; ++k) scenes[p][kSceneKeys[k]] = h.eq[p][k];
    }
  });
}

}  // namespace kavulo
