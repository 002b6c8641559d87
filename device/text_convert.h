#pragma once
// Text conversions. Text is UTF-8 throughout the program; "wide" text is UTF-16 in a
// std::u16string, and the ANSI and OEM code pages are UTF-8 here. Malformed input never fails a
// conversion: every malformed sequence becomes U+FFFD.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/dui_string.h"

namespace kavulo {

// UTF-8 up to the first zero byte, as the UI string type (malformed bytes replaced).
DuiLib::CDuiString Utf8ToDuiString(const std::string& utf8);
// Zero-terminated UTF-8 to wide text; null input or exhausted memory gives an empty string.
std::u16string Utf8ToCString(const char* utf8);
// Wide text to UTF-8; unpaired surrogates become U+FFFD.
std::string WideToUtf8(std::u16string_view wide);
// Text of the UI string type back to plain UTF-8 for storing (malformed bytes replaced).
std::string WideToUtf8(const DuiLib::CDuiString& text);
// Zero-terminated wide text to a new zero-terminated array in the ANSI code page: the converted
// bytes plus two zero bytes. Null input or exhausted memory gives null.
std::unique_ptr<char[]> WideToAnsi(const char16_t* wide);
// Wide text to a new zero-terminated array in the OEM code page: the converted bytes plus one
// zero byte; null only when memory is exhausted.
std::unique_ptr<char[]> WideToOem(std::u16string_view wide);
// Removes every occurrence of c from the zero-terminated text in place, keeping the order of
// the rest. Null text is left alone.
void RemoveChar(char* text, char c);
// Exactly eight upper-case hex digits, most significant first.
std::string ToHex8(uint32_t value);
// A decimal number as atoi reads it (blanks, sign, digits; text that is no number gives 0),
// saturated instead of overflowing.
int ReadDecimal(std::string_view s);
// Local time as "2019_07_05_09_03_08_042": the Guid of new macros and light effects and the base
// name of their files.
std::string FormatTimestamp();

}  // namespace kavulo
