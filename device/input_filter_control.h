#pragma once
// Driver-mode button remapping: the mouse filter's button map, the keyboard filter's key map and
// the HID filter's key table built from the per-button function records; the sixteen injection
// events the drivers signal; the motion speed and report-rate factors; the fixed shortcut
// actions; and the request handshake between the button-action threads and the macro player.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "device/injection_binding.h"
#include "device/mouse_filter_interface.h"
#include "platform/core/event.h"
#include "platform/os/device_control.h"

namespace kavulo {

class HidFilterControl;

// One button's function (12 bytes): code, second field (modifier make code or play parameter),
// value (key make code, target button, shortcut action, consumer index or macro index).
struct ButtonFunctionRecord {
  uint16_t code = 0;
  uint16_t unused1 = 0;
  uint16_t second = 0;
  uint16_t unused2 = 0;
  int32_t value = 0;
};
static_assert(sizeof(ButtonFunctionRecord) == 12);

// The keyboard filter's entry (24 bytes).
struct KeyMapEntry {
  uint8_t hasEvent;
  uint8_t action;  // 0 keep, 2 drop
  uint16_t reserved;
  uint16_t MakeCode;
  uint16_t Flags;  // 1 break, 2 E0 prefix, 4 E1 prefix
  uint8_t reserved2[8];
  uint64_t event;
};
static_assert(sizeof(KeyMapEntry) == 24);

// The HID filter's consumer-key entry (160 bytes).
struct HidFilterKeyTable {
  uint8_t hasEvent;
  uint8_t action;
  uint8_t flag;
  uint8_t reserved[13];
  uint64_t event1;  // pressed
  uint64_t event2;  // released
  struct Record {
    int32_t size;
    uint8_t data[28];
  } records[4];
};
static_assert(sizeof(HidFilterKeyTable) == 160);

// Set-1 scan codes by virtual key (byte 3 of each row; bit 7 marks the E0 keys).
extern const std::array<std::array<uint8_t, 4>, 256> VirtualKeyScanTable;
extern const std::array<double, 4> RateFactorTable;

int ExtendScanCode(int code);
int KeyIndexToScanCode(uint8_t virtual_key);
int ScanCodeToMakeCode(int code);
int ScanCodeToKeyFlags(int code, int flags);

// The injection events: "Motailor_Event_Tertiary_01".."_10", "Main_01".."_04", "Second_01".."_02".
// The names only label them in traces: the events themselves are private to the program and
// reach the drivers by handle.
namespace InjectionEvents {
inline constexpr const char kPrefix[] = "Motailor_Event_";
inline constexpr int kTertiaryCount = 10, kMainCount = 4, kSecondCount = 2;
std::string Name(const char* group, int number);
}  // namespace InjectionEvents

class InputFilterControl {
 public:
  InputFilterControl();
  ~InputFilterControl();
  InputFilterControl(const InputFilterControl&) = delete;
  InputFilterControl& operator=(const InputFilterControl&) = delete;

  // The filter devices, opened by the mouse model. `error` takes the system error code of a
  // failed open (ERROR_FILE_NOT_FOUND: nobody serves the device).
  bool OpenMouseFilter(uint32_t* error = nullptr);
  bool OpenKeyboardFilter();
  void SetMouseFilterDevice(std::unique_ptr<os::DeviceFile> device) { mouse_filter_ = std::move(device); }
  void SetKeyboardFilterDevice(std::unique_ptr<os::DeviceFile> device) { keyboard_filter_ = std::move(device); }

  // Binds Feedlib and Sharelib; after a complete binding creates the sixteen events (once).
  void BindInjectionLibrary();
  const InjectionBinding& injection() const { return injection_; }
  bool HasEvents() const { return tertiary_[0] != nullptr; }
  // 1-based as named; nullptr before a complete binding or out of range.
  Event* TertiaryEvent(int n) const;
  Event* MainEvent(int n) const;
  Event* SecondEvent(int n) const;

  // Function records and their locks (the action threads read them under the same lock).
  std::mutex& MouseRecordLock() { return mouse_lock_; }
  std::mutex& HidRecordLock() { return hid_lock_; }
  std::mutex& KeyboardRecordLock() { return keyboard_lock_; }
  ButtonFunctionRecord& MouseButtonRecord(int button) { return mouse_records_.at(static_cast<size_t>(button)); }
  ButtonFunctionRecord& HidKeyRecord() { return hid_record_; }
  ButtonFunctionRecord& KeyboardKeyRecord(int key) { return keyboard_records_.at(static_cast<size_t>(key)); }

  void BuildButtonMapTable();
  void BuildKeyboardFilterTable();
  void BuildHidFilterKeyTable();
  const std::array<ButtonMapEntry, 10>& ButtonMapTable() const { return button_map_; }
  const std::array<KeyMapEntry, 4>& KeyboardFilterTable() const { return key_map_; }
  const HidFilterKeyTable& HidKeyTable() const { return hid_table_; }

  // Sends the built tables with their events; 1 or the system error (no device: invalid handle).
  int SendButtonMapTable();
  int SendKeyboardFilterTable();
  int SendHidFilterKeyTable(HidFilterControl& hid_filter);

  int SetSpeedFactor(double factor);
  int SetRateFactor(int index);

  void RunShortcutAction(int action);
  void ReleaseAll();

  // Macro request handshake.
  void SetMacroRequest(int mode, int macro, int param);
  int GetRequestMode() const { return request_mode_.load(); }
  int GetRequestMacro() const { return request_macro_.load(); }
  int GetRequestParam() const { return request_param_.load(); }
  // Clearing the flag (a request to play) also sets the player's wake event.
  void SetStopFlag(int v);
  int IsStopped() const { return stop_.load(); }
  Event& player_wake() { return player_wake_; }
  void SetHeld(int v) { held_.store(v); }
  int IsHeld() const { return held_.load(); }
  void SetBusy(int v) { busy_.store(v); }
  int IsBusy() const { return busy_.load(); }
  // Stops a playback in progress, stores the request and starts the player once it is idle.
  // The wait for the player also watches `stop` (the caller's thread stop event): false, with
  // nothing started, when that was set first.
  bool PostMacroRequest(int mode, int macro, int param, Event* stop = nullptr);

  // Sleeps ⌈ms / 15⌉ steps of 15 ms; false, cut short, when `stop` is set.
  static bool SleepInSteps(int ms, Event* stop = nullptr);

  // The open filter devices (re-arrival keeps the handles it has).
  bool HasMouseFilter() const { return mouse_filter_ != nullptr; }
  bool HasKeyboardFilter() const { return keyboard_filter_ != nullptr; }

 private:
  int Send(os::DeviceFile* device, uint32_t code, const void* data, size_t size, std::span<const Event* const> events);

  std::unique_ptr<os::DeviceFile> mouse_filter_;
  std::unique_ptr<os::DeviceFile> keyboard_filter_;
  InjectionBinding injection_;

  std::array<std::unique_ptr<Event>, InjectionEvents::kTertiaryCount> tertiary_;
  std::array<ButtonMapEntry, 10> button_map_{};
  std::array<ButtonFunctionRecord, 5> mouse_records_{};
  std::mutex mouse_lock_;

  std::array<std::unique_ptr<Event>, InjectionEvents::kSecondCount> second_;
  HidFilterKeyTable hid_table_{};
  ButtonFunctionRecord hid_record_{};
  std::mutex hid_lock_;

  std::array<std::unique_ptr<Event>, InjectionEvents::kMainCount> main_;
  std::array<KeyMapEntry, 4> key_map_{};
  std::array<ButtonFunctionRecord, 2> keyboard_records_{};
  std::mutex keyboard_lock_;

  std::atomic<int> stop_{1}, held_{0}, busy_{0}, request_macro_{-1}, request_mode_{0}, request_param_{0};
  Event player_wake_{Event::Reset::Auto};
};

}  // namespace kavulo
