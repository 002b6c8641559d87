#pragma once
// What the device pages do with their controls: numbered control names and the rows of a
// key-information list.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/dui_string.h"

namespace DuiLib {
class CContainerUI;
class CListUI;
}  // namespace DuiLib

namespace kavulo {

// Splits a numbered control name at its last '_': "light_12" gives "light_" and 12. No '_' gives
// false and leaves the outputs alone; a tail that is no number gives index 0.
bool SplitIndexedName(std::string_view name, std::string& prefix, int& index);
bool SplitIndexedName(const DuiLib::CDuiString& name, DuiLib::CDuiString& prefix, int& index);
// Row `index` of a key-information list: a key's name (white, 200 wide) and what it does (in
// `value_colour`, 180 wide, cut with an ellipsis); missing rows up to it are added hidden and
// disabled. nullptr when the row found is not such a row.
DuiLib::CContainerUI* KeyInfoRow(DuiLib::CListUI& list, int index, uint32_t value_colour);

}  // namespace kavulo
