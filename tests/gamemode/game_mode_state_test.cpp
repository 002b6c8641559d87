// The game-mode state's queries: which slot the pages show, and whether it is the one in force.
#include <gtest/gtest.h>

#include "app/game_modes.h"

namespace kavulo {
namespace {

struct StateCase {
  const char* what;
  GameModeSlotState state;
  int viewed;
  bool active;
};

GameModeSlotState State(bool view, int viewed, int active, int hw, bool special = false, bool shown = false,
                        int kind = 4) {
  GameModeSlotState s;
  s.game_mode_view = view;
  s.viewed_slot = viewed;
  s.active_slot = active;
  s.hardware_count = hw;
  s.m_bSpecialGm = special;
  s.m_bSpecialGmSelected = shown;
  s.special_kind = kind;
  return s;
}

TEST(GameModeState, ViewedSlotAndWhetherItIsInForce) {
  const StateCase cases[] = {
      {"hardware slot shown and active", State(true, 2, 2, 3), 2, true},
      {"hardware slot shown, another active", State(true, 1, 2, 3), 1, false},
      {"software entry shown", State(true, 4, 0, 3), -1, false},
      {"no game mode in view", State(false, 1, 1, 3, true, true, 0), -1, false},
      {"special kind 0 shown with slot 2 active", State(true, -1, 2, 3, true, true, 0), 5, false},
      {"special kind 0 shown with slot 5 active", State(true, -1, 5, 3, true, true, 0), 5, true},
      {"special kind 2 shown with slot 7 active", State(true, -1, 7, 3, true, true, 2), 7, true},
      {"special kind 2 shown with slot 1 active", State(true, -1, 1, 3, true, true, 2), -1, false},
      {"special kind none shown", State(true, -1, 1, 3, true, true, 4), -1, false},
      {"special shown but no special mode present", State(true, 1, 1, 3, false, true, 2), 1, true},
      {"no hardware game modes", State(true, 0, 0, 0), -1, false},
  };
  for (const StateCase& c : cases) {
    EXPECT_EQ(ViewedGameModeSlot(c.state), c.viewed) << c.what;
    EXPECT_EQ(ViewedSlotActive(c.state), c.active) << c.what;
  }
}

}  // namespace
}  // namespace kavulo
