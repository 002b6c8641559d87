#pragma once
// The request/response link to the vendor collection of one device: 64-byte reports with a
// command, a chunk length and offset, a status byte and a 16-bit sum.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "device/device_result.h"
#include "device/hid_device_access.h"

namespace kavulo {

enum class HidCommand : uint8_t {
  Begin = 1,
  End = 2,
  ReadConfigBlock = 3,
  ReadMemory = 5,
  WriteMemory = 6,
  ReadKeyMap = 7,
  WriteKeyMap = 9,
  WriteLightFrame = 18,
  WriteMacroImage = 21,
  StartCalibration = 25,
  ReadPowerStatus = 26,
  ReadLightMap = 27,
  Prepare = 28,
  QueryLink = 0xAA,
};

// The 64-byte report of every exchange, request and reply alike.
struct HidCommandReport {
  static constexpr size_t kSize = 64;
  static constexpr size_t kPayloadOffset = 8;
  static constexpr size_t kMaxPayload = kSize - kPayloadOffset;  // 56
  static constexpr uint8_t kReportId = 4;
  uint8_t bytes[kSize] = {};

  uint8_t report_id() const { return bytes[0]; }
  uint16_t sum() const { return static_cast<uint16_t>(bytes[1] | bytes[2] << 8); }
  uint8_t command() const { return bytes[3]; }
  uint8_t length() const { return bytes[4]; }
  uint16_t offset() const { return static_cast<uint16_t>(bytes[5] | bytes[6] << 8); }
  uint8_t status() const { return bytes[7]; }
  uint8_t* payload() { return bytes + kPayloadOffset; }
  const uint8_t* payload() const { return bytes + kPayloadOffset; }

  // Zeroes the report and sets id 4, the command and a zero status.
  void Build(HidCommand command);
  void SetChunk(uint8_t length, uint16_t offset);
  // The plain sum of bytes 3..63, low 16 bits.
  static uint16_t ComputeSum(const uint8_t* report64);
  // Stores ComputeSum in bytes 1..2, low byte first.
  void Seal();
};

class HidCommandChannel {
 public:
  static constexpr uint16_t kDefaultTransferSize = 512;
  static constexpr uint8_t kNormalChunk = 56;
  static constexpr uint8_t kSlowLinkChunk = 24;
  static constexpr int kTimeoutMs = 1000;
  static constexpr int kSlowLinkTimeoutMs = 5000;
  static constexpr int NormalMode = 1;
  static constexpr int SlowLinkMode = 2;

  explicit HidCommandChannel(hid::HidBackend* backend = nullptr);
  ~HidCommandChannel();
  HidCommandChannel(const HidCommandChannel&) = delete;
  HidCommandChannel& operator=(const HidCommandChannel&) = delete;

  // Exchanges.
  int Transact(const uint8_t* request, uint32_t request_length, uint8_t* reply, uint32_t reply_length,
               uint32_t* bytes_read);
  int TransactNoMatch(const uint8_t* request, uint32_t request_length, uint8_t* reply, uint32_t reply_length,
                      uint32_t* bytes_read);
  int WriteReadRaw(uint8_t* report, uint32_t length);

  // Commands.
  int Begin();
  int End();
  int Prepare();
  int ReadConfigBlock(uint8_t* out40);
  int ReadMemory(uint8_t* out, uint32_t length, uint32_t base);
  int WriteMemory(const uint8_t* data, uint32_t length, uint32_t base);
  int ReadKeyMap(uint8_t* out);
  int ReadLightMap(uint8_t* out);
  int WriteKeyMap(const uint8_t* data, uint32_t profile_index, uint32_t stride);
  int WriteMacroImage(const uint8_t* data, uint32_t length);
  // A light frame, chunk by chunk. A frame equal to the last one that went out whole, with no
  // other request between them, goes out again only once a second (the device still shows it; the
  // repeat keeps it in software mode): 1 without a word to the device. A frame is not started
  // before the previous one has gone out at one report per millisecond: kDeviceFrameLater then.
  static constexpr int kFrameKeepAliveMs = 1000;
  static constexpr int kReportWireMs = 1;
  int WriteLightFrame(const uint8_t* frame, uint32_t length);
  // Milliseconds until the wire takes the next frame (0: now).
  int FrameWireFreeInMs() const;
  int ReadPowerStatus(uint8_t* out, uint8_t length, uint16_t offset);
  bool QueryLink();
  int StartCalibration();

  // Settings.
  int SetTransferSize(uint32_t n);
  uint16_t transfer_size() const { return transfer_size_; }
  void SetTarget(uint16_t vendor_id, uint16_t product_id, uint16_t usage, uint16_t usage_page);
  void SetTimeoutMode(int mode);
  bool IsSlowLink() const { return slow_link_ != 0; }
  // The link flag alone, for a mouse that moves between cable and receiver (the chunk size stays).
  void SetSlowLink(bool on) { slow_link_ = on ? 1 : 0; }
  uint8_t chunk_size() const { return chunk_size_; }

  // Called (on the thread that made it) after the channel opened or closed, or its mark or its
  // synchronised-lighting flag changed: the threads that wait for a channel wake up on it. Set
  // before other threads use the channel.
  void SetChangeNotice(std::function<void()> notice) { change_notice_ = std::move(notice); }

  // Opening and closing by the owner.
  bool OpenPath(const std::string& path);
  void ClosePath();
  // Open by the owner and still holding a handle (a failed Reopen of the access drops it), or
  // marked open.
  bool IsOpen() const { return open_ != 0 && (marked_ != 0 || access_.IsOpen()); }
  // For a channel that stands for a device reached another way (the headset, through its
  // library): its open flag alone says whether the device is there.
  void MarkOpen(bool open) {
    marked_ = open ? 1 : 0;
    open_ = open ? 1 : 0;
    Changed();
  }
  void SetSuspended(bool suspended) { suspended_ = suspended ? 1 : 0; }
  bool IsSuspended() const { return suspended_ != 0; }
  void SetSynchro(bool on) {
    if (synchro_.exchange(on ? 1 : 0) != (on ? 1 : 0)) Changed();
  }
  bool IsSynchro() const { return synchro_ != 0; }
  bool IsBusy() const { return busy_; }

  HidDeviceAccess& access() { return access_; }
  std::mutex& io_lock() { return io_lock_; }
  uint16_t target_vendor_id() const { return target_vid_; }
  uint16_t target_product_id() const { return target_pid_; }
  uint16_t target_usage() const { return target_usage_; }
  uint16_t target_usage_page() const { return target_usage_page_; }

 private:
  int timeout_ms() const { return slow_link_ ? kSlowLinkTimeoutMs : kTimeoutMs; }
  void Changed() {
    if (change_notice_) change_notice_();
  }
  // One exchange of a command without data; status mapped.
  int SimpleCommand(HidCommand command, HidCommandReport* reply = nullptr);
  int Exchange(const HidCommandReport& request, HidCommandReport* reply);
  int ChunkedRead(HidCommand command, uint8_t* out, uint32_t length, uint32_t base);
  int ChunkedWrite(HidCommand command, const uint8_t* data, uint32_t length, uint32_t base);
  static int MapStatus(uint8_t status);
  // Writes one whole report as a request, after dropping replies left over from before; the
  // I/O lock is held only for that.
  bool WriteRequest(const uint8_t* report, int timeout);
  // Called under the I/O lock before a request goes out.
  void DropStaleReplies();

  std::atomic<uint16_t> transfer_size_{kDefaultTransferSize};
  std::atomic<bool> busy_{false};
  uint16_t target_vid_ = 0, target_pid_ = 0, target_usage_ = 0, target_usage_page_ = 0;
  std::atomic<int> suspended_{0};
  std::atomic<int> open_{0};
  std::atomic<int> marked_{0};
  std::atomic<int> synchro_{0};
  HidDeviceAccess access_;
  std::mutex io_lock_, command_lock_, light_frame_lock_;
  std::atomic<int> slow_link_{0};
  std::atomic<uint8_t> chunk_size_{kNormalChunk};
  // Requests other than frame chunks, and opens and closes: a frame sent before one of them may
  // no longer be what the device shows.
  std::atomic<uint64_t> other_requests_{0};
  // Under the light-frame lock: the last frame that went out whole and when, and the count of
  // other requests then.
  std::vector<uint8_t> last_frame_;
  uint64_t last_frame_at_ = 0;
  uint64_t last_frame_requests_ = 0;
  std::atomic<uint64_t> wire_free_at_{0};
  std::function<void()> change_notice_;
};

}  // namespace kavulo
