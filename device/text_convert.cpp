#include "device/text_convert.h"

#include <cstring>
#include <new>

namespace kavulo {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i], advancing i. A malformed sequence yields U+FFFD and consumes
// its longest valid-looking prefix (at least one byte), so decoding always progresses.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    ++i;
    return kReplacement;
  }
  size_t k = i + 1;
  for (int n = 0; n < extra; ++n, ++k) {
    unsigned char lower = n == 0 ? lo : 0x80, upper = n == 0 ? hi : 0xBF;
    if (k >= s.size() || byte(k) < lower || byte(k) > upper) {
      i = k;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  i = k;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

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
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacement;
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

}  // namespace kavulo
