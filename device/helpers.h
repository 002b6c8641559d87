#pragma once
// Small helpers used all over the program: files, texts, control names, device paths and stored
// records.
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "device/device_identity.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/profile_records.h"
#include "device/text_convert.h"
#include "platform/ui/dui_string.h"

namespace DuiLib {
class CContainerUI;
class CListUI;
}  // namespace DuiLib

namespace kavulo {

// Local time as "2019_07_05_09_03_08_042": the Guid of new macros and light effects and the base
// name of their files.
std::string FormatTimestamp();

// A decimal number as atoi reads it (blanks, sign, digits; text that is no number gives 0),
// saturated instead of overflowing.
int ReadDecimal(std::string_view s);

// Splits a numbered control name at its last '_': "light_12" gives "light_" and 12. No '_' gives
// false and leaves the outputs alone; a tail that is no number gives index 0.
bool SplitIndexedName(std::string_view name, std::string& prefix, int& index);
// Row `index` of a key-information list: a key's name (white, 200 wide) and what it does (in
// `value_colour`, 180 wide, cut with an ellipsis); missing rows up to it are added hidden and
// disabled. nullptr when the row found is not such a row.
DuiLib::CContainerUI* KeyInfoRow(DuiLib::CListUI& list, int index, uint32_t value_colour);
bool SplitIndexedName(const DuiLib::CDuiString& name, DuiLib::CDuiString& prefix, int& index);

// Parts of a HID device path ("...vid_1a2b&pid_00ff&mi_01&col04..."), markers found ignoring
// case; the hex number behind the marker, low 16 bits; 0 when the marker or the number is
// missing.
uint16_t ParseVid(std::string_view path);
uint16_t ParsePid(std::string_view path);
uint16_t ParseInterface(std::string_view path);
uint16_t ParseCollection(std::string_view path);

// One stored macro event {"Action", "Button", "Type", "Delay"} as the 4 bytes the device keeps:
// delay in ms (little-endian, 0..65535), type with bit 7 set for a press, button. False (and four zero bytes)
// when the event is no object.
bool ParseMacroImageEvent(const Json::Value& event, uint8_t out[4]);

// Fills entries[0..count) from the elements of a "LightList" array; an element that is missing,
// null or no object gives a disabled entry with bytes 0..7 zero. Bytes 8 and 9 are not touched.
// Entries beyond the span are never written; false when count exceeds it.
bool ParseLedEffectList(const Json::Value& list, std::span<LedEffectEntry> entries, size_t count);

}  // namespace kavulo
