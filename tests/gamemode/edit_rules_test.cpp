// The editor's rules that need no window: a new game mode's stem and a linked program's path.
#include <gtest/gtest.h>

#include <set>

#include "gamemode/gm_edit_wnd.h"
#include "pages/game_mode_store.h"

namespace kavulo {
namespace {

TEST(NewGameModeStem, TakesTheNextFreeMillisecond) {
  struct Case {
    LocalTime now;
    std::set<std::string> taken;
    const char* stem;
  };
  const Case cases[] = {
      {{2024, 3, 5, 14, 7, 9, 42}, {}, "2024_03_05_14_07_09_042"},
      {{2024, 3, 5, 14, 7, 9, 42}, {"2024_03_05_14_07_09_042", "2024_03_05_14_07_09_043"}, "2024_03_05_14_07_09_044"},
      // The carry runs through the calendar, leap day included.
      {{2024, 2, 28, 23, 59, 59, 999}, {"2024_02_28_23_59_59_999"}, "2024_02_29_00_00_00_000"},
      {{2023, 12, 31, 23, 59, 59, 999}, {"2023_12_31_23_59_59_999"}, "2024_01_01_00_00_00_000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NewGameModeStem(c.now, [&](const std::string& s) { return c.taken.count(s) != 0; }), c.stem);
}

TEST(LinkedProgramPath, AFileInAWinePrefixIsKnownByItsWindowsPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/.wine/drive_c/Games/Beta.exe", "C:\\Games\\Beta.exe"},
      {"/home/u/.wine/dosdevices/d:/Steam/game.exe", "D:\\Steam\\game.exe"},
      {"/opt/games/alpha", "/opt/games/alpha"},
      {"/srv/drive_/x", "/srv/drive_/x"},
      {"/srv/drive_cc/x", "/srv/drive_cc/x"},
  };
  for (const auto& [chosen, stored] : cases) EXPECT_EQ(LinkedProgramPath(chosen), stored) << chosen;
  EXPECT_EQ(ProgramFileName("C:\\Games\\Beta.exe"), "Beta.exe");
  EXPECT_EQ(ProgramFileName("/opt/games/alpha"), "alpha");
  EXPECT_EQ(ProgramFileName("alpha"), "");
}

}  // namespace
}  // namespace kavulo
