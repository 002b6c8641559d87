#pragma once
// The profile document: one JSON file shared by all attached devices, each owning one section of
// its "Device" array, and the typed access of a device model to its own section.
#include <json/json.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device/profile_records.h"

namespace kavulo {

// Lighting state of a device (11 bytes).
struct LightSettings {
  uint8_t mode = 0;
  uint8_t brightness = 0;  // index 0..3
  uint8_t speed = 0;       // index 0..2
  uint8_t direction = 0;
  uint8_t colour_cycle = 0;
  uint8_t red = 0, green = 0, blue = 0;
  uint8_t wheel_position = 0;
  uint8_t unused9 = 0;
  uint8_t extra = 0;
  bool operator==(const LightSettings&) const = default;
};
static_assert(sizeof(LightSettings) == 11);

// One step of a custom animation (20 bytes).
struct LightEffectStep {
  uint8_t kind = 0;
  uint8_t brightness = 0;
  uint8_t speed = 0;
  uint8_t direction = 0;
  uint8_t colour_cycle = 0;
  uint8_t red = 0, green = 0, blue = 0;
  uint8_t unused[4] = {};
  int32_t time = 0;  // milliseconds
  int32_t cyle = 0;
};
static_assert(sizeof(LightEffectStep) == 20);

// One DPI stage (9 bytes; the resolutions little-endian).
struct DpiStageRecord {
  uint8_t active = 0;
  uint8_t xy = 0;
  uint8_t dpi_x[2] = {};
  uint8_t dpi_y[2] = {};
  uint8_t red = 0, green = 0, blue = 0;
  uint16_t DpiX() const { return static_cast<uint16_t>(dpi_x[0] | dpi_x[1] << 8); }
  uint16_t DpiY() const { return static_cast<uint16_t>(dpi_y[0] | dpi_y[1] << 8); }
  void SetDpiX(uint16_t v) {
    dpi_x[0] = static_cast<uint8_t>(v);
    dpi_x[1] = static_cast<uint8_t>(v >> 8);
  }
  void SetDpiY(uint16_t v) {
    dpi_y[0] = static_cast<uint8_t>(v);
    dpi_y[1] = static_cast<uint8_t>(v >> 8);
  }
  bool operator==(const DpiStageRecord&) const = default;
};
static_assert(sizeof(DpiStageRecord) == 9);

// One "KeyList" element: the assignments as three bytes each (bits 16..23, 8..15, 0..7).
struct KeyListRecord {
  uint16_t key_index = 0;
  uint8_t assignment[3] = {};
  uint16_t key_index2 = 0;
  uint8_t default_assignment[3] = {};
  uint32_t Assignment() const { return uint32_t(assignment[0]) << 16 | uint32_t(assignment[1]) << 8 | assignment[2]; }
  uint32_t DefaultAssignment() const {
    return uint32_t(default_assignment[0]) << 16 | uint32_t(default_assignment[1]) << 8 | default_assignment[2];
  }
};
static_assert(sizeof(KeyListRecord) == 12);

// The records of a "KeyList" array, in key order (an element that is no object gives zero codes);
// empty when the value is no array.
std::vector<KeyListRecord> ReadKeyListRecords(const Json::Value& key_list);

// One sensor correction set.
struct CorrectSet {
  uint8_t pixel_threshold = 0;
  uint8_t min_square = 0;
  uint8_t select = 0;
  std::string name;
  bool operator==(const CorrectSet&) const = default;
};

// One stored key of a record and the field it holds: a byte (`flag`: read as true or false,
// written as 0 or 1), a little-endian 16-bit word or a 32-bit number. Reader and writer walk the
// same table, so each key is spelled once, as stored (misspellings included).
template <typename Record>
struct RecordKey {
  const char* key;
  uint8_t Record::*byte = nullptr;
  uint8_t (Record::*word)[2] = nullptr;
  int32_t Record::*number = nullptr;
  bool flag = false;
};

// Key names of the profile document, spelled as stored.
namespace ProfileJson {
inline constexpr const char kDevice[] = "Device";
inline constexpr const char kLightInfo[] = "LightInfo";
inline constexpr const char kLightList[] = "LightList";
inline constexpr const char kKeyList[] = "KeyList";
inline constexpr const char kSystemStages[] = "SystemStages";
inline constexpr const char kReportStages[] = "ReportStages";
inline constexpr const char kDPIStages[] = "DPIStages";
inline constexpr const char kStageDPIs[] = "StageDPIs";
inline constexpr const char kStageActive[] = "StageActive";
inline constexpr const char kCorrectInfo[] = "CorrectInfo";
// Keys of a "KeyList" element and of a "CorrectInfo" element (read only).
inline constexpr const char kAssignment[] = "Assignment";
inline constexpr const char kDefaultAssignment[] = "DefaultAssignment";
inline constexpr const char kCorrectPixThresh[] = "CorrectPixThresh";
inline constexpr const char kCorrectMinSq[] = "CorrectMinSq";
inline constexpr const char kCorrectSelect[] = "CorrectSelect";
inline constexpr const char kCorrectName[] = "CorrectName";
// Sections beyond this index are not ours to create.
inline constexpr int kMaxSectionIndex = 63;

// "LightInfo" of a section.
inline constexpr RecordKey<LightSettings> kLightInfoKeys[] = {
    {.key = "SelectItem", .byte = &LightSettings::mode},
    {.key = "Light", .byte = &LightSettings::brightness},
    {.key = "Speed", .byte = &LightSettings::speed},
    {.key = "MultiColor", .byte = &LightSettings::colour_cycle, .flag = true},
    {.key = "Direction", .byte = &LightSettings::direction, .flag = true},
    {.key = "Red", .byte = &LightSettings::red},
    {.key = "Green", .byte = &LightSettings::green},
    {.key = "Blue", .byte = &LightSettings::blue},
};

// One element of "DPIStages"."StageDPIs".
inline constexpr RecordKey<DpiStageRecord> kDpiStageKeys[] = {
    {.key = kStageActive, .byte = &DpiStageRecord::active}, {.key = "StageXY", .byte = &DpiStageRecord::xy},
    {.key = "StageDPIX", .word = &DpiStageRecord::dpi_x},   {.key = "StageDPIY", .word = &DpiStageRecord::dpi_y},
    {.key = "StageColorR", .byte = &DpiStageRecord::red},   {.key = "StageColorG", .byte = &DpiStageRecord::green},
    {.key = "StageColorB", .byte = &DpiStageRecord::blue},
};

// "SystemStages": three words, each stored as two 16-bit halves under keys of their own.
struct StageKey {
  const char* key;
  int stage;
  int half;  // 0 the low 16 bits, 1 the high
};
inline constexpr StageKey kKeyboardStageKeys[] = {
    {"Repeat", 0, 0},      {"RepeatDelay", 0, 1}, {"Key6Flag", 1, 0},
    {"PollingRate", 1, 1}, {"WFlag", 2, 0},       {"WinFlag", 2, 1},
};
// The high half of the mouse's third word is "ReportStages"."StageActive".
inline constexpr StageKey kMouseStageKeys[] = {
    {"DoubleClickTime", 0, 0}, {"MouseSpeed", 0, 1},       {"PointerPrecision", 1, 0},
    {"ScorllPage", 1, 1},      {"WheelScorlllinse", 2, 0},
};
}  // namespace ProfileJson

// The companion light library "<user data folder><config name>.config" (device/light_files.h).

// A "LightInfo" object as light settings: integers truncated to their low byte, the flags as 0 or
// 1, a missing key (or no object at all) as 0.
LightSettings ParseLightInfo(const Json::Value& info);
// The light settings into a "LightInfo" object, every value an integer; its other keys stay.
void StoreLightInfo(const LightSettings& light, Json::Value& info);
// One "StageDPIs" element as a stage record (a missing key reads 0), and back (every value an
// integer; the element's other keys stay).
DpiStageRecord ParseDpiStage(const Json::Value& element);
void StoreDpiStage(const DpiStageRecord& stage, Json::Value& element);
// Member `key` of `parent` as an object or an array, made one when it is anything else (a parent
// that is no object is made one first).
Json::Value& ProfileObjectMember(Json::Value& parent, const char* key);
Json::Value& ProfileArrayMember(Json::Value& parent, const char* key);
// Section `index` of the profile document at `path` (made an object when it is not one) handed to
// `change`, and the whole document written back, under the document's file lock. A document that
// does not read as a profile document (missing, empty, broken, or with a "Device" that is no
// array) is left as it is: nothing is written and false comes back (traced).
bool UpdateProfileSection(const std::string& path, int index, const std::function<void(Json::Value&)>& change);
// Bytes 1..9 of a profile block image kept in profile form (the speed as its index, not as the
// device stores it): mode, brightness, speed, direction, colour cycle, red, green, blue; byte 9
// cleared. Nothing is written to a block shorter than ten bytes.
void StoreImageLight(const LightSettings& light, std::span<uint8_t> block);

class CBasicProfiledata {
 public:
  CBasicProfiledata() = default;
  virtual ~CBasicProfiledata() = default;

  void SetProfilePath(const std::string& path);
  const std::string& GetProfilePath() const { return profile_path_; }
  void SetDefaultProfilePath(const std::string& path);
  void SetConfigPath(const std::string& path) { config_path_ = path; }
  const std::string& GetConfigPath() const { return config_path_; }
  void SetDeviceIndex(int index) { section_index_ = index; }
  // The first light mode that names a light-library entry rather than a built-in effect; each
  // device kind sets its own.
  void SetFirstCustomItem(int item) { first_custom_item_ = item; }
  int GetFirstCustomItem() const { return first_custom_item_; }
  int GetDeviceIndex() const { return section_index_; }

  // Reads this device's section of the document at `path`; a missing section is copied from the
  // default document and written back. Also becomes the current section.
  const Json::Value& LoadDeviceSection(const std::string& path);
  const Json::Value& LoadConfigJson(const std::string& path);
  const Json::Value& GetSection() const { return Section(); }
  // A section read elsewhere (another game mode's document) becomes the current one; nothing is
  // read or written.
  void UseSection(const Json::Value& section) {
    section_ = section;
    shared_section_ = nullptr;
    section_document_.reset();
  }

  LightSettings ReadLightInfo();
  std::vector<LedEffectEntry> ReadLightList();
  std::vector<KeyListRecord> ReadKeyList();
  std::vector<LightEffectStep> ReadCustomEffectSteps();

  void WriteLightInfo(const LightSettings& settings);

  // False (traced) when the document could not be written; the file on disk then stays as it was.
  virtual bool Save();
  virtual bool WriteDevice(const Json::Value& section, const std::string& path);
  virtual bool WriteWhole(const Json::Value& document, const std::string& path);

 protected:
  bool ValidIndex() const { return section_index_ >= 0 && section_index_ <= ProfileJson::kMaxSectionIndex; }
  // The current section as an object, made one when it is not: the first change takes a copy of
  // a section that is still shared with the read document.
  Json::Value& SectionObject();
  const Json::Value& Section() const { return shared_section_ ? *shared_section_ : section_; }

  std::string profile_path_;
  std::string default_profile_path_;
  int first_custom_item_ = 0;
  LightSettings light_settings_;
  LightSettings fallback_light_settings_;
  std::vector<LedEffectEntry> led_effects_;
  // A loaded section stays in the kept read-only document it was read from (most devices only
  // read theirs); section_ holds it once it was changed or set.
  Json::Value section_;
  std::shared_ptr<const Json::Value> section_document_;
  const Json::Value* shared_section_ = nullptr;
  std::string config_path_;
  std::vector<LightEffectStep> effect_steps_;
  std::shared_ptr<const Json::Value> config_ = std::make_shared<const Json::Value>();
  std::vector<KeyListRecord> key_records_;
  int section_index_ = 0;
};

class CKeyboardProfiledata : public CBasicProfiledata {
 public:
  // Repeat | RepeatDelay << 16, Key6Flag | PollingRate << 16, WFlag | WinFlag << 16.
  std::array<uint32_t, 3> ReadSystemStages();
  void WriteSystemStages(const std::array<uint32_t, 3>& stages);

 private:
  std::array<uint32_t, 3> system_stages_{};
};

class CMouseProfiledata : public CBasicProfiledata {
 public:
  // DoubleClickTime | MouseSpeed << 16, PointerPrecision | ScorllPage << 16,
  // WheelScorlllinse | report-rate index << 16.
  std::array<uint32_t, 3> ReadSystemStages();
  void WriteSystemStages(const std::array<uint32_t, 3>& stages);
  std::vector<DpiStageRecord> ReadDpiStages();
  void WriteDpiStages(const std::vector<DpiStageRecord>& stages);
  std::vector<CorrectSet> ReadCorrectInfo();
  int GetActiveStage() const { return active_stage_; }
  void SetActiveStage(int stage);

 private:
  std::vector<DpiStageRecord> dpi_stages_;
  int active_stage_ = 0;
  std::array<uint32_t, 3> system_stages_{};
  std::vector<CorrectSet> correct_sets_;
};

// Fills entries[0..count) from the elements of a "LightList" array; an element that is missing,
// null or no object gives a disabled entry with bytes 0..7 zero. Bytes 8 and 9 are not touched.
// Entries beyond the span are never written; false when count exceeds it.
bool ParseLedEffectList(const Json::Value& list, std::span<LedEffectEntry> entries, size_t count);

}  // namespace kavulo
