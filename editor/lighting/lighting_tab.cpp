#include "editor/lighting/lighting_tab.h"

#include <memory>

#include "device/colour_options.h"
#include "device/device_identity.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/light_files.h"
#include "device/page_controls.h"
#include "device/profile_data.h"
#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;

const uint32_t kSwatchPresetColours[13] = {0xFFFF0000, 0xFFFF7200, 0xFFFFF005, 0xFF00D70F, 0xFF0099FF,
                                           0xFF3153FF, 0xFF5E01D2, 0xFFEE00F1, 0xFFFF008A, 0xFFFFA800,
                                           0xFF8DFF8D, 0xFF3DEFFF, 0xFF004891};

namespace {

constexpr int kSwatches = 13;
constexpr char kEffectList[] = "light_name_list";
constexpr char kAreaList[] = "area_light_name_list";
constexpr char kEffectPrefix[] = "light_name_check_";
constexpr char kAreaPrefix[] = "area_light_name_check_";
constexpr char kStepList[] = "light_animation_name";
constexpr char kModeCombo[] = "light_mode_combo";

// A row's user data back as a JSON value; null when it is empty or does not parse.
Json::Value ParseUserData(const CDuiString& text) {
  if (text.IsEmpty()) return Json::Value();
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value v;
  std::string errors;
  const std::string s = text.str();
  if (!reader->parse(s.data(), s.data() + s.size(), &v, &errors)) return Json::Value();
  return v;
}

uint32_t Colour(int red, int green, int blue) {
  return 0xFF000000u | static_cast<uint32_t>(red & 0xFF) << 16 | static_cast<uint32_t>(green & 0xFF) << 8 |
         static_cast<uint32_t>(blue & 0xFF);
}

template <class T>
T* As(CControlUI* c, const char* interface) {
  return c ? static_cast<T*>(c->GetInterface(interface)) : nullptr;
}

}  // namespace

struct LightingTab::SwatchRowDef {
  const char* prefix;
  const char* key;
  const char* palette;
  const char* cycle;
};

const LightingTab::SwatchRowDef LightingTab::kRows[3] = {
    {"color_option_", ColourOptionJson::kStepRow, "light_Color_Pallet", "7color"},
    {"default_color_option_", ColourOptionJson::kDefaultRow, "default_light_Color_Pallet", "default_7Color"},
    {"area_color_option_", ColourOptionJson::kAreaRow, "area_light_Color_Pallet", "area_7Color"},
};

LightingTab::LightingTab(CPaintManagerUI& pm, std::function<int(const char*)> ask)
    : pm_(pm), ask_(std::move(ask)), layouts_(pm) {}

void LightingTab::SetDevice(int kind, int device_index, bool driver_mode) {
  kind_ = kind;
  device_index_ = device_index;
  driver_mode_ = driver_mode;
}

void LightingTab::SetFolders(std::string user_folder, std::string default_folder) {
  user_folder_ = std::move(user_folder);
  default_folder_ = std::move(default_folder);
}

int& LightingTab::IndexOf(const SwatchRowDef& row) {
  if (&row == &kRows[0]) return step_index_;
  if (&row == &kRows[1]) return default_index_;
  return area_index_;
}

CControlUI* LightingTab::Find(const std::string& name) const { return pm_.FindControl(name.c_str()); }

COptionUI* LightingTab::Swatch(const SwatchRowDef& row, int i) const {
  return As<COptionUI>(Find(row.prefix + std::to_string(i)), "Option");
}

void LightingTab::ColourSwatch(COptionUI* swatch, uint32_t colour) {
  if (!swatch) return;
  swatch->SetBkColor(colour);
  swatch->SetSelectedBkColor(colour);
  swatch->Invalidate();
}

// ---- Colour presets ----

void LightingTab::LoadColorPresets() {
  const Json::Value doc = ReadJsonFile(user_folder_ + kColourOptionFileName);
  if (doc.isNull()) return;
  SwatchRow stored[3];
  for (int r = 0; r < 3; ++r) stored[r] = ReadSwatchRow(doc, kRows[r].key, kSwatches);
  for (int i = 0; i < kSwatches; ++i)
    for (int r = 0; r < 3; ++r)
      if (stored[r].colours[static_cast<size_t>(i)])
        ColourSwatch(Swatch(kRows[r], i), *stored[r].colours[static_cast<size_t>(i)]);
  for (int r = 0; r < 3; ++r) {
    if (!stored[r].selected) continue;
    // A number that names no swatch selects nothing but is kept and written back.
    IndexOf(kRows[r]) = *stored[r].selected;
    if (COptionUI* swatch = Swatch(kRows[r], *stored[r].selected)) swatch->Selected(true, true);
  }
}

void LightingTab::SaveColorPresets() {
  std::vector<SwatchRowValues> rows;
  for (const SwatchRowDef& row : kRows) {
    SwatchRowValues values{row.key, {}, IndexOf(row)};
    for (int i = 0; i < kSwatches; ++i) {
      COptionUI* swatch = Swatch(row, i);
      values.colours.push_back(swatch ? swatch->GetBkColor() : 0);
    }
    rows.push_back(std::move(values));
  }
  SaveSwatchRows(user_folder_ + kColourOptionFileName, rows);
}

void LightingTab::ResetColorPresets() {
  if (!ask_ || ask_("message_text_22") == 0) return;
  for (const SwatchRowDef& row : kRows)
    for (int i = 0; i < kSwatches; ++i) ColourSwatch(Swatch(row, i), kSwatchPresetColours[i]);
  SaveColorPresets();
}

// ---- Lists ----

COptionUI* LightingTab::RowCheck(const char* list, int i) const {
  auto* container = As<CContainerUI>(Find(list), "Container");
  auto* row = container ? As<CContainerUI>(container->GetItemAt(i), "Container") : nullptr;
  return row ? As<COptionUI>(row->GetItemAt(0), "Option") : nullptr;
}

int LightingTab::RowCount(const char* list) const {
  auto* container = As<CContainerUI>(Find(list), "Container");
  return container ? container->GetCount() : 0;
}

void LightingTab::AddEffectRow(const char* list, const std::string& prefix, int number, const char* style,
                               const std::string& text, bool resource_text, bool visible, const std::string& user_data,
                               bool fixed_width) {
  auto* container = As<CContainerUI>(Find(list), "Container");
  if (!container) return;
  auto* row = new CListContainerElementUI;
  row->SetFixedHeight(30);
  if (fixed_width) row->SetFixedWidth(300);
  row->SetVisible(visible);
  container->Add(row);
  auto* check = new CCheckBoxUI;
  row->Add(check);
  check->SetAttribute("style", style);
  check->SetName((prefix + std::to_string(number)).c_str());
  check->SetTextColor(0xFFFFFFFF);
  check->SetResourceText(resource_text);
  check->SetText(text.c_str());
  check->SetUserData(user_data.c_str());
}

void LightingTab::SelectPage(int page) {
  if (auto* tabs = As<CTabLayoutUI>(Find("light_animation_layout"), "TabLayout")) tabs->SelectItem(page);
}

int LightingTab::SliderValue(const char* name) const {
  auto* slider = As<CSliderUI>(Find(name), "Slider");
  return slider ? slider->GetValue() : 0;
}

void LightingTab::SetSlider(const char* name, int value) {
  if (auto* slider = As<CSliderUI>(Find(name), "Slider")) slider->SetValue(value);
}

void LightingTab::SnapSlider(CControlUI* c) {
  auto* slider = As<CSliderUI>(c, "Slider");
  if (!slider) return;
  const bool brightness = c->GetName().str().find("speed") == std::string::npos;
  const int snapped = brightness ? SnapBrightnessSlider(slider->GetValue()) : SnapSpeedSlider(slider->GetValue());
  if (snapped != slider->GetValue()) slider->SetValue(snapped);
}

void LightingTab::InitLightingTab(const Json::Value& library, const Json::Value& profile) {
  const Json::Value& section = JsonAt(JsonArray(profile, ProfileJson::kDevice), static_cast<size_t>(device_index_));
  const Json::Value& info = JsonMember(section, ProfileJson::kLightInfo);
  const uint32_t colour = Colour(JsonInt(info, "Red"), JsonInt(info, "Green"), JsonInt(info, "Blue"));
  const int select_item = JsonInt(info, "SelectItem");
  const int direction = JsonInt(info, "Direction");

  if (auto* palette = As<CColorPaletteUI>(Find("default_light_Color_Pallet"), "ColorPalette"))
    palette->SetSelectColor(colour);
  ColourSwatch(Swatch(kRows[1], default_index_), colour);
  SetSlider("default_light_slider", BrightnessSliderPosition(JsonInt(info, "Light")));
  SetSlider("default_speed_slider", SpeedSliderPosition(JsonInt(info, "Speed")));
  if (auto* cycle = As<CCheckBoxUI>(Find("default_7Color"), "CheckBox"))
    cycle->SetCheck(JsonBool(info, "MultiColor"), true);
  if (auto* combo = As<CComboUI>(Find("default_light_fx_combo"), "Combo"))
    combo->SelectItem(direction != 0 ? 1 : 0, false);

  if (auto* list = As<CContainerUI>(Find(kEffectList), "Container")) list->RemoveAll();
  const Json::Value defaults = ReadJsonFile(default_folder_ + kDefaultLightFileName);
  if (!defaults.isNull()) {
    const auto d = static_cast<size_t>(device_index_);
    const auto built_in = ReadLightNames(defaults, LightJson::kDefaultLightName, d);
    default_light_count_ = static_cast<int>(built_in.size());
    for (size_t i = 0; i < built_in.size(); ++i)
      AddEffectRow(kEffectList, kEffectPrefix, static_cast<int>(i), "checkBox3_style", built_in[i].name, true,
                   built_in[i].visible, "", true);
    if (auto* list = As<CContainerUI>(Find(kAreaList), "Container")) list->RemoveAll();
    const auto areas = ReadLightNames(defaults, LightJson::kAreaLightName, d);
    area_light_count_ = static_cast<int>(areas.size());
    for (size_t i = 0; i < areas.size(); ++i)
      AddEffectRow(kAreaList, kAreaPrefix, static_cast<int>(i), "checkBox4_style", areas[i].name, true,
                   areas[i].visible, "", true);
    layouts_.SwitchAreaLightLayout(kind_, -1);
    if (auto* combo = As<CComboUI>(Find(kModeCombo), "Combo")) {
      combo->RemoveAll();
      for (const LightNameEntry& mode : ReadLightNames(defaults, LightJson::kCustomLightName, d)) {
        auto* entry = new CListLabelElementUI;
        entry->SetFixedHeight(23);
        entry->SetFixedWidth(180);
        entry->SetResourceText(true);
        entry->SetText(mode.name.c_str());
        entry->SetVisible(mode.visible);
        combo->Add(entry);
      }
    }
  }

  if (CControlUI* none = Find("light_no_date")) none->SetVisible(false);
  if (!library.isArray()) {
    DebugTrace("没有灯光信息可以显示");
  } else {
    for (Json::ArrayIndex i = 0; i < library.size(); ++i) {
      const int number = default_light_count_ + static_cast<int>(i);
      AddEffectRow(kEffectList, kEffectPrefix, number, "checkBox3_style", JsonString(library[i], LightJson::kLightName),
                   false, true, library[i].toStyledString(), false);
    }
  }

  if (select_item >= 0 && select_item < RowCount(kEffectList)) {
    if (COptionUI* check = RowCheck(kEffectList, select_item)) check->Selected(true, true);
    layouts_.SwitchDefaultLightLayout(kind_, select_item, device_index_, driver_mode_);
  }
}

bool LightingTab::SaveDeviceLighting(const std::string& profile_path, const std::string& library_path,
                                     size_t led_count) {
  Json::Value info(Json::objectValue);
  Json::Value customs(Json::arrayValue);
  const int rows = RowCount(kEffectList);
  for (int i = 0; i < rows; ++i) {
    COptionUI* check = RowCheck(kEffectList, i);
    if (!check) continue;
    if (check->IsSelected()) info["SelectItem"] = i;
    if (i < default_light_count_) continue;
    // The custom rows end at the first one without an entry.
    const CDuiString data = check->GetUserData();
    if (data.IsEmpty()) break;
    const Json::Value entry = ParseUserData(data);
    if (!entry.isNull()) customs[static_cast<Json::ArrayIndex>(i - default_light_count_)] = entry;
  }
  COptionUI* swatch = Swatch(kRows[1], default_index_);
  const uint32_t colour = swatch ? swatch->GetBkColor() : 0;
  info["Light"] = BrightnessLevelAt(SliderValue("default_light_slider"));
  info["Speed"] = SpeedLevelAt(SliderValue("default_speed_slider"));
  auto* cycle = As<CCheckBoxUI>(Find("default_7Color"), "CheckBox");
  info["MultiColor"] = cycle && cycle->GetCheck();
  auto* combo = As<CComboUI>(Find("default_light_fx_combo"), "Combo");
  info["Direction"] = combo && combo->GetCurSel() > 0;
  info["Red"] = static_cast<int>(colour >> 16 & 0xFF);
  info["Green"] = static_cast<int>(colour >> 8 & 0xFF);
  info["Blue"] = static_cast<int>(colour & 0xFF);
  Json::Value leds = led_count ? Json::Value(Json::arrayValue) : Json::Value();
  for (size_t j = 0; j < led_count; ++j) leds[static_cast<Json::ArrayIndex>(j)] = Json::Value();

  // The library as it is now on disk, so that only this device's list changes.
  Json::Value library = ReadJsonFile(library_path);
  StoreLightLibraryEntries(library, static_cast<size_t>(device_index_), customs.empty() ? Json::Value() : customs);
  const bool library_written = ReplaceJsonFile(library_path, library);
  const bool profile_written = UpdateProfileSection(profile_path, device_index_, [&](Json::Value& s) {
    s[ProfileJson::kLightInfo] = info;
    s[ProfileJson::kLightList] = leds;
  });
  return library_written && profile_written;
}

bool LightingTab::SaveAreaLighting(const std::string& profile_path, std::span<const uint8_t> selection) {
  int chosen = -1;
  for (int i = 0; i < RowCount(kAreaList); ++i)
    if (COptionUI* check = RowCheck(kAreaList, i); check && check->IsSelected()) chosen = i;
  if (chosen < 0) return false;
  COptionUI* swatch = Swatch(kRows[2], area_index_);
  const uint32_t colour = swatch ? swatch->GetBkColor() : 0;
  auto* cycle = As<CCheckBoxUI>(Find("area_7Color"), "CheckBox");
  Json::Value entry(Json::objectValue);
  entry["LEDREGMode"] = chosen;
  entry["LEDDirection"] = false;
  entry["LEDMultiColor"] = cycle && cycle->GetCheck();
  entry["LEDBrightness"] = BrightnessLevelAt(SliderValue("area_light_slider"));
  entry["LEDSpeed"] = SpeedLevelAt(SliderValue("area_speed_slider"));
  entry["red"] = static_cast<int>(colour >> 16 & 0xFF);
  entry["green"] = static_cast<int>(colour >> 8 & 0xFF);
  entry["blue"] = static_cast<int>(colour & 0xFF);
  return UpdateProfileSection(profile_path, device_index_, [&](Json::Value& s) {
    Json::Value& leds = s[ProfileJson::kLightList];
    if (!leds.isArray()) leds = Json::Value(Json::arrayValue);
    for (size_t j = 0; j < selection.size(); ++j)
      if (selection[j] == 1) leds[static_cast<Json::ArrayIndex>(j)] = entry;
  });
}

// ---- Custom effects ----

void LightingTab::SelectLightEffect() {
  for (int i = 0; i < RowCount(kEffectList); ++i) {
    COptionUI* check = RowCheck(kEffectList, i);
    if (!check || !check->IsSelected()) continue;
    const Json::Value entry = ParseUserData(check->GetUserData());
    if (!entry.isObject()) return;
    if (CControlUI* edit = Find("light_name_edit")) edit->SetText(JsonString(entry, LightJson::kLightName).c_str());
    const std::string path = LightFilePath(user_folder_, JsonString(entry, LightJson::kGuid));
    DebugTrace("%s", path.c_str());
    // A Guid that names no file shows an effect without steps.
    LoadLightFile(path);
    return;
  }
}

bool LightingTab::LoadLightFile(const std::string& path) {
  auto* list = As<CListUI>(Find(kStepList), "List");
  if (!list) return true;
  list->RemoveAll();
  list->SelectItem(-1, false);
  const Json::Value doc = path.empty() ? Json::Value() : ReadJsonFile(path);
  auto* modes = As<CComboUI>(Find(kModeCombo), "Combo");
  for (const Json::Value& step : JsonArray(doc, LightJson::kLEDEffectList)) {
    const LightEffectStep s = ReadLightStep(step);
    auto* row = new CListContainerElementUI;
    row->SetName("light_action");
    row->SetFixedHeight(30);
    list->Add(row);
    auto* swatch = new CButtonUI;
    row->Add(swatch);
    swatch->SetAttribute("style", "animaction_color_style");
    if (s.colour_cycle) {
      swatch->SetBkColor(0);
      swatch->SetBkImage(swatch->GetUserData().GetData());
    } else {
      swatch->SetBkColor(Colour(s.red, s.green, s.blue));
      swatch->SetBkImage("");
    }
    auto* label = new CLabelUI;
    row->Add(label);
    label->SetAttribute("style", "animaction_name_style");
    CControlUI* mode = modes ? modes->GetItemAt(s.kind) : nullptr;
    label->SetResourceText(mode && mode->IsResourceText());
    label->SetText(mode ? mode->GetText().GetData() : "");
    row->SetUserData(step.toStyledString().c_str());
  }
  return true;
}

// ---- Events ----

bool LightingTab::OnSelectChanged(CControlUI* sender) {
  if (!sender) return false;
  CDuiString prefix;
  int n = 0;
  if (!SplitIndexedName(sender->GetName(), prefix, n)) return false;
  auto* option = As<COptionUI>(sender, "Option");
  const bool selected = option && option->IsSelected();
  const std::string p = prefix.str();
  if (p == kEffectPrefix) {
    if (!selected) return true;
    if (n < default_light_count_) {
      SelectPage(1);
      layouts_.SwitchDefaultLightLayout(kind_, n, device_index_, driver_mode_);
    } else {
      SelectPage(0);
      auto* modes = As<CComboUI>(Find(kModeCombo), "Combo");
      layouts_.SwitchCustomLightLayout(kind_, modes ? modes->GetCurSel() : -1);
      SelectLightEffect();
    }
    return true;
  }
  if (p == kAreaPrefix) {
    if (selected) layouts_.SwitchAreaLightLayout(kind_, n);
    return true;
  }
  for (const SwatchRowDef& row : kRows) {
    if (p != row.prefix) continue;
    if (!selected) return true;
    IndexOf(row) = n;
    if (&row == &kRows[0]) step_colour_ = option->GetBkColor();
    SaveColorPresets();
    return true;
  }
  return false;
}

bool LightingTab::OnValueChanged(CControlUI* sender) {
  if (!sender) return false;
  for (const char* name : {"default_light_slider", "default_speed_slider", "area_light_slider", "area_speed_slider"})
    if (sender->GetName() == name) {
      SnapSlider(sender);
      return true;
    }
  return false;
}

bool LightingTab::OnColorChanged(CControlUI* sender) {
  if (!sender) return false;
  for (const SwatchRowDef& row : kRows) {
    if (sender->GetName() != row.palette) continue;
    auto* palette = As<CColorPaletteUI>(sender, "ColorPalette");
    if (!palette) return true;
    const uint32_t colour = palette->GetSelectColor();
    if (auto* cycle = As<CCheckBoxUI>(Find(row.cycle), "CheckBox"); cycle && cycle->GetCheck())
      cycle->SetCheck(false, true);
    if (COptionUI* swatch = Swatch(row, IndexOf(row))) {
      ColourSwatch(swatch, colour);
      swatch->Selected(true, true);
    }
    if (&row == &kRows[0]) step_colour_ = colour;
    SaveColorPresets();
    return true;
  }
  return false;
}

bool LightingTab::OnClick(CControlUI* sender) {
  if (!sender || sender->GetName() != "light_color_default_btn") return false;
  ResetColorPresets();
  return true;
}

}  // namespace kavulo
