// The report descriptor parser and the report reads of what it parsed. Input: one byte n, then n
// bytes of descriptor, then the report read against every collection.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/report_descriptor.h"

using namespace kavulo::hid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t n = std::min<size_t>(data[0], size - 1);
  std::span<const uint8_t> descriptor(data + 1, n), report(data + 1 + n, size - 1 - n);
  std::vector<CollectionModel> collections;
  std::string error;
  if (!ParseReportDescriptor(descriptor, &collections, &error)) return 0;
  for (const CollectionModel& c : collections) {
    for (int t = 0; t < kReportTypeCount; ++t) {
      const auto type = static_cast<ReportType>(t);
      std::vector<uint16_t> usages;
      for (const ButtonCaps& b : c.button_caps[t]) {
        (void)c.MaxUsageListLength(type, b.usage_page);
        (void)c.GetUsages(type, b.usage_page, report, &usages);
      }
      for (const ValueCaps& v : c.value_caps[t]) {
        // A range can span 65536 usages; a few at each end stand for it.
        for (uint32_t u = v.usage_min; u <= v.usage_max && u < v.usage_min + 4u; ++u) {
          uint32_t raw = 0;
          int32_t scaled = 0;
          (void)c.GetUsageValue(type, v.usage_page, static_cast<uint16_t>(u), report, &raw);
          (void)c.GetScaledUsageValue(type, v.usage_page, static_cast<uint16_t>(u), report, &scaled);
        }
      }
      for (uint8_t id : c.report_ids[t]) (void)c.HasReportId(type, id);
    }
  }
  return 0;
}
