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
      {
          0x06, 0x1C,  // Usage Page, one of its two data bytes missing
      },
      {
          0x05, 0x0C,  // Usage Page (Consumer)
          0x09, 0x01,  // Usage (Consumer Control)
          0xA1, 0x01,  // Collection (Application), never closed
      },
      {
          0xC0,  // End Collection without a collection
      },
      {
          0xB4,  // Pop without a Push
      },
      {
          0x85, 0x00,  // Report ID (0): reserved
      },
      {
          0x75, 0x08,        // Report Size (8)
          0x96, 0xFF, 0xFF,  // Report Count (65535): a report far too long
          0xA1, 0x01,        // Collection (Application)
          0x81, 0x02,        //   Input (Data, Variable)
          0x81, 0x02,        //   Input (Data, Variable)
          0xC0,              // End Collection
      },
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
  const std::vector<uint8_t> d = {
      0x06, 0x00, 0xFF,  // Usage Page (vendor 0xFF00)
      0x09, 0x01,        // Usage (1)
      0xA1, 0x01,        // Collection (Application)
      0xA4,              //   Push
      0x15, 0x00,        //   Logical Minimum (0)
      0x26, 0xFF, 0x00,  //   Logical Maximum (255)
      0x75, 0x08,        //   Report Size (8)
      0x95, 0x08,        //   Report Count (8)
      0x09, 0x01,        //   Usage (1)
      0x81, 0x02,        //   Input (Data, Variable)
      0xB4,              //   Pop
      0x09, 0x02,        //   Usage (2)
      0x91, 0x02,        //   Output (Data, Variable)
      0xC0,              // End Collection
  };
  auto c = Parse(d);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_FALSE(c[0].numbered);
  EXPECT_EQ(c[0].report_length[0], 9);
  // After the pop the output item has no size and count left: it carries no data.
  EXPECT_EQ(c[0].report_length[1], 0);
}

// A field wider than the 32 bits a value is read into keeps its place in the report but has
// no value; the collections on the node stay, the vendor command collection among them.
TEST(ReportDescriptor, FieldWiderThan32BitsHasNoValueButKeepsTheLayout) {
  const std::vector<uint8_t> d = {
      0x05, 0x0D,        // Usage Page (Digitizer)
      0x09, 0x02,        // Usage (Pen)
      0xA1, 0x01,        // Collection (Application)
      0x85, 0x08,        //   Report ID (8)
      0x09, 0x5B,        //   Usage (Transducer Serial Number)
      0x75, 0x40,        //   Report Size (64)
      0x95, 0x01,        //   Report Count (1)
      0x81, 0x02,        //   Input (Data, Variable)
      0xC0,              // End Collection
      0x06, 0x1C, 0xFF,  // Usage Page (vendor 0xFF1C)
      0x09, 0x92,        // Usage (0x92)
      0xA1, 0x01,        // Collection (Application)
      0x85, 0x04,        //   Report ID (4)
      0x75, 0x08,        //   Report Size (8)
      0x95, 0x3F,        //   Report Count (63)
      0x09, 0x01,        //   Usage (1)
      0x81, 0x02,        //   Input (Data, Variable)
      0x09, 0x01,        //   Usage (1)
      0x91, 0x02,        //   Output (Data, Variable)
      0xC0,              // End Collection
  };
  auto c = Parse(d);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].usage_page, 0x0D);
  EXPECT_EQ(c[0].report_ids[0], std::vector<uint8_t>{8});
  EXPECT_EQ(c[0].report_length[0], 9);
  EXPECT_TRUE(c[0].value_caps[0].empty());
  uint32_t raw = 0;
  const uint8_t report[] = {8, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(c[0].GetUsageValue(ReportType::kInput, 0x0D, 0x5B, report, &raw), Status::kUsageNotFound);
  EXPECT_EQ(c[1].usage_page, 0xFF1C);
  EXPECT_EQ(c[1].report_length[0], 64);
  EXPECT_EQ(c[1].report_length[1], 64);
}

// Constant means read-only, not absent: a report of Constant items alone has its id and length.
TEST(ReportDescriptor, ReportsOfConstantItemsHaveIdsAndLengths) {
  const std::vector<uint8_t> d = {
      0x06, 0x00, 0xFF,  // Usage Page (vendor 0xFF00)
      0x09, 0x01,        // Usage (1)
      0xA1, 0x01,        // Collection (Application)
      0x75, 0x08,        //   Report Size (8)
      0x85, 0x01,        //   Report ID (1)
      0x95, 0x02,        //   Report Count (2)
      0x09, 0x01,        //   Usage (1)
      0xB1, 0x02,        //   Feature (Data, Variable)
      0x85, 0x02,        //   Report ID (2)
      0x95, 0x10,        //   Report Count (16)
      0x09, 0x02,        //   Usage (2)
      0xB1, 0x03,        //   Feature (Constant, Variable)
      0xC0,              // End Collection
  };
  auto c = Parse(d);
  ASSERT_EQ(c.size(), 1u);
  const int feature = static_cast<int>(ReportType::kFeature);
  EXPECT_EQ(c[0].report_ids[feature], (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(c[0].report_length[feature], 17);
  EXPECT_TRUE(c[0].HasReportId(ReportType::kFeature, 2));
  // The constant bytes still carry no value.
  ASSERT_EQ(c[0].value_caps[feature].size(), 1u);
  EXPECT_EQ(c[0].value_caps[feature][0].report_id, 1);
}

// Scaling a value whose logical and physical ranges both span 32 bits.
TEST(ReportDescriptor, ScalesValuesOverFull32BitRanges) {
  const std::vector<uint8_t> d = {
      0x06, 0x00, 0xFF,              // Usage Page (vendor 0xFF00)
      0x09, 0x01,                    // Usage (1)
      0xA1, 0x01,                    // Collection (Application)
      0x17, 0x00, 0x00, 0x00, 0x80,  //   Logical Minimum (-2147483648)
      0x27, 0xFF, 0xFF, 0xFF, 0x7F,  //   Logical Maximum (2147483647)
      0x37, 0x00, 0x00, 0x00, 0x80,  //   Physical Minimum (-2147483648)
      0x47, 0xFF, 0xFF, 0xFF, 0x7F,  //   Physical Maximum (2147483647)
      0x75, 0x20,                    //   Report Size (32)
      0x95, 0x01,                    //   Report Count (1)
      0x09, 0x30,                    //   Usage (0x30)
      0x81, 0x02,                    //   Input (Data, Variable)
      0xC0,                          // End Collection
  };
  auto c = Parse(d);
  ASSERT_EQ(c.size(), 1u);
  struct Case {
    uint32_t raw;
    int32_t scaled;
  };
  const Case cases[] = {{0x7FFFFFFF, INT32_MAX}, {0x80000000, INT32_MIN}, {0, 0}, {0xFFFFFFFF, -1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.raw);
    const uint8_t report[] = {0, static_cast<uint8_t>(k.raw), static_cast<uint8_t>(k.raw >> 8),
                              static_cast<uint8_t>(k.raw >> 16), static_cast<uint8_t>(k.raw >> 24)};
    int32_t scaled = 0;
    EXPECT_EQ(c[0].GetScaledUsageValue(ReportType::kInput, 0xFF00, 0x30, report, &scaled), Status::kSuccess);
    EXPECT_EQ(scaled, k.scaled);
  }
}

// The Usage Page in force at the main item names the usages, even those read before it.
TEST(ReportDescriptor, UsagePageAppliesAtTheMainItem) {
  const std::vector<uint8_t> d = {
      0x05, 0x01,                    // Usage Page (Generic Desktop)
      0x09, 0x06,                    // Usage (Keyboard)
      0xA1, 0x01,                    // Collection (Application)
      0x19, 0x00,                    //   Usage Minimum (0)
      0x29, 0x65,                    //   Usage Maximum (0x65)
      0x05, 0x07,                    //   Usage Page (Keyboard)
      0x15, 0x00,                    //   Logical Minimum (0)
      0x25, 0x65,                    //   Logical Maximum (0x65)
      0x75, 0x08,                    //   Report Size (8)
      0x95, 0x02,                    //   Report Count (2)
      0x81, 0x00,                    //   Input (Data, Array)
      0x0B, 0x05, 0x00, 0x01, 0x00,  //   Usage (Generic Desktop: 0x05), extended: keeps its page
      0x0B, 0x01, 0x00, 0x09, 0x00,  //   Usage (Button 1), extended
      0x75, 0x01,                    //   Report Size (1)
      0x95, 0x02,                    //   Report Count (2)
      0x25, 0x01,                    //   Logical Maximum (1)
      0x81, 0x02,                    //   Input (Data, Variable)
      0xC0,                          // End Collection
  };
  auto c = Parse(d);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].usage_page, 0x01);
  EXPECT_EQ(c[0].usage, 0x06);
  std::vector<uint16_t> usages;
  const uint8_t keys[] = {0, 0x04, 0x2C, 0};  // A and Space
  EXPECT_EQ(c[0].GetUsages(ReportType::kInput, 0x07, keys, &usages), Status::kSuccess);
  EXPECT_EQ(usages, (std::vector<uint16_t>{0x04, 0x2C}));
  EXPECT_EQ(c[0].MaxUsageListLength(ReportType::kInput, 0x07), 2u);
  ASSERT_EQ(c[0].button_caps[0].size(), 3u);
  EXPECT_EQ(c[0].button_caps[0][1].usage_page, 0x01);
  EXPECT_EQ(c[0].button_caps[0][1].usage_min, 0x05);
}

// An unsigned maximum written in one byte (0xFF with a minimum of 0) reads as 255: the
// maximum item is read again, whichever of the two items came last.
TEST(ReportDescriptor, OneByteMaximumReadsUnsignedFromTheMaximumItem) {
  const std::vector<uint8_t> d = {
      0x06, 0x00, 0xFF,  // Usage Page (vendor 0xFF00)
      0x09, 0x01,        // Usage (1)
      0xA1, 0x01,        // Collection (Application)
      0x75, 0x08,        //   Report Size (8)
      0x95, 0x01,        //   Report Count (1)
      0x15, 0x81,        //   Logical Minimum (-127)
      0x25, 0xFF,        //   Logical Maximum (-1)
      0x09, 0x30,        //   Usage (0x30)
      0x81, 0x02,        //   Input (Data, Variable)
      0x15, 0x00,        //   Logical Minimum (0): the maximum 0xFF now reads 255
      0x09, 0x31,        //   Usage (0x31)
      0x81, 0x02,        //   Input (Data, Variable)
      0x25, 0xFF,        //   Logical Maximum (0xFF), after a minimum of 0
      0x09, 0x32,        //   Usage (0x32)
      0x81, 0x02,        //   Input (Data, Variable)
      0xC0,              // End Collection
  };
  auto c = Parse(d);
  ASSERT_EQ(c.size(), 1u);
  const auto& caps = c[0].value_caps[0];
  ASSERT_EQ(caps.size(), 3u);
  EXPECT_EQ(caps[0].logical_min, -127);
  EXPECT_EQ(caps[0].logical_max, -1);
  EXPECT_EQ(caps[1].logical_min, 0);
  EXPECT_EQ(caps[1].logical_max, 255);
  EXPECT_EQ(caps[2].logical_max, 255);
}

}  // namespace
}  // namespace kavulo::hid
