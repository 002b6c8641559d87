#include "platform/hid/report_descriptor.h"

#include <algorithm>
#include <map>

namespace kavulo::hid {
namespace {

// Reports longer than this are not HID reports we could ever move; refuse the descriptor.
constexpr uint32_t kMaxReportBits = 4096 * 8;

struct GlobalState {
  uint16_t usage_page = 0;
  int32_t logical_min = 0, logical_max = 0, physical_min = 0, physical_max = 0;
  uint32_t report_size = 0, report_count = 0;
  uint8_t report_id = 0;
};

struct LocalState {
  std::vector<uint32_t> usages;  // extended (page << 16 | usage) when the item gave a page
  bool has_min = false, has_max = false;
  uint32_t usage_min = 0, usage_max = 0;
  void Clear() { *this = LocalState(); }
};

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

uint32_t ExtractBits(std::span<const uint8_t> data, uint32_t offset, uint32_t size) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < size && i < 32; ++i) {
    uint32_t bit = offset + i;
    if ((data[bit / 8] >> (bit % 8)) & 1) value |= 1u << i;
  }
  return value;
}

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

uint16_t ReportField::VariableUsage(size_t i) const {
  if (is_range) {
    uint32_t u = uint32_t{usage_min} + static_cast<uint32_t>(i);
    return static_cast<uint16_t>(std::min<uint32_t>(u, usage_max));
  }
  if (usages.empty()) return 0;
  return usages[std::min(i, usages.size() - 1)];
}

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
      int64_t span_l = int64_t{f.logical_max} - f.logical_min;
      int64_t span_p = int64_t{f.physical_max} - f.physical_min;
      *value = static_cast<int32_t>(f.physical_min + (logical - f.logical_min) * span_p / span_l);
      return Status::kSuccess;
    }
  }
  return Status::kUsageNotFound;
}

bool ParseReportDescriptor(std::span<const uint8_t> d, std::vector<CollectionModel>* collections, std::string* error) {
  collections->clear();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    collections->clear();
    return false;
  };
  GlobalState global;
  std::vector<GlobalState> stack;
  LocalState local;
  int depth = 0;
  CollectionModel* current = nullptr;
  std::map<std::pair<int, uint8_t>, uint32_t> bits;  // (type, id) -> bits so far
  bool numbered = false;

  size_t pos = 0;
  while (pos < d.size()) {
    uint8_t prefix = d[pos];
    if (prefix == 0xFE) {  // long item: carried by no device we know; skip it whole
      if (pos + 2 >= d.size()) return fail("truncated long item");
      pos += 3 + d[pos + 1];
      if (pos > d.size()) return fail("truncated long item");
      continue;
    }
    int size = prefix & 3;
    if (size == 3) size = 4;
    int type = (prefix >> 2) & 3;
    int tag = prefix >> 4;
    if (pos + 1 + size > d.size()) return fail("truncated item at byte " + std::to_string(pos));
    uint32_t data = 0;
    for (int i = 0; i < size; ++i) data |= uint32_t{d[pos + 1 + i]} << (8 * i);
    pos += 1 + size;

    if (type == 1) {  // global
      switch (tag) {
        case 0:
          global.usage_page = static_cast<uint16_t>(data);
          break;
        case 1:
          global.logical_min = SignedData(data, size);
          break;
        case 2:
          global.logical_max = SignedData(data, size);
          break;
        case 3:
          global.physical_min = SignedData(data, size);
          break;
        case 4:
          global.physical_max = SignedData(data, size);
          break;
        case 7:
          global.report_size = data;
          break;
        case 8:
          if (data == 0 || data > 255) return fail("bad report id");
          global.report_id = static_cast<uint8_t>(data);
          numbered = true;
          break;
        case 9:
          global.report_count = data;
          break;
        case 10:
          stack.push_back(global);
          break;
        case 11:
          if (stack.empty()) return fail("pop without push");
          global = stack.back();
          stack.pop_back();
          break;
        default:
          break;  // units and exponents do not change the layout
      }
      // An unsigned maximum written in the item's own width (0xFF in one byte) when min >= 0.
      if ((tag == 1 || tag == 2) && global.logical_min >= 0 && global.logical_max < 0) {
        global.logical_max = static_cast<int32_t>(data);
      }
      if ((tag == 3 || tag == 4) && global.physical_min >= 0 && global.physical_max < 0) {
        global.physical_max = static_cast<int32_t>(data);
      }
      continue;
    }
    if (type == 2) {  // local
      uint32_t value = size == 4 ? data : (uint32_t{global.usage_page} << 16) | data;
      switch (tag) {
        case 0:
          local.usages.push_back(value);
          break;
        case 1:
          local.has_min = true;
          local.usage_min = value;
          break;
        case 2:
          local.has_max = true;
          local.usage_max = value;
          break;
        default:
          break;
      }
      continue;
    }
    if (type != 0) return fail("reserved item type");

    switch (tag) {
      case 10: {  // collection
        if (depth == 0) {
          collections->emplace_back();
          current = &collections->back();
          uint32_t u = local.usages.empty() ? (local.has_min ? local.usage_min : 0) : local.usages.front();
          current->usage_page = static_cast<uint16_t>(u >> 16);
          current->usage = static_cast<uint16_t>(u);
        }
        ++depth;
        break;
      }
      case 12:
        if (depth == 0) return fail("end collection without collection");
        --depth;
        if (depth == 0) current = nullptr;
        break;
      case 8:
      case 9:
      case 11: {  // input, output, feature
        ReportType rt = tag == 8 ? ReportType::kInput : tag == 9 ? ReportType::kOutput : ReportType::kFeature;
        uint64_t total = uint64_t{global.report_size} * global.report_count;
        uint32_t& offset = bits[{static_cast<int>(rt), global.report_id}];
        if (total > kMaxReportBits || offset + total > kMaxReportBits) return fail("report too long");
        if (global.report_size > 32) return fail("field wider than 32 bits");
        bool constant = data & 1;
        if (!constant && current != nullptr && total > 0) {
          ReportField f;
          f.type = rt;
          f.report_id = global.report_id;
          f.bit_offset = offset;
          f.bit_size = static_cast<uint16_t>(global.report_size);
          f.count = static_cast<uint16_t>(global.report_count);
          f.is_array = !(data & 2);
          f.has_null = data & 0x40;
          f.logical_min = global.logical_min;
          f.logical_max = global.logical_max;
          f.physical_min = global.physical_min;
          f.physical_max = global.physical_max;
          uint32_t first = 0;
          if (local.has_min || local.has_max) {
            f.is_range = true;
            first = local.usage_min;
            f.usage_min = static_cast<uint16_t>(local.usage_min);
            f.usage_max = static_cast<uint16_t>(local.has_max ? local.usage_max : local.usage_min);
          } else if (!local.usages.empty()) {
            first = local.usages.front();
            for (uint32_t u : local.usages) f.usages.push_back(static_cast<uint16_t>(u));
            f.usage_min = f.usages.front();
            f.usage_max = f.usages.back();
          }
          f.usage_page = static_cast<uint16_t>(first >> 16);
          current->fields.push_back(std::move(f));
        }
        offset += static_cast<uint32_t>(total);
        break;
      }
      default:
        return fail("unknown main item");
    }
    local.Clear();
  }
  if (depth != 0) return fail("collection not closed");

  for (auto& c : *collections) {
    c.numbered = numbered;
    for (const auto& f : c.fields) {
      int t = static_cast<int>(f.type);
      if (!c.HasReportId(f.type, f.report_id)) c.report_ids[t].push_back(f.report_id);
      if (f.is_button()) {
        auto add_button = [&](bool range, uint16_t lo, uint16_t hi) {
          ButtonCaps b;
          b.usage_page = f.usage_page;
          b.report_id = f.report_id;
          b.is_range = range;
          b.usage_min = lo;
          b.usage_max = hi;
          c.button_caps[t].push_back(b);
        };
        if (f.is_range) {
          add_button(true, f.usage_min, f.usage_max);
        } else {
          for (uint16_t u : f.usages) add_button(false, u, u);
        }
      } else {
        auto add_value = [&](bool range, uint16_t lo, uint16_t hi, uint16_t count) {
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
          c.value_caps[t].push_back(v);
        };
        if (f.is_range) {
          add_value(true, f.usage_min, f.usage_max, f.count);
        } else {
          // One cap per listed usage; the last one takes the elements left over.
          for (size_t i = 0; i < f.usages.size(); ++i) {
            uint16_t n = i + 1 == f.usages.size() ? static_cast<uint16_t>(f.count - std::min<size_t>(f.count, i)) : 1;
            if (i < f.count) add_value(false, f.usages[i], f.usages[i], n);
          }
        }
      }
    }
    for (int t = 0; t < kReportTypeCount; ++t) {
      uint32_t longest = 0;
      for (uint8_t id : c.report_ids[t]) longest = std::max(longest, (bits[{t, id}] + 7) / 8);
      c.report_length[t] = c.report_ids[t].empty() ? 0 : static_cast<uint16_t>(1 + longest);
    }
  }
  return true;
}

}  // namespace kavulo::hid
