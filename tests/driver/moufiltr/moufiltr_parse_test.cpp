#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "driver/moufiltr/moufiltr.h"

namespace {

struct IdCase {
  const char16_t* list;  // the hardware-id list, ids separated by '|'
  uint32_t bus, vid, pid;
  uint16_t rev;
};

DeviceKey ParseList(const char16_t* list) {
  uint16_t buffer[256] = {};  // zero-filled, as the property is read
  size_t i = 0;
  for (const char16_t* c = list; *c != 0; ++c) buffer[i++] = *c == u'|' ? 0 : static_cast<uint16_t>(*c);
  DeviceKey key;
  std::memset(&key, 0xCC, sizeof key);
  MfCoreParseHardwareId(buffer, 256, &key);
  return key;
}

TEST(MouFiltrParse, HardwareIdTable) {
  const IdCase cases[] = {
      {u"HID\\VID_12AB&PID_34CD&REV_0102&Col03", 2, 0x12AB, 0x34CD, 0x0102},
      {u"hid\\vid_12ab&pid_34cd&rev_0102", 2, 0x12AB, 0x34CD, 0x0102},
      {u"Usb\\VID_046D&PID_C077&REV_7200", 1, 0x046D, 0xC077, 0x7200},
      {u"HID\\VID_04G1&PID_zz01&REV_0-0F", 2, 0x0401, 0x0001, 0x000F},  // non-hex digits count as 0
      {u"ACPI\\PNP0F13|*PNP0F13", 0xFFFFFFFF, 0, 0, 0},
      {u"HI", 0xFFFFFFFF, 0, 0, 0},
      {u"", 0xFFFFFFFF, 0, 0, 0},
      // Short ids: positions past the first id read as zero, never from the next id.
      {u"HID\\VID_1234&PID_5678|HID\\VID_9999&PID_9999&REV_9999", 2, 0x1234, 0x5678, 0},
      {u"USB\\VID_12|USB\\VID_ABCD&PID_ABCD&REV_ABCD", 1, 0x1200, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list, c.list + std::char_traits<char16_t>::length(c.list)).c_str());
    DeviceKey key = ParseList(c.list);
    EXPECT_EQ(key.bus, c.bus);
    EXPECT_EQ(key.VID, c.vid);
    EXPECT_EQ(key.PID, c.pid);
    EXPECT_EQ(key.REV, c.rev);
    EXPECT_EQ(key.range, 0);
  }
}

TEST(MouFiltrParse, ParseHex4DigitsMostSignificantFirst) {
  const uint16_t digits[4] = {'f', 'A', '9', 'x'};
  EXPECT_EQ(moufiltr::ParseHex4(digits), 0xFA90);
}

TEST(MouFiltrKeys, MatchingTable) {
  struct Case {
    DeviceKey concrete, node;
    bool match;
  };
  const Case cases[] = {
      {{2, 0x1A2B, 0x3C4D, 0x0100, 0}, {2, 0x1A2B, 0x3C4D, 0x0100, 0}, true},
      {{2, 0x1A2B, 0x3C4D, 0x00FF, 0}, {2, 0x1A2B, 0x3C4D, 0x0100, 5}, false},
      {{2, 0x1A2B, 0x3C4D, 0x0105, 0}, {2, 0x1A2B, 0x3C4D, 0x0100, 5}, true},
      {{2, 0x1A2B, 0x3C4D, 0x0106, 0}, {2, 0x1A2B, 0x3C4D, 0x0100, 5}, false},
      // The covered range does not wrap at 16 bits.
      {{2, 1, 1, 0xFFFF, 0}, {2, 1, 1, 0xFFF0, 0x20}, true},
      {{2, 1, 1, 0x0005, 0}, {2, 1, 1, 0xFFF0, 0x20}, false},
      {{2, 1, 1, 0xFFFF, 0}, {2, 1, 1, 0xFFFF, 0xFFFF}, true},
      {{2, 1, 1, 0xFFFE, 0}, {2, 1, 1, 0xFFFF, 0xFFFF}, false},
      // The concrete key's own range is ignored.
      {{2, 1, 1, 5, 100}, {2, 1, 1, 10, 0}, false},
      {{1, 1, 1, 0, 0}, {2, 1, 1, 0, 0}, false},
      {{2, 2, 1, 0, 0}, {2, 1, 1, 0, 0}, false},
      {{2, 1, 2, 0, 0}, {2, 1, 1, 0, 0}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(moufiltr::DeviceKeyMatches(cases[i].concrete, cases[i].node), cases[i].match);
  }
  // Not symmetric: the node's range decides.
  DeviceKey device{2, 1, 1, 5, 0}, node{2, 1, 1, 0, 10};
  EXPECT_TRUE(moufiltr::DeviceKeyMatches(device, node));
  EXPECT_FALSE(moufiltr::DeviceKeyMatches(node, device));
}

}  // namespace
