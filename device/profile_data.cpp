#include "device/profile_data.h"

#include <algorithm>
#include <span>

#include "device/json_access.h"
#include "device/json_file.h"
#include "device/light_files.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

namespace PJ = ProfileJson;

uint8_t Byte(const Json::Value& v, const char* key) { return static_cast<uint8_t>(JsonInt(v, key)); }
uint32_t Low16(const Json::Value& v, const char* key) { return JsonUInt(v, key) & 0xFFFFu; }
uint32_t Pack(uint32_t low, uint32_t high) { return (low & 0xFFFFu) | (high & 0xFFFFu) << 16; }
Json::Value Half(uint32_t word, int which) {
  return Json::Value(static_cast<int>(which ? word >> 16 : word & 0xFFFFu));
}

template <typename Record>
void ReadRecord(const Json::Value& v, std::span<const RecordKey<Record>> keys, Record& r) {
  for (const auto& k : keys) {
    if (k.word) {
      uint32_t w = Low16(v, k.key);
      (r.*k.word)[0] = static_cast<uint8_t>(w);
      (r.*k.word)[1] = static_cast<uint8_t>(w >> 8);
    } else if (k.number) {
      r.*k.number = JsonInt(v, k.key);
    } else {
      r.*k.byte = k.flag ? (JsonBool(v, k.key) ? 1 : 0) : Byte(v, k.key);
    }
  }
}

template <typename Record>
void WriteRecord(const Record& r, std::span<const RecordKey<Record>> keys, Json::Value& v) {
  for (const auto& k : keys) {
    if (k.word)
      v[k.key] = (r.*k.word)[0] | (r.*k.word)[1] << 8;
    else if (k.number)
      v[k.key] = r.*k.number;
    else
      v[k.key] = static_cast<int>(r.*k.byte);
  }
}

std::array<uint32_t, 3> ReadStages(const Json::Value& v, std::span<const PJ::StageKey> keys) {
  std::array<uint32_t, 3> stages = {0, 0, 0};
  for (const auto& k : keys) stages[k.stage] |= Low16(v, k.key) << (16 * k.half);
  return stages;
}

void WriteStages(const std::array<uint32_t, 3>& stages, std::span<const PJ::StageKey> keys, Json::Value& v) {
  for (const auto& k : keys) v[k.key] = Half(stages[k.stage], k.half);
}

// Makes `parent[key]` an object (replacing anything else there) and returns it.
Json::Value& ObjectMember(Json::Value& parent, const char* key) {
  if (!parent.isObject()) parent = Json::Value(Json::objectValue);
  Json::Value& member = parent[key];
  if (!member.isObject()) member = Json::Value(Json::objectValue);
  return member;
}

Json::Value& ArrayMember(Json::Value& parent, const char* key) {
  if (!parent.isObject()) parent = Json::Value(Json::objectValue);
  Json::Value& member = parent[key];
  if (!member.isArray()) member = Json::Value(Json::arrayValue);
  return member;
}

// The document at `path` ready to take a section: a file that exists but cannot serve as a
// profile document is first kept aside, so that nothing it holds is overwritten. False when the
// file cannot be read at all (it is then left alone).
bool ReadDocumentForWrite(const std::string& path, Json::Value* doc) {
  JsonFileStatus status = JsonFileStatus::Ok;
  *doc = ReadJsonFileEx(path, &status);
  if (status == JsonFileStatus::Unreadable) {
    DebugTrace("profile %s cannot be read, not rewritten", path.c_str());
    return false;
  }
  // Text that is not UTF-8 would come back as U+FFFD from the rewrite: the original is kept.
  bool keep_aside = status == JsonFileStatus::Unparsable || status == JsonFileStatus::NotUtf8 ||
                    ((status == JsonFileStatus::Ok || status == JsonFileStatus::NotUtf8) && !doc->isObject()) ||
                    (doc->isObject() && doc->isMember(PJ::kDevice) && !(*doc)[PJ::kDevice].isArray());
  if (keep_aside) {
    auto aside = KeepAside(path);
    if (aside.empty()) {
      DebugTrace("profile %s is broken and could not be kept aside, not rewritten", path.c_str());
      return false;
    }
    DebugTrace("profile %s is broken, kept as %s", path.c_str(), aside.c_str());
  }
  if (!doc->isObject()) *doc = Json::Value(Json::objectValue);
  if (!(*doc)[PJ::kDevice].isArray()) (*doc)[PJ::kDevice] = Json::Value(Json::arrayValue);
  return true;
}

// Puts one section into the document at `path`. Every writer of the document reads it whole and
// writes it back whole, so the lock beside it keeps two writers (threads or programs) from
// losing each other's sections.
bool WriteSection(const Json::Value& section, const std::string& path, size_t index) {
  if (path.empty()) return false;
  FileLock lock(path);
  Json::Value doc;
  if (!ReadDocumentForWrite(path, &doc)) return false;
  doc[PJ::kDevice][static_cast<Json::ArrayIndex>(index)] = section;
  return WriteJsonFile(path, doc);
}

}  // namespace

void CBasicProfiledata::SetProfilePath(const std::string& path) {
  if (!path.empty()) profile_path_ = path;
}

void CBasicProfiledata::SetDefaultProfilePath(const std::string& path) {
  if (!path.empty()) default_profile_path_ = path;
}

Json::Value& CBasicProfiledata::SectionObject() {
  if (shared_section_) {
    section_ = *shared_section_;
    shared_section_ = nullptr;
    section_document_.reset();
  }
  if (!section_.isObject()) section_ = Json::Value(Json::objectValue);
  return section_;
}

const Json::Value& CBasicProfiledata::LoadDeviceSection(const std::string& path) {
  UseSection(Json::Value());
  if (!ValidIndex()) {
    DebugTrace("profile section index %d out of range", section_index_);
    return section_;
  }
  const auto index = static_cast<size_t>(section_index_);
  const auto share = [&](std::shared_ptr<const Json::Value> document) {
    const Json::Value& section = JsonAt(JsonArray(*document, PJ::kDevice), index);
    if (section.isNull()) return false;
    section_document_ = std::move(document);
    shared_section_ = &section;
    return true;
  };
  if (!share(ReadJsonDocument(path))) {
    if (!share(ReadJsonDocument(default_profile_path_)))
      DebugTrace("profile section %d missing in %s and in the default profile", section_index_, path.c_str());
    else
      WriteSection(Section(), path, index);
  }
  return Section();
}

const Json::Value& CBasicProfiledata::LoadConfigJson(const std::string& path) {
  config_ = ReadJsonDocument(path);
  return *config_;
}

LightSettings ParseLightInfo(const Json::Value& info) {
  LightSettings s;
  ReadRecord<LightSettings>(info, PJ::kLightInfoKeys, s);
  return s;
}

void StoreLightInfo(const LightSettings& light, Json::Value& info) {
  if (!info.isObject()) info = Json::Value(Json::objectValue);
  WriteRecord<LightSettings>(light, PJ::kLightInfoKeys, info);
}

DpiStageRecord ParseDpiStage(const Json::Value& element) {
  DpiStageRecord r;
  ReadRecord<DpiStageRecord>(element, PJ::kDpiStageKeys, r);
  return r;
}

void StoreDpiStage(const DpiStageRecord& stage, Json::Value& element) {
  if (!element.isObject()) element = Json::Value(Json::objectValue);
  WriteRecord<DpiStageRecord>(stage, PJ::kDpiStageKeys, element);
}

Json::Value& ProfileObjectMember(Json::Value& parent, const char* key) { return ObjectMember(parent, key); }
Json::Value& ProfileArrayMember(Json::Value& parent, const char* key) { return ArrayMember(parent, key); }

bool UpdateProfileSection(const std::string& path, int index, const std::function<void(Json::Value&)>& change) {
  if (path.empty() || index < 0 || index > PJ::kMaxSectionIndex) return false;
  FileLock lock(path);
  JsonFileStatus status = JsonFileStatus::Ok;
  Json::Value doc = ReadJsonFileEx(path, &status);
  if (status != JsonFileStatus::Ok || !doc.isObject() || (doc.isMember(PJ::kDevice) && !doc[PJ::kDevice].isArray())) {
    DebugTrace("profile %s does not read as a profile document, not written", path.c_str());
    return false;
  }
  Json::Value& section = ArrayMember(doc, PJ::kDevice)[static_cast<Json::ArrayIndex>(index)];
  if (!section.isObject()) section = Json::Value(Json::objectValue);
  change(section);
  return WriteJsonFile(path, doc);
}

void StoreImageLight(const LightSettings& light, std::span<uint8_t> block) {
  if (block.size() < 10) return;
  const uint8_t bytes[] = {light.mode,      light.brightness,   light.speed,
                           light.direction, light.colour_cycle, light.red,
                           light.green,     light.blue,         0};
  std::copy(std::begin(bytes), std::end(bytes), block.begin() + 1);
}

LightSettings CBasicProfiledata::ReadLightInfo() {
  const Json::Value& info = JsonMember(Section(), PJ::kLightInfo);
  if (info.isNull()) {
    light_settings_ = fallback_light_settings_;
    return light_settings_;
  }
  light_settings_ = ParseLightInfo(info);
  return light_settings_;
}

std::vector<LedEffectEntry> CBasicProfiledata::ReadLightList() {
  const Json::Value& list = JsonArray(Section(), PJ::kLightList);
  led_effects_.clear();
  if (!list.isNull()) {
    led_effects_.resize(list.size());
    ParseLedEffectList(list, led_effects_, led_effects_.size());
  }
  return led_effects_;
}

std::vector<KeyListRecord> ReadKeyListRecords(const Json::Value& list) {
  std::vector<KeyListRecord> records;
  if (!list.isArray()) return records;
  records.reserve(list.size());
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    const Json::Value& key = list[i];
    KeyListRecord r;
    r.key_index = static_cast<uint16_t>(i);
    r.key_index2 = static_cast<uint16_t>(i);
    uint32_t a = JsonUInt(key, PJ::kAssignment), d = JsonUInt(key, PJ::kDefaultAssignment);
    r.assignment[0] = static_cast<uint8_t>(a >> 16);
    r.assignment[1] = static_cast<uint8_t>(a >> 8);
    r.assignment[2] = static_cast<uint8_t>(a);
    r.default_assignment[0] = static_cast<uint8_t>(d >> 16);
    r.default_assignment[1] = static_cast<uint8_t>(d >> 8);
    r.default_assignment[2] = static_cast<uint8_t>(d);
    records.push_back(r);
  }
  return records;
}

std::vector<KeyListRecord> CBasicProfiledata::ReadKeyList() {
  key_records_ = ReadKeyListRecords(JsonArray(Section(), PJ::kKeyList));
  return key_records_;
}

std::vector<LightEffectStep> CBasicProfiledata::ReadCustomEffectSteps() {
  effect_steps_.clear();
  const int entry = light_settings_.mode - first_custom_item_;
  if (config_->isNull() || entry < 0 || !ValidIndex()) return effect_steps_;
  const auto entries = ReadLightLibraryEntries(*config_, static_cast<size_t>(section_index_));
  if (static_cast<size_t>(entry) >= entries.size() || entries[static_cast<size_t>(entry)].guid.empty())
    return effect_steps_;
  const auto file = ReadLightFile(GetUserDataFolder(), entries[static_cast<size_t>(entry)].guid);
  if (!file) return effect_steps_;
  for (const Json::Value& step : file->steps) effect_steps_.push_back(ReadLightStep(step));
  return effect_steps_;
}

void CBasicProfiledata::WriteLightInfo(const LightSettings& settings) {
  light_settings_ = settings;
  Json::Value info(Json::objectValue);
  WriteRecord<LightSettings>(settings, PJ::kLightInfoKeys, info);
  SectionObject()[PJ::kLightInfo] = info;
}

bool CBasicProfiledata::Save() { return WriteDevice(Section(), profile_path_); }

bool CBasicProfiledata::WriteDevice(const Json::Value& section, const std::string& path) {
  if (!ValidIndex() || path.empty()) {
    DebugTrace("profile section %d not written to '%s'", section_index_, path.c_str());
    return false;
  }
  return WriteSection(section, path, static_cast<size_t>(section_index_));
}

bool CBasicProfiledata::WriteWhole(const Json::Value& document, const std::string& path) {
  FileLock lock(path);
  return ReplaceJsonFile(path, document);
}

std::array<uint32_t, 3> CKeyboardProfiledata::ReadSystemStages() {
  const Json::Value& s = JsonMember(Section(), PJ::kSystemStages);
  system_stages_ = ReadStages(s, PJ::kKeyboardStageKeys);
  return system_stages_;
}

void CKeyboardProfiledata::WriteSystemStages(const std::array<uint32_t, 3>& stages) {
  system_stages_ = stages;
  Json::Value& s = ObjectMember(SectionObject(), PJ::kSystemStages);
  WriteStages(stages, PJ::kKeyboardStageKeys, s);
}

std::array<uint32_t, 3> CMouseProfiledata::ReadSystemStages() {
  const Json::Value& s = JsonMember(Section(), PJ::kSystemStages);
  const Json::Value& report = JsonMember(Section(), PJ::kReportStages);
  system_stages_ = ReadStages(s, PJ::kMouseStageKeys);
  system_stages_[2] = Pack(system_stages_[2], report.isNull() ? 0 : Low16(report, PJ::kStageActive));
  return system_stages_;
}

void CMouseProfiledata::WriteSystemStages(const std::array<uint32_t, 3>& stages) {
  system_stages_ = stages;
  Json::Value& s = ObjectMember(SectionObject(), PJ::kSystemStages);
  WriteStages(stages, PJ::kMouseStageKeys, s);
  ObjectMember(section_, PJ::kReportStages)[PJ::kStageActive] = Half(stages[2], 1);
}

std::vector<DpiStageRecord> CMouseProfiledata::ReadDpiStages() {
  const Json::Value& dpi = JsonMember(Section(), PJ::kDPIStages);
  if (dpi.isNull()) return dpi_stages_;
  active_stage_ = JsonInt(dpi, PJ::kStageActive);
  const Json::Value& stages = JsonArray(dpi, PJ::kStageDPIs);
  for (Json::ArrayIndex i = 0; i < stages.size(); ++i) {
    const Json::Value& v = stages[i];
    DpiStageRecord r;
    ReadRecord<DpiStageRecord>(v, PJ::kDpiStageKeys, r);
    if (i < dpi_stages_.size())
      dpi_stages_[i] = r;
    else
      dpi_stages_.push_back(r);
  }
  return dpi_stages_;
}

void CMouseProfiledata::WriteDpiStages(const std::vector<DpiStageRecord>& stages) {
  dpi_stages_ = stages;
  Json::Value& list = ArrayMember(ObjectMember(SectionObject(), PJ::kDPIStages), PJ::kStageDPIs);
  for (size_t i = 0; i < stages.size(); ++i) {
    Json::Value& v = list[static_cast<Json::ArrayIndex>(i)];
    if (!v.isObject()) v = Json::Value(Json::objectValue);
    WriteRecord<DpiStageRecord>(stages[i], PJ::kDpiStageKeys, v);
  }
}

std::vector<CorrectSet> CMouseProfiledata::ReadCorrectInfo() {
  const Json::Value& list = JsonArray(Section(), PJ::kCorrectInfo);
  correct_sets_.clear();
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    const Json::Value& v = list[i];
    correct_sets_.push_back({Byte(v, PJ::kCorrectPixThresh), Byte(v, PJ::kCorrectMinSq), Byte(v, PJ::kCorrectSelect),
                             JsonString(v, PJ::kCorrectName)});
  }
  return correct_sets_;
}

void CMouseProfiledata::SetActiveStage(int stage) {
  active_stage_ = stage;
  ObjectMember(SectionObject(), PJ::kDPIStages)[PJ::kStageActive] = stage;
}

bool ParseLedEffectList(const Json::Value& list, std::span<LedEffectEntry> entries, size_t count) {
  const size_t n = count < entries.size() ? count : entries.size();
  for (size_t i = 0; i < n; ++i) {
    LedEffectEntry& e = entries[i];
    const Json::Value& element = JsonAt(list, i);
    if (!element.isObject()) {
      e.kind = e.brightness = e.speed = e.direction = e.colour_cycle = e.red = e.green = e.blue = 0;
      e.enabled = 0;
      continue;
    }
    // An LED's entry is a light step without its timing: the one step reader serves both.
    const LightEffectStep step = ReadLightStep(element);
    e.enabled = 1;
    e.kind = step.kind;
    e.brightness = step.brightness;
    e.speed = step.speed;
    e.direction = step.direction;
    e.colour_cycle = step.colour_cycle;
    e.red = step.red;
    e.green = step.green;
    e.blue = step.blue;
  }
  return count <= entries.size();
}

}  // namespace kavulo
