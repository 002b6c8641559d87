#pragma once
// Our reading of HID report descriptors: the top-level collections, their report ids and
// lengths, the button and value capabilities per report type, and the unpacking of a report
// into usages and values.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kavulo::hid {

enum class ReportType { kInput = 0, kOutput = 1, kFeature = 2 };
inline constexpr int kReportTypeCount = 3;

enum class Status : uint32_t {
  kSuccess = 0,
  kUsageNotFound,
  kIncompatibleReportId,
  kReportTooShort,
  kBufferTooSmall,
  kBadLogPhyValues,
  kNullValue,
};

// One data field of a main item (Input, Output or Feature) with its usages.
struct ReportField {
  ReportType type = ReportType::kInput;
  uint8_t report_id = 0;
  uint32_t bit_offset = 0;  // from the first byte after the report id
  uint16_t bit_size = 0;
  uint16_t count = 0;
  uint16_t usage_page = 0;
  bool is_array = false;
  bool is_range = false;
  bool has_null = false;
  uint16_t usage_min = 0, usage_max = 0;  // the range, or the first and last of the list
  std::vector<uint16_t> usages;           // the list when not a range
  int32_t logical_min = 0, logical_max = 0;
  int32_t physical_min = 0, physical_max = 0;
  bool is_button() const { return is_array || bit_size == 1; }
  // The usage of element i of a variable field, or of array value v.
  uint16_t VariableUsage(size_t i) const;
  bool ArrayUsage(int64_t value, uint16_t* usage) const;
};

struct ButtonCaps {
  uint16_t usage_page = 0;
  uint8_t report_id = 0;
  bool is_range = false;
  uint16_t usage_min = 0, usage_max = 0;
  uint16_t link_collection = 0;
};

struct ValueCaps {
  uint16_t usage_page = 0;
  uint8_t report_id = 0;
  bool is_range = false;
  uint16_t usage_min = 0, usage_max = 0;
  uint16_t link_collection = 0;
  uint16_t bit_size = 0, report_count = 0;
  bool has_null = false;
  int32_t logical_min = 0, logical_max = 0, physical_min = 0, physical_max = 0;
};

// One top-level collection and everything needed to read and write its reports.
struct CollectionModel {
  uint16_t usage_page = 0;
  uint16_t usage = 0;
  bool numbered = false;  // reports carry a report id byte
  std::vector<uint8_t> report_ids[kReportTypeCount];
  // Byte lengths as the host sees them: one id byte (0 when unnumbered) plus the longest report.
  uint16_t report_length[kReportTypeCount] = {0, 0, 0};
  std::vector<ReportField> fields;
  std::vector<ButtonCaps> button_caps[kReportTypeCount];
  std::vector<ValueCaps> value_caps[kReportTypeCount];

  bool HasReportId(ReportType type, uint8_t id) const;
  // Upper bound of the usages one report of that type can carry on that page.
  uint32_t MaxUsageListLength(ReportType type, uint16_t usage_page) const;
  // Usages that are on in the report (array entries and set 1-bit variables), in field order.
  Status GetUsages(ReportType type, uint16_t usage_page, std::span<const uint8_t> report,
                   std::vector<uint16_t>* usages) const;
  Status GetUsageValue(ReportType type, uint16_t usage_page, uint16_t usage, std::span<const uint8_t> report,
                       uint32_t* value) const;
  Status GetScaledUsageValue(ReportType type, uint16_t usage_page, uint16_t usage, std::span<const uint8_t> report,
                             int32_t* value) const;
};

// The top-level collections in descriptor order; false (with a reason) for a broken descriptor.
bool ParseReportDescriptor(std::span<const uint8_t> descriptor, std::vector<CollectionModel>* collections,
                           std::string* error);

}  // namespace kavulo::hid
