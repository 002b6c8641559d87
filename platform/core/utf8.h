#pragma once
// UTF-8 code points: the text codec every layer shares.
#include <string>
#include <string_view>

namespace kavulo {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point at s[i], advancing i. A malformed sequence yields U+FFFD and consumes
// its longest valid-looking prefix (at least one byte), so decoding always progresses.
char32_t DecodeUtf8(std::string_view s, size_t& i);
// Appends the UTF-8 form of a code point; values past U+10FFFF append nothing.
void AppendUtf8(std::string& out, char32_t cp);
// Whether every byte sequence is well-formed UTF-8 (a real U+FFFD counts as valid).
bool IsValidUtf8(std::string_view text);

}  // namespace kavulo
