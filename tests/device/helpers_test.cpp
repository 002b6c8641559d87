#include "device/device_identity.h"
#include "device/device_path.h"
#include "device/macro_image.h"
#include "device/page_controls.h"
#include "device/profile_data.h"
#include "device/profile_records.h"
#include "device/text_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

TEST(DevicePathTest, PartsAreReadAsHexBehindTheirMarkers) {
  struct Case {
    const char* path;
    uint16_t vid, pid, interface, collection;
  } cases[] = {
      {R"(\\?\hid#vid_1a2B&pid_00ff&mi_01&col04#8&2a3c&0&0003#{4d1e55b2-f16f-11cf-88cb-001111000030})", 0x1A2B, 0xFF, 1,
       4},
      {"/dev/hidraw3:VID_DC5A&PID_2101&MI_01&COL01", 0xDC5A, 0x2101, 1, 1},   // upper-case markers
      {"Vid_dc5a&pId_6070&Mi_02&cOl03", 0xDC5A, 0x6070, 2, 3},                // mixed case
      {"vid_dc5a&pid_2501&col02", 0xDC5A, 0x2501, 0, 2},                      // no "&mi_"
      {"virtual&mi_01&col04", 0, 0, 1, 4},                                    // no ids: the virtual device
      {"vid_&pid_zz&mi_&col", 0, 0, 0, 0},                                    // markers without digits
      {"vid_12g4&pid_7#x&mi_0a&col1f}", 0x12, 0x7, 0x0A, 0x1F},               // digits end at non-hex
      {"vid_123456&pid_fffff&mi_10000&col1ffff", 0x3456, 0xFFFF, 0, 0xFFFF},  // low 16 bits kept
      {"vid_0x1f&pid_ 2b&mi_-1&col+4", 0x1F, 0x2B, 0xFFFF, 4},                // read as %x reads
      {"mi_01&col04", 0, 0, 0, 4},                                            // "&mi_" needs its '&'
      {"", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ParseVid(c.path), c.vid);
    EXPECT_EQ(ParsePid(c.path), c.pid);
    EXPECT_EQ(ParseInterface(c.path), c.interface);
    EXPECT_EQ(ParseCollection(c.path), c.collection);
  }
}

TEST(SplitIndexedNameTest, SplitsAtTheLastUnderscore) {
  struct Case {
    const char* name;
    bool ok;
    const char* prefix;
    int index;
  } cases[] = {
      {"light_12", true, "light_", 12},
      {"DPI_color_check_2", true, "DPI_color_check_", 2},
      {"logo", false, "unchanged", -5},
      {"key_", true, "key_", 0},
      {"key_x", true, "key_", 0},
      {"key_7x", true, "key_", 7},
      {"check_function_ 3", true, "check_function_", 3},
      {"krevoms_dkey_0_7", true, "krevoms_dkey_0_", 7},
      {"key_-4", true, "key_", -4},
      {"key_99999999999", true, "key_", 2147483647},
      {"_5", true, "_", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string prefix = "unchanged";
    int index = -5;
    EXPECT_EQ(SplitIndexedName(c.name, prefix, index), c.ok);
    EXPECT_EQ(prefix, c.prefix);
    EXPECT_EQ(index, c.index);

    DuiLib::CDuiString ui_prefix("unchanged");
    int ui_index = -5;
    EXPECT_EQ(SplitIndexedName(DuiLib::CDuiString(c.name), ui_prefix, ui_index), c.ok);
    EXPECT_EQ(ui_prefix.str(), c.prefix);
    EXPECT_EQ(ui_index, c.index);
  }
}

std::string HexDumpOf(const uint8_t (&bytes)[4]) { return HexDump(bytes, 4); }

struct MacroCase {
  const char* name;
  const char* json;
  uint8_t bytes[4];
};

TEST(MacroImageEventTest, EventsBecomeFourBytes) {
  const MacroCase cases[] = {
      {"press", R"({"Action": "down", "Button": 65, "Delay": "300", "Type": 1})", {0x2C, 0x01, 0x81, 0x41}},
      {"release", R"({"Action": "up", "Button": 65, "Delay": "300", "Type": 1})", {0x2C, 0x01, 0x01, 0x41}},
      {"other action text", R"({"Action": "Down", "Button": 4, "Delay": "0", "Type": 10})", {0, 0, 0x0A, 4}},
      {"action not a text", R"({"Action": 1, "Button": 4, "Delay": "5", "Type": 9})", {5, 0, 0x09, 4}},
      {"long delay is capped at 65535 ms",
       R"({"Action": "up", "Button": 1, "Delay": "70000", "Type": 1})",
       {0xFF, 0xFF, 0x01, 1}},
      {"delay of 65535 ms", R"({"Delay": "65535"})", {0xFF, 0xFF, 0, 0}},
      {"negative delay is none", R"({"Delay": "-1"})", {0, 0, 0, 0}},
      {"negative number delay is none", R"({"Delay": -70000})", {0, 0, 0, 0}},
      {"large number delay", R"({"Delay": 65536})", {0xFF, 0xFF, 0, 0}},
      {"delay with trailing text", R"({"Action": "down", "Button": 2, "Delay": "12ms", "Type": 1})", {12, 0, 0x81, 2}},
      {"delay not a number", R"({"Action": "down", "Button": 2, "Delay": "abc", "Type": 1})", {0, 0, 0x81, 2}},
      {"delay as a number", R"({"Action": "down", "Button": 2, "Delay": 300, "Type": 1})", {0x2C, 0x01, 0x81, 2}},
      {"delay overflowing int", R"({"Delay": "99999999999"})", {0xFF, 0xFF, 0, 0}},
      {"button and type as texts", R"({"Action": "down", "Button": "65", "Delay": "1", "Type": "1"})", {1, 0, 0x80, 0}},
      {"button past one byte", R"({"Action": "up", "Button": 321, "Delay": "1", "Type": 1})", {1, 0, 0x01, 0x41}},
      {"large type is no press", R"({"Action": "up", "Button": 1, "Delay": "1", "Type": 129})", {1, 0, 0x01, 1}},
      {"members of wrong kinds", R"({"Action": [], "Button": {}, "Delay": [1], "Type": null})", {0, 0, 0, 0}},
      {"empty object", R"({})", {0, 0, 0, 0}},
  };
  for (const MacroCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value event;
    ASSERT_TRUE(Json::Reader().parse(c.json, event));
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(ParseMacroImageEvent(event, out));
    EXPECT_EQ(HexDumpOf(out), HexDumpOf(c.bytes));
  }
}

TEST(MacroImageEventTest, NonObjectsGiveZeroBytesAndFalse) {
  for (const char* json : {"[1, 2]", "\"down\"", "7", "null"}) {
    SCOPED_TRACE(json);
    Json::Value event;
    ASSERT_TRUE(Json::Reader().parse(json, event));
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_NO_THROW(EXPECT_FALSE(ParseMacroImageEvent(event, out)));
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
  }
}

TEST(LedEffectListTest, ElementsFillEntriesAndGapsDisableThem) {
  Json::Value list;
  ASSERT_TRUE(Json::Reader().parse(R"([
    {"LEDREGMode": 3, "LEDBrightness": 4, "LEDSpeed": 2, "LEDDirection": 5, "LEDMultiColor": 0,
     "red": 255, "green": 256, "blue": -1},
    null,
    {"LEDREGMode": "3", "LEDDirection": true, "LEDMultiColor": 1.0},
    7
  ])",
                                   list));
  std::vector<LedEffectEntry> entries(6);
  for (auto& e : entries) e = {9, 9, 9, 9, 9, 9, 9, 9, 0xA8, 0xA9, 9};
  EXPECT_TRUE(ParseLedEffectList(list, entries, 5));

  const LedEffectEntry& a = entries[0];
  EXPECT_EQ(a.enabled, 1);
  EXPECT_EQ(a.kind, 3);
  EXPECT_EQ(a.brightness, 4);
  EXPECT_EQ(a.speed, 2);
  EXPECT_EQ(a.direction, 1);  // read as bool
  EXPECT_EQ(a.colour_cycle, 0);
  EXPECT_EQ(a.red, 255);
  EXPECT_EQ(a.green, 0);  // low byte
  EXPECT_EQ(a.blue, 255);
  EXPECT_EQ(entries[2].enabled, 1);
  EXPECT_EQ(entries[2].kind, 0);  // a text is no number
  EXPECT_EQ(entries[2].direction, 1);
  EXPECT_EQ(entries[2].colour_cycle, 1);
  for (size_t i : {1u, 3u, 4u}) {  // null, no object, past the end of the array
    SCOPED_TRACE(i);
    const LedEffectEntry& e = entries[i];
    EXPECT_EQ(e.enabled, 0);
    EXPECT_EQ(e.kind | e.brightness | e.speed | e.direction | e.colour_cycle | e.red | e.green | e.blue, 0);
  }
  for (size_t i = 0; i < 5; ++i) {  // bytes 8 and 9 are never touched
    EXPECT_EQ(entries[i].unused8, 0xA8);
    EXPECT_EQ(entries[i].unused9, 0xA9);
  }
  EXPECT_EQ(entries[5].kind, 9);  // beyond the count

  // More asked for than the list holds: fills what fits and says so.
  std::vector<LedEffectEntry> two(2);
  EXPECT_FALSE(ParseLedEffectList(list, two, 4));
  EXPECT_EQ(two[0].enabled, 1);
  EXPECT_TRUE(ParseLedEffectList(Json::Value("not a list"), two, 2));
  EXPECT_EQ(two[0].enabled, 0);
}

TEST(TimestampTest, FieldsArePaddedFromTheInjectedClock) {
  ManualClock clock({2019, 7, 5, 9, 3, 8, 42});
  SetClock(&clock);
  EXPECT_EQ(FormatTimestamp(), "2019_07_05_09_03_08_042");
  clock.SetLocalTime({2026, 12, 31, 23, 59, 59, 999});
  EXPECT_EQ(FormatTimestamp(), "2026_12_31_23_59_59_999");
  clock.SetLocalTime({2000, 1, 1, 0, 0, 0, 0});
  EXPECT_EQ(FormatTimestamp(), "2000_01_01_00_00_00_000");
  SetClock(nullptr);
}

TEST(DeviceIdentityTest, EqualityIgnoresPresenceLinksAndPath) {
  DeviceIdentity a;
  a.vendor_id = 0xDC5A;
  a.product_id = 0x2101;
  a.interface = 1;
  a.collection = 1;
  a.device_type = DeviceTypeMouse;
  a.sub_type = kSubTypeModelCommand;
  a.usage_page = 0xFF00;
  a.usage = 1;
  DeviceIdentity b = a;
  b.present = 1;
  b.link_flag = 1;
  b.linked_row = 12;
  b.path = "vid_dc5a&pid_2101&mi_01&col01";
  EXPECT_TRUE(DeviceIdentityEquals(a, b));
  uint16_t DeviceIdentity::*const compared[] = {&DeviceIdentity::vendor_id,   &DeviceIdentity::product_id,
                                                &DeviceIdentity::interface,   &DeviceIdentity::collection,
                                                &DeviceIdentity::device_type, &DeviceIdentity::sub_type,
                                                &DeviceIdentity::usage_page,  &DeviceIdentity::usage};
  for (auto field : compared) {
    DeviceIdentity c = b;
    ++(c.*field);
    EXPECT_FALSE(DeviceIdentityEquals(a, c));
  }
}

}  // namespace
}  // namespace kavulo
