#include "device/mouse_records.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "device/hid_filter_control.h"
#include "device/usb_ids.h"

namespace kavulo {

MouseSystemSettings MouseSystemSettings::FromWords(const std::array<uint32_t, 3>& w) {
  const auto low = [](uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); };
  const auto high = [](uint32_t v) { return static_cast<uint16_t>(v >> 16); };
  return {low(w[0]), high(w[0]), low(w[1]), high(w[1]), low(w[2]), high(w[2])};
}

std::array<uint32_t, 3> MouseSystemSettings::ToWords() const {
  const auto pack = [](uint16_t low, uint16_t high) { return uint32_t{low} | uint32_t{high} << 16; };
  return {pack(double_click_time, mouse_speed), pack(pointer_precision, scroll_page), pack(wheel_lines, polling_rate)};
}

void MouseLightMirror::TakeLight(const LightSettings& light) {
  const uint8_t values[8] = {light.mode,         light.brightness, light.speed, light.direction,
                             light.colour_cycle, light.red,        light.green, light.blue};
  std::copy_n(values, 8, bytes.begin() + 1);
}

LightSettings MouseLightMirror::ToLight(LightSettings light) const {
  light.mode = bytes[1];
  light.brightness = bytes[2];
  light.speed = bytes[3];
  light.direction = bytes[4];
  light.colour_cycle = bytes[5];
  light.red = bytes[6];
  light.green = bytes[7];
  light.blue = bytes[8];
  return light;
}

MouseProfileBlock MouseProfileBlock::Build(const Inputs& in) {
  MouseProfileBlock block;
  uint8_t* b = block.bytes.data();
  ProfileBlockHead head;
  head.profile = in.active_slot;
  head.light_mode = in.light.mode >= kMouseFirstCustomMode ? 0 : in.light.mode;
  head.brightness = in.light.brightness;
  head.speed_index = in.light.speed;
  head.direction = in.light.direction;
  head.colour_cycle = in.light.colour_cycle;
  head.red = in.light.red;
  head.green = in.light.green;
  head.blue = in.light.blue;
  PackProfileHead(head, b);
  b[kReadMarkByte] = 0;
  b[kPollingRateByte] = static_cast<uint8_t>(in.system.polling_rate);
  b[kActiveStageByte] = static_cast<uint8_t>(in.active_stage);
  const size_t stages = std::min<size_t>(in.stages.size(), kMouseDpiStageCount);
  for (size_t i = 0; i < stages; ++i) {
    std::memcpy(b + kStageOffset + kStageRecordSize * i, &in.stages[i], kStageRecordSize);
  }
  b[kGameModeCountByte] = static_cast<uint8_t>(in.game_mode_count);
  b[kScreenSizeOffset] = static_cast<uint8_t>(in.screen_width);
  b[kScreenSizeOffset + 1] = static_cast<uint8_t>(in.screen_width >> 8);
  b[kScreenSizeOffset + 2] = static_cast<uint8_t>(in.screen_height);
  b[kScreenSizeOffset + 3] = static_cast<uint8_t>(in.screen_height >> 8);
  for (const CorrectSet& set : in.correct_sets) {
    if (set.select == 0) continue;
    b[kCorrectSetOffset] = set.min_square;
    b[kCorrectSetOffset + 1] = set.pixel_threshold;
    break;
  }
  block.SetIndicatorColour(in.indicator_colour);
  return block;
}

uint32_t MouseProfileBlock::indicator_colour() const {
  const uint8_t* c = bytes.data() + kIndicatorOffset;
  return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
}

void MouseProfileBlock::SetIndicatorColour(uint32_t argb) {
  uint8_t* c = bytes.data() + kIndicatorOffset;
  c[0] = static_cast<uint8_t>(argb >> 16);
  c[1] = static_cast<uint8_t>(argb >> 8);
  c[2] = static_cast<uint8_t>(argb);
}

namespace {

// The device keeps the speed as 2 − index, the images as the index; the byte wraps as it is.
uint8_t TurnSpeed(uint8_t b) { return static_cast<uint8_t>(kMaxSpeedIndex - b); }

size_t StageAt(int n) {
  return MouseProfileBlock::kStageOffset + static_cast<size_t>(n) * MouseProfileBlock::kStageRecordSize;
}

bool ValidStage(int n) { return n >= 0 && n < kMouseDpiStageCount; }

uint32_t MouseSlotOffset(int slot, size_t field) {
  return static_cast<uint32_t>(slot) * ProfileLayout(RecordKind::kMouse).stride + static_cast<uint32_t>(field);
}

}  // namespace

MouseSettingsImage MouseSettingsImage::FromDevice(const MouseProfileBlock& block, uint8_t profile) {
  MouseSettingsImage image;
  image.bytes = block.bytes;
  image.SetProfile(profile);
  image.ClearReadMark();
  image.bytes[MouseProfileBlock::kSpeedByte] = TurnSpeed(image.bytes[MouseProfileBlock::kSpeedByte]);
  return image;
}

MouseProfileBlock MouseSettingsImage::ToDevice() const {
  MouseProfileBlock block;
  block.bytes = bytes;
  block.bytes[MouseProfileBlock::kSpeedByte] = TurnSpeed(bytes[MouseProfileBlock::kSpeedByte]);
  return block;
}

ProfileBlockHead MouseSettingsImage::head() const {
  return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8]};
}

DpiStageRecord MouseSettingsImage::stage(int n) const {
  DpiStageRecord r;
  if (ValidStage(n)) std::memcpy(&r, bytes.data() + StageAt(n), sizeof r);
  return r;
}

void MouseSettingsImage::SetStage(int n, const DpiStageRecord& record) {
  if (ValidStage(n)) std::memcpy(bytes.data() + StageAt(n), &record, sizeof record);
}

void MouseSettingsImage::SetStageActive(int n, bool on) {
  if (ValidStage(n)) bytes[StageAt(n) + offsetof(DpiStageRecord, active)] = on ? 1 : 0;
}

void MouseSettingsImage::SetStageDpi(int n, uint16_t dpi) {
  if (!ValidStage(n)) return;
  const size_t at = StageAt(n) + offsetof(DpiStageRecord, dpi_x);
  bytes[at] = static_cast<uint8_t>(dpi);
  bytes[at + 1] = static_cast<uint8_t>(dpi >> 8);
}

int WriteMouseSettings(HidCommandChannel& channel, int slot, const MouseSettingsImage& image) {
  const MouseProfileBlock block = image.ToDevice();
  return channel.WriteMemory(block.bytes.data(), MouseProfileBlock::kSettingsWriteSize, MouseSlotOffset(slot, 0));
}

int ReadMouseCalibration(HidCommandChannel& channel, int slot, std::array<uint8_t, 2>* result) {
  std::array<uint8_t, 2> read{};
  const int r = channel.ReadMemory(read.data(), 2, MouseSlotOffset(slot, MouseProfileBlock::kCalibrationOffset));
  *result = r == kDeviceOk ? read : std::array<uint8_t, 2>{};
  return r;
}

int WriteMouseCalibration(HidCommandChannel& channel, int slot, const std::array<uint8_t, 2>& result) {
  return channel.WriteMemory(result.data(), 2, MouseSlotOffset(slot, MouseProfileBlock::kCalibrationOffset));
}

MouseLightMirror MouseProfileBlock::Mirror() const {
  const ProfileBlockHead head = UnpackProfileHead(bytes.data());
  MouseLightMirror m;
  m.bytes[0] = head.profile;
  m.bytes[1] = head.light_mode == 7 ? 1 : head.light_mode == 6 ? 2 : head.light_mode;
  m.bytes[2] = head.brightness;
  m.bytes[3] = head.speed_index;
  m.bytes[4] = head.direction;
  m.bytes[5] = head.colour_cycle;
  m.bytes[6] = head.red;
  m.bytes[7] = head.green;
  m.bytes[8] = head.blue;
  return m;
}

const std::array<std::array<uint8_t, 3>, kMouseLogicalButtons> MouseButtonDefaults = {{
    {0x10, 1, 0},    // left
    {0x10, 2, 0},    // right
    {0x10, 4, 0},    // middle
    {0x10, 16, 0},   // forward
    {0x10, 8, 0},    // back
    {0x13, 1, 0},    // DPI up
    {0x13, 2, 0},    // DPI down
    {0x13, 3, 0},    // DPI cycle
    {0xA0, 27, 0},   //
    {0x16, 144, 1},  //
    {0x20, 1, 0},    // left Ctrl
    {0x20, 8, 0},    // left Windows
    {0x30, 35, 2},   // consumer 0x223
    {0xD0, 1, 0},    // sensor key 1
    {0xD0, 2, 0},    // sensor key 2
    {0xD0, 3, 0},    // sensor key 3
    {0x30, 182, 0},  // consumer 0xB6
    {0x30, 181, 0},  // consumer 0xB5
    {0x30, 131, 1},  // consumer 0x183
    {0x30, 183, 0},  // consumer 0xB7
}};

namespace {
// The key map holds at most 512 bytes.
int UsablePositions(std::span<const uint8_t> key_map, int position_count) {
  return std::clamp(position_count, 0, static_cast<int>(key_map.size() / 3));
}
}  // namespace

std::array<uint8_t, kMouseLogicalButtons> BuildButtonLedMap(std::span<const uint8_t> key_map, int position_count) {
  std::array<uint8_t, kMouseLogicalButtons> map;
  map.fill(kNoButtonPosition);
  const int count = std::min(UsablePositions(key_map, position_count), 255);
  for (int b = 0; b < kMouseLogicalButtons; ++b) {
    for (int k = 0; k < count; ++k) {
      if (std::equal(MouseButtonDefaults[b].begin(), MouseButtonDefaults[b].end(), key_map.begin() + 3 * k)) {
        map[b] = static_cast<uint8_t>(k);
        break;
      }
    }
  }
  return map;
}

std::vector<uint8_t> BuildMouseKeyTable(std::span<const uint8_t> key_map, int position_count,
                                        const std::array<uint8_t, kMouseLogicalButtons>& button_positions,
                                        std::span<const KeyListRecord> assignments) {
  const int count = UsablePositions(key_map, position_count);
  std::vector<uint8_t> table(key_map.begin(), key_map.begin() + 3 * count);
  for (size_t i = 0; i < button_positions.size() && i < assignments.size(); ++i) {
    const uint8_t p = button_positions[i];
    if (p == kNoButtonPosition || p >= count || (i >= 12 && i <= 15)) continue;
    std::copy_n(assignments[i].assignment, 3, table.begin() + 3 * p);
  }
  return table;
}

KeyTablePlace MouseKeyTablePlace(bool has_onboard_profiles, uint16_t product_id, uint8_t profile) {
  if (!has_onboard_profiles) return {0, 512};
  const bool short_stride = product_id == 0 || product_id == kProductIdV22QN;
  return {profile, short_stride ? 128u : 512u};
}

const std::array<std::array<uint8_t, 3>, 16> SensorStageColours = {{
    {255, 0, 0},
    {255, 128, 0},
    {255, 255, 0},
    {128, 255, 0},
    {0, 255, 0},
    {0, 255, 128},
    {0, 255, 255},
    {0, 128, 255},
    {0, 0, 255},
    {128, 0, 255},
    {255, 0, 255},
    {255, 0, 128},
    {255, 128, 128},
    {128, 255, 128},
    {128, 128, 255},
    {255, 255, 255},
}};

int SensorStageColourIndex(uint8_t red, uint8_t green, uint8_t blue) {
  for (size_t i = 0; i < SensorStageColours.size(); ++i) {
    const auto& c = SensorStageColours[i];
    if (c[0] == red && c[1] == green && c[2] == blue) return static_cast<int>(i);
  }
  return -1;
}

namespace {
const std::array<SensorKeyModel, 3> kSensorKeyModels = {{
    {kProductIdV21QN, "KeyValueList", 3, {8, 9, 7}},
    {kProductIdV23QN, "KeyValueList1", 2, {9, 10, 7}},
    {kProductIdV24QN, "KeyValueList2", 2, {9, 10, 7}},
}};
}  // namespace

const SensorKeyModel* FindSensorKeyModel(uint16_t product_id) {
  for (const auto& m : kSensorKeyModels) {
    if (m.product_id == product_id) return &m;
  }
  return nullptr;
}

bool WriteSensorKey(HidFilterControl& filter, const SensorKeyModel& model, int key, int value) {
  if (value < 0 || value > kMaxSensorKeyValue || key < 0 || key >= model.key_count) return false;
  if (key == 0) {
    filter.SetKeyTableB(value);
  } else if (key == 1) {
    if (model.product_id == kProductIdV21QN)
      filter.SetKeyTableC(value);
    else
      filter.SetKeyTableE(value);
  } else {
    filter.SetKeyTable11(value);
  }
  return true;
}

int EditedKeyPathOf(int k) {
  if (k < 0) return -1;
  if (k >= 0 && k <= 4) return 0;
  if (k == 10 || k == 11) return 1;
  if (k == 12 || (k >= 16 && k <= 19)) return 2;
  if (k >= 5 && k <= 9) return -1;
  return 3;
}

}  // namespace kavulo
