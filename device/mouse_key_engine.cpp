#include "device/mouse_key_engine.h"

#include <algorithm>

#include "device/key_tables.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {

const std::array<ConsumerMakeCode, 18> ConsumerMakeCodes = {{
    {131, 1, 0x16D},
    {205, 0, 0x122},
    {183, 0, 0x124},
    {182, 0, 0x110},
    {181, 0, 0x119},
    {234, 0, 0x12E},
    {233, 0, 0x130},
    {226, 0, 0x120},
    {35, 2, 0x132},
    {39, 2, 0x167},
    {38, 2, 0x168},
    {36, 2, 0x16A},
    {37, 2, 0x169},
    {42, 2, 0x166},
    {33, 2, 0x165},
    {148, 1, 0x16B},
    {146, 1, 0x121},
    {138, 1, 0x16C},
}};

const std::array<uint8_t, kKeyboardKeyRows> KeyboardKeyVirtualKeys = {
    0xA2, 0xA0, 0xA4, 0x5B, 0xA3, 0xA1, 0xA5, 0x5C, 'A',  'B',  'C',  'D',  'E',  'F',  'G',  'H',  'I',  'J',  'K',
    'L',  'M',  'N',  'O',  'P',  'Q',  'R',  'S',  'T',  'U',  'V',  'W',  'X',  'Y',  'Z',  '1',  '2',  '3',  '4',
    '5',  '6',  '7',  '8',  '9',  '0',  0x0D, 0x1B, 0x08, 0x09, 0x20, 0xBD, 0xBB, 0xDB, 0xDD, 0xDC, 0xBA, 0xDE, 0xC0,
    0xBC, 0xBE, 0xBF, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x2C, 0x91, 0x13,
    0x2D, 0x24, 0x21, 0x2E, 0x23, 0x22, 0x27, 0x25, 0x28, 0x26, 0x90, 0x6F, 0x6A, 0x6D, 0x6B, 0x0D, 0x61, 0x62, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x60, 0x6E, 0x5D, 0xE2, 0xC1, 0xDC, 0xC2, 0xDC, 0x1D, 0x1C, 0x15, 0x19, 0x15,
};

namespace {

constexpr uint8_t kConsumerType = 0x30;

// The make code of keyboard row i.
int MakeCodeOf(size_t row) { return KeyIndexToScanCode(KeyboardKeyVirtualKeys[row]); }

ButtonFunctionRecord Record(uint16_t code, int32_t value = 0, uint16_t second = 0) {
  ButtonFunctionRecord r;
  r.code = code;
  r.second = second;
  r.value = value;
  return r;
}

ButtonFunctionRecord KeyRecord(uint8_t type, uint8_t b1, uint8_t b2) {
  for (size_t i = 0; i < kKeyboardKeyRows; ++i) {
    const KeyCode& row = KeyboardKeyTable[i].code;
    if (row.b1 == b1 && row.b2 == b2) return Record(kFunctionKey, MakeCodeOf(i));
  }
  // A combination: the row of the modifier gives the second field, the row of the key the value.
  // A zero modifier or usage names no row.
  ButtonFunctionRecord r = Record(kFunctionKey);
  for (size_t i = 0; i < kKeyboardKeyRows; ++i) {
    const KeyCode& row = KeyboardKeyTable[i].code;
    const bool by_modifier = b1 != 0 && row.b1 == b1;
    const bool by_usage = b2 != 0 && row.b2 == b2;
    if (row.type != type || (!by_modifier && !by_usage)) continue;
    if (row.b1 != 0)
      r.second = static_cast<uint16_t>(MakeCodeOf(i));
    else
      r.value = MakeCodeOf(i);
  }
  return r;
}

}  // namespace

ButtonFunctionRecord FunctionRecordFor(uint8_t type, uint8_t b1, uint8_t b2, ButtonFunctionRecord record) {
  switch (type) {
    case 0x00:
    case 0x20:
      return KeyRecord(type, b1, b2);
    case 0x10:
      for (size_t i = 0; i < MouseButtonBits.size(); ++i) {
        if (MouseButtonBits[i] == b1) return Record(kFunctionMouseButton, static_cast<int32_t>(i));
      }
      return record;
    case 0x14:
      return Record(kFunctionShortcut, 14);  // double left click
    case 0x22:
      if (b1 == 0 && b2 <= 8) return Record(kFunctionShortcut, b2);
      if (b1 == 3 && b2 == 0) return Record(kFunctionShortcut, 9);
      return record;
    case 0x23:
      return b1 == 0 && b2 == 0 ? Record(kFunctionShortcut, 13) : record;  // show the desktop
    case kConsumerType:
      for (size_t i = 0; i < ConsumerMakeCodes.size(); ++i) {
        if (ConsumerMakeCodes[i].b1 == b1 && ConsumerMakeCodes[i].b2 == b2) {
          return Record(kFunctionConsumer, static_cast<int32_t>(i));
        }
      }
      return record;
    case 0x70:
      return Record(kFunctionMacroPerPress, b1, b2);
    case 0x71:
      return Record(kFunctionMacroRepeated, b1, b2);
    case 0xA0:
      return b1 == 0 ? Record(kFunctionDisabled) : record;
    case 0x21:
      return record;
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x15:
    case 0x16:
    case 0x40:
    case 0x50:
    case 0x60:
    case 0xB0:
    case 0xC0:
      return Record(kFunctionKeep);
    default:
      return Record(kFunctionDisabled);
  }
}

int BuildKeyAssignmentData(InputFilterControl& filter, int edited_path, std::span<const KeyListRecord> assignments) {
  const size_t n = std::min<size_t>(assignments.size(), 16);
  for (size_t k = 0; k < n; ++k) {
    const size_t q = k == 3 ? 4 : k == 4 ? 3 : k;  // forward is button 5, back button 4
    const uint8_t* a = assignments[k].assignment;
    if (edited_path == kPathMouseFilter && q < 5) {
      std::lock_guard<std::mutex> lock(filter.MouseRecordLock());
      ButtonFunctionRecord& r = filter.MouseButtonRecord(static_cast<int>(q));
      r = FunctionRecordFor(a[0], a[1], a[2], r);
    } else if (edited_path == kPathKeyboardFilter && (q == 10 || q == 11)) {
      std::lock_guard<std::mutex> lock(filter.KeyboardRecordLock());
      ButtonFunctionRecord& r = filter.KeyboardKeyRecord(static_cast<int>(q - 10));
      r = FunctionRecordFor(a[0], a[1], a[2], r);
    } else if (edited_path == kPathHidFilter && q == 12) {
      std::lock_guard<std::mutex> lock(filter.HidRecordLock());
      ButtonFunctionRecord& r = filter.HidKeyRecord();
      r = FunctionRecordFor(a[0], a[1], a[2], r);
    }
  }
  return 1;
}

int MacroCodeToInput(int type, int code) {
  if (type == 1) {
    if (code == 1) return 0x201;
    if (code == 2) return 0x204;
    if (code == 4) return 0x207;
    return code == 8 || code == 16 ? code : 0;
  }
  if ((type == 9 || type == 10) && code != 0) {
    for (size_t i = 0; i < kMacroKeyRows; ++i) {
      const KeyCode& row = KeyboardKeyTable[i].code;
      if ((type == 9 ? row.b1 : row.b2) == code) return MakeCodeOf(i);
    }
  }
  return 0;
}

std::vector<MacroImageEvent> LoadMacroEvents(int index, const std::string& folder) {
  const int list[1] = {index};
  std::optional<MacroSet> set = LoadMacroSet(list, folder);
  if (!set || set->macros.empty()) return {};
  return std::move(set->macros.front());
}

// ---- The threads ----

struct MouseButtonActions::PathSpec {
  const char* name;
  int event_count;
  int records;  // event i concerns record i mod records; the first `records` events are presses
};

namespace {
constexpr const char* kPathNames[3] = {"ButtonActionThread", "ExtraButtonActionThread", "ConsumerActionThread"};
constexpr int kPathEvents[3] = {InjectionEvents::kTertiaryCount, InjectionEvents::kMainCount,
                                InjectionEvents::kSecondCount};
constexpr int kPathRecords[3] = {5, 2, 1};
constexpr int kFailedWaitPauseMs = 1000;
}  // namespace

MouseButtonActions::MouseButtonActions(InputFilterControl& filter, std::string macro_folder)
    : filter_(filter), macro_folder_(std::move(macro_folder)) {}

MouseButtonActions::~MouseButtonActions() { StopAll(); }

void MouseButtonActions::StartButtonActionThread() {
  actions_[0].Start(kPathNames[0], [this](Event& stop) { RunActions(stop, 0); });
}
void MouseButtonActions::StopButtonActionThread() { actions_[0].Stop(1000); }
void MouseButtonActions::StartExtraButtonActionThread() {
  actions_[1].Start(kPathNames[1], [this](Event& stop) { RunActions(stop, 1); });
}
void MouseButtonActions::StopExtraButtonActionThread() { actions_[1].Stop(1000); }
void MouseButtonActions::StartConsumerActionThread() {
  actions_[2].Start(kPathNames[2], [this](Event& stop) { RunActions(stop, 2); });
}
void MouseButtonActions::StopConsumerActionThread() { actions_[2].Stop(1000); }
void MouseButtonActions::StartMacroPlayback() {
  player_.Start("MacroPlaybackThread", [this](Event& stop) { RunPlayer(stop); });
}
void MouseButtonActions::StopMacroPlayback() { player_.Stop(1000); }

void MouseButtonActions::StopAll() {
  StopButtonActionThread();
  StopExtraButtonActionThread();
  StopConsumerActionThread();
  StopMacroPlayback();
}

bool MouseButtonActions::IsRunning(int path) const {
  return path >= 0 && path < 3 && actions_[static_cast<size_t>(path)].running();
}

void MouseButtonActions::RunActions(Event& stop, int path) {
  std::vector<Event*> waits;
  for (int n = 1; n <= kPathEvents[path]; ++n) {
    Event* e = path == 0 ? filter_.TertiaryEvent(n) : path == 1 ? filter_.MainEvent(n) : filter_.SecondEvent(n);
    // Without the injection library there are no events: the thread only waits to be stopped.
    if (e) waits.push_back(e);
  }
  const int stop_index = static_cast<int>(waits.size());
  waits.push_back(&stop);
  int last_param = 0, toggle_idle = 1;
  for (;;) {
    const int i = WaitAny(std::span<Event* const>(waits), kInfinite);
    if (path == 2) DebugTrace("123456");
    if (i == stop_index) return;
    if (i < 0) {
      if (path == 2) DebugTrace("监视消费类事件失效");
      if (stop.Wait(kFailedWaitPauseMs)) return;
      continue;
    }
    const int records = kPathRecords[path];
    const bool press = i < records;
    ButtonFunctionRecord record;
    // The record is read under its lock and acted on outside it, so that a long macro hand-over
    // never holds up the UI thread rebuilding the tables.
    if (path == 0) {
      std::lock_guard<std::mutex> lock(filter_.MouseRecordLock());
      record = filter_.MouseButtonRecord(i % records);
    } else if (path == 1) {
      std::lock_guard<std::mutex> lock(filter_.KeyboardRecordLock());
      record = filter_.KeyboardKeyRecord(i % records);
    } else {
      std::lock_guard<std::mutex> lock(filter_.HidRecordLock());
      record = filter_.HidKeyRecord();
    }
    Perform(record, press, path, last_param, toggle_idle, stop);
  }
}

void MouseButtonActions::PressMouseButton(int target, bool press) const {
  const InjectionBinding& f = filter_.injection();
  switch (target) {
    case 0:
      press ? f.CallLeftDown(1) : f.CallLeftUp(1);
      break;
    case 1:
      press ? f.CallRightDown(1) : f.CallRightUp(1);
      break;
    case 2:
      press ? f.CallMiddleDown(1) : f.CallMiddleUp(1);
      break;
    case 3:
      press ? f.CallButton4Down(1) : f.CallButton4Up(1);
      break;
    case 4:
      press ? f.CallButton5Down(1) : f.CallButton5Up(1);
      break;
    default:
      break;
  }
}

void MouseButtonActions::Perform(const ButtonFunctionRecord& r, bool press, int path, int& last_param, int& toggle_idle,
                                 Event& stop) {
  const InjectionBinding& f = filter_.injection();
  switch (r.code) {
    case kFunctionKey:
      if (press) {
        if (r.second != 0) f.CallKbdWinMakeCodeSingle(r.second, 0);
        f.CallKbdWinMakeCodeSingle(r.value, 0);
        if (path != 0) DebugTrace("组合键功能设置");
      } else {
        f.CallKbdWinMakeCodeSingle(r.value, 1);
        if (r.second != 0) f.CallKbdWinMakeCodeSingle(r.second, 1);
      }
      break;
    case kFunctionMacroPerPress:
      if (press) {
        if (last_param == 2 && toggle_idle == 0) {
          toggle_idle = 1;
          filter_.SetHeld(1);
        } else {
          last_param = r.second;
          toggle_idle = 0;
          filter_.PostMacroRequest(kFunctionMacroPerPress, r.value, r.second, &stop);
        }
      } else if (last_param == 3) {
        filter_.SetStopFlag(1);
      } else if (last_param == 1) {
        filter_.SetHeld(1);
      }
      break;
    case kFunctionConsumer:
      if (r.value >= 0 && r.value < static_cast<int32_t>(ConsumerMakeCodes.size())) {
        f.CallKbdWinMakeCodeSingle(ConsumerMakeCodes[static_cast<size_t>(r.value)].make_code, press ? 0 : 1);
      }
      break;
    case kFunctionShortcut:
      if (press) filter_.RunShortcutAction(r.value);
      break;
    case kFunctionMouseButton:
      // The mouse filter replaces its own buttons; only the other paths inject one.
      if (path != 0) {
        if (press) DebugTrace("鼠标按键设置");
        PressMouseButton(r.value, press);
      }
      break;
    case kFunctionMacroRepeated:
      if (press) filter_.PostMacroRequest(kFunctionMacroRepeated, r.value, r.second, &stop);
      break;
    default:
      break;
  }
}

void MouseButtonActions::RunPlayer(Event& stop) {
  int pass_count = 1;
  while (!stop.IsSet()) {
    // Idle until a request clears the stop flag, which sets the wake event with it.
    if (filter_.IsStopped()) {
      if (WaitAny({&stop, &filter_.player_wake()}, kInfinite) == 0) break;
      continue;
    }
    if (!PlayRequest(stop, pass_count)) break;
  }
  DebugTrace("MS macro 播放线程设定退出");
}

bool MouseButtonActions::PlayRequest(Event& stop, int& pass_count) {
  DebugTrace("开始宏播放");
  filter_.SetBusy(1);
  const int mode = filter_.GetRequestMode();
  const int param = filter_.GetRequestParam();
  const std::vector<MacroImageEvent> events =
      LoadMacroEvents(filter_.GetRequestMacro(), macro_folder_.empty() ? GetUserDataFolder() : macro_folder_);
  if (mode == kFunctionMacroPerPress) pass_count = 1;
  if (mode == kFunctionMacroRepeated) pass_count = param;
  const InjectionBinding& f = filter_.injection();
  bool thread_stopped = false, cut = false;
  for (int i = 0; i < pass_count && !events.empty() && !cut && !thread_stopped;) {
    for (const MacroImageEvent& e : events) {
      const bool press = (e[2] & 0x80) != 0;
      const int type = e[2] & 0x7F;
      const int input = MacroCodeToInput(type, e[3]);
      if (type == 1) {
        const int target = input == 0x201   ? 0
                           : input == 0x204 ? 1
                           : input == 0x207 ? 2
                           : input == 8     ? 3
                           : input == 16    ? 4
                                            : -1;
        PressMouseButton(target, press);
      } else if (type == 9 || type == 10) {
        f.CallKbdWinMakeCodeSingle(input, press ? 0 : 1);
      }
      if (!InputFilterControl::SleepInSteps(e[0] | e[1] << 8, &stop)) {
        thread_stopped = true;
        break;
      }
      if (filter_.IsStopped()) {
        cut = true;
        break;
      }
    }
    if (cut || thread_stopped) break;
    if (mode == kFunctionMacroPerPress && (param == 1 || param == 2)) {
      if (filter_.IsHeld()) ++i;
    } else if (mode != kFunctionMacroPerPress || param != 3) {
      // Parameter 0, any parameter the buttons do not give (4 and up) and every other mode: one
      // pass each time round.
      ++i;
    }
    if (filter_.IsStopped()) cut = true;
  }
  // A playback cut short lets go of whatever its events held down. The player is idle again
  // (stop flag set) before it is seen as not busy: a request waiting for that clears the flag
  // right after, and must not have it set again under its feet.
  if (cut || thread_stopped) filter_.ReleaseAll();
  filter_.SetStopFlag(1);
  filter_.SetBusy(0);
  return !thread_stopped;
}

}  // namespace kavulo
