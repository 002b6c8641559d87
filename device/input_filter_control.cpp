#include "device/input_filter_control.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "device/hid_filter_control.h"
#include "platform/core/clock.h"
#include "platform/core/trace.h"
#include "platform/outside/filter_driver_interface.h"

namespace kavulo {

namespace {

constexpr std::array<std::array<uint8_t, 4>, 256> BuildScanTable() {
  constexpr uint8_t kPairs[][2] = {
      {0x01, 0xF1}, {0x02, 0xF2}, {0x03, 0xC6}, {0x04, 0xF3}, {0x05, 0xD4}, {0x06, 0xD5}, {0x08, 0x0E}, {0x09, 0x0F},
      {0x0D, 0x1C}, {0x10, 0x2A}, {0x11, 0x1D}, {0x12, 0x38}, {0x13, 0x45}, {0x14, 0x3A}, {0x1B, 0x01}, {0x20, 0x39},
      {0x21, 0xC9}, {0x22, 0xD1}, {0x23, 0xCF}, {0x24, 0xC7}, {0x25, 0xCB}, {0x26, 0xC8}, {0x27, 0xCD}, {0x28, 0xD0},
      {0x2C, 0xB7}, {0x2D, 0xD2}, {0x2E, 0xD3}, {0x30, 0x0B}, {0x31, 0x02}, {0x32, 0x03}, {0x33, 0x04}, {0x34, 0x05},
      {0x35, 0x06}, {0x36, 0x07}, {0x37, 0x08}, {0x38, 0x09}, {0x39, 0x0A}, {0x41, 0x1E}, {0x42, 0x30}, {0x43, 0x2E},
      {0x44, 0x20}, {0x45, 0x12}, {0x46, 0x21}, {0x47, 0x22}, {0x48, 0x23}, {0x49, 0x17}, {0x4A, 0x24}, {0x4B, 0x25},
      {0x4C, 0x26}, {0x4D, 0x32}, {0x4E, 0x31}, {0x4F, 0x18}, {0x50, 0x19}, {0x51, 0x10}, {0x52, 0x13}, {0x53, 0x1F},
      {0x54, 0x14}, {0x55, 0x16}, {0x56, 0x2F}, {0x57, 0x11}, {0x58, 0x2D}, {0x59, 0x15}, {0x5A, 0x2C}, {0x5B, 0xDB},
      {0x5C, 0xDC}, {0x5D, 0xDD}, {0x5F, 0xDF}, {0x60, 0x52}, {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x64, 0x4B},
      {0x65, 0x4C}, {0x66, 0x4D}, {0x67, 0x47}, {0x68, 0x48}, {0x69, 0x49}, {0x6A, 0x37}, {0x6B, 0x4E}, {0x6D, 0x4A},
      {0x6E, 0x53}, {0x6F, 0xB5}, {0x70, 0x3B}, {0x71, 0x3C}, {0x72, 0x3D}, {0x73, 0x3E}, {0x74, 0x3F}, {0x75, 0x40},
      {0x76, 0x41}, {0x77, 0x42}, {0x78, 0x43}, {0x79, 0x44}, {0x7A, 0x57}, {0x7B, 0x58}, {0x7C, 0x64}, {0x8B, 0xD2},
      {0x8C, 0xD3}, {0x90, 0xC5}, {0x91, 0x46}, {0x9C, 0xD4}, {0x9D, 0xD5}, {0xA0, 0x2A}, {0xA1, 0x36}, {0xA2, 0x1D},
      {0xA3, 0x9D}, {0xA4, 0x38}, {0xA5, 0xB8}, {0xA6, 0xEA}, {0xA7, 0xE9}, {0xA8, 0xE7}, {0xA9, 0xE8}, {0xAA, 0xE5},
      {0xAB, 0xE6}, {0xAC, 0xB2}, {0xAD, 0xA0}, {0xAE, 0xAE}, {0xAF, 0xB0}, {0xB0, 0x99}, {0xB1, 0x90}, {0xB2, 0xA4},
      {0xB3, 0xA2}, {0xB4, 0xEC}, {0xB5, 0xED}, {0xB6, 0xEB}, {0xB7, 0xA1}, {0xBA, 0x27}, {0xBB, 0x0D}, {0xBC, 0x33},
      {0xBD, 0x0C}, {0xBE, 0x34}, {0xBF, 0x35}, {0xC0, 0x29}, {0xC1, 0x73}, {0xC2, 0x7E}, {0xDB, 0x1A}, {0xDC, 0x2B},
      {0xDD, 0x1B}, {0xDE, 0x28}, {0xE2, 0x56}, {0xE9, 0x71}, {0xEB, 0x7B},
  };
  std::array<std::array<uint8_t, 4>, 256> table{};
  for (const auto& pair : kPairs) table[pair[0]][3] = pair[1];
  return table;
}

// Button flags of buttons 1..5 going down and up.
constexpr uint16_t kDownFlags[5] = {0x001, 0x004, 0x010, 0x040, 0x100};
constexpr uint16_t kUpFlags[5] = {0x002, 0x008, 0x020, 0x080, 0x200};
constexpr int kLeftCtrlScan = 29, kLeftWinScan = 347;
constexpr int VK_LCONTROL = 0xA2, VK_LWIN = 0x5B;

bool SignalsEvent(int code) { return (code >= 2 && code <= 8) || code == 10; }

}  // namespace

const std::array<std::array<uint8_t, 4>, 256> VirtualKeyScanTable = BuildScanTable();
const std::array<double, 4> RateFactorTable = {1.0, 0.5, 0.25, 0.125};

int ExtendScanCode(int code) { return code < 0x80 ? code : code + 0x80; }

int KeyIndexToScanCode(uint8_t virtual_key) { return ExtendScanCode(VirtualKeyScanTable[virtual_key][3]); }

int ScanCodeToMakeCode(int code) {
  if (code == 0x145) return 0x45;
  if (code == 0x45) return 0x1D;
  return code & 0xFF;
}

int ScanCodeToKeyFlags(int code, int flags) {
  if (code == 0x145) return flags;
  if (code == 0x45) return flags + 4;
  if (code & 0x100) return flags + 2;
  return flags;
}

std::string InjectionEvents::Name(const char* group, int number) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%s_%02d", kPrefix, group, number);
  return name;
}

InputFilterControl::InputFilterControl() = default;
InputFilterControl::~InputFilterControl() = default;

void InputFilterControl::BindInjectionLibrary() {
  if (!injection_.Bind()) {
    DebugTrace("injection library not bound: driver-mode functions stay inactive");
    return;
  }
  if (HasEvents()) return;  // the drivers already hold these handles
  for (auto& e : tertiary_) e = std::make_unique<Event>(Event::Reset::Auto);
  for (auto& e : main_) e = std::make_unique<Event>(Event::Reset::Auto);
  for (auto& e : second_) e = std::make_unique<Event>(Event::Reset::Auto);
}

Event* InputFilterControl::TertiaryEvent(int n) const {
  return n >= 1 && n <= InjectionEvents::kTertiaryCount ? tertiary_[static_cast<size_t>(n - 1)].get() : nullptr;
}
Event* InputFilterControl::MainEvent(int n) const {
  return n >= 1 && n <= InjectionEvents::kMainCount ? main_[static_cast<size_t>(n - 1)].get() : nullptr;
}
Event* InputFilterControl::SecondEvent(int n) const {
  return n >= 1 && n <= InjectionEvents::kSecondCount ? second_[static_cast<size_t>(n - 1)].get() : nullptr;
}

namespace {
uint64_t HandleOrZero(const Event* event) { return event ? os::HandleOf(*event) : 0; }
}  // namespace

void InputFilterControl::BuildButtonMapTable() {
  std::lock_guard<std::mutex> lock(mouse_lock_);
  for (int i = 0; i < 10; ++i) {
    const bool down = i < 5;
    const ButtonFunctionRecord& record = mouse_records_[static_cast<size_t>(i % 5)];
    ButtonMapEntry entry{};
    entry.matchMask = down ? kDownFlags[i % 5] : kUpFlags[i % 5];
    if (record.code == 1) {
      entry.action = 2;
    } else if (SignalsEvent(record.code)) {
      entry.hasEvent = 1;
      entry.action = 2;
      entry.event = HandleOrZero(TertiaryEvent(i + 1));
    } else if (record.code == 9 && record.value >= 0 && record.value <= 4) {
      entry.action = 1;
      entry.replaceFlags = down ? kDownFlags[record.value] : kUpFlags[record.value];
    } else if (record.code != 0) {
      // A target or code the driver cannot carry keeps the button as it is.
      DebugTrace("button %d: function %u value %d kept as is", i % 5, record.code, record.value);
    }
    button_map_[static_cast<size_t>(i)] = entry;
  }
}

void InputFilterControl::BuildKeyboardFilterTable() {
  std::lock_guard<std::mutex> lock(keyboard_lock_);
  for (int i = 0; i < 4; ++i) {
    const int scan = i % 2 == 0 ? kLeftCtrlScan : kLeftWinScan;
    const ButtonFunctionRecord& record = keyboard_records_[static_cast<size_t>(i % 2)];
    KeyMapEntry entry{};
    entry.MakeCode = static_cast<uint16_t>(ScanCodeToMakeCode(scan));
    entry.Flags = static_cast<uint16_t>(ScanCodeToKeyFlags(scan, i < 2 ? 0 : 1));
    if (record.code == 1) {
      entry.action = 2;
    } else if (record.code >= 2 && record.code <= 10) {
      entry.hasEvent = 1;
      entry.action = 2;
      entry.event = HandleOrZero(MainEvent(i + 1));
    }
    key_map_[static_cast<size_t>(i)] = entry;
  }
}

void InputFilterControl::BuildHidFilterKeyTable() {
  static const uint8_t kRecordHeads[4][3] = {
      {0x02, 0x23, 0x02}, {0x02, 0x00, 0x00}, {0x02, 0x01, 0xFF}, {0x02, 0x00, 0x00}};
  std::lock_guard<std::mutex> lock(hid_lock_);
  HidFilterKeyTable table{};
  for (int r = 0; r < 4; ++r) {
    table.records[r].size = 7;
    std::memcpy(table.records[r].data, kRecordHeads[r], 3);
  }
  if (hid_record_.code == 1) {
    table.action = 2;
  } else if (hid_record_.code >= 2 && hid_record_.code <= 10) {
    table.hasEvent = 1;
    table.action = 1;
    table.flag = 1;
    table.event1 = HandleOrZero(SecondEvent(1));
    table.event2 = HandleOrZero(SecondEvent(2));
  }
  hid_table_ = table;
}

int InputFilterControl::Send(os::DeviceFile* device, uint32_t code, const void* data, size_t size,
                             std::span<const Event* const> events) {
  if (!device) return static_cast<int>(os::ERROR_INVALID_HANDLE);
  uint32_t returned = 0, error = 0;
  if (!device->IoControl(code, data, size, nullptr, 0, &returned, &error, events)) return static_cast<int>(error);
  return 1;
}

namespace {
template <size_t N>
std::vector<const Event*> Present(const std::array<std::unique_ptr<Event>, N>& events) {
  std::vector<const Event*> list;
  for (const auto& e : events) {
    if (e) list.push_back(e.get());
  }
  return list;
}
}  // namespace

// The tables are copied under their record lock and sent outside it, so that a slow driver never
// holds up the action threads.
int InputFilterControl::SendButtonMapTable() {
  auto events = Present(tertiary_);
  std::array<ButtonMapEntry, 10> table;
  {
    std::lock_guard<std::mutex> lock(mouse_lock_);
    table = button_map_;
  }
  return Send(mouse_filter_.get(), IOCTL_MOUFILTER_SET_BUTTON_MAP, table.data(), sizeof table, events);
}

int InputFilterControl::SendKeyboardFilterTable() {
  auto events = Present(main_);
  std::array<KeyMapEntry, 4> table;
  {
    std::lock_guard<std::mutex> lock(keyboard_lock_);
    table = key_map_;
  }
  return Send(keyboard_filter_.get(), outside::IOCTL_KBDFILTER_SET_KEY_MAP, table.data(), sizeof table, events);
}

int InputFilterControl::SendHidFilterKeyTable(HidFilterControl& hid_filter) {
  auto events = Present(second_);
  HidFilterKeyTable table;
  {
    std::lock_guard<std::mutex> lock(hid_lock_);
    table = hid_table_;
  }
  return hid_filter.SetKeyTable(&table, sizeof table, events);
}

int InputFilterControl::SetSpeedFactor(double factor) {
  Send(mouse_filter_.get(), IOCTL_MOUFILTER_SET_SPEED_FACTOR, &factor, sizeof factor, {});
  return 0;
}

int InputFilterControl::SetRateFactor(int index) {
  if (index < 0 || index > 3) return -1;
  double factor = RateFactorTable[static_cast<size_t>(index)];
  Send(mouse_filter_.get(), IOCTL_MOUFILTER_SET_RATE_FACTOR, &factor, sizeof factor, {});
  return 0;
}

void InputFilterControl::RunShortcutAction(int action) {
  static const char kLetters[] = "XCVZAFNSO";
  const InjectionBinding& f = injection_;
  if (action >= 0 && action <= 8) {
    f.CallKeyDown(VK_LCONTROL, 1);
    f.CallKeyDown(kLetters[action], 1);
    f.CallKeyUp(kLetters[action], 1);
    f.CallKeyUp(VK_LCONTROL, 1);
  } else if (action == 9 || action == 10) {
    f.CallKeyDown(VK_LCONTROL, 1);
    f.CallMouseWheel(action == 9 ? -1 : 1);
    f.CallKeyUp(VK_LCONTROL, 1);
  } else if (action == 11) {
    f.CallUniFunc(0x202);
  } else if (action == 12) {
    f.CallUniFunc(0x201);
  } else if (action == 13) {
    f.CallKeyDown(VK_LWIN, 1);
    f.CallKeyDown('D', 1);
    f.CallKeyUp('D', 1);
    f.CallKeyUp(VK_LWIN, 1);
  } else if (action == 14) {
    f.CallLeftDown(1);
    f.CallLeftUp(1);
    SleepMs(100);
    f.CallLeftDown(1);
    f.CallLeftUp(1);
  }
}

void InputFilterControl::ReleaseAll() {
  const InjectionBinding& f = injection_;
  f.CallBackInKbClearStatus();
  f.CallLeftUp(1);
  f.CallRightUp(1);
  f.CallMiddleUp(1);
  f.CallButton4Up(1);
  f.CallButton5Up(1);
}

void InputFilterControl::SetMacroRequest(int mode, int macro, int param) {
  request_mode_.store(mode);
  request_macro_.store(macro);
  request_param_.store(param);
}

void InputFilterControl::SetStopFlag(int v) {
  stop_.store(v);
  if (v != 0)
    held_.store(0);
  else
    player_wake_.Set();
}

bool InputFilterControl::PostMacroRequest(int mode, int macro, int param, Event* stop) {
  if (IsBusy()) SetStopFlag(1);
  SetMacroRequest(mode, macro, param);
  // The player leaves its playback within the remaining delay of its current event.
  while (IsBusy()) {
    if (stop ? stop->Wait(1) : (std::this_thread::sleep_for(std::chrono::milliseconds(1)), false)) return false;
  }
  SetStopFlag(0);
  return true;
}

bool InputFilterControl::SleepInSteps(int ms, Event* stop) {
  if (ms <= 0) return !(stop && stop->IsSet());
  const int steps = ms / 15 + (ms % 15 != 0);  // rounded up without overflowing
  for (int i = 0; i < steps; ++i) {
    if (stop && stop->IsSet()) return false;
    SleepMs(15);
  }
  return true;
}

}  // namespace kavulo
