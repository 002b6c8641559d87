#include "device/hid_command_channel.h"

#include <algorithm>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr uint32_t kConfigBlockSize = 40;

void TraceReport(const char* title, const uint8_t* r) {
  DebugTrace("%s", title);
  for (int line = 0; line < 2; ++line) {
    const uint8_t* b = r + line * 32;
    DebugTrace(
        "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x  %02x %02x %02x "
        "%02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x",
        b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15], b[16],
        b[17], b[18], b[19], b[20], b[21], b[22], b[23], b[24], b[25], b[26], b[27], b[28], b[29], b[30], b[31]);
  }
}

// Clears the busy flag however Transact leaves.
struct BusyScope {
  explicit BusyScope(std::atomic<bool>& f) : flag(f) { flag = true; }
  ~BusyScope() { flag = false; }
  std::atomic<bool>& flag;
};

}  // namespace

void HidCommandReport::Build(HidCommand command) {
  std::memset(bytes, 0, kSize);
  bytes[0] = kReportId;
  bytes[3] = static_cast<uint8_t>(command);
  bytes[7] = 0;
}

void HidCommandReport::SetChunk(uint8_t length, uint16_t offset) {
  bytes[4] = length;
  bytes[5] = static_cast<uint8_t>(offset & 0xFF);
  bytes[6] = static_cast<uint8_t>(offset >> 8);
}

uint16_t HidCommandReport::ComputeSum(const uint8_t* r) {
  uint32_t sum = 0;
  for (size_t i = 3; i < kSize; ++i) sum += r[i];
  return static_cast<uint16_t>(sum);
}

void HidCommandReport::Seal() {
  uint16_t sum = ComputeSum(bytes);
  bytes[1] = static_cast<uint8_t>(sum & 0xFF);
  bytes[2] = static_cast<uint8_t>(sum >> 8);
}

HidCommandChannel::HidCommandChannel(hid::HidBackend* backend) : access_(backend) {}

HidCommandChannel::~HidCommandChannel() {
  SetTarget(0, 0, 0, 0);
  open_ = 0;
  access_.Close();
}

bool HidCommandChannel::OpenPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(io_lock_);
  // A failed open keeps the handle and the open flag there were (the access keeps its handle);
  // a channel that never opened stays closed.
  if (!access_.Open(path, 1, 1, 1, 0)) return false;
  ++other_requests_;
  marked_ = 0;
  open_ = 1;
  Changed();
  return true;
}

void HidCommandChannel::ClosePath() {
  ++other_requests_;
  open_ = 0;
  marked_ = 0;
  // Closing ends a transfer in flight, so its holder lets go of the I/O lock at once; under the
  // lock the channel is then closed for good, also when an open slipped in meanwhile.
  access_.Close();
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    access_.Close();
  }
  Changed();
}

int HidCommandChannel::Transact(const uint8_t* request, uint32_t request_length, uint8_t* reply, uint32_t reply_length,
                                uint32_t* bytes_read) {
  BusyScope busy(busy_);
  uint32_t got = 0;
  if (bytes_read) *bytes_read = 0;
  if (!open_ || suspended_) return kDeviceNoReply;
  ++other_requests_;
  uint8_t buffer[HidCommandReport::kSize] = {};
  std::memcpy(buffer, request, std::min<uint32_t>(request_length, HidCommandReport::kSize));
  TraceReport("命令", buffer);
  const int timeout = timeout_ms();
  if (!WriteRequest(buffer, timeout)) return kDeviceWriteFailed;
  int result;
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    bool ok = access_.Read(reply_length, &got, reply, timeout);
    // A reply of another exchange (a light-frame chunk that slipped in) is read past once.
    if (ok && got >= 4 && reply[3] != buffer[3]) ok = access_.Read(reply_length, &got, reply, timeout);
    result = ok ? kDeviceOk : kDeviceNoReply;
    if (ok && (got < 8 || reply[3] != buffer[3])) {
      // Neither read answered this command: its data must not be taken for ours.
      DebugTrace("reply does not answer command %02x (echo %02x, %u bytes)", buffer[3], got >= 4 ? reply[3] : 0, got);
      result = kDeviceNoReply;
    }
  }
  if (bytes_read) *bytes_read = got;
  uint8_t local[HidCommandReport::kSize] = {};
  std::memcpy(local, reply, std::min<uint32_t>(got, HidCommandReport::kSize));
  TraceReport("返回", local);
  return result;
}

int HidCommandChannel::TransactNoMatch(const uint8_t* request, uint32_t request_length, uint8_t* reply,
                                       uint32_t reply_length, uint32_t* bytes_read) {
  if (bytes_read) *bytes_read = 0;
  if (!open_ || suspended_) return kDeviceNoReply;
  uint8_t buffer[HidCommandReport::kSize] = {};
  std::memcpy(buffer, request, std::min<uint32_t>(request_length, HidCommandReport::kSize));
  if (!WriteRequest(buffer, kTimeoutMs)) return kDeviceWriteFailed;
  std::lock_guard<std::mutex> lock(io_lock_);
  uint32_t got = 0;
  bool ok = access_.Read(reply_length, &got, reply, kTimeoutMs);
  if (bytes_read) *bytes_read = got;
  return ok ? kDeviceOk : kDeviceNoReply;
}

int HidCommandChannel::WriteReadRaw(uint8_t* report, uint32_t length) {
  if (!open_) return kDeviceNoReply;
  ++other_requests_;
  if (!WriteRequest(report, kTimeoutMs)) return kDeviceWriteFailed;
  std::lock_guard<std::mutex> lock(io_lock_);
  uint32_t got = 0;
  return access_.Read(std::min<uint32_t>(length, HidCommandReport::kSize), &got, report, kTimeoutMs) ? kDeviceOk
                                                                                                     : kDeviceNoReply;
}

bool HidCommandChannel::WriteRequest(const uint8_t* report, int timeout) {
  std::lock_guard<std::mutex> lock(io_lock_);
  DropStaleReplies();
  uint32_t written = 0;
  return access_.Write(HidCommandReport::kSize, &written, report, timeout);
}

void HidCommandChannel::DropStaleReplies() {
  // A reply that came after its exchange gave up would be taken for the next request's answer,
  // and with the same command byte the echo check cannot tell them apart. Nothing is in flight
  // here, so whatever is queued is stale. Bounded, in case the device keeps talking.
  uint8_t stale[HidCommandReport::kSize];
  for (int i = 0; i < 16; ++i) {
    uint32_t got = 0;
    if (!access_.Read(HidCommandReport::kSize, &got, stale, 0)) return;
    DebugTrace("dropped a late reply to command %02x", got >= 4 ? stale[3] : 0);
  }
}

int HidCommandChannel::MapStatus(uint8_t status) {
  if (status == 0xFF) return kDeviceStatusFF;
  if (status == 0xFE) return kDeviceStatusFE;
  return kDeviceOk;
}

int HidCommandChannel::Exchange(const HidCommandReport& request, HidCommandReport* reply) {
  std::lock_guard<std::mutex> lock(command_lock_);
  std::memset(reply->bytes, 0, HidCommandReport::kSize);
  uint32_t got = 0;
  return Transact(request.bytes, HidCommandReport::kSize, reply->bytes, HidCommandReport::kSize, &got);
}

int HidCommandChannel::SimpleCommand(HidCommand command, HidCommandReport* reply_out) {
  HidCommandReport request, reply;
  request.Build(command);
  request.Seal();
  int r = Exchange(request, &reply);
  if (reply_out) *reply_out = reply;
  if (r != kDeviceOk) return r;
  return MapStatus(reply.status());
}

int HidCommandChannel::Begin() { return SimpleCommand(HidCommand::Begin); }

int HidCommandChannel::End() {
  // The device needs a moment after the last data chunk before it closes the transaction.
  SleepMs(10);
  return SimpleCommand(HidCommand::End);
}

int HidCommandChannel::Prepare() { return SimpleCommand(HidCommand::Prepare); }

int HidCommandChannel::ChunkedRead(HidCommand command, uint8_t* out, uint32_t length, uint32_t base) {
  HidCommandReport request, reply;
  const uint32_t chunk_size = chunk_size_;
  for (uint32_t pos = 0; pos < length; pos += chunk_size) {
    uint32_t chunk = std::min(chunk_size, length - pos);
    request.Build(command);
    request.SetChunk(static_cast<uint8_t>(chunk), static_cast<uint16_t>(base + pos));
    request.Seal();
    int r = Exchange(request, &reply);
    if (r != kDeviceOk) return r;
    r = MapStatus(reply.status());
    if (r != kDeviceOk) return r;
    std::memcpy(out + pos, reply.payload(), chunk);
  }
  return kDeviceOk;
}

int HidCommandChannel::ChunkedWrite(HidCommand command, const uint8_t* data, uint32_t length, uint32_t base) {
  // One buffer for every chunk: bytes past a short last chunk keep the previous chunk's data.
  HidCommandReport request, reply;
  request.Build(command);
  const uint32_t chunk_size = chunk_size_;
  for (uint32_t pos = 0; pos < length; pos += chunk_size) {
    uint32_t chunk = std::min(chunk_size, length - pos);
    request.bytes[0] = HidCommandReport::kReportId;
    request.bytes[3] = static_cast<uint8_t>(command);
    request.bytes[7] = 0;
    request.SetChunk(static_cast<uint8_t>(chunk), static_cast<uint16_t>(base + pos));
    std::memcpy(request.payload(), data + pos, chunk);
    request.Seal();
    int r = Exchange(request, &reply);
    if (r != kDeviceOk) return r;
    r = MapStatus(reply.status());
    if (r != kDeviceOk) return r;
  }
  return kDeviceOk;
}

int HidCommandChannel::ReadConfigBlock(uint8_t* out40) {
  uint8_t block[kConfigBlockSize] = {};
  int r = ChunkedRead(HidCommand::ReadConfigBlock, block, kConfigBlockSize, 0);
  if (r == kDeviceOk) std::memcpy(out40, block, kConfigBlockSize);
  return r;
}

int HidCommandChannel::ReadMemory(uint8_t* out, uint32_t length, uint32_t base) {
  return ChunkedRead(HidCommand::ReadMemory, out, length, base);
}

int HidCommandChannel::WriteMemory(const uint8_t* data, uint32_t length, uint32_t base) {
  return ChunkedWrite(HidCommand::WriteMemory, data, length, base);
}

int HidCommandChannel::ReadKeyMap(uint8_t* out) { return ChunkedRead(HidCommand::ReadKeyMap, out, transfer_size_, 0); }

int HidCommandChannel::ReadLightMap(uint8_t* out) {
  return ChunkedRead(HidCommand::ReadLightMap, out, transfer_size_ / 3, 0);
}

int HidCommandChannel::WriteKeyMap(const uint8_t* data, uint32_t profile_index, uint32_t stride) {
  if (profile_index >= 10) return kDeviceBadArgument;
  return ChunkedWrite(HidCommand::WriteKeyMap, data, transfer_size_, profile_index * stride);
}

int HidCommandChannel::WriteMacroImage(const uint8_t* data, uint32_t length) {
  return ChunkedWrite(HidCommand::WriteMacroImage, data, length, 0);
}

int HidCommandChannel::WriteLightFrame(const uint8_t* frame, uint32_t length) {
  HidCommandReport request, reply;
  request.Build(HidCommand::WriteLightFrame);
  const uint32_t chunk_size = chunk_size_;
  // One frame at a time: a second sender waits for this one to go out.
  std::lock_guard<std::mutex> frame_lock(light_frame_lock_);
  const uint64_t now = NowMs();
  const bool slow = slow_link_ != 0;
  if (!slow) {
    const uint64_t requests = other_requests_;
    if (last_frame_requests_ == requests && last_frame_.size() == length &&
        std::equal(frame, frame + length, last_frame_.begin()) && now - last_frame_at_ < kFrameKeepAliveMs)
      return kDeviceOk;
    if (now < wire_free_at_) return kDeviceFrameLater;
  }
  uint32_t sent = 0;
  bool whole = true;
  for (uint32_t pos = 0; pos < length; pos += chunk_size) {
    uint32_t chunk = std::min(chunk_size, length - pos);
    request.SetChunk(static_cast<uint8_t>(chunk), static_cast<uint16_t>(pos));
    std::memcpy(request.payload(), frame + pos, chunk);
    request.Seal();
    if (slow) continue;  // the 2.4 GHz link cannot carry frames
    int r;
    {
      // A frame chunk must never sit between a command's write and its read, or one takes the
      // other's reply; so it goes out only while no command holds the wire, and never waits for
      // one: this frame is stale by the next tick anyway.
      std::unique_lock<std::mutex> command(command_lock_, std::try_to_lock);
      if (!command.owns_lock() || busy_) {
        DebugTrace("放弃灯光数据");
        whole = false;
        continue;
      }
      std::memset(reply.bytes, 0, HidCommandReport::kSize);
      uint32_t got = 0;
      r = TransactNoMatch(request.bytes, HidCommandReport::kSize, reply.bytes, HidCommandReport::kSize, &got);
      ++sent;
      wire_free_at_ = now + static_cast<uint64_t>(sent) * kReportWireMs;
    }
    if (r != kDeviceOk) return r;
    r = MapStatus(reply.status());
    if (r != kDeviceOk) return r;
  }
  if (!slow && whole) {
    last_frame_.assign(frame, frame + length);
    last_frame_at_ = now;
    last_frame_requests_ = other_requests_;
  }
  return kDeviceOk;
}

int HidCommandChannel::FrameWireFreeInMs() const {
  const uint64_t now = NowMs(), free_at = wire_free_at_;
  return free_at > now ? static_cast<int>(free_at - now) : 0;
}

int HidCommandChannel::ReadPowerStatus(uint8_t* out, uint8_t length, uint16_t offset) {
  HidCommandReport request, reply;
  request.Build(HidCommand::ReadPowerStatus);
  request.SetChunk(length, offset);
  request.Seal();
  int r = Exchange(request, &reply);
  if (r != kDeviceOk) return r;
  r = MapStatus(reply.status());
  if (r != kDeviceOk) return r;
  std::memcpy(out, reply.payload(), std::min<size_t>(length, HidCommandReport::kMaxPayload));
  return kDeviceOk;
}

bool HidCommandChannel::QueryLink() {
  HidCommandReport request, reply;
  request.Build(HidCommand::QueryLink);
  request.Seal();
  if (Exchange(request, &reply) != kDeviceOk) return false;
  if (reply.status() == 0xFF || reply.status() == 0xFE) return false;
  return reply.payload()[0] == 0xFF;
}

int HidCommandChannel::StartCalibration() {
  HidCommandReport request;
  request.Build(HidCommand::StartCalibration);  // bytes 1..2 stay 0: this command goes without a sum
  std::lock_guard<std::mutex> lock(command_lock_);
  return WriteReadRaw(request.bytes, HidCommandReport::kSize);
}

int HidCommandChannel::SetTransferSize(uint32_t n) {
  uint16_t size = static_cast<uint16_t>(n);
  if (size > kDefaultTransferSize) return 0;
  transfer_size_ = size;
  return 1;
}

void HidCommandChannel::SetTarget(uint16_t vendor_id, uint16_t product_id, uint16_t usage, uint16_t usage_page) {
  target_vid_ = vendor_id;
  target_pid_ = product_id;
  target_usage_ = usage;
  target_usage_page_ = usage_page;
  open_ = 0;
}

void HidCommandChannel::SetTimeoutMode(int mode) {
  if (mode == NormalMode) {
    slow_link_ = 0;  // the chunk size stays as it is
  } else if (mode == SlowLinkMode) {
    slow_link_ = 1;
    chunk_size_ = kSlowLinkChunk;
  }
}

}  // namespace kavulo
