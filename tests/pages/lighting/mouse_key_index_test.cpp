// Where the mouse's default key functions sit in the key map read from the mouse.
#include "pages/lighting/mouse_key_index.h"

#include <gtest/gtest.h>

#include <array>

namespace kavulo::test {
namespace {

void Put(std::array<uint8_t, 512>& map, int position, std::array<uint8_t, 3> code) {
  for (size_t i = 0; i < 3; ++i) map[static_cast<size_t>(3 * position) + i] = code[i];
}

TEST(MouseKeyMapIndex, FirstMatchingPositionWithinTheKeyCount) {
  std::array<uint8_t, 512> map;
  map.fill(0xEE);
  Put(map, 4, {16, 1, 0});    // left
  Put(map, 9, {16, 1, 0});    // left again: the first one counts
  Put(map, 2, {22, 144, 1});  // row 9
  Put(map, 6, {0, 0, 0});     // the empty function: rows 10..19
  Put(map, 12, {16, 2, 0});   // right, past the key count
  MouseKeyMapIndexTable index = EmptyMouseKeyMapIndex();
  IndexMouseKeyMap(map, 10, index);
  EXPECT_EQ(index[0], 4);
  EXPECT_EQ(index[9], 2);
  for (size_t row = 10; row < kMouseKeyCodeCount; ++row) EXPECT_EQ(index[row], 6) << row;
  EXPECT_EQ(index[1], kNoMouseKeyPosition);
  // A row that matches nothing keeps what it had.
  index[1] = 33;
  IndexMouseKeyMap(map, 10, index);
  EXPECT_EQ(index[1], 33);
  // A key count larger than the map reads no further than the map.
  IndexMouseKeyMap(map, 255, index);
  EXPECT_EQ(index[1], 12);
  IndexMouseKeyMap(std::span<const uint8_t>(map.data(), 5), 255, index);  // not one whole position more
  EXPECT_EQ(index[0], 4);
}

}  // namespace
}  // namespace kavulo::test
