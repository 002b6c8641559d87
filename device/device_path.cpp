#include "device/device_path.h"

namespace kavulo {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Hex number right behind the marker, read as "%x" reads it (blanks, sign, optional 0x), low 16
// bits kept.
uint16_t ParseHexAfter(std::string_view path, std::string_view marker) {
  if (path.size() < marker.size()) return 0;
  for (size_t at = 0; at + marker.size() <= path.size(); ++at) {
    size_t k = 0;
    while (k < marker.size() && Lower(path[at + k]) == marker[k]) ++k;
    if (k != marker.size()) continue;
    std::string_view s = path.substr(at + marker.size());
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i + 2 < s.size() && s[i] == '0' && Lower(s[i + 1]) == 'x' && HexDigit(s[i + 2]) >= 0) i += 2;
    uint32_t value = 0;
    bool any = false;
    for (; i < s.size() && HexDigit(s[i]) >= 0; ++i, any = true)
      value = ((value << 4) | static_cast<uint32_t>(HexDigit(s[i]))) & 0xFFFF;
    if (!any) return 0;
    return static_cast<uint16_t>(negative ? (0u - value) & 0xFFFF : value);
  }
  return 0;
}

}  // namespace

uint16_t ParseVid(std::string_view path) { return ParseHexAfter(path, "vid_"); }
uint16_t ParsePid(std::string_view path) { return ParseHexAfter(path, "pid_"); }
uint16_t ParseInterface(std::string_view path) { return ParseHexAfter(path, "&mi_"); }
uint16_t ParseCollection(std::string_view path) { return ParseHexAfter(path, "&col"); }

}  // namespace kavulo
