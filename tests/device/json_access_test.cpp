#include "device/json_access.h"

#include <gtest/gtest.h>

#include <string>

namespace kavulo {
namespace {

Json::Value Parse(const std::string& text) {
  Json::Value v;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, v)) << text;
  return v;
}

TEST(JsonAccessTest, NumbersReadAcrossTypesAndRangesElseDefault) {
  const Json::Value doc = Parse(R"({
    "i": -7, "u": 4294967295, "big": 9223372036854775807, "r": 2.9, "neg_r": -2.9, "t": true, "f": false,
    "s": "12", "n": null, "o": {"x": 1}, "a": [1], "huge_r": 1e300
  })");
  struct Case {
    const char* key;
    int as_int;
    unsigned as_uint;
    bool as_bool;
    double as_double;
  } cases[] = {
      // key, int (default -1), unsigned (default 99), bool, double (default -5)
      {"i", -7, 99u, true, -7.0},
      {"u", -1, 4294967295u, true, 4294967295.0},
      {"big", -1, 99u, true, 9223372036854775807.0},
      {"r", 2, 2u, true, 2.9},
      {"neg_r", -2, 99u, true, -2.9},
      {"t", 1, 1u, true, 1.0},
      {"f", 0, 0u, false, 0.0},
      {"s", -1, 99u, false, -5.0},
      {"n", -1, 99u, false, -5.0},
      {"o", -1, 99u, false, -5.0},
      {"a", -1, 99u, false, -5.0},
      {"huge_r", -1, 99u, true, 1e300},
      {"absent", -1, 99u, false, -5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(JsonInt(doc, c.key, -1), c.as_int);
    EXPECT_EQ(JsonUInt(doc, c.key, 99u), c.as_uint);
    EXPECT_EQ(JsonBool(doc, c.key), c.as_bool);
    EXPECT_DOUBLE_EQ(JsonDouble(doc, c.key, -5.0), c.as_double);
  }
  EXPECT_EQ(JsonInt64(doc, "big"), 9223372036854775807LL);
  EXPECT_EQ(JsonInt64(doc, "huge_r", 3), 3);
  EXPECT_EQ(JsonInt(doc, "absent"), 0);
  EXPECT_TRUE(JsonBool(doc, "absent", true));
}

TEST(JsonAccessTest, TextsOnlyFromStrings) {
  const Json::Value doc = Parse(R"({"s": "宏", "e": "", "n": 5, "z": null, "o": {}})");
  EXPECT_EQ(JsonString(doc, "s"), "宏");
  EXPECT_EQ(JsonString(doc, "e", "def"), "");
  EXPECT_EQ(JsonString(doc, "n"), "");
  EXPECT_EQ(JsonString(doc, "z", "def"), "def");
  EXPECT_EQ(JsonString(doc, "o"), "");
  Json::Value with_zero(std::string("a\0b", 3));
  EXPECT_EQ(JsonToString(with_zero), std::string("a\0b", 3));
}

TEST(JsonAccessTest, NonObjectsAndWrongContainersReadAsNullWithoutThrowing) {
  const Json::Value doc = Parse(R"({"obj": {"k": 1}, "arr": [10, {"k": 2}], "num": 3, "str": "x"})");
  for (const Json::Value& holder : {doc["arr"], doc["num"], doc["str"], Json::Value()}) {
    EXPECT_NO_THROW({
      EXPECT_TRUE(JsonGet(holder, "k").isNull());
      EXPECT_EQ(JsonInt(holder, "k", 5), 5);
      EXPECT_EQ(JsonString(holder, "k"), "");
    });
  }
  EXPECT_TRUE(JsonMember(doc, "obj").isObject());
  EXPECT_TRUE(JsonMember(doc, "arr").isNull());
  EXPECT_TRUE(JsonMember(doc, "num").isNull());
  EXPECT_TRUE(JsonArray(doc, "arr").isArray());
  EXPECT_TRUE(JsonArray(doc, "obj").isNull());
  EXPECT_EQ(JsonToInt(JsonAt(JsonArray(doc, "arr"), 0)), 10);
  EXPECT_EQ(JsonInt(JsonAt(doc["arr"], 1), "k"), 2);
  EXPECT_TRUE(JsonAt(doc["arr"], 2).isNull());
  EXPECT_TRUE(JsonAt(doc["arr"], static_cast<size_t>(-1)).isNull());
  EXPECT_TRUE(JsonAt(doc["obj"], 0).isNull());
  EXPECT_TRUE(JsonAt(doc["num"], 0).isNull());
  // Chained reads through missing levels stay null.
  EXPECT_EQ(JsonInt(JsonAt(JsonArray(JsonMember(doc, "nothing"), "arr"), 3), "k", 7), 7);
  // Keys are exact, and a key holding a zero byte is not cut short.
  EXPECT_TRUE(JsonGet(doc, "OBJ").isNull());
  EXPECT_TRUE(JsonGet(doc, std::string_view("obj\0x", 5)).isNull());
}

}  // namespace
}  // namespace kavulo
