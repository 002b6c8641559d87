// The mouse page: its bindings, the DPI stage, polling-rate, pointer, scroll and double-click
// controls, the settings tabs, the logo's tool tips and the key information list.
#include <algorithm>
#include <cstring>
#include <optional>

#include "device/json_access.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/light_tables.h"
#include "device/mouse_device.h"
#include "device/page_controls.h"
#include "device/usb_ids.h"
#include "platform/core/trace.h"
#include "platform/ui/container.h"
#include "platform/ui/controls.h"
#include "platform/ui/list.h"

namespace kavulo {

namespace {

bool PrefixIs(const DuiLib::CDuiString& prefix, const char* expected) { return prefix.CompareNoCase(expected) == 0; }
std::string Indexed(const char* prefix, int n) { return prefix + std::to_string(n); }
constexpr uint32_t kIndicatorBlue = 0x0000FF, kIndicatorWhite = 0xFFFFFF;

// Key names of the twenty logical buttons: the V21QN model's sixteen, every other mouse's twenty.
constexpr const char* kV21QNKeyNames[16] = {
    "mouse_key_left",     "mouse_key_right",   "mouse_key_middle",          "mouse_key_forward",  "mouse_key_back",
    "mouse_key_DPI_add",  "mouse_key_DPI_sub", "mouse_key_DPI_loop",        "Lightning_Manager",  "keyboard_key_GM",
    "keyboard_key_LCtrl", "keyboard_key_LWin", "keyboard_key_Browaer Home", "mouse_key_DPI_loop", "mouse_key_DPI_sub",
    "light_switch_text"};
constexpr const char* kMouseKeyNames[20] = {"mouse_key_left",
                                            "mouse_key_right",
                                            "mouse_key_middle",
                                            "mouse_key_forward",
                                            "mouse_key_back",
                                            "mouse_key_DPI_add",
                                            "mouse_key_DPI_sub",
                                            "mouse_key_DPI_loop",
                                            "keyboard_key_GM",
                                            "mouse_key_M8_key",
                                            "keyboard_key_LCtrl",
                                            "keyboard_key_LWin",
                                            "keyboard_key_Browaer Home",
                                            "mouse_key_DPI_add",
                                            "mouse_key_DPI_sub",
                                            "light_switch_text",
                                            "media_prev",
                                            "media_next",
                                            "media_text",
                                            "media_stop"};
// What the special values of the sensor keys 13..15 do.
constexpr const char* kKeyValueTexts[12] = {"mouse_key_forward", "mouse_key_back",    "keyboard_key_LCtrl",
                                            "keyboard_key_LWin", "web_text",          "attack_text",
                                            "sniper_text",       "light_switch_text", "mouse_key_DPI_loop",
                                            "mouse_key_DPI_add", "mouse_key_DPI_sub", "mode_switch_text"};
// The types the key-function tables name (or leave as they are); every other type shows a
// sensor-key value.
bool NamedByKeyTables(uint8_t type) {
  switch (type) {
    case 0:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 32:
    case 33:
    case 34:
    case 35:
    case 48:
    case 64:
    case 80:
    case 96:
    case 112:
    case 113:
    case 160:
    case 176:
    case 192:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- Binding ----

void CZolvarisMouseDevice::BindMouseControls() {
  ForgetPageControls();
  if (GetName().IsEmpty()) {
    ClearBindings();
    return;
  }
  auto* layout = dynamic_cast<DuiLib::CContainerUI*>(FindPage("mouse_device_seting_layout"));
  if (!layout) return;
  const bool overlay = !IsDriverMode();
  const auto light_up = [&](DuiLib::CDeviceKeyButtonUI* b) {
    b->SetLightState(kIndicatorBlue, 255, overlay ? 1 : 0);
    b->SetLightState(kIndicatorWhite, 255, overlay ? 1 : 0);
  };
  for (int p = 0; p < layout->GetCount(); ++p) {
    auto* panel = dynamic_cast<DuiLib::CContainerUI*>(layout->GetItemAt(p));
    if (!panel || std::strcmp(panel->GetClass(), "SelectPanel") != 0) continue;
    if (!select_panel_) select_panel_ = static_cast<DuiLib::CSelectPanelUI*>(panel->GetInterface("SelectPanel"));
    for (int c = 0; c < panel->GetCount(); ++c) {
      DuiLib::CControlUI* child = panel->GetItemAt(c);
      auto* button = child ? static_cast<DuiLib::CDeviceKeyButtonUI*>(child->GetInterface("DeviceKeyButton")) : nullptr;
      if (!button) continue;
      DuiLib::CDuiString prefix;
      int n = 0;
      if (SplitIndexedName(button->GetName(), prefix, n) && n >= 0) {
        if (PrefixIs(prefix, "key_") && n < key_count_) {
          key_buttons_[static_cast<size_t>(n)] = button;
        } else if (PrefixIs(prefix, "light_") && n < led_count_) {
          led_buttons_[static_cast<size_t>(n)] = button;
          light_up(button);
        } else if (PrefixIs(prefix, "light_0_") && n < 256) {
          if (n >= static_cast<int>(indicators_.size())) indicators_.resize(static_cast<size_t>(n) + 1, nullptr);
          indicators_[static_cast<size_t>(n)] = button;
          light_up(button);
          if (!indicator_panel_) indicator_panel_ = panel;
        }
      }
      if (SplitIndexedName(button->GetUserData(), prefix, n) && PrefixIs(prefix, "light_") && n >= 0 &&
          n < led_count_) {
        led_buttons_[static_cast<size_t>(n)] = button;
        light_up(button);
      }
      if (button->GetToolTip().CompareNoCase("logo") == 0) {
        logo_ = button;
        logo_->SetIsChangerColor(!IsDriverMode());
      }
    }
  }
  // A page bound again takes the rows once, not twice.
  const auto rows = identity_.product_id == 0 ? LightSpeedTable::MouseProductZero() : LightSpeedTable::MouseStandard();
  AppendSpeedRows(rows.first(std::min<size_t>(rows.size(), 9)), true);
}

// ---- DPI stages ----

void CZolvarisMouseDevice::EnableDpiStage(int n, bool on) {
  if (IsDriverMode()) {
    if (n < kMouseDpiStageCount) return;
    for (int d = 0; d < dpi_stage_count_; ++d) {
      auto* layout = FindPage(Indexed("DPI_layout_", d).c_str());
      auto* check = dynamic_cast<DuiLib::COptionUI*>(FindPage(Indexed("DPI_enable_check_", d).c_str()));
      if (!layout || !check) return;
      const bool state = d < n ? true : d == n ? on : false;
      layout->SetEnabled(state);
      check->Selected(state, false);
      if (d < static_cast<int>(dpi_stages_.size())) dpi_stages_[static_cast<size_t>(d)].active = state ? 1 : 0;
    }
    return;
  }
  auto* layout = FindPage(Indexed("DPI_layout_", n).c_str());
  auto* check = dynamic_cast<DuiLib::COptionUI*>(FindPage(Indexed("DPI_enable_check_", n).c_str()));
  if (!layout || !check) return;
  layout->SetEnabled(on);
  check->Selected(on, false);
  std::vector<DuiLib::COptionUI*> checks;
  for (int d = 0; d < dpi_stage_count_; ++d) {
    auto* c = dynamic_cast<DuiLib::COptionUI*>(FindPage(Indexed("DPI_enable_check_", d).c_str()));
    if (!c) return;
    checks.push_back(c);
  }
  if (on) {
    for (auto* c : checks) {
      if (!c->IsEnabled()) c->SetEnabled(true);
    }
    return;
  }
  // The last enabled stage cannot be switched off.
  DuiLib::COptionUI* last = nullptr;
  int selected = 0;
  for (auto* c : checks) {
    if (c->IsSelected()) {
      ++selected;
      last = c;
    }
  }
  if (selected == 1) last->SetEnabled(false);
}

void CZolvarisMouseDevice::ShowDpiStage(int n, int value) {
  auto* slider = dynamic_cast<DuiLib::CSliderUI*>(FindPage(Indexed("DPI_slider_", n).c_str()));
  if (!slider) return;
  const int v = std::clamp(value, slider->GetMinValue(), std::max(slider->GetMinValue(), slider->GetMaxValue()));
  slider->SetValue(v);
  auto* edit = FindPage(Indexed("DPI_edit_", n).c_str());
  if (!edit) return;
  const DeviceConfigBlock& block = records_.config_block();
  edit->SetText(std::to_string(IsDriverMode() ? DpiForLevel(block, v) : v).c_str());
  const bool active = n == profile_.GetActiveStage();
  if (IsDriverMode() && active) input_filter_.SetSpeedFactor(PointerSpeedFactor(block, value));
  slider->SetForeImage(active ? "common/SliderBar_BK3.png" : "common/SliderBar_BK1.png");
  const char* thumb = active ? "common/SliderBar2_Thumb.png" : "common/SliderBar1_Thumb.png";
  slider->SetThumbImage(thumb);
  slider->SetThumbHotImage(thumb);
  slider->SetThumbPushedImage(thumb);
}

int CZolvarisMouseDevice::GetDpiSlider(int n) {
  auto* slider = dynamic_cast<DuiLib::CProgressUI*>(FindPage(Indexed("DPI_slider_", n).c_str()));
  return slider ? slider->GetValue() : 0;
}

int CZolvarisMouseDevice::GetDpiEdit(int n) {
  auto* edit = FindPage(Indexed("DPI_edit_", n).c_str());
  if (!edit) return 0;
  const std::string text = edit->GetText().GetData();
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || v > 100000000) break;
    v = v * 10 + (c - '0');
  }
  return v;
}

void CZolvarisMouseDevice::SetDpiButtonColour(int n, uint32_t argb) {
  if (auto* button = FindPage(Indexed("dpi_btn_", n).c_str())) button->SetBkColor(argb);
}

int CZolvarisMouseDevice::SetDpiStageColour(int n, int colour) { return hid_filter_.SetStageColor(n, colour); }

// ---- Other settings ----

void CZolvarisMouseDevice::SelectPollingRate(int n) {
  if (n < 0 || n > 4) n = 0;
  for (int i = 0; i < 5; ++i) {
    if (auto* option = dynamic_cast<DuiLib::COptionUI*>(FindPage(Indexed("polling_rate_option_", i).c_str()))) {
      option->Selected(i == n, false);
    }
  }
}

namespace {
DuiLib::CProgressUI* AsSlider(DuiLib::CControlUI* c) { return dynamic_cast<DuiLib::CProgressUI*>(c); }
DuiLib::COptionUI* AsCheck(DuiLib::CControlUI* c) { return dynamic_cast<DuiLib::COptionUI*>(c); }
}  // namespace

void CZolvarisMouseDevice::SetPointerSpeed(int value) {
  if (auto* s = AsSlider(FindPage("pointer_speed_slider"))) s->SetValue(value);
}
int CZolvarisMouseDevice::GetPointerSpeed() {
  auto* s = AsSlider(FindPage("pointer_speed_slider"));
  return s ? s->GetValue() : 0;
}
void CZolvarisMouseDevice::SetPointerPrecision(int flag) {
  if (auto* c = AsCheck(FindPage("pointer_precision_check"))) c->Selected(flag != 0, false);
}
int CZolvarisMouseDevice::GetPointerPrecision() {
  auto* c = AsCheck(FindPage("pointer_precision_check"));
  return c && c->IsSelected() ? 1 : 0;
}
void CZolvarisMouseDevice::SetScrollSettings(int page_flag, int speed) {
  auto* c = AsCheck(FindPage("scrolls_page_check"));
  auto* s = AsSlider(FindPage("scroll_speed_slider"));
  if (!c || !s) return;
  c->Selected(page_flag != 0, false);
  s->SetValue(speed);
}
int CZolvarisMouseDevice::GetScrollsPage() {
  auto* c = AsCheck(FindPage("scrolls_page_check"));
  return c && c->IsSelected() ? 1 : 0;
}
int CZolvarisMouseDevice::GetScrollSpeed() {
  auto* s = AsSlider(FindPage("scroll_speed_slider"));
  return s ? s->GetValue() : 0;
}
void CZolvarisMouseDevice::SetDoubleClickSpeed(int value) {
  if (auto* s = AsSlider(FindPage("double_click_slider"))) s->SetValue(value);
}
int CZolvarisMouseDevice::GetDoubleClickSpeed() {
  auto* s = AsSlider(FindPage("double_click_slider"));
  return s ? s->GetValue() : 0;
}
int CZolvarisMouseDevice::GetDoubleClickMax() {
  auto* s = AsSlider(FindPage("double_click_slider"));
  return s ? s->GetMaxValue() : 0;
}

void CZolvarisMouseDevice::SelectSettingsTab(int n) {
  auto* tabs = dynamic_cast<DuiLib::CTabLayoutUI*>(FindPage("mouse_device_seting_layout"));
  if (!tabs) return;
  if (n < 0 || n >= tabs->GetCount()) n = 0;
  tabs->SelectItem(n);
  auto* options = dynamic_cast<DuiLib::CContainerUI*>(FindPage("mouse_option_layout"));
  if (!options) return;
  const std::string keep = Indexed("mouse_device_seting_option_", n);
  for (int i = 0; i < options->GetCount(); ++i) {
    auto* option = dynamic_cast<DuiLib::COptionUI*>(options->GetItemAt(i));
    if (option && option->GetName().CompareNoCase(keep.c_str()) != 0) option->Selected(false, false);
  }
}

// ---- Texts ----

std::string CZolvarisMouseDevice::Translate(const std::string& key) {
  if (!text_test_) text_test_ = dynamic_cast<DuiLib::CLabelUI*>(FindPage("text_test"));
  if (!text_test_) return key;
  text_test_->SetText(key.c_str());
  return text_test_->GetText().GetData();
}

const char* CZolvarisMouseDevice::KeyTitle(int button) const {
  if (identity_.product_id == kProductIdV21QN) return button >= 0 && button < 16 ? kV21QNKeyNames[button] : nullptr;
  return button >= 0 && button < 20 ? kMouseKeyNames[button] : nullptr;
}

void CZolvarisMouseDevice::ShowLightTips() {
  DuiLib::CDeviceKeyButtonUI* logo = logo_;
  if (!logo) return;
  logo->SetUserToolTitle("Logo");
  std::string tip = Translate("Light_Set");
  if (identity_.product_id == 0) {
    logo->SetUserToolTitle(tip.c_str());
    tip.clear();
  } else {
    tip += "\n";
  }
  tip += Translate("Overall_Light_Set");
  const uint8_t mode = GetLightMirror().mode();
  if (mode > 8) {
    if (mode - 9 < static_cast<int>(user_light_names_.size())) tip += user_light_names_[mode - 9u];
  } else if (mode < default_light_names_.size()) {
    tip += Translate(default_light_names_[mode]);
  }
  logo->SetToolTip(tip.c_str());
}

void CZolvarisMouseDevice::UpdateKeyInfoItem(int i, const std::string& text) {
  DuiLib::CDeviceKeyButtonUI* button = GetKeyButton(i);
  if (i >= key_count_ || !button) return;
  const char* name = KeyTitle(i);
  button->SetUserToolTitle(name ? Translate(name).c_str() : "");
  const bool macro_button = identity_.product_id == kProductIdV22QN && i == 8;
  button->SetToolTip(macro_button ? macro_name_.c_str() : text.c_str());
  if (!key_info_list_) key_info_list_ = dynamic_cast<DuiLib::CListUI*>(FindPage("device_setkeyinfo_list"));
  if (!key_info_list_) return;
  DuiLib::CContainerUI* row = KeyInfoRow(*key_info_list_, i, 0xFF0099FF);
  if (!row) return;
  row->GetItemAt(0)->SetText(button->GetUserToolTitle().GetData());
  row->GetItemAt(1)->SetText(button->GetToolTip().GetData());
  // The button's own flag: the list may be filled while the page is hidden.
  row->SetVisible(button->IsOwnVisible());
}

void CZolvarisMouseDevice::BuildKeyInfoList() {
  if (!key_info_list_) key_info_list_ = dynamic_cast<DuiLib::CListUI*>(FindPage("device_setkeyinfo_list"));
  if (key_info_list_) key_info_list_->RemoveAll();
  const std::vector<KeyListRecord> list = key_list_;
  for (size_t i = 0; i < list.size(); ++i) {
    const uint8_t t = list[i].assignment[0], b1 = list[i].assignment[1], b2 = list[i].assignment[2];
    std::optional<std::string> text;
    if (NamedByKeyTables(t)) {
      text = KeyAssignmentText(KeyCode{t, b1, b2}, macro_names_,
                               [this](const std::string& key) { return Translate(key); });
    } else {
      // Any other type (the sensor keys' among them) shows what the stored sensor-key value does.
      std::array<int, 3> values{8, 8, 8};
      const std::string folder = GetUserDataFolder();
      const SensorKeyModel* model = FindSensorKeyModel(identity_.product_id);
      const Json::Value profile = ReadJsonFile(UserProfilePath());
      if (!ReadJsonFile(folder + kDriverGameModeFile).isNull() && !profile.isNull() && model) {
        const Json::Value& values_list = JsonArray(profile, model->list_name);
        for (size_t k = 0; k < 3; ++k) {
          const int v = JsonInt(JsonAt(values_list, k), "value");
          values[k] = v == 0 ? 8 : v;
        }
      }
      text = std::string();
      if (i >= 13 && i <= 15) {
        const int v = values[i - 13];
        if (v >= 0 && v < 12) text = Translate(kKeyValueTexts[v]);
      }
    }
    if (text) UpdateKeyInfoItem(static_cast<int>(i), *text);
  }
  ShowLightTips();
}

}  // namespace kavulo
