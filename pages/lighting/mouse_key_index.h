#pragma once
// Where the mouse's keys sit in its key map: for each default mouse key function the position in
// the key map read from the mouse that holds it. The on-board profile writer and the key pages
// use it.
#include <array>
#include <cstdint>
#include <span>

namespace kavulo {

inline constexpr size_t kMouseKeyCodeCount = 20;
inline constexpr int kNoMouseKeyPosition = 126;
// The default function {type, parameter 1, parameter 2} of each mouse key; rows 10..19 are empty.
extern const std::array<std::array<uint8_t, 3>, kMouseKeyCodeCount> MouseKeyCodes;

using MouseKeyMapIndexTable = std::array<int, kMouseKeyCodeCount>;
// kNoMouseKeyPosition everywhere: the index before any key map was read.
MouseKeyMapIndexTable EmptyMouseKeyMapIndex();

// For each row of MouseKeyCodes, the first of positions 0 .. key_count − 1 of `key_map` (three
// bytes each) holding the row's function; a row no position holds keeps its entry. Positions
// past the end of the map are not read.
void IndexMouseKeyMap(std::span<const uint8_t> key_map, int key_count, MouseKeyMapIndexTable& index);

}  // namespace kavulo
