#include "sim/emulated_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kavulo::sim {
namespace {

constexpr uint8_t kBegin = 1, kEnd = 2, kReadConfig = 3, kReadMemory = 5, kWriteMemory = 6, kReadKeyMap = 7,
                  kWriteKeyMap = 9, kLightFrame = 18, kMacroImage = 21, kCalibrate = 25, kPowerStatus = 26,
                  kReadLightMap = 27, kPrepare = 28, kQueryLink = 0xAA;

// A mouse's factory key table in scan order: each button's own function (type, value, extra),
// back before forward and DPI cycle before up and down, as the buttons lie.
const std::array<std::array<uint8_t, 3>, 20> kMouseFactoryCodes = {{
    {0x10, 1, 0}, {0x10, 2, 0},  {0x10, 4, 0},   {0x10, 8, 0},   {0x10, 16, 0},  {0x13, 3, 0},   {0x13, 1, 0},
    {0x13, 2, 0}, {0xA0, 27, 0}, {0x16, 144, 1}, {0x20, 1, 0},   {0x20, 8, 0},   {0x30, 35, 2},  {0xD0, 1, 0},
    {0xD0, 2, 0}, {0xD0, 3, 0},  {0x30, 182, 0}, {0x30, 181, 0}, {0x30, 131, 1}, {0x30, 183, 0},
}};

// A keyboard's factory key table in scan order, row by row: plain keys (32, 0, HID usage),
// modifiers (32, bit, 0), the function keys, then the macro keys and unused positions. A model
// with fewer positions holds the first ones.
constexpr std::array<uint8_t, 3> K(uint8_t usage) { return {32, 0, usage}; }
constexpr std::array<uint8_t, 3> M(uint8_t bit) { return {32, bit, 0}; }
const std::array<std::array<uint8_t, 3>, 126> kKeyboardFactoryCodes = {{
    // Esc, F1..F12, Print Screen, Scroll Lock, Pause
    K(0x29),
    K(0x3a),
    K(0x3b),
    K(0x3c),
    K(0x3d),
    K(0x3e),
    K(0x3f),
    K(0x40),
    K(0x41),
    K(0x42),
    K(0x43),
    K(0x44),
    K(0x45),
    K(0x46),
    K(0x47),
    K(0x48),
    // ` 1..0 - = Backspace, Insert Home Page-Up, Num Lock and the pad's / * -
    K(0x35),
    K(0x1e),
    K(0x1f),
    K(0x20),
    K(0x21),
    K(0x22),
    K(0x23),
    K(0x24),
    K(0x25),
    K(0x26),
    K(0x27),
    K(0x2d),
    K(0x2e),
    K(0x2a),
    K(0x49),
    K(0x4a),
    K(0x4b),
    K(0x53),
    K(0x54),
    K(0x55),
    K(0x56),
    // Tab Q..P [ ] \, Delete End Page-Down, pad 7 8 9 +
    K(0x2b),
    K(0x14),
    K(0x1a),
    K(0x08),
    K(0x15),
    K(0x17),
    K(0x1c),
    K(0x18),
    K(0x0c),
    K(0x12),
    K(0x13),
    K(0x2f),
    K(0x30),
    K(0x31),
    K(0x4c),
    K(0x4d),
    K(0x4e),
    K(0x5f),
    K(0x60),
    K(0x61),
    K(0x57),
    // Caps Lock A..L ; ' Enter, pad 4 5 6
    K(0x39),
    K(0x04),
    K(0x16),
    K(0x07),
    K(0x09),
    K(0x0a),
    K(0x0b),
    K(0x0d),
    K(0x0e),
    K(0x0f),
    K(0x33),
    K(0x34),
    K(0x28),
    K(0x5c),
    K(0x5d),
    K(0x5e),
    // Left Shift Z..M , . / Right Shift, Up, pad 1 2 3 Enter
    M(0x02),
    K(0x1d),
    K(0x1b),
    K(0x06),
    K(0x19),
    K(0x05),
    K(0x11),
    K(0x10),
    K(0x36),
    K(0x37),
    K(0x38),
    M(0x20),
    K(0x52),
    K(0x59),
    K(0x5a),
    K(0x5b),
    K(0x58),
    // Left Ctrl, Left Win, Left Alt, Space, Right Alt, Right Win, Menu, Right Ctrl, arrows, pad 0 .
    M(0x01),
    M(0x08),
    M(0x04),
    K(0x2c),
    M(0x40),
    M(0x80),
    K(0x65),
    M(0x10),
    K(0x50),
    K(0x51),
    K(0x4f),
    K(0x62),
    K(0x63),
    // Fn and the two function keys, the international keys
    {160, 0x01, 0},
    {160, 0x03, 0},
    {160, 0x24, 0},
    K(0x32),
    K(0x64),
    K(0x87),
    K(0x89),
    K(0x85),
    K(0x8a),
    K(0x8b),
    K(0x90),
    K(0x91),
    K(0x88),
    // Macro keys, then positions without a key
    {208, 0xa2, 1},
    {208, 0xa2, 2},
    {208, 0xa2, 3},
    {208, 0xa2, 4},
    {208, 0xa2, 5},
    K(0),
    K(0),
    K(0),
    K(0),
}};

uint16_t Sum(const uint8_t* r) {
  uint32_t s = 0;
  for (int i = 3; i < 64; ++i) s += r[i];
  return static_cast<uint16_t>(s);
}

// Items of a report descriptor, one per line, written out by hand as a device's firmware
// carries them.
void Add(std::vector<uint8_t>& d, std::initializer_list<uint8_t> bytes) { d.insert(d.end(), bytes); }

void AddVendorCollection(std::vector<uint8_t>& d, uint16_t page, uint8_t usage) {
  const auto page_low = static_cast<uint8_t>(page & 0xFF), page_high = static_cast<uint8_t>(page >> 8);
  Add(d, {0x06, page_low, page_high});  // Usage Page (vendor)
  Add(d, {0x09, usage});                // Usage
  Add(d, {0xA1, 0x01});                 // Collection (Application)
  Add(d, {0x85, 0x04});                 //   Report ID (4)
  Add(d, {0x15, 0x00});                 //   Logical Minimum (0)
  Add(d, {0x26, 0xFF, 0x00});           //   Logical Maximum (255)
  Add(d, {0x75, 0x08});                 //   Report Size (8)
  Add(d, {0x95, 0x3F});                 //   Report Count (63)
  Add(d, {0x09, 0x01});                 //   Usage (1)
  Add(d, {0x81, 0x02});                 //   Input (Data, Variable)
  Add(d, {0x09, 0x02});                 //   Usage (2)
  Add(d, {0x91, 0x02});                 //   Output (Data, Variable)
  Add(d, {0xC0});                       // End Collection
}

void AddKeyboardCollection(std::vector<uint8_t>& d) {
  Add(d, {0x05, 0x01});        // Usage Page (Generic Desktop)
  Add(d, {0x09, 0x06});        // Usage (Keyboard)
  Add(d, {0xA1, 0x01});        // Collection (Application)
  Add(d, {0x85, 0x01});        //   Report ID (1)
  Add(d, {0x05, 0x07});        //   Usage Page (Keyboard)
  Add(d, {0x19, 0xE0});        //   Usage Minimum (Left Control)
  Add(d, {0x29, 0xE7});        //   Usage Maximum (Right GUI)
  Add(d, {0x15, 0x00});        //   Logical Minimum (0)
  Add(d, {0x25, 0x01});        //   Logical Maximum (1)
  Add(d, {0x75, 0x01});        //   Report Size (1)
  Add(d, {0x95, 0x08});        //   Report Count (8)
  Add(d, {0x81, 0x02});        //   Input (Data, Variable): modifiers
  Add(d, {0x19, 0x00});        //   Usage Minimum (0)
  Add(d, {0x29, 0xFF});        //   Usage Maximum (255)
  Add(d, {0x26, 0xFF, 0x00});  //   Logical Maximum (255)
  Add(d, {0x75, 0x08});        //   Report Size (8)
  Add(d, {0x95, 0x06});        //   Report Count (6)
  Add(d, {0x81, 0x00});        //   Input (Data, Array): keys
  Add(d, {0xC0});              // End Collection
}

void AddMouseCollection(std::vector<uint8_t>& d) {
  Add(d, {0x05, 0x01});        // Usage Page (Generic Desktop)
  Add(d, {0x09, 0x02});        // Usage (Mouse)
  Add(d, {0xA1, 0x01});        // Collection (Application)
  Add(d, {0x85, 0x02});        //   Report ID (2)
  Add(d, {0x09, 0x01});        //   Usage (Pointer)
  Add(d, {0xA1, 0x00});        //   Collection (Physical)
  Add(d, {0x05, 0x09});        //     Usage Page (Button)
  Add(d, {0x19, 0x01});        //     Usage Minimum (1)
  Add(d, {0x29, 0x05});        //     Usage Maximum (5)
  Add(d, {0x15, 0x00});        //     Logical Minimum (0)
  Add(d, {0x25, 0x01});        //     Logical Maximum (1)
  Add(d, {0x75, 0x01});        //     Report Size (1)
  Add(d, {0x95, 0x05});        //     Report Count (5)
  Add(d, {0x81, 0x02});        //     Input (Data, Variable): buttons
  Add(d, {0x75, 0x03});        //     Report Size (3)
  Add(d, {0x95, 0x01});        //     Report Count (1)
  Add(d, {0x81, 0x01});        //     Input (Constant): padding
  Add(d, {0x05, 0x01});        //     Usage Page (Generic Desktop)
  Add(d, {0x09, 0x30});        //     Usage (X)
  Add(d, {0x09, 0x31});        //     Usage (Y)
  Add(d, {0x16, 0x01, 0x80});  //     Logical Minimum (-32767)
  Add(d, {0x26, 0xFF, 0x7F});  //     Logical Maximum (32767)
  Add(d, {0x75, 0x10});        //     Report Size (16)
  Add(d, {0x95, 0x02});        //     Report Count (2)
  Add(d, {0x81, 0x06});        //     Input (Data, Variable, Relative)
  Add(d, {0xC0});              //   End Collection
  Add(d, {0xC0});              // End Collection
}

void AddConsumerCollection(std::vector<uint8_t>& d) {
  Add(d, {0x05, 0x0C});        // Usage Page (Consumer)
  Add(d, {0x09, 0x01});        // Usage (Consumer Control)
  Add(d, {0xA1, 0x01});        // Collection (Application)
  Add(d, {0x85, 0x03});        //   Report ID (3)
  Add(d, {0x19, 0x00});        //   Usage Minimum (0)
  Add(d, {0x2A, 0xFF, 0x07});  //   Usage Maximum (0x7FF)
  Add(d, {0x15, 0x00});        //   Logical Minimum (0)
  Add(d, {0x26, 0xFF, 0x07});  //   Logical Maximum (0x7FF)
  Add(d, {0x75, 0x10});        //   Report Size (16)
  Add(d, {0x95, 0x01});        //   Report Count (1)
  Add(d, {0x81, 0x00});        //   Input (Data, Array): notification codes
  Add(d, {0xC0});              // End Collection
}

}  // namespace

EmulatedDevice::EmulatedDevice(DeviceModel model)
    : model_(std::move(model)),
      memory_(kMemorySize, 0),
      key_memory_(kKeyMemorySize, 0),
      light_map_(kLightMapSize, 0),
      frame_(kFrameSize, 0) {
  // Bytes the host only carries get recognisable values.
  for (size_t i = 0; i < config_.size(); ++i) config_[i] = static_cast<uint8_t>(0xC0 + i);
  if (model_.kind == DeviceKind::kMouse) registers_ = std::make_shared<outside::MouseRegisterFile>();
  config_[5] = model_.key_positions;
  config_[6] = model_.macro_units;
  config_[11] = 50;  // DPI step
  config_[12] = 0xFF;
  config_[13] = 0;  // highest level 255
  config_[14] = 100;
  config_[15] = 0;  // base 100
  const bool keyboard = model_.kind == DeviceKind::kKeyboard, mouse = model_.kind == DeviceKind::kMouse;
  for (size_t p = 0; p < model_.key_positions; ++p) {
    // Key table: one triple per position; every profile starts as the factory table.
    std::array<uint8_t, 3> code{0x02, static_cast<uint8_t>(p + 4), 0};
    if (keyboard && p < kKeyboardFactoryCodes.size()) code = kKeyboardFactoryCodes[p];
    if (mouse && p < kMouseFactoryCodes.size()) code = kMouseFactoryCodes[p];
    for (size_t profile = 0; profile < 10; ++profile) {
      std::copy(code.begin(), code.end(), key_memory_.begin() + static_cast<std::ptrdiff_t>(profile * 512 + 3 * p));
    }
    // A keyboard's LEDs are wired in the opposite order of its key scan.
    light_map_[p] = static_cast<uint8_t>(keyboard ? model_.key_positions - 1 - p : p);
  }
  power_ = {80, 2, 0, 0, 0, 0};
}

hid::Attributes EmulatedDevice::attributes() const { return {model_.vendor_id, model_.product_id, 0x0100}; }

std::vector<uint8_t> EmulatedDevice::report_descriptor() const {
  std::vector<uint8_t> d;
  if (model_.command_page == kUsagePageGameModeCommand) {
    AddVendorCollection(d, kUsagePageGameModeCommand, kUsageOther);
    AddMouseCollection(d);
    AddConsumerCollection(d);
  } else {
    AddKeyboardCollection(d);
    AddMouseCollection(d);
    AddConsumerCollection(d);
    AddVendorCollection(d, kUsagePageCommand, kUsageCommand);
  }
  return d;
}

bool EmulatedDevice::CheckLayout(const RecordedRequest& r) const {
  const uint8_t cmd = r.command(), len = r.length();
  const size_t end = size_t{r.offset()} + len;
  if (r.bytes[0] != 4 || r.bytes[7] != 0 || len > 56) return false;
  // The 2.4 GHz link carries 24 data bytes a report.
  if (model_.kind == DeviceKind::kReceiver && len > 24) return false;
  // Only writes carry data; every other request has a zero payload.
  const bool carries_data = cmd == kWriteMemory || cmd == kWriteKeyMap || cmd == kLightFrame || cmd == kMacroImage;
  if (!carries_data && std::any_of(r.bytes.begin() + 8, r.bytes.end(), [](uint8_t b) { return b != 0; })) {
    return false;
  }
  switch (cmd) {
    case kBegin:
    case kEnd:
    case kPrepare:
    case kQueryLink:
    case kCalibrate:
      return len == 0 && r.offset() == 0;
    case kReadConfig:
      return len > 0 && end <= config_.size();
    case kReadMemory:
    case kWriteMemory:
      return len > 0 && end <= memory_.size();
    case kReadKeyMap:
    case kWriteKeyMap:
      return len > 0 && end <= key_memory_.size();
    case kReadLightMap:
      return len > 0 && end <= light_map_.size();
    case kLightFrame:
      return len > 0 && end <= frame_.size();
    case kMacroImage:
      // The macro memory is what the configuration block says it is.
      return len > 0 && end <= size_t{config_[6]} * 128;
    case kPowerStatus:
      return len > 0 && end <= power_.size();
    default:
      return false;
  }
}

uint8_t EmulatedDevice::Serve(const RecordedRequest& r, uint8_t* out) {
  const uint8_t len = r.length();
  const uint16_t off = r.offset();
  switch (r.command()) {
    case kBegin:
      in_transaction_ = true;
      return 0;
    case kEnd:
      in_transaction_ = false;
      return 0;
    case kPrepare:
      return 0;
    case kQueryLink:
      out[0] = model_.kind != DeviceKind::kReceiver || linked_ ? 0xFF : 0x00;
      return 0;
    case kCalibrate:
      ++calibrations_;
      return 0;
    case kReadConfig:
      std::memcpy(out, config_.data() + off, len);
      return 0;
    case kReadMemory:
      std::memcpy(out, memory_.data() + off, len);
      return 0;
    case kWriteMemory:
      std::memcpy(memory_.data() + off, r.payload(), len);
      return 0;
    case kReadKeyMap:
      std::memcpy(out, key_memory_.data() + off, len);
      return 0;
    case kWriteKeyMap:
      std::memcpy(key_memory_.data() + off, r.payload(), len);
      return 0;
    case kReadLightMap:
      std::memcpy(out, light_map_.data() + off, len);
      return 0;
    case kLightFrame:
      std::memcpy(frame_.data() + off, r.payload(), len);
      ++light_chunks_;
      return 0;
    case kMacroImage:
      if (off == 0) macro_image_.clear();
      if (macro_image_.size() < size_t{off} + len) macro_image_.resize(size_t{off} + len);
      std::memcpy(macro_image_.data() + off, r.payload(), len);
      return 0;
    case kPowerStatus:
      std::memcpy(out, power_.data() + off, len);
      return 0;
    default:
      return 0xFF;
  }
}

void EmulatedDevice::SendReply(const uint8_t* reply, size_t length) { SendInputReport({reply, length}); }

hid::SimEndpoint::WriteOutcome EmulatedDevice::OnOutputReport(std::span<const uint8_t> report) {
  std::unique_lock<std::mutex> lock(mu_);
  RecordedRequest r;
  std::memcpy(r.bytes.data(), report.data(), std::min<size_t>(report.size(), 64));
  const bool calibrate = r.command() == kCalibrate;
  const uint16_t sent_sum = static_cast<uint16_t>(r.bytes[1] | r.bytes[2] << 8);
  r.sum_ok = report.size() == 64 && (calibrate ? sent_sum == 0 : sent_sum == Sum(r.bytes.data()));
  r.layout_ok = report.size() == 64 && CheckLayout(r);
  ++request_number_;
  if (recording_) {
    ++recorded_;
    requests_.push_back(r);
    while (requests_.size() > history_limit_) requests_.pop_front();
  }
  if (!record_file_.empty()) AppendRecordLine(r);

  Fault fault{FaultKind::kStatusFF, 0, 0};
  bool faulty = false;
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->at == request_number_) {
      fault = *it;
      faulty = true;
      faults_.erase(it);
      break;
    }
  }
  if (faulty && fault.kind == FaultKind::kStallWrite) return WriteOutcome::kStalled;
  if (faulty && fault.kind == FaultKind::kUnplug) {
    lock.unlock();
    Unplug();
    return WriteOutcome::kAccepted;
  }

  uint8_t reply[64] = {};
  reply[0] = 4;
  reply[3] = r.command();
  reply[4] = r.length();
  reply[5] = r.bytes[5];
  reply[6] = r.bytes[6];
  // A request that fails its checks is refused as the firmware does, and changes nothing.
  reply[7] = r.sum_ok && r.layout_ok ? Serve(r, reply + 8) : 0xFF;
  if (faulty && fault.kind == FaultKind::kStatusFF) reply[7] = 0xFF;
  if (faulty && fault.kind == FaultKind::kStatusFE) reply[7] = 0xFE;
  uint16_t sum = Sum(reply);
  reply[1] = static_cast<uint8_t>(sum);
  reply[2] = static_cast<uint8_t>(sum >> 8);

  if (faulty && fault.kind == FaultKind::kNoReply) return WriteOutcome::kAccepted;
  if (faulty && fault.kind == FaultKind::kLateReply) {
    late_reply_.assign(reply, reply + sizeof reply);
    return WriteOutcome::kAccepted;
  }
  if (faulty && fault.kind == FaultKind::kWrongEcho) {
    uint8_t stray[64] = {};
    stray[0] = 4;
    stray[3] = r.command() == kLightFrame ? kBegin : kLightFrame;
    for (int i = 0; i < fault.count; ++i) SendReply(stray, sizeof stray);
    if (fault.count >= 2) return WriteOutcome::kAccepted;
  }
  SendReply(reply, faulty && fault.kind == FaultKind::kShortReply ? 6 : sizeof reply);
  if (calibrate && r.sum_ok && r.layout_ok) {
    uint16_t usage = calibration_fails_ ? 0x408 : 0x409;
    uint8_t note[3] = {3, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8)};
    SendInputReport(note);
  }
  return WriteOutcome::kAccepted;
}

std::array<uint8_t, 40> EmulatedDevice::config_block() const {
  std::lock_guard<std::mutex> lock(mu_);
  return config_;
}
void EmulatedDevice::set_config_block(const std::array<uint8_t, 40>& block) {
  std::lock_guard<std::mutex> lock(mu_);
  config_ = block;
}
void EmulatedDevice::set_dpi_range(uint16_t lowest, uint16_t highest) {
  std::lock_guard<std::mutex> lock(mu_);
  config_[12] = static_cast<uint8_t>(highest);
  config_[13] = static_cast<uint8_t>(highest >> 8);
  config_[14] = static_cast<uint8_t>(lowest);
  config_[15] = static_cast<uint8_t>(lowest >> 8);
}
std::vector<uint8_t> EmulatedDevice::memory(size_t offset, size_t length) const {
  std::lock_guard<std::mutex> lock(mu_);
  offset = std::min(offset, memory_.size());
  length = std::min(length, memory_.size() - offset);
  return {memory_.begin() + offset, memory_.begin() + offset + length};
}
void EmulatedDevice::set_memory(size_t offset, std::span<const uint8_t> data) {
  std::lock_guard<std::mutex> lock(mu_);
  for (size_t i = 0; i < data.size() && offset + i < memory_.size(); ++i) memory_[offset + i] = data[i];
}
uint8_t EmulatedDevice::active_profile() const {
  std::lock_guard<std::mutex> lock(mu_);
  return memory_[0];
}
std::vector<uint8_t> EmulatedDevice::key_memory(size_t offset, size_t length) const {
  std::lock_guard<std::mutex> lock(mu_);
  offset = std::min(offset, key_memory_.size());
  length = std::min(length, key_memory_.size() - offset);
  return {key_memory_.begin() + offset, key_memory_.begin() + offset + length};
}
void EmulatedDevice::set_key_memory(size_t offset, std::span<const uint8_t> data) {
  std::lock_guard<std::mutex> lock(mu_);
  for (size_t i = 0; i < data.size() && offset + i < key_memory_.size(); ++i) key_memory_[offset + i] = data[i];
}
std::vector<uint8_t> EmulatedDevice::light_map() const {
  std::lock_guard<std::mutex> lock(mu_);
  return light_map_;
}
std::vector<uint8_t> EmulatedDevice::macro_image() const {
  std::lock_guard<std::mutex> lock(mu_);
  return macro_image_;
}
std::vector<uint8_t> EmulatedDevice::light_frame() const {
  std::lock_guard<std::mutex> lock(mu_);
  return frame_;
}
uint64_t EmulatedDevice::light_chunks() const {
  std::lock_guard<std::mutex> lock(mu_);
  return light_chunks_;
}
std::array<uint8_t, 6> EmulatedDevice::power_status() const {
  std::lock_guard<std::mutex> lock(mu_);
  return power_;
}
void EmulatedDevice::set_power_status(const std::array<uint8_t, 6>& status) {
  std::lock_guard<std::mutex> lock(mu_);
  power_ = status;
}
void EmulatedDevice::set_linked(bool linked) {
  std::lock_guard<std::mutex> lock(mu_);
  linked_ = linked;
}
void EmulatedDevice::set_calibration_fails(bool fails) {
  std::lock_guard<std::mutex> lock(mu_);
  calibration_fails_ = fails;
}
int EmulatedDevice::calibrations() const {
  std::lock_guard<std::mutex> lock(mu_);
  return calibrations_;
}
bool EmulatedDevice::in_transaction() const {
  std::lock_guard<std::mutex> lock(mu_);
  return in_transaction_;
}
std::vector<RecordedRequest> EmulatedDevice::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return {requests_.begin(), requests_.end()};
}
std::vector<uint8_t> EmulatedDevice::commands() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<uint8_t> out;
  for (const auto& r : requests_) out.push_back(r.command());
  return out;
}
void EmulatedDevice::ClearRequests() {
  std::lock_guard<std::mutex> lock(mu_);
  requests_.clear();
  recorded_ = 0;
}
void EmulatedDevice::set_history_limit(size_t limit) {
  std::lock_guard<std::mutex> lock(mu_);
  history_limit_ = limit;
  while (requests_.size() > history_limit_) requests_.pop_front();
}
size_t EmulatedDevice::history_limit() const {
  std::lock_guard<std::mutex> lock(mu_);
  return history_limit_;
}
void EmulatedDevice::set_recording(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  recording_ = on;
}
void EmulatedDevice::set_record_file(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  record_file_ = path;
}
void EmulatedDevice::AppendRecordLine(const RecordedRequest& r) const {
  // One write per line in append mode: the lines of several devices never interleave.
  std::string line = model_.name;
  char hex[4];
  for (uint8_t b : r.bytes) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    line += hex;
  }
  line += '\n';
  if (std::FILE* f = std::fopen(record_file_.c_str(), "a")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}
size_t EmulatedDevice::request_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return recorded_;
}
void EmulatedDevice::InjectFault(FaultKind kind, int nth, int count) {
  std::lock_guard<std::mutex> lock(mu_);
  faults_.push_back({kind, request_number_ + static_cast<size_t>(std::max(nth, 1)), count});
}
void EmulatedDevice::ClearFaults() {
  std::lock_guard<std::mutex> lock(mu_);
  faults_.clear();
}

bool EmulatedDevice::SendLateReply() {
  std::vector<uint8_t> reply;
  {
    std::lock_guard<std::mutex> lock(mu_);
    reply.swap(late_reply_);
  }
  if (reply.empty()) return false;
  SendReply(reply.data(), reply.size());
  return true;
}

void EmulatedDevice::RaiseNotification(uint16_t usage) {
  uint8_t note[3] = {3, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8)};
  SendInputReport(note);
}

void EmulatedDevice::ChangeProfile(uint8_t profile) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    memory_[0] = profile;
  }
  RaiseNotification(0x401);
}

}  // namespace kavulo::sim
