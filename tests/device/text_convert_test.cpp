#include "device/text_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kavulo {
namespace {

const std::string kChinese = "宏录制 设置";     // CJK, three bytes each
const std::string kThai = "ภาษาไทย ทดสอบ";      // Thai, combining marks included
const std::string kEmoji = "\xF0\x9F\x8E\xAE";  // outside the BMP: a surrogate pair

TEST(TextConvertTest, ValidTextRoundTripsThroughWideText) {
  for (const std::string& text : {kChinese, kThai, kEmoji, std::string("plain ASCII"), std::string()}) {
    SCOPED_TRACE(text);
    std::u16string wide = Utf8ToCString(text.c_str());
    EXPECT_EQ(WideToUtf8(wide), text);
    EXPECT_EQ(Utf8ToDuiString(text).str(), text);
    EXPECT_EQ(WideToUtf8(DuiLib::CDuiString(text)), text);
  }
  EXPECT_EQ(Utf8ToCString(kChinese.c_str()), u"宏录制 设置");
  EXPECT_EQ(Utf8ToCString(kThai.c_str()), u"ภาษาไทย ทดสอบ");
  EXPECT_EQ(Utf8ToCString(kEmoji.c_str()), std::u16string(u"\xD83C\xDFAE"));
  EXPECT_EQ(Utf8ToCString(nullptr), u"");
}

TEST(TextConvertTest, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
  } cases[] = {
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"cut CJK at end", "\xE5\xAE", u"\uFFFD"},
      {"cut CJK before ASCII",
       "\xE5\xAE"
       "A",
       u"\uFFFDA"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF\xFE", u"\uFFFD\uFFFD"},
      {"cut Thai then Thai",
       "\xE0\xB8"
       "\xE0\xB8\xA0",
       u"\uFFFD\u0E20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string wide = Utf8ToCString(c.in.c_str());
    EXPECT_EQ(wide, c.out);
    // The UI string and the stored text get the same repaired text, valid UTF-8 both.
    EXPECT_EQ(Utf8ToDuiString(c.in).str(), WideToUtf8(c.out));
    EXPECT_EQ(WideToUtf8(DuiLib::CDuiString(c.in)), WideToUtf8(c.out));
  }
}

TEST(TextConvertTest, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(WideToUtf8(std::u16string(u"a\xD800z")), "a\xEF\xBF\xBDz");
  EXPECT_EQ(WideToUtf8(std::u16string(u"\xDC00")), "\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(std::u16string(u"\xD83C")), "\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(std::u16string(u"\xD83C\xDFAE")), kEmoji);
}

TEST(TextConvertTest, TextStopsAtTheFirstZeroByte) {
  EXPECT_EQ(Utf8ToDuiString(std::string("ab\0cd", 5)).str(), "ab");
  EXPECT_EQ(WideToUtf8(DuiLib::CDuiString(std::string("ab\0cd", 5))), "ab");
}

TEST(TextConvertTest, AnsiAndOemArraysAreZeroTerminated) {
  EXPECT_TRUE(WideToAnsi(nullptr) == nullptr);
  std::u16string wide = u"宏 ภาษา";
  std::string utf8 = WideToUtf8(wide);
  auto ansi = WideToAnsi(wide.c_str());
  ASSERT_TRUE(ansi != nullptr);
  EXPECT_EQ(std::memcmp(ansi.get(), utf8.data(), utf8.size()), 0);
  EXPECT_EQ(ansi[utf8.size()], '\0');
  EXPECT_EQ(ansi[utf8.size() + 1], '\0');
  auto oem = WideToOem(wide);
  ASSERT_TRUE(oem != nullptr);
  EXPECT_STREQ(oem.get(), utf8.c_str());
  auto empty = WideToOem(u"");
  ASSERT_TRUE(empty != nullptr);
  EXPECT_STREQ(empty.get(), "");
}

TEST(TextConvertTest, RemoveCharKeepsTheOrderOfTheRest) {
  struct Case {
    const char* in;
    char c;
    const char* out;
  } cases[] = {{"a-b--c-", '-', "abc"}, {"---", '-', ""}, {"abc", 'x', "abc"}, {"", 'a', ""}, {"宏-宏", '-', "宏宏"}};
  for (const Case& c : cases) {
    std::string buffer = c.in;
    RemoveChar(buffer.data(), c.c);
    EXPECT_STREQ(buffer.c_str(), c.out) << c.in;
  }
  RemoveChar(nullptr, 'a');
}

TEST(TextConvertTest, ToHex8GivesEightUpperCaseDigits) {
  EXPECT_EQ(ToHex8(255), "000000FF");
  EXPECT_EQ(ToHex8(0), "00000000");
  EXPECT_EQ(ToHex8(0xFF0099FF), "FF0099FF");
  EXPECT_EQ(ToHex8(0xABCDEF12), "ABCDEF12");
}

}  // namespace
}  // namespace kavulo
