#pragma once
// The main window's keyboard key map and key labels, its following of the keyboard's active
// profile, and its writers of the keyboard's and the mouse's on-board profiles. The reads run on
// the window's thread; the writers build there and hand the exchanges to a worker of their own,
// so the window never waits for a device while its slots are written.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "app/device_pages.h"
#include "device/key_tables.h"
#include "device/keyboard_records.h"
#include "pages/onboard/onboard_write.h"
#include "pages/profile_apply_service.h"

namespace DuiLib {
class CDeviceKeyButtonUI;
}

namespace kavulo {

class LightingEngine;

class OnboardPages {
 public:
  // The shown game mode's key list in key order (3 bytes a key), as the keyboard page keeps it.
  using KeyOrder = std::function<std::span<const uint8_t>()>;
  // `lighting` keeps the key-map indexes; `pages` saves the keyboard page's values.
  OnboardPages(PageHost& host, LightingEngine& lighting, DevicePageServices& pages, KeyOrder key_order);
  ~OnboardPages();

  // Reads the keyboard's configuration and key map, and indexes the logical keys in it.
  void ReadKeyboardKeyMap();
  // Labels the key buttons with the shown game mode's key functions (every caller shows 0).
  void ShowKeyboardKeyMap(int profile);
  // 1 when the writes were handed to the worker; 0 when nothing is written (no such slot, a
  // missing document, no buffer, no device). The worker's own result is traced.
  int WriteKeyboardOnboardProfiles(int slot, int all);
  // Always one slot; `all` is not used by any caller.
  int WriteMouseOnboardProfiles(int slot, int all);
  // The keyboard's active profile becomes the window's active game mode.
  void SyncKeyboardProfileSlot();

  // The worker of the writers; made on the first write, on the window's thread.
  ProfileApplyService& service();
  const std::array<KeyboardSettingsImage, kOnboardSlotCount>& keyboard_profile_images() const { return profiles_; }
  const DeviceConfigBlock& keyboard_config() const { return keyboard_config_; }

 private:
  OnboardInputs Inputs(size_t model_row) const;
  void Queue(OnboardWrite write, OnboardChannels channels);
  void TakeOutcome(OnboardKind kind, const OnboardOutcome& outcome);
  void ShowNotice(ProfileApplyOutcome::Notice notice);
  void LabelKeyButton(DuiLib::CDeviceKeyButtonUI& button, int key, KeyCode code, const std::string& name);

  PageHost& host_;
  LightingEngine& lighting_;
  DevicePageServices& pages_;
  KeyOrder key_order_;
  DeviceConfigBlock keyboard_config_;
  KeyMap keyboard_key_map_{};
  std::array<KeyboardSettingsImage, kOnboardSlotCount> profiles_{};
  std::unique_ptr<ProfileApplyService> service_;
};

}  // namespace kavulo
