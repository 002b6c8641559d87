#pragma once
// The main window's software lighting engine: per device kind the effects that the kind's light
// thread steps, the frame buffer they write, the frame senders, the key reactions of the
// keyboard, and the loading of a kind's light settings from the shown profile.
#include <json/value.h>

#include <array>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "app/device_pages.h"
#include "device/profile_data.h"
#include "device/profile_records.h"
#include "pages/lighting/device_effects.h"
#include "pages/lighting/frame_output.h"
#include "pages/lighting/keyboard_effects.h"
#include "pages/lighting/light_frame.h"
#include "pages/lighting/mouse_key_index.h"

namespace kavulo {

// What loading light settings needs of the main window.
class LightingHost {
 public:
  virtual ~LightingHost() = default;
  // The per-user data folder, ending in a separator.
  virtual std::string UserDataFolder() = 0;
  // The file stem of the profile document of the game mode shown.
  virtual std::string ShownProfileName() = 0;
  // Tells the user that the shown profile could not be read ("message_text_9").
  virtual void ShowProfileMissing() = 0;
  virtual bool IsHeadsetLightOpen() = 0;
  // Held around every call into the headset audio library.
  virtual std::mutex& HeadsetLock() = 0;
  // The kind's per-LED effect list that its "LightList" fills (keyboard, mouse and hub).
  virtual std::span<LedEffectEntry> LedEntries(LightKind kind) = 0;
};

// What one load found, for the main window's own copies.
struct LightLoad {
  bool profile_read = false;
  // Keyboard and mouse: the settings image's light bytes (a user light's mode stored as 0).
  LightSettings image;
  // Mouse, when a user light was loaded: the names of the mouse's user lights, in library order.
  bool light_names_read = false;
  std::vector<std::string> mouse_light_names;
};

class LightingEngine {
 public:
  // The user lights of a kind are its modes from this number on.
  static constexpr uint8_t kKeyboardUserLightBase = 16, kMouseUserLightBase = 9, kPadUserLightBase = 10,
                           kHubUserLightBase = 6, kHeadsetUserLightBase = 5;

  // `states`: the software light state of each kind, in `LightKind` order.
  explicit LightingEngine(std::array<SoftLightState*, kLightKindCount> states);
  explicit LightingEngine(std::span<SoftLightState, kLightKindCount> states);
  LightingEngine(const LightingEngine&) = delete;
  LightingEngine& operator=(const LightingEngine&) = delete;

  // One effect step or runner, on the kind's light thread.
  void RunEffect(LightEffect effect);
  // Per-LED entries are not run by this engine yet.
  bool HasLedEffects(LightKind) const { return false; }
  // The user light players play nothing yet.
  bool HasCustomAnimation(LightKind) const { return false; }
  // The pause a step takes before it computes (the keyboard's blink steps), ms.
  static int StepPauseMs(LightEffect effect);

  // A key the keyboard reports at key-map `position` (type 1 pressed, 2 released): the first
  // logical key whose key-map index entry is that position reacts; none, nothing.
  void OnKeySyncMessage(unsigned position, int type);
  // The key-map position of each logical key of the keyboard, as the key-map reader found them
  // (kNoKeyPosition: none; all none until a key map was read). Entries past 126 are ignored.
  static constexpr int kNoKeyPosition = 256;
  void SetKeyboardKeyMapIndex(std::span<const int> index);
  std::span<const int> keyboard_key_map_index() const { return keyboard_key_map_index_; }

  // The kind's frame buffer (the synchronised kind has none: the keyboard's is returned).
  LightFrameView frame(LightKind kind);

  // Loads the kind's "LightInfo", "LightList" and user light from the shown profile.
  LightLoad LoadLightSettings(LightKind kind, LightingHost& host);
  // The headset's light on: the audio library set up for colours from the frames.
  void ConfigureHeadsetLight(LightingHost& host);

  // Rebuilds the mouse key-map index from the key map read from the mouse.
  void IndexMouseKeyMap(std::span<const uint8_t> key_map, int key_count);
  const MouseKeyMapIndexTable& mouse_key_map_index() const { return mouse_key_map_index_; }

  // The kind's "LightList" as loaded, and the lock under which it and the kind's per-LED list are
  // written and read (the effect-table lock).
  struct LedEffectTable {
    std::mutex lock;
    Json::Value list;
  };
  LedEffectTable& led_effects(LightKind kind) { return led_tables_[Index(kind)]; }
  // The user light file of the kind as loaded, under its light-document lock.
  struct LightDocument {
    std::mutex lock;
    Json::Value document;
  };
  LightDocument& light_document(LightKind kind) { return light_documents_[Index(kind)]; }

  KeyboardEffects& keyboard() { return keyboard_; }
  MouseEffects& mouse() { return mouse_; }
  PadEffects& pad() { return pad_; }
  HubEffects& hub() { return hub_; }
  HeadsetEffects& headset() { return headset_; }
  SoftLightState& light_state(LightKind kind) { return *states_[Index(kind)]; }

 private:
  static size_t Index(LightKind kind) { return static_cast<size_t>(kind); }

  std::array<SoftLightState*, kLightKindCount> states_;
  LightFrame<kKeyboardLedCount> keyboard_frame_;
  LightFrame<kMouseLedCount> mouse_frame_;
  LightFrame<kPadLedCount> pad_frame_;
  LightFrame<kHubLedCount> hub_frame_;
  LightFrame<kHeadsetLedCount> headset_frame_;
  KeyboardEffects keyboard_;
  MouseEffects mouse_;
  PadEffects pad_;
  HubEffects hub_;
  HeadsetEffects headset_;
  std::array<LedEffectTable, kLightKindCount> led_tables_;
  std::array<LightDocument, kLightKindCount> light_documents_;
  MouseKeyMapIndexTable mouse_key_map_index_ = EmptyMouseKeyMapIndex();
  std::array<int, kKeyboardLedCount> keyboard_key_map_index_;
};

}  // namespace kavulo
