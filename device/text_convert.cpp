#include "device/text_convert.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/core/clock.h"
#include "platform/core/utf8.h"

namespace kavulo {
namespace {

std::string SanitizeUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) AppendUtf8(out, DecodeUtf8(s, i));
  return out;
}

std::string_view UpToZero(const std::string& s) { return std::string_view(s.c_str(), std::strlen(s.c_str())); }

std::unique_ptr<char[]> NewZeroed(size_t size) {
  std::unique_ptr<char[]> out(new (std::nothrow) char[size]);
  if (out) std::memset(out.get(), 0, size);
  return out;
}

}  // namespace

std::u16string Utf8ToCString(const char* utf8) {
  if (!utf8) return {};
  std::string_view s(utf8);
  try {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
      char32_t cp = DecodeUtf8(s, i);
      if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      } else {
        out += static_cast<char16_t>(cp);
      }
    }
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

DuiLib::CDuiString Utf8ToDuiString(const std::string& utf8) { return DuiLib::CDuiString(SanitizeUtf8(UpToZero(utf8))); }

std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size() * 3);
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
        ++i;
      } else {
        c = kReplacementCharacter;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacementCharacter;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string WideToUtf8(const DuiLib::CDuiString& text) { return SanitizeUtf8(UpToZero(text.str())); }

std::unique_ptr<char[]> WideToAnsi(const char16_t* wide) {
  if (!wide) return nullptr;
  try {
    std::string bytes = WideToUtf8(std::u16string_view(wide));
    std::unique_ptr<char[]> out = NewZeroed(bytes.size() + 2);
    if (out) std::memcpy(out.get(), bytes.data(), bytes.size());
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<char[]> WideToOem(std::u16string_view wide) {
  try {
    std::string bytes = WideToUtf8(wide);
    std::unique_ptr<char[]> out = NewZeroed(bytes.size() + 1);
    if (out) std::memcpy(out.get(), bytes.data(), bytes.size());
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void RemoveChar(char* text, char c) {
  if (!text) return;
  char* out = text;
  for (char* p = text; *p; ++p)
    if (*p != c) *out++ = *p;
  *out = '\0';
}

std::string ToHex8(uint32_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = digits[value & 15];
  return out;
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

int ReadDecimal(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string FormatTimestamp() {
  LocalTime t = GetClock().Now();
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%d_%02d_%02d_%02d_%02d_%02d_%03d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  return buffer;
}

}  // namespace kavulo
