#include "platform/hid/report_descriptor.h"

#include <gtest/gtest.h>

#include "tests/platform/hid/descriptors.h"

namespace kavulo::hid {
namespace {

using kavulo::test::kConsumerDescriptor;
using kavulo::test::kMouseDescriptor;
using kavulo::test::kVendorDescriptor;

std::vector<CollectionModel> Parse(const std::vector<uint8_t>& d) {
  std::vector<CollectionModel> c;
  std::string error;
  EXPECT_TRUE(ParseReportDescriptor(d, &c, &error)) << error;
  return c;
}

TEST(ReportDescriptor, CollectionsIdsAndLengths) {
  struct Case {
    const char* name;
    std::vector<uint8_t> descriptor;
    std::vector<std::pair<uint16_t, uint16_t>> pages_usages;
    std::vector<std::vector<uint8_t>> input_ids;
    std::vector<uint16_t> input_lengths, output_lengths;
  };
  const Case cases[] = {
      {"vendor", kVendorDescriptor, {{0xFF1C, 0x92}}, {{4}}, {64}, {64}},
      {"consumer", kConsumerDescriptor, {{0x000C, 0x01}}, {{3}}, {3}, {0}},
      {"two on one node",
       kavulo::test::TwoCollectionDescriptor(),
       {{0x000C, 0x01}, {0xFF1C, 0x92}},
       {{3}, {4}},
       {3, 64},
       {0, 64}},
      {"mouse", kMouseDescriptor, {{0x0001, 0x02}}, {{2}}, {6}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = Parse(c.descriptor);
    ASSERT_EQ(parsed.size(), c.pages_usages.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
      EXPECT_EQ(parsed[i].usage_page, c.pages_usages[i].first);
      EXPECT_EQ(parsed[i].usage, c.pages_usages[i].second);
      EXPECT_TRUE(parsed[i].numbered);
      EXPECT_EQ(parsed[i].report_ids[0], c.input_ids[i]);
      EXPECT_EQ(parsed[i].report_length[0], c.input_lengths[i]);
      EXPECT_EQ(parsed[i].report_length[1], c.output_lengths[i]);
    }
  }
}

TEST(ReportDescriptor, CapsOfVendorAndConsumer) {
  auto two = Parse(kavulo::test::TwoCollectionDescriptor());
  ASSERT_EQ(two.size(), 2u);
  // The notification codes are one array: a button range 0..0x7FF.
  ASSERT_EQ(two[0].button_caps[0].size(), 1u);
  EXPECT_TRUE(two[0].button_caps[0][0].is_range);
  EXPECT_EQ(two[0].button_caps[0][0].usage_min, 0);
  EXPECT_EQ(two[0].button_caps[0][0].usage_max, 0x7FF);
  EXPECT_EQ(two[0].MaxUsageListLength(ReportType::kInput, 0x0C), 1u);
  // The vendor bytes are one value of 63 elements each way.
  ASSERT_EQ(two[1].value_caps[0].size(), 1u);
  EXPECT_EQ(two[1].value_caps[0][0].report_count, 63);
  EXPECT_EQ(two[1].value_caps[1].size(), 1u);
  EXPECT_TRUE(two[1].button_caps[0].empty());
}

TEST(ReportDescriptor, UnpacksNotificationUsages) {
  auto c = Parse(kConsumerDescriptor)[0];
  std::vector<uint16_t> usages;
  const uint8_t profile_changed[] = {3, 0x01, 0x04};
  EXPECT_EQ(c.GetUsages(ReportType::kInput, 0x0C, profile_changed, &usages), Status::kSuccess);
  EXPECT_EQ(usages, std::vector<uint16_t>{0x401});
  const uint8_t key_up_255[] = {3, 0xFF, 0x06};
  EXPECT_EQ(c.GetUsages(ReportType::kInput, 0x0C, key_up_255, &usages), Status::kSuccess);
  EXPECT_EQ(usages, std::vector<uint16_t>{0x6FF});
  const uint8_t nothing[] = {3, 0, 0};
  EXPECT_EQ(c.GetUsages(ReportType::kInput, 0x0C, nothing, &usages), Status::kSuccess);
  EXPECT_TRUE(usages.empty());
  const uint8_t other_id[] = {4, 0x01, 0x04};
  EXPECT_EQ(c.GetUsages(ReportType::kInput, 0x0C, other_id, &usages), Status::kIncompatibleReportId);
  const uint8_t cut[] = {3, 0x01};
  EXPECT_EQ(c.GetUsages(ReportType::kInput, 0x0C, cut, &usages), Status::kReportTooShort);
}

TEST(ReportDescriptor, UnpacksButtonsAndSignedValues) {
  auto c = Parse(kMouseDescriptor)[0];
  // Buttons 1 and 3, X = -2, Y = 300.
  const uint8_t report[] = {2, 0x05, 0xFE, 0xFF, 0x2C, 0x01};
  std::vector<uint16_t> usages;
  EXPECT_EQ(c.GetUsages(ReportType::kInput, 0x09, report, &usages), Status::kSuccess);
  EXPECT_EQ(usages, (std::vector<uint16_t>{1, 3}));
  uint32_t raw = 0;
  int32_t scaled = 0;
  EXPECT_EQ(c.GetUsageValue(ReportType::kInput, 0x01, 0x30, report, &raw), Status::kSuccess);
  EXPECT_EQ(raw, 0xFFFEu);
  EXPECT_EQ(c.GetScaledUsageValue(ReportType::kInput, 0x01, 0x30, report, &scaled), Status::kSuccess);
  EXPECT_EQ(scaled, -2);
  EXPECT_EQ(c.GetScaledUsageValue(ReportType::kInput, 0x01, 0x31, report, &scaled), Status::kSuccess);
  EXPECT_EQ(scaled, 300);
  EXPECT_EQ(c.GetUsageValue(ReportType::kInput, 0x01, 0x38, report, &raw), Status::kUsageNotFound);
}

TEST(ReportDescriptor, RefusesBrokenDescriptors) {
  const std::vector<std::vector<uint8_t>> broken = {
      {0x06, 0x1C},                                                              // item cut short
      {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01},                                      // collection never closed
      {0xC0},                                                                    // end without collection
      {0xB4},                                                                    // pop without push
      {0x85, 0x00},                                                              // report id 0
      {0x75, 0x40, 0x95, 0x01, 0xA1, 0x01, 0x81, 0x02, 0xC0},                    // 64-bit field
      {0x75, 0x08, 0x96, 0xFF, 0xFF, 0xA1, 0x01, 0x81, 0x02, 0x81, 0x02, 0xC0},  // absurd length
  };
  for (const auto& d : broken) {
    std::vector<CollectionModel> c;
    std::string error;
    EXPECT_FALSE(ParseReportDescriptor(d, &c, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(c.empty());
  }
}

TEST(ReportDescriptor, UnnumberedReportsAndPushPop) {
  // One unnumbered collection: the host sees a 0 before the data.
  const std::vector<uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xA4, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
                                  0x08, 0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0xB4, 0x09, 0x02, 0x91, 0x02, 0xC0};
  auto c = Parse(d);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_FALSE(c[0].numbered);
  EXPECT_EQ(c[0].report_length[0], 9);
  // After the pop the output item has no size and count left: it carries no data.
  EXPECT_EQ(c[0].report_length[1], 0);
}

}  // namespace
}  // namespace kavulo::hid
