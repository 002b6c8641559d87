#pragma once
// A mouse in driver mode performs in software what its filters cannot: the key assignments become
// per-button function records, three threads wait on the events the filters signal and inject
// the assigned input, and a fourth plays macros.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/input_filter_control.h"
#include "device/macro_image.h"
#include "device/profile_data.h"
#include "platform/core/thread.h"

namespace kavulo {

// The function codes of a ButtonFunctionRecord.
enum ButtonFunctionCode : uint16_t {
  kFunctionKeep = 0,
  kFunctionDisabled = 1,
  kFunctionKey = 2,
  kFunctionMacroPerPress = 4,
  kFunctionConsumer = 7,
  kFunctionShortcut = 8,
  kFunctionMouseButton = 9,
  kFunctionMacroRepeated = 10,
};

// The filter paths a key edit concerns.
enum KeyPath : int { kPathMouseFilter = 0, kPathKeyboardFilter = 1, kPathHidFilter = 2, kPathSensorKeys = 3 };

// Mouse buttons by target index: left, right, middle, back, forward.
inline constexpr std::array<uint8_t, 5> MouseButtonBits = {1, 2, 4, 8, 16};

// The consumer functions the injection library sends: usage bytes (b1, b2) and make code.
struct ConsumerMakeCode {
  uint8_t b1, b2;
  uint16_t make_code;
};
extern const std::array<ConsumerMakeCode, 18> ConsumerMakeCodes;

// The virtual key of each keyboard key of the key table (its rows 0..113: the eight modifiers,
// then the plain keys), by row.
inline constexpr size_t kKeyboardKeyRows = 114;
extern const std::array<uint8_t, kKeyboardKeyRows> KeyboardKeyVirtualKeys;
// The macro player looks at the first 113 of them.
inline constexpr size_t kMacroKeyRows = 113;

// The record an assignment {type, b1, b2} gives; `record` as it was for what leaves it unchanged.
ButtonFunctionRecord FunctionRecordFor(uint8_t type, uint8_t b1, uint8_t b2, ButtonFunctionRecord record);

// Fills the function records of the edited path from the key assignments: the mouse buttons
// (path 0; logical buttons 3 and 4 swap places), the keyboard-filter keys 10 and 11 (path 1) or
// the HID-filter key 12 (path 2). Buttons past the list are left as they were. Returns 1.
int BuildKeyAssignmentData(InputFilterControl& filter, int edited_path, std::span<const KeyListRecord> assignments);

// The input a macro event's code stands for: a mouse message (513, 516, 519) or 8 / 16 for
// type 1, a make code for types 9 (modifier bit) and 10 (HID usage); 0 otherwise.
int MacroCodeToInput(int type, int code);

// "MacroInfo"[index]."Guid" of "<folder>krevo_macro.config", then the events of
// "<folder><Guid>.mac"; empty when anything is missing.
std::vector<MacroImageEvent> LoadMacroEvents(int index, const std::string& folder);

// The three button-action threads and the macro player of one mouse. Every wait watches the
// thread's stop event, so a stop always returns within one wait.
class MouseButtonActions {
 public:
  // `filter` holds the records, events and injection binding; `macro_folder` the macro files
  // (empty: the user data folder).
  MouseButtonActions(InputFilterControl& filter, std::string macro_folder);
  ~MouseButtonActions();
  MouseButtonActions(const MouseButtonActions&) = delete;
  MouseButtonActions& operator=(const MouseButtonActions&) = delete;

  void StartButtonActionThread();
  void StopButtonActionThread();
  void StartExtraButtonActionThread();
  void StopExtraButtonActionThread();
  void StartConsumerActionThread();
  void StopConsumerActionThread();
  void StartMacroPlayback();
  void StopMacroPlayback();
  // Every thread, the player last.
  void StopAll();

  bool IsRunning(int path) const;
  bool IsPlayerRunning() const { return player_.running(); }

 private:
  struct PathSpec;
  void RunActions(Event& stop, int path);
  void Perform(const ButtonFunctionRecord& record, bool press, int path, int& last_param, int& toggle_idle,
               Event& stop);
  void RunPlayer(Event& stop);
  // Plays the requested macro once through its passes; false when the thread is to end.
  bool PlayRequest(Event& stop, int& pass_count);
  void PressMouseButton(int target, bool press) const;

  InputFilterControl& filter_;
  std::string macro_folder_;
  std::array<StoppableThread, 3> actions_;
  StoppableThread player_;
};

}  // namespace kavulo
