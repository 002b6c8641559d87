#include "platform/hid/report_descriptor.h"

#include <algorithm>
#include <map>

// Descriptors are read by the rules of the public HID standard, version 1.11; "§" below
// names the section of it a rule follows.
namespace kavulo::hid {
namespace {

// ---- items (§6.2.2.2 short items, §6.2.2.3 long items) ----

// The bType field of an item prefix (bits 2-3; bits 0-1 are bSize, bits 4-7 bTag).
enum class ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3 };

// Main item tags (§6.2.2.4).
enum class MainTag : uint8_t { kInput = 0x8, kOutput = 0x9, kCollection = 0xA, kFeature = 0xB, kEndCollection = 0xC };

// Global item tags (§6.2.2.7).
enum class GlobalTag : uint8_t {
  kUsagePage = 0x0,
  kLogicalMinimum = 0x1,
  kLogicalMaximum = 0x2,
  kPhysicalMinimum = 0x3,
  kPhysicalMaximum = 0x4,
  kUnitExponent = 0x5,
  kUnit = 0x6,
  kReportSize = 0x7,
  kReportId = 0x8,
  kReportCount = 0x9,
  kPush = 0xA,
  kPop = 0xB,
};

// Local item tags (§6.2.2.8) that shape a report; designators, strings and delimiters do not.
enum class LocalTag : uint8_t { kUsage = 0x0, kUsageMinimum = 0x1, kUsageMaximum = 0x2 };

// A long item (§6.2.2.3): this prefix, a data size byte, a tag byte, then the data.
constexpr uint8_t kLongItemPrefix = 0xFE;

// Data bits of Input, Output and Feature items (§6.2.2.5).
constexpr uint32_t kDataConstant = 1u << 0;   // read-only: the bits are in the report all the same
constexpr uint32_t kDataVariable = 1u << 1;   // one value per element; clear: an array of usage indexes
constexpr uint32_t kDataNullState = 1u << 6;  // values outside the logical range mean "no value"

// Reports longer than this are not HID reports we could ever move; refuse the descriptor.
constexpr uint32_t kMaxReportBits = 4096 * 8;
// Values are read into 32 bits; a wider field keeps its place in the report but has no value.
constexpr uint32_t kMaxValueBits = 32;

struct Item {
  ItemType type = ItemType::kMain;
  uint8_t tag = 0;
  int size = 0;       // data bytes: 0, 1, 2 or 4
  uint32_t data = 0;  // little-endian, zero-extended
};

// The minimum and maximum of the Logical or the Physical items (§6.2.2.7).
struct Extent {
  int32_t min = 0, max = 0;
  uint32_t max_data = 0;  // the maximum item's data as written
  void SetMinimum(const Item& item);
  void SetMaximum(const Item& item);
  void ReadMaximumUnsigned();
};

// The item state table of §6.2.2.7: a global item holds until the next of its tag; Push and
// Pop save and restore the whole table.
struct GlobalState {
  uint16_t usage_page = 0;
  Extent logical, physical;
  uint32_t report_size = 0, report_count = 0;
  uint8_t report_id = 0;
};

// A usage as its local item gave it: a 4-byte item carries its own page in the high 16 bits
// (§6.2.2.8), a shorter one takes the Usage Page in force at the main item.
struct LocalUsage {
  uint32_t data = 0;
  bool extended = false;
};

// Local items describe the next main item only (§6.2.2.8).
struct LocalState {
  std::vector<LocalUsage> usages;
  bool has_min = false, has_max = false;
  LocalUsage usage_min, usage_max;
};

// Item data is little-endian (§5.8); extents read it as a signed number of the item's own width
// (§6.2.2.7).
int32_t SignedData(uint32_t data, int size) {
  switch (size) {
    case 1:
      return static_cast<int8_t>(data);
    case 2:
      return static_cast<int16_t>(data);
    default:
      return static_cast<int32_t>(data);
  }
}

// Fields are packed from the lowest bit of the first byte on; wider values are little-endian (§5.8).
uint32_t ExtractBits(std::span<const uint8_t> data, uint32_t offset, uint32_t size) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < size && i < 32; ++i) {
    uint32_t bit = offset + i;
    if ((data[bit / 8] >> (bit % 8)) & 1) value |= 1u << i;
  }
  return value;
}

// A field whose Logical Minimum is negative holds two's complement values (§6.2.2.7).
int64_t ToLogical(uint32_t raw, const ReportField& f) {
  if (f.logical_min < 0 && f.bit_size > 0 && f.bit_size < 32 && (raw >> (f.bit_size - 1)) & 1) {
    return static_cast<int64_t>(raw) - (int64_t{1} << f.bit_size);
  }
  if (f.logical_min < 0 && f.bit_size == 32) return static_cast<int32_t>(raw);
  return raw;
}

// The data of a report after its id byte, when the report belongs to `id`.
bool ReportData(const CollectionModel& m, uint8_t id, std::span<const uint8_t> report, std::span<const uint8_t>* data) {
  if (report.empty()) return false;
  if (m.numbered && report[0] != id) return false;
  *data = report.subspan(1);
  return true;
}

bool Covers(const ReportField& f, std::span<const uint8_t> data) {
  uint64_t end = uint64_t{f.bit_offset} + uint64_t{f.bit_size} * f.count;
  return end <= uint64_t{data.size()} * 8;
}

}  // namespace

// §6.2.2.8: element i of a variable field takes the i-th usage; the last one serves the rest.
uint16_t ReportField::VariableUsage(size_t i) const {
  if (is_range) {
    uint32_t u = uint32_t{usage_min} + static_cast<uint32_t>(i);
    return static_cast<uint16_t>(std::min<uint32_t>(u, usage_max));
  }
  if (usages.empty()) return 0;
  return usages[std::min(i, usages.size() - 1)];
}

// §6.2.2.5: an array element holds an index into the usages, counted from the Logical
// Minimum; a value outside the logical range, or usage 0, means no control is on.
bool ReportField::ArrayUsage(int64_t value, uint16_t* usage) const {
  if (value < logical_min || value > logical_max) return false;
  int64_t index = value - logical_min;
  if (is_range) {
    int64_t u = int64_t{usage_min} + index;
    if (u > usage_max || u == 0) return false;
    *usage = static_cast<uint16_t>(u);
    return true;
  }
  if (index >= static_cast<int64_t>(usages.size()) || usages[index] == 0) return false;
  *usage = usages[index];
  return true;
}

bool CollectionModel::HasReportId(ReportType type, uint8_t id) const {
  const auto& ids = report_ids[static_cast<int>(type)];
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

uint32_t CollectionModel::MaxUsageListLength(ReportType type, uint16_t page) const {
  uint32_t n = 0;
  for (const auto& f : fields) {
    if (f.type == type && f.usage_page == page && f.is_button()) n += f.count;
  }
  return n;
}

Status CollectionModel::GetUsages(ReportType type, uint16_t page, std::span<const uint8_t> report,
                                  std::vector<uint16_t>* out) const {
  out->clear();
  bool any_field = false;
  bool matched = false;
  for (const auto& f : fields) {
    if (f.type != type || f.usage_page != page || !f.is_button()) continue;
    any_field = true;
    std::span<const uint8_t> data;
    if (!ReportData(*this, f.report_id, report, &data)) continue;
    matched = true;
    if (!Covers(f, data)) return Status::kReportTooShort;
    for (uint32_t i = 0; i < f.count; ++i) {
      uint32_t raw = ExtractBits(data, f.bit_offset + i * f.bit_size, f.bit_size);
      uint16_t usage = 0;
      if (f.is_array) {
        if (f.ArrayUsage(ToLogical(raw, f), &usage)) out->push_back(usage);
      } else if (raw & 1) {
        out->push_back(f.VariableUsage(i));
      }
    }
  }
  if (!any_field) return Status::kUsageNotFound;
  return matched ? Status::kSuccess : Status::kIncompatibleReportId;
}

Status CollectionModel::GetUsageValue(ReportType type, uint16_t page, uint16_t usage, std::span<const uint8_t> report,
                                      uint32_t* value) const {
  bool seen = false;
  for (const auto& f : fields) {
    if (f.type != type || f.usage_page != page || f.is_button()) continue;
    for (uint32_t i = 0; i < f.count; ++i) {
      if (f.VariableUsage(i) != usage) continue;
      seen = true;
      std::span<const uint8_t> data;
      if (!ReportData(*this, f.report_id, report, &data)) break;
      if (!Covers(f, data)) return Status::kReportTooShort;
      *value = ExtractBits(data, f.bit_offset + i * f.bit_size, f.bit_size);
      return Status::kSuccess;
    }
  }
  return seen ? Status::kIncompatibleReportId : Status::kUsageNotFound;
}

// §6.2.2.7: the logical range maps linearly onto the physical one; without a physical range
// the logical value stands.
Status CollectionModel::GetScaledUsageValue(ReportType type, uint16_t page, uint16_t usage,
                                            std::span<const uint8_t> report, int32_t* value) const {
  for (const auto& f : fields) {
    if (f.type != type || f.usage_page != page || f.is_button()) continue;
    for (uint32_t i = 0; i < f.count; ++i) {
      if (f.VariableUsage(i) != usage) continue;
      uint32_t raw = 0;
      Status s = GetUsageValue(type, page, usage, report, &raw);
      if (s != Status::kSuccess) return s;
      int64_t logical = ToLogical(raw, f);
      if (logical < f.logical_min || logical > f.logical_max) {
        return f.has_null ? Status::kNullValue : Status::kBadLogPhyValues;
      }
      if (f.physical_min == 0 && f.physical_max == 0) {
        *value = static_cast<int32_t>(logical);
        return Status::kSuccess;
      }
      if (f.logical_max <= f.logical_min || f.physical_max <= f.physical_min) return Status::kBadLogPhyValues;
      // Both spans and the offset fit 32 unsigned bits, so their product fits 64 unsigned bits;
      // the result lies between the physical minimum and maximum.
      uint64_t span_l = static_cast<uint64_t>(int64_t{f.logical_max} - f.logical_min);
      uint64_t span_p = static_cast<uint64_t>(int64_t{f.physical_max} - f.physical_min);
      uint64_t offset = static_cast<uint64_t>(logical - f.logical_min) * span_p / span_l;
      *value = static_cast<int32_t>(f.physical_min + static_cast<int64_t>(offset));
      return Status::kSuccess;
    }
  }
  return Status::kUsageNotFound;
}

namespace {

// Walks a descriptor item by item, one handler per item type.
class DescriptorParser {
 public:
  DescriptorParser(std::span<const uint8_t> descriptor, std::vector<CollectionModel>* collections)
      : d_(descriptor), collections_(collections) {}
  bool Parse(std::string* error);

 private:
  bool Fail(const std::string& why);
  bool SkipLongItem();
  bool ReadShortItem(Item* item);
  bool OnItem(const Item& item);
  bool OnMainItem(const Item& item);
  bool OnGlobalItem(const Item& item);
  void OnLocalItem(const Item& item);
  void OnCollection();
  bool OnEndCollection();
  bool OnDataItem(ReportType type, uint32_t flags);
  ReportField MakeField(ReportType type, uint32_t offset, uint32_t flags) const;
  uint32_t ResolveUsage(const LocalUsage& usage) const;
  void Finish();

  std::span<const uint8_t> d_;
  std::vector<CollectionModel>* collections_;
  std::string error_;
  size_t pos_ = 0;
  GlobalState global_;
  std::vector<GlobalState> stack_;
  LocalState local_;
  int depth_ = 0;
  CollectionModel* current_ = nullptr;                // the open top-level collection
  std::map<std::pair<int, uint8_t>, uint32_t> bits_;  // (type, id) -> bits so far
  bool numbered_ = false;
};

bool DescriptorParser::Parse(std::string* error) {
  collections_->clear();
  bool ok = true;
  while (ok && pos_ < d_.size()) {
    Item item;
    if (d_[pos_] == kLongItemPrefix)
      ok = SkipLongItem();
    else
      ok = ReadShortItem(&item) && OnItem(item);
  }
  if (ok && depth_ != 0) ok = Fail("collection not closed");
  if (!ok) {
    if (error) *error = error_;
    collections_->clear();
    return false;
  }
  Finish();
  return true;
}

bool DescriptorParser::Fail(const std::string& why) {
  error_ = why;
  return false;
}

// No device we know carries long items (§6.2.2.3); they are skipped whole.
bool DescriptorParser::SkipLongItem() {
  if (pos_ + 2 >= d_.size()) return Fail("truncated long item");
  pos_ += 3 + d_[pos_ + 1];
  if (pos_ > d_.size()) return Fail("truncated long item");
  return true;
}

// §6.2.2.2: bSize 3 means four data bytes.
bool DescriptorParser::ReadShortItem(Item* item) {
  const uint8_t prefix = d_[pos_];
  item->size = (prefix & 3) == 3 ? 4 : prefix & 3;
  item->type = static_cast<ItemType>((prefix >> 2) & 3);
  item->tag = static_cast<uint8_t>(prefix >> 4);
  if (pos_ + 1 + item->size > d_.size()) return Fail("truncated item at byte " + std::to_string(pos_));
  for (int i = 0; i < item->size; ++i) item->data |= uint32_t{d_[pos_ + 1 + i]} << (8 * i);
  pos_ += 1 + item->size;
  return true;
}

bool DescriptorParser::OnItem(const Item& item) {
  switch (item.type) {
    case ItemType::kMain: {
      bool ok = OnMainItem(item);
      local_ = LocalState();  // §6.2.2.8: locals end with the main item they describe
      return ok;
    }
    case ItemType::kGlobal:
      return OnGlobalItem(item);
    case ItemType::kLocal:
      OnLocalItem(item);
      return true;
    case ItemType::kReserved:
      break;
  }
  return Fail("reserved item type");
}

// §6.2.2.4.
bool DescriptorParser::OnMainItem(const Item& item) {
  switch (static_cast<MainTag>(item.tag)) {
    case MainTag::kInput:
      return OnDataItem(ReportType::kInput, item.data);
    case MainTag::kOutput:
      return OnDataItem(ReportType::kOutput, item.data);
    case MainTag::kFeature:
      return OnDataItem(ReportType::kFeature, item.data);
    case MainTag::kCollection:
      OnCollection();
      return true;
    case MainTag::kEndCollection:
      return OnEndCollection();
  }
  return Fail("unknown main item");
}

void Extent::SetMinimum(const Item& item) {
  min = SignedData(item.data, item.size);
  ReadMaximumUnsigned();
}

void Extent::SetMaximum(const Item& item) {
  max = SignedData(item.data, item.size);
  max_data = item.data;
  ReadMaximumUnsigned();
}

// Devices write an unsigned maximum in the item's own width (0xFF in one byte) where the
// minimum is not negative, as §6.2.2.7 needs no sign bit then; read signed it would lie below
// the minimum, so the maximum item's data is read again, unsigned.
void Extent::ReadMaximumUnsigned() {
  if (min >= 0 && max < 0) max = static_cast<int32_t>(max_data);
}

// §6.2.2.7.
bool DescriptorParser::OnGlobalItem(const Item& item) {
  switch (static_cast<GlobalTag>(item.tag)) {
    case GlobalTag::kUsagePage:
      global_.usage_page = static_cast<uint16_t>(item.data);
      break;
    case GlobalTag::kLogicalMinimum:
      global_.logical.SetMinimum(item);
      break;
    case GlobalTag::kLogicalMaximum:
      global_.logical.SetMaximum(item);
      break;
    case GlobalTag::kPhysicalMinimum:
      global_.physical.SetMinimum(item);
      break;
    case GlobalTag::kPhysicalMaximum:
      global_.physical.SetMaximum(item);
      break;
    case GlobalTag::kReportSize:
      global_.report_size = item.data;
      break;
    case GlobalTag::kReportId:  // id 0 is reserved; ids are one byte on the wire
      if (item.data == 0 || item.data > 255) return Fail("bad report id");
      global_.report_id = static_cast<uint8_t>(item.data);
      numbered_ = true;
      break;
    case GlobalTag::kReportCount:
      global_.report_count = item.data;
      break;
    case GlobalTag::kPush:
      stack_.push_back(global_);
      break;
    case GlobalTag::kPop:
      if (stack_.empty()) return Fail("pop without push");
      global_ = stack_.back();
      stack_.pop_back();
      break;
    case GlobalTag::kUnitExponent:
    case GlobalTag::kUnit:
    default:
      break;  // units and exponents do not change the layout
  }
  return true;
}

// §6.2.2.8.
void DescriptorParser::OnLocalItem(const Item& item) {
  LocalUsage usage{item.data, item.size == 4};
  switch (static_cast<LocalTag>(item.tag)) {
    case LocalTag::kUsage:
      local_.usages.push_back(usage);
      break;
    case LocalTag::kUsageMinimum:
      local_.has_min = true;
      local_.usage_min = usage;
      break;
    case LocalTag::kUsageMaximum:
      local_.has_max = true;
      local_.usage_max = usage;
      break;
    default:
      break;
  }
}

// §6.2.2.8: the Usage Page applies where the main item is read, not where the usage was.
uint32_t DescriptorParser::ResolveUsage(const LocalUsage& usage) const {
  return usage.extended ? usage.data : (uint32_t{global_.usage_page} << 16) | (usage.data & 0xFFFF);
}

// §6.2.2.6: each collection at the top level is one model, named by its first usage.
void DescriptorParser::OnCollection() {
  if (depth_++ > 0) return;
  collections_->emplace_back();
  current_ = &collections_->back();
  uint32_t u = 0;
  if (!local_.usages.empty())
    u = ResolveUsage(local_.usages.front());
  else if (local_.has_min)
    u = ResolveUsage(local_.usage_min);
  current_->usage_page = static_cast<uint16_t>(u >> 16);
  current_->usage = static_cast<uint16_t>(u);
}

bool DescriptorParser::OnEndCollection() {
  if (depth_ == 0) return Fail("end collection without collection");
  if (--depth_ == 0) current_ = nullptr;
  return true;
}

// §6.2.2.5: an Input, Output or Feature item adds Report Size × Report Count bits to its
// report. Constant bits are read-only, not absent: their report exists and is as long.
bool DescriptorParser::OnDataItem(ReportType type, uint32_t flags) {
  const uint64_t total = uint64_t{global_.report_size} * global_.report_count;
  uint32_t& offset = bits_[{static_cast<int>(type), global_.report_id}];
  if (total > kMaxReportBits || offset + total > kMaxReportBits) return Fail("report too long");
  if (current_ != nullptr && total > 0) {
    auto& ids = current_->report_ids[static_cast<int>(type)];
    if (!current_->HasReportId(type, global_.report_id)) ids.push_back(global_.report_id);
    if (!(flags & kDataConstant) && global_.report_size <= kMaxValueBits)
      current_->fields.push_back(MakeField(type, offset, flags));
  }
  offset += static_cast<uint32_t>(total);
  return true;
}

ReportField DescriptorParser::MakeField(ReportType type, uint32_t offset, uint32_t flags) const {
  ReportField f;
  f.type = type;
  f.report_id = global_.report_id;
  f.bit_offset = offset;
  f.bit_size = static_cast<uint16_t>(global_.report_size);
  f.count = static_cast<uint16_t>(global_.report_count);
  f.is_array = !(flags & kDataVariable);
  f.has_null = flags & kDataNullState;
  f.logical_min = global_.logical.min;
  f.logical_max = global_.logical.max;
  f.physical_min = global_.physical.min;
  f.physical_max = global_.physical.max;
  uint32_t first = 0;
  if (local_.has_min || local_.has_max) {
    // §6.2.2.8: Usage Minimum and Maximum give one usage per element or array index.
    f.is_range = true;
    first = local_.has_min ? ResolveUsage(local_.usage_min) : 0;
    f.usage_min = static_cast<uint16_t>(first);
    f.usage_max = static_cast<uint16_t>(local_.has_max ? ResolveUsage(local_.usage_max) : first);
  } else if (!local_.usages.empty()) {
    first = ResolveUsage(local_.usages.front());
    for (const LocalUsage& u : local_.usages) f.usages.push_back(static_cast<uint16_t>(ResolveUsage(u)));
    f.usage_min = f.usages.front();
    f.usage_max = f.usages.back();
  }
  f.usage_page = static_cast<uint16_t>(first >> 16);
  return f;
}

void AddButtonCaps(CollectionModel& c, const ReportField& f) {
  auto add = [&](bool range, uint16_t lo, uint16_t hi) {
    ButtonCaps b;
    b.usage_page = f.usage_page;
    b.report_id = f.report_id;
    b.is_range = range;
    b.usage_min = lo;
    b.usage_max = hi;
    c.button_caps[static_cast<int>(f.type)].push_back(b);
  };
  if (f.is_range) {
    add(true, f.usage_min, f.usage_max);
  } else {
    for (uint16_t u : f.usages) add(false, u, u);
  }
}

void AddValueCaps(CollectionModel& c, const ReportField& f) {
  auto add = [&](bool range, uint16_t lo, uint16_t hi, uint16_t count) {
    ValueCaps v;
    v.usage_page = f.usage_page;
    v.report_id = f.report_id;
    v.is_range = range;
    v.usage_min = lo;
    v.usage_max = hi;
    v.bit_size = f.bit_size;
    v.report_count = count;
    v.has_null = f.has_null;
    v.logical_min = f.logical_min;
    v.logical_max = f.logical_max;
    v.physical_min = f.physical_min;
    v.physical_max = f.physical_max;
    c.value_caps[static_cast<int>(f.type)].push_back(v);
  };
  if (f.is_range) {
    add(true, f.usage_min, f.usage_max, f.count);
    return;
  }
  // One cap per listed usage; the last one takes the elements left over.
  for (size_t i = 0; i < f.usages.size(); ++i) {
    uint16_t n = i + 1 == f.usages.size() ? static_cast<uint16_t>(f.count - std::min<size_t>(f.count, i)) : 1;
    if (i < f.count) add(false, f.usages[i], f.usages[i], n);
  }
}

// Caps per field, and report lengths as the host sees them: one id byte plus the longest
// report of that type.
void DescriptorParser::Finish() {
  for (auto& c : *collections_) {
    c.numbered = numbered_;
    for (const auto& f : c.fields) {
      if (f.is_button())
        AddButtonCaps(c, f);
      else
        AddValueCaps(c, f);
    }
    for (int t = 0; t < kReportTypeCount; ++t) {
      uint32_t longest = 0;
      for (uint8_t id : c.report_ids[t]) longest = std::max(longest, (bits_[{t, id}] + 7) / 8);
      c.report_length[t] = c.report_ids[t].empty() ? 0 : static_cast<uint16_t>(1 + longest);
    }
  }
}

}  // namespace

bool ParseReportDescriptor(std::span<const uint8_t> d, std::vector<CollectionModel>* collections, std::string* error) {
  return DescriptorParser(d, collections).Parse(error);
}

}  // namespace kavulo::hid
