#pragma once
// The main window's own keyboard, mouse and headset pages: filled from the profile document of the
// game mode shown, and saved back into it.
#include <json/value.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/device_pages.h"

namespace kavulo {

// The "Device" sections the pages keep.
inline constexpr int kKeyboardSection = 0, kMouseSection = 1, kHeadsetSection = 3;
inline constexpr int kKeyboardKeyCount = 126, kMouseKeyCount = 20;

// The key list of the shown game mode in key order: per key its assignment's type, b1 and b2.
template <size_t Keys>
using KeyOrderImage = std::array<uint8_t, 3 * Keys>;

class SettingsPages {
 public:
  // `reset_marquee`: what showing the mouse page does to the mouse flow effect.
  SettingsPages(PageHost& host, std::function<void()> reset_marquee);

  // The device tabs by the open channels, and the pages from the shown profile document.
  void LoadProfilePages();

  void ReadKeyboardSystemStages(const Json::Value& section);
  void ShowKeyboardSettings();
  void SaveKeyboardSettings();
  void ReadMouseStages(const Json::Value& section);
  void ShowMouseSettings();
  void SaveMouseSettings();
  void ReadHeadsetSettings(const Json::Value& section);
  void ShowHeadsetSettings();
  void SaveHeadsetSettings();

  // The repeat-delay index last shown or given to the user's settings.
  int KeyboardRepeatDelayIndex() const { return host_.current_repeat_delay(); }
  const KeyOrderImage<kKeyboardKeyCount>& keyboard_key_order() const { return keyboard_keys_; }
  const KeyOrderImage<kMouseKeyCount>& mouse_key_order() const { return mouse_keys_; }

 private:
  // "<user data folder><shown stem>.json", traced; empty when the stem names no file.
  std::string ProfilePath() const;
  DuiLib::CControlUI* Find(const std::string& name) const;
  void SetSlider(const std::string& name, int value) const;
  // Selects the option without a notification; `notify` raises one when the state changes.
  void Select(const std::string& name, bool selected, bool notify = false) const;

  PageHost& host_;
  std::function<void()> reset_marquee_;
  KeyOrderImage<kKeyboardKeyCount> keyboard_keys_{};
  KeyOrderImage<kMouseKeyCount> mouse_keys_{};
};

}  // namespace kavulo
