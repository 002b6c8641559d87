#pragma once
// The lighting tab of the device function editor: the effect lists of the whole device and of an
// LED area with their settings, the three colour swatch rows remembered in the swatch file, and a
// custom effect's steps shown from its light file. The lists are working copies: nothing reaches
// the profile or the light library until the editor is confirmed.
#include <json/value.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "editor/lighting/light_layouts.h"
#include "platform/ui/ui.h"

namespace kavulo {

class LightingTab {
 public:
  // `ask` shows a question by language key with confirm and cancel; 1 confirmed.
  LightingTab(DuiLib::CPaintManagerUI& pm, std::function<int(const char* key)> ask);

  // The edited device: its kind (DeviceType 1..5), profile section and driver mode; the user and
  // default data folders (trailing separator).
  void SetDevice(int kind, int device_index, bool driver_mode);
  void SetFolders(std::string user_folder, std::string default_folder);

  // The swatch rows from the swatch file, and back (only the editor's rows).
  void LoadColorPresets();
  void SaveColorPresets();
  // After the user confirms "message_text_22": every swatch back to its preset colour.
  void ResetColorPresets();

  // Fills the tab: `library` is the library's list of this device (null without one), `profile`
  // the profile document.
  void InitLightingTab(const Json::Value& library, const Json::Value& profile);
  // The chosen effect into "LightInfo" of the device's section, every per-LED effect cleared, and
  // the device's custom effects into the library. False when a file could not be written.
  bool SaveDeviceLighting(const std::string& profile_path, const std::string& library_path, size_t led_count);
  // The chosen area effect into "LightList" for every selected LED; nothing without a chosen one.
  bool SaveAreaLighting(const std::string& profile_path, std::span<const uint8_t> selection);

  // The selected custom effect's steps into the step list.
  void SelectLightEffect();
  bool LoadLightFile(const std::string& path);

  // The tab's events; false when the sender is none of its controls.
  bool OnSelectChanged(DuiLib::CControlUI* sender);
  bool OnValueChanged(DuiLib::CControlUI* sender);
  bool OnColorChanged(DuiLib::CControlUI* sender);
  bool OnClick(DuiLib::CControlUI* sender);

  int default_light_count() const { return default_light_count_; }
  int area_light_count() const { return area_light_count_; }
  int step_colour_index() const { return step_index_; }
  int default_colour_index() const { return default_index_; }
  int area_colour_index() const { return area_index_; }
  uint32_t step_colour() const { return step_colour_; }

 private:
  struct SwatchRowDef;
  static const SwatchRowDef kRows[3];
  int& IndexOf(const SwatchRowDef& row);
  DuiLib::CControlUI* Find(const std::string& name) const;
  DuiLib::COptionUI* Swatch(const SwatchRowDef& row, int i) const;
  void ColourSwatch(DuiLib::COptionUI* swatch, uint32_t colour);
  // Row i's check box of an effect list.
  DuiLib::COptionUI* RowCheck(const char* list, int i) const;
  int RowCount(const char* list) const;
  void AddEffectRow(const char* list, const std::string& prefix, int number, const char* style, const std::string& text,
                    bool resource_text, bool visible, const std::string& user_data, bool fixed_width);
  void SelectPage(int page);
  int SliderValue(const char* name) const;
  void SetSlider(const char* name, int value);
  void SnapSlider(DuiLib::CControlUI* slider);

  DuiLib::CPaintManagerUI& pm_;
  std::function<int(const char*)> ask_;
  LightLayoutSwitch layouts_;
  std::string user_folder_, default_folder_;
  int kind_ = 0;
  int device_index_ = 0;
  bool driver_mode_ = false;
  int default_light_count_ = 0;
  int area_light_count_ = 0;
  int step_index_ = 4, default_index_ = 4, area_index_ = 4;
  uint32_t step_colour_ = 0xFF0099FF;
};

// The swatch colours the reset restores, index 0..12.
extern const uint32_t kSwatchPresetColours[13];

}  // namespace kavulo
