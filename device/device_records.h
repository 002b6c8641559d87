#pragma once
// What every device object shares on the road to its device: the configuration block, the
// active profile and the on-board profile blocks, the power status, the notification codes, the
// command order of each read and write transaction per device kind, and the messages a device
// object sends to its owner window.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "device/hid_command_channel.h"
#include "platform/os/window.h"

namespace kavulo {

// Messages from a device object to its owner window (sent, so the sender waits).
inline constexpr os::UINT WM_DEVICE_PROFILE_READ = 0xD00;
inline constexpr os::UINT WM_DEVICE_POWER_READ = 0xD01;
inline constexpr os::UINT WM_DEVICE_READY = 0xD02;
// Delivers one of the messages above; the device classes bind it to os::SendMessage on their
// owner window.
using DeviceMessageSink = std::function<void(os::UINT message, os::WPARAM wparam, os::LPARAM lparam)>;

// The 40 bytes that describe a device's tables; only the bytes named here are read.
struct DeviceConfigBlock {
  static constexpr size_t kSize = 40;
  std::array<uint8_t, kSize> bytes{};

  uint8_t key_position_count() const { return bytes[5]; }
  uint32_t macro_memory_size() const { return uint32_t{bytes[6]} * 128; }
  uint8_t dpi_step() const { return bytes[11]; }
  uint16_t highest_level() const { return static_cast<uint16_t>(bytes[12] | bytes[13] << 8); }
  uint16_t dpi_base() const { return static_cast<uint16_t>(bytes[14] | bytes[15] << 8); }
  // What a mouse in driver mode puts in place of a read: levels 0..20 cover 200..4200 DPI.
  void SetDriverModeDpi();
};

// DPI of a sensor level: level × step + base.
int DpiForLevel(const DeviceConfigBlock& block, int level);
// The level of a typed DPI value, clamped to the sensor's range. With a step of 0 there is no
// level to compute: false, and `level` is left as it is.
bool LevelForDpi(const DeviceConfigBlock& block, int dpi, int* level);
// The pointer speed factor for the mouse filter: 1.0 up to level 20, else DPI / 4200.
double PointerSpeedFactor(const DeviceConfigBlock& block, int level);

// On-board memory: the active-profile byte at 0, profile blocks at profile × stride.
enum class RecordKind { kKeyboard, kMouse, kPad };
struct ProfileBlockLayout {
  uint32_t size;
  uint32_t stride;
};
ProfileBlockLayout ProfileLayout(RecordKind kind);
inline constexpr uint32_t kActiveProfileIndexOffset = 0;
// Profiles are numbered 0..9 on every device.
inline constexpr uint8_t kMaxProfileNumber = 9;
// The active-profile record alone (no Begin or End around it): the device's result.
int WriteActiveProfileIndex(HidCommandChannel& channel, uint8_t profile);
uint32_t ProfileBlockOffset(RecordKind kind, uint8_t profile, bool has_onboard_profiles);

// The head every profile block shares (bytes 0..8), byte by byte.
namespace ProfileHeadByte {
inline constexpr size_t kProfile = 0, kMode = 1, kBrightness = 2, kSpeed = 3, kDirection = 4, kColourCycle = 5,
                        kRed = 6, kGreen = 7, kBlue = 8;
}
struct ProfileBlockHead {
  uint8_t profile = 0;
  uint8_t light_mode = 0;
  uint8_t brightness = 0;   // 0..3
  uint8_t speed_index = 0;  // 0..2; stored as 2 − speed index
  uint8_t direction = 0;
  uint8_t colour_cycle = 0;
  uint8_t red = 0, green = 0, blue = 0;
};
inline constexpr uint8_t kMaxBrightnessIndex = 3;
inline constexpr uint8_t kMaxSpeedIndex = 2;
// Brightness and speed index the effect tables, so values out of range are clamped.
ProfileBlockHead UnpackProfileHead(const uint8_t* block);
void PackProfileHead(const ProfileBlockHead& head, uint8_t* block);

// Battery and charge state, 6 bytes.
struct PowerStatus {
  enum PowerState : uint8_t { kCable = 0, kCharging = 1, kBattery = 2 };
  enum PhoneOnPad : uint8_t { kNoPhone = 0, kIphone = 1, kSamsung = 2, kOtherPhone = 3 };
  std::array<uint8_t, 6> bytes{};
  uint8_t battery_percent() const { return bytes[0]; }
  uint8_t power_state() const { return bytes[1]; }  // PowerState
  uint8_t wireless() const { return bytes[3]; }
  uint8_t message_param() const { return bytes[4]; }
  uint8_t phone_on_pad() const { return bytes[5]; }  // PhoneOnPad
};

// The first usage of a report on a device's notification collection.
namespace DeviceNotifyUsage {
inline constexpr uint16_t ProfileChanged = 0x401;
inline constexpr uint16_t Unused403 = 0x403;
inline constexpr uint16_t SceneAdvice = 0x404;
inline constexpr uint16_t CalibrationFailed = 0x408;
inline constexpr uint16_t CalibrationDone = 0x409;
inline constexpr uint16_t KeyDownBase = 0x500;
inline constexpr uint16_t KeyUpBase = 0x600;
}  // namespace DeviceNotifyUsage

enum class NotifyKind {
  kNone,
  kIgnored,
  kProfileChanged,
  kSceneAdvice,
  kCalibrationFailed,
  kCalibrationDone,
  kKeyDown,
  kKeyUp
};
struct DeviceNotification {
  NotifyKind kind = NotifyKind::kNone;
  uint16_t usage = 0;
  uint8_t key = 0;  // for key down and up
  int key_action() const { return kind == NotifyKind::kKeyDown ? 1 : kind == NotifyKind::kKeyUp ? 2 : 0; }
};
DeviceNotification DecodeNotifyUsage(uint16_t usage);
// Reads one input report from an open notification collection, unpacks it and decodes its first
// usage (traced as every listener traces it). kNone when the read failed or carried no usage; a
// set `abort` ends the wait too.
DeviceNotification ReadDeviceNotification(HidDeviceAccess& access, int timeout_ms, Event* abort = nullptr);

// The command order of each transaction of a device kind on its command channel. Results are
// DeviceResult values; a closed channel sends nothing.
class DeviceRecordIo {
 public:
  DeviceRecordIo(HidCommandChannel& channel, RecordKind kind);
  void SetHasOnboardProfiles(bool on) { has_onboard_profiles_ = on; }
  bool HasOnboardProfiles() const { return has_onboard_profiles_; }
  void SetMessageSink(DeviceMessageSink sink) { sink_ = std::move(sink); }
  // A copy: a worker's transaction may be reading a fresh block meanwhile.
  DeviceConfigBlock config_block() const {
    std::lock_guard<std::recursive_mutex> lock(transaction_lock_);
    return config_;
  }
  uint8_t last_profile() const { return last_profile_; }

  // Attach reads. Maps are taken over only when read whole.
  int ReadKeyboardTables(std::vector<uint8_t>* key_map, std::vector<uint8_t>* light_map);
  int ReadMouseTables(std::vector<uint8_t>* key_map, bool driver_mode);
  int ReadPadTables();

  // The active profile: its number and its raw block (byte 0 = the number); then
  // WM_DEVICE_PROFILE_READ. With the channel closed a zero block with the last number is reported.
  int ReadActiveProfile(std::vector<uint8_t>* block, uint8_t* profile);
  // The same read without the message, for a model that takes the block over first;
  // SendProfileRead then reports it.
  int ReadActiveProfileBlock(std::vector<uint8_t>* block, uint8_t* profile);
  void SendProfileRead(uint8_t profile);
  // Writes a profile block at the profile's place. The block is in the device's form, as
  // ReadActiveProfile gives it and PackProfileHead fills it (the speed already stored as 2 − index).
  // A keyboard is told to take it (Prepare) unless it is in synchronised lighting.
  int WriteProfileBlock(uint8_t profile, std::span<const uint8_t> block);
  // Writes a key table for a profile (index 0 without on-board profiles), as long as the configuration
  // block read just before says; when that read fails nothing is sent.
  int WriteKeyTable(uint8_t profile, std::span<const uint8_t> table, uint32_t stride);
  // Uploads a macro image; k > 0 when it is (k − 1) × 4 .. k × 4 − 1 bytes too large (nothing sent).
  int UploadMacroImage(std::span<const uint8_t> image);
  // Prepare and a fresh config block read; the macro memory size then tells whether `length` fits.
  int CheckMacrosFit(uint32_t length);
  // ReadPowerStatus 6 at 0; byte 3 says whether the device is behind the receiver; then
  // WM_DEVICE_POWER_READ.
  int RefreshPowerStatus(PowerStatus* status);
  // WM_DEVICE_READY with the page index.
  void SendReady(int page_index);

 private:
  // On the slow link every step of a transaction needs the mouse to be linked.
  bool LinkUp();
  // Ends a write's transaction; the write's result by the convention of device_result.h.
  int FinishWrite(int result);
  int OversizeResult(uint32_t length) const;
  void Send(os::UINT message, os::WPARAM wparam, os::LPARAM lparam);

  HidCommandChannel& channel_;
  RecordKind kind_;
  // One transaction at a time per device: the UI thread's settings writes and a worker's profile
  // apply would otherwise interleave their Begin ... End sequences on the wire.
  mutable std::recursive_mutex transaction_lock_;
  std::atomic<bool> has_onboard_profiles_{false};
  DeviceConfigBlock config_;
  uint8_t last_profile_ = 0;
  DeviceMessageSink sink_;
};

}  // namespace kavulo
