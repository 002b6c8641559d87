#pragma once
// Writing the game modes' documents into the on-board profile slots of the keyboard and the mouse
// of the main window's own channels. What goes to the device is built on the window's thread from
// the documents and the window's images (BuildKeyboardOnboardWrite, BuildMouseOnboardWrite); the
// exchanges run on a worker (RunOnboardWrite), which touches nothing of the window.
//
// The macro image a write carries holds the macros of every hardware game mode and then of the
// selected special game mode, numbered in that order, so that the macro keys of slots written
// earlier keep pointing at their macros whichever slot is written now.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/device_records.h"
#include "device/keyboard_records.h"
#include "device/mouse_records.h"
#include "pages/lighting/mouse_key_index.h"
#include "pages/profile_apply.h"
#include "platform/core/event.h"

namespace kavulo {

class HidCommandChannel;

inline constexpr int kOnboardSlotCount = 10;
inline constexpr int kFirstSpecialSlot = 5;
// The mouse's macro memory, whatever its configuration block says.
inline constexpr uint32_t kMouseMacroMemory = 3072;

enum class OnboardKind { kKeyboard, kMouse };

// What one write sends: the macro image, the key maps and the blocks (in the device's form).
struct OnboardWrite {
  OnboardKind kind = OnboardKind::kKeyboard;
  // The image's length (also when it is too long to be built) and its bytes; no macros: 0.
  uint64_t macro_length = 0;
  std::vector<uint8_t> macro_image;
  // The keyboard's macro memory as the configuration copy gives it; the fresh read replaces it.
  uint32_t macro_memory = kMouseMacroMemory;
  struct KeyMapWrite {
    int slot = 0;
    KeyMap bytes{};
  };
  std::vector<KeyMapWrite> key_maps;
  struct BlockWrite {
    int slot = 0;
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;
  };
  // In slot order; block 0 re-sent with the active slot comes last.
  std::vector<BlockWrite> blocks;
  std::string model_name;
};

// What the worker did: the data writes with their results, the first failure, the configuration
// block it read, and the overflow notice (nothing written).
struct OnboardOutcome : ProfileApplyOutcome {
  // 1, or the first failure's DeviceResult (0 also when the macro image did not fit).
  int result = kDeviceOk;
  std::optional<DeviceConfigBlock> config;
};

// The channels a write goes to: the keyboard's; for a mouse the wired channel while it is open,
// else the receiver's while it answers that a mouse is linked (asked again before each step).
struct OnboardChannels {
  HidCommandChannel* primary = nullptr;
  HidCommandChannel* receiver = nullptr;
};

// Configuration read, then (when the macro image fits the memory) Begin, the macro image, the key
// maps, the blocks (adjacent ones in one write) and End. After a transport failure no more data
// is sent (End still is); a write the device refuses does not stop the others.
OnboardOutcome RunOnboardWrite(const OnboardWrite& write, const OnboardChannels& channels, const Event* stop);

// What a build takes from the main window.
struct OnboardInputs {
  std::string user_folder;                   // ends with a separator
  std::vector<std::string> game_mode_stems;  // "game_uuid" of hardware game modes 0 .. h − 1
  int hardware_count = 0;
  int active_slot = 0;
  int screen_width = 0, screen_height = 0;
  std::string model_name;
  // The key map as last read from the device and how many key positions it has.
  std::span<const uint8_t> device_key_map;
  int position_count = 0;
};

// Why a build wrote nothing; the notice asks for the message box.
struct OnboardBuild {
  std::optional<OnboardWrite> write;
  ProfileApplyOutcome::Notice notice = ProfileApplyOutcome::Notice::kNone;
};

// Slot `slot` (all hardware slots when `all`): `key_positions` is the key-map position of each
// logical key (256: none); `images` the window's ten block images, which take what is written.
OnboardBuild BuildKeyboardOnboardWrite(int slot, bool all, const OnboardInputs& in, std::span<const int> key_positions,
                                       uint32_t macro_memory, std::array<KeyboardSettingsImage, 10>& images);
// Slot `slot` of the mouse: `key_index` the position of each mouse key; `places` the window's
// ten 128-byte places, which take what is written.
OnboardBuild BuildMouseOnboardWrite(int slot, const OnboardInputs& in, const MouseKeyMapIndexTable& key_index,
                                    std::span<std::array<uint8_t, 128>> places);

}  // namespace kavulo
