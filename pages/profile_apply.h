#pragma once
// Applying the game modes' profile documents to one attached device: every hardware game mode's
// settings block, key table and the macro image those tables refer to go into the device's
// on-board profiles; a mouse in driver mode of the family with an on-board game-mode library gets
// instead the key table and DPI stages of the library mode that is selected.
//
// The functions here run the device I/O synchronously on the calling thread; the main window
// never calls them itself but through ProfileApplyService (profile_apply_service.h), which runs
// them on its worker. Every device operation goes through the device's use gate (DeviceUseGate)
// and stops the apply when the device object is gone or the worker is stopping.
#include <json/json.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/keyboard_records.h"
#include "device/mouse_records.h"
#include "device/profile_data.h"
#include "device/usb_device.h"
#include "platform/core/event.h"

namespace kavulo {

class CZolvarisKeyboardDevice;
class CZolvarisMouseDevice;
class CZolvarisMousePadDevice;

// What an apply needs of the main window, taken on its thread when the apply is asked for.
struct ProfileApplyInputs {
  std::string user_folder;     // ends with a separator
  std::string default_folder;  // the default-data folder, ends with a separator
  // "gamemodeinfo"[i]."game_uuid" of the game-mode list the main window holds, for every hardware
  // game mode i (0 .. hardware count − 1); a stem that is no plain file name names no document.
  std::vector<std::string> game_mode_stems;
  // The active game-mode slot (5 .. 8 while a special mode is active): byte 0 of every block.
  int active_slot = 0;
  // The LED colour (ARGB) of game-mode card "krevo_gm_button_<i>" per hardware game mode;
  // nullopt where the card is missing (the mouse block then keeps the previous mode's colour).
  std::vector<std::optional<uint32_t>> card_colours;
  int screen_width = 0, screen_height = 0;
  // The model name of the device's row of the device table, for the macro-overflow message.
  std::string model_name;
};

// The on-board game-mode library ("krevo_gm_Q740.config") and the first attached device of the
// family that keeps it; without such a device a mouse in driver mode gets nothing.
struct GameLibraryInputs {
  int library_slot = 0;  // the selected game-library slot of the main window
  CZolvarisMouseDevice* device = nullptr;
  std::shared_ptr<DeviceUseGate> gate;
  int section_index = 0;  // the device's "Device" section
};

// A device operation of an apply and its result.
struct ProfileWrite {
  enum class What { kProfileBlock, kKeyTable, kMacroImage, kStageDpi, kActiveStage };
  What what = What::kProfileBlock;
  int slot = 0;    // game mode (stage for the DPI writes)
  int result = 0;  // the device's result (the macro upload: 0 sent, n > 0 too large, < 0 failed)
  bool written = false;
  bool operator==(const ProfileWrite&) const = default;
};

// What one apply did: the operations in the order they were sent, and the notice for the user.
struct ProfileApplyOutcome {
  enum class Notice {
    kNone,
    kMissingDefaults,    // "message_text_9": a document and its default are both missing
    kMacroUploadFailed,  // "message_text_7"
    kMacrosTooLarge,     // model name + "message_text_16" formatted with `excess`
  };
  Notice notice = Notice::kNone;
  int excess = 0;
  std::string model_name;
  std::vector<ProfileWrite> writes;
  // The apply stopped part-way: the device went away, or the program is stopping. The writes
  // listed are all that was sent; nothing after them was.
  bool stopped = false;
};

// Device operations under a device's use gate, while the apply is not stopped.
class DeviceUse {
 public:
  DeviceUse(std::shared_ptr<DeviceUseGate> gate, const Event* stop) : gate_(std::move(gate)), stop_(stop) {}
  // The operation's result; nullopt (not run) once the device object is gone or `stop` is set.
  template <typename Op>
  auto Run(Op&& op) -> std::optional<decltype(op())> {
    if (!gate_ || (stop_ && stop_->IsSet())) return std::nullopt;
    std::optional<decltype(op())> result;
    if (!gate_->Run([&] { result = op(); })) return std::nullopt;
    return result;
  }

 private:
  std::shared_ptr<DeviceUseGate> gate_;
  const Event* stop_;
};

// ApplyDeviceProfile: by the device's kind. A keyboard, a mouse not in driver mode and a mouse
// pad get every hardware game mode; a mouse in driver mode gets the selected game-library mode
// (ApplyOnboardGameModeProfile with the library's "GmHardwareSelectIndex") when `library` has a
// device; headsets and hubs get nothing.
ProfileApplyOutcome ApplyDeviceProfile(CZolvarisUSBDevice& device, const std::shared_ptr<DeviceUseGate>& gate,
                                       const ProfileApplyInputs& in, const GameLibraryInputs& library,
                                       const Event* stop);
ProfileApplyOutcome ApplyKeyboardProfile(CZolvarisKeyboardDevice& device, DeviceUse use, const ProfileApplyInputs& in);
ProfileApplyOutcome ApplyMouseProfile(CZolvarisMouseDevice& device, DeviceUse use, const ProfileApplyInputs& in);
ProfileApplyOutcome ApplyPadProfile(CZolvarisMousePadDevice& device, DeviceUse use, const ProfileApplyInputs& in);
// Game-library mode n into the library's device, when n is the selected game-library slot:
// its key table, then its DPI stages (ApplyOnboardDpiStages). No macro image is sent.
ProfileApplyOutcome ApplyOnboardGameModeProfile(int n, const ProfileApplyInputs& in, const GameLibraryInputs& library,
                                                const Event* stop);
// The DPI stages of game-library mode n into the mouse's sensor registers (while its current
// profile is set); appends its writes to `outcome`.
void ApplyOnboardDpiStages(int n, const ProfileApplyInputs& in, const GameLibraryInputs& library, DeviceUse& use,
                           ProfileApplyOutcome& outcome);

// Keys of the game-mode lists: their entries, and the profile stem an entry names.
namespace GameModeListJson {
inline constexpr char kGameModes[] = "gamemodeinfo";
inline constexpr char kGameUuid[] = "game_uuid";
}  // namespace GameModeListJson

// "<folder><stem>.json"; empty (traced) for a stem that is no plain file name.
std::string GameModeDocumentPath(const std::string& folder, const std::string& stem);

// What a game mode's keyboard section gives its block.
struct KeyboardSectionValues {
  LightSettings light;
  KeyboardKeySettings keys;
};
KeyboardSectionValues ReadKeyboardSection(const Json::Value& section);
// What a game mode's mouse section gives its block: light, DPI stages, active stage, system
// settings and calibration sets (the caller adds slot, counts, screen and colour).
MouseProfileBlock::Inputs ReadMouseSection(const Json::Value& section);

// The macros the key lists use, each once, in order of first use (indices into the library).
class MacroNumbering {
 public:
  // The macro's position in the list; appended when it is not there yet.
  int PositionOf(int library_index);
  const std::vector<int>& list() const { return list_; }

 private:
  std::vector<int> list_;
};

// The key list of a section's "KeyList", in key order. A macro key (0x70, 0x71) keeps its macro
// only while its index is below `macro_count` and `fits` (when given) says the list being
// uploaded fits the device; it then carries the macro's position in `numbering` (null: it keeps
// its library index). Any other macro key takes its default function.
std::vector<KeyListRecord> BuildKeyList(const Json::Value& key_list, size_t macro_count, MacroNumbering* numbering,
                                        const std::function<bool()>& fits = {});

}  // namespace kavulo
