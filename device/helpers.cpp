#include "device/helpers.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "device/macro_files.h"
#include "device/macro_image.h"
#include "platform/core/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/list.h"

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

int ReadDecimal(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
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

bool SplitIndexedName(std::string_view name, std::string& prefix, int& index) {
  size_t at = name.rfind('_');
  if (at == std::string_view::npos) return false;
  prefix.assign(name.substr(0, at + 1));
  index = ReadDecimal(name.substr(at + 1));
  return true;
}

bool SplitIndexedName(const DuiLib::CDuiString& name, DuiLib::CDuiString& prefix, int& index) {
  std::string p;
  if (!SplitIndexedName(std::string_view(name.str()), p, index)) return false;
  prefix = DuiLib::CDuiString(std::move(p));
  return true;
}

uint16_t ParseVid(std::string_view path) { return ParseHexAfter(path, "vid_"); }
uint16_t ParsePid(std::string_view path) { return ParseHexAfter(path, "pid_"); }
uint16_t ParseInterface(std::string_view path) { return ParseHexAfter(path, "&mi_"); }
uint16_t ParseCollection(std::string_view path) { return ParseHexAfter(path, "&col"); }

bool ParseMacroImageEvent(const Json::Value& event, uint8_t out[4]) {
  const MacroImageEvent bytes = ToImageEvent(ReadMacroEvent(event));
  std::copy(bytes.begin(), bytes.end(), out);
  return event.isObject();
}

bool ParseLedEffectList(const Json::Value& list, std::span<LedEffectEntry> entries, size_t count) {
  const size_t n = count < entries.size() ? count : entries.size();
  for (size_t i = 0; i < n; ++i) {
    LedEffectEntry& e = entries[i];
    const Json::Value& element = JsonAt(list, i);
    if (!element.isObject()) {
      e.kind = e.brightness = e.speed = e.direction = e.colour_cycle = e.red = e.green = e.blue = 0;
      e.enabled = 0;
      continue;
    }
    const auto byte = [&](const char* key) { return static_cast<uint8_t>(JsonInt(element, key) & 0xFF); };
    e.enabled = 1;
    e.kind = byte("LEDREGMode");
    e.brightness = byte("LEDBrightness");
    e.speed = byte("LEDSpeed");
    e.direction = JsonBool(element, "LEDDirection") ? 1 : 0;
    e.colour_cycle = JsonBool(element, "LEDMultiColor") ? 1 : 0;
    e.red = byte("red");
    e.green = byte("green");
    e.blue = byte("blue");
  }
  return count <= entries.size();
}

DuiLib::CContainerUI* KeyInfoRow(DuiLib::CListUI& list, int index, uint32_t value_colour) {
  while (list.GetCount() <= index) {
    auto* row = new DuiLib::CListContainerElementUI;
    row->SetFixedHeight(25);
    auto* name = new DuiLib::CLabelUI;
    name->SetFixedWidth(200);
    name->SetTextColor(0xFFFFFFFF);
    auto* value = new DuiLib::CLabelUI;
    value->SetFixedWidth(180);
    value->SetTextColor(value_colour);
    value->SetTextStyle(value->GetTextStyle() | 0x8000);  // end ellipsis
    row->Add(name);
    row->Add(value);
    row->SetVisible(false);
    row->SetEnabled(false);
    list.Add(row);
  }
  auto* row = dynamic_cast<DuiLib::CContainerUI*>(list.GetItemAt(index));
  return row && row->GetCount() >= 2 ? row : nullptr;
}

}  // namespace kavulo
