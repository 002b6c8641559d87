#include "pages/lighting/mouse_key_index.h"

#include <algorithm>

namespace kavulo {

const std::array<std::array<uint8_t, 3>, kMouseKeyCodeCount> MouseKeyCodes = {{
    {16, 1, 0},    // left
    {16, 2, 0},    // right
    {16, 4, 0},    // middle
    {16, 16, 0},   // forward
    {16, 8, 0},    // back
    {19, 1, 0},    // DPI up
    {19, 2, 0},    // DPI down
    {19, 3, 0},    // DPI cycle
    {160, 27, 0},  //
    {22, 144, 1},  //
}};

MouseKeyMapIndexTable EmptyMouseKeyMapIndex() {
  MouseKeyMapIndexTable index;
  index.fill(kNoMouseKeyPosition);
  return index;
}

void IndexMouseKeyMap(std::span<const uint8_t> key_map, int key_count, MouseKeyMapIndexTable& index) {
  const int positions = std::clamp<int>(key_count, 0, static_cast<int>(key_map.size() / 3));
  for (size_t row = 0; row < MouseKeyCodes.size(); ++row) {
    for (int p = 0; p < positions; ++p) {
      if (std::equal(MouseKeyCodes[row].begin(), MouseKeyCodes[row].end(), key_map.begin() + 3 * p)) {
        index[row] = p;
        break;
      }
    }
  }
}

}  // namespace kavulo
