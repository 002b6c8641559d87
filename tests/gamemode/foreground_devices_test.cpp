// Switching by the program in front in the running window: the detection finds a program linked
// to a hardware game mode, and the window's thread puts its slot on the wire of every device.
#include <future>

#include "tests/gamemode/game_mode_fixture.h"

namespace kavulo::test {
namespace {

using namespace std::chrono_literals;

// Three hardware game modes, the second and third linked to programs, and a software one linked.
Json::Value LinkedList() {
  Json::Value list = List(3, 1);
  list["gamemodeinfo"][1]["AppPath"] = "/opt/games/Alpha";
  list["gamemodeinfo"][2]["AppPath"] = "C:\\Games\\Beta.exe";
  list["gamemodeinfo"][3]["AppPath"] = "/opt/games/soft";
  return list;
}

class ForegroundDevicesTest : public GameModePageTest {
 protected:
  // One pass as the detection thread runs it, while this thread (the window's) serves it.
  int Pass() {
    auto pass = std::async(std::launch::async, [this] { return modes().ProcessDetectionPass(); });
    EXPECT_TRUE(RunUntil([&] { return pass.wait_for(0s) == std::future_status::ready; }, 30000));
    return pass.get();
  }
  void ClearWire() {
    for (auto& d : plugged_) d->ClearRequests();
  }
  // The active-profile writes of every plugged device since the last ClearWire.
  std::vector<std::vector<int>> Wire() {
    std::vector<std::vector<int>> out;
    for (auto& d : plugged_) out.push_back(ProfileWrites(*d));
    return out;
  }
};

TEST_F(ForegroundDevicesTest, LinkedProgramsSwitchTheDevicesAndTheSlotComesBackOnce) {
  plugged_ = sim::PlugDevices(bus_, "keyboard,T607,V22QN");
  ASSERT_EQ(plugged_.size(), 3u);
  CMainWnd& w = OpenWith(LinkedList());
  ASSERT_TRUE(T607() && V22QN());
  const GameModeSlotState& gm = w.game_mode_state();
  struct Step {
    const char* front;
    int pause;   // ms before the next pass
    int wire;    // the slot every device gets, -1 for none
    int active;  // the slot in force afterwards
  };
  const Step steps[] = {
      {"/OPT/games/alpha", 3000, 1, 1},     // letter case ignored
      {"/opt/games/Alpha", 3000, -1, 1},    // already in force: nothing sent
      {"c:\\games\\beta.EXE", 3000, 2, 2},  // a program run through Wine, by its Windows path
      {"/usr/bin/xterm", 4000, 1, 1},       // back to the slot the last switch replaced
      {"/usr/bin/xterm", 4000, -1, 1},      // once only
      {"/opt/games/soft", 4000, -1, 1},     // a software game mode's program takes no part
  };
  for (const Step& step : steps) {
    ClearWire();
    PutInFront(step.front);
    EXPECT_EQ(Pass(), step.pause) << step.front;
    const std::vector<int> expected = step.wire < 0 ? std::vector<int>{} : std::vector<int>{step.wire};
    for (const auto& writes : Wire()) EXPECT_EQ(writes, expected) << step.front;
    EXPECT_EQ(gm.active_slot, step.active) << step.front;
    EXPECT_TRUE(Card("krevo_gm_button_" + std::to_string(step.active))->IsChecked()) << step.front;
    EXPECT_EQ(w.shown_profile_stem(), "hw" + std::to_string(step.active)) << step.front;
  }
  EXPECT_EQ(T607()->GetProfileName(), "hw1") << "the devices load the game mode's profile";
}

// The window's own detection thread: focus to wire within a pass pause and a second (generous here).
TEST_F(ForegroundDevicesTest, TheDetectionThreadSwitchesOnItsOwn) {
  plugged_ = sim::PlugDevices(bus_, "T607");
  CMainWnd& w = OpenWith(LinkedList());
  ASSERT_TRUE(T607());
  ClearWire();
  PutInFront("/opt/games/alpha");
  EXPECT_TRUE(RunUntil([&] { return !ProfileWrites(*plugged_[0]).empty(); }, 60000));
  EXPECT_EQ(ProfileWrites(*plugged_[0]), std::vector<int>{1});
  EXPECT_EQ(w.game_mode_state().active_slot, 1);
}

// Started without devices, the window's detection thread rests; a device with on-board profiles
// plugged later wakes it, and the program in front switches it.
TEST_F(ForegroundDevicesTest, TheRestingDetectionWakesWhenADeviceComes) {
  CMainWnd& w = OpenWith(LinkedList());
  PutInFront("/opt/games/alpha");
  EXPECT_EQ(Pass(), GameModeServices::kUntilDevicesChange);
  plugged_ = sim::PlugDevices(bus_, "T607");
  EXPECT_TRUE(RunUntil([&] { return w.game_mode_state().active_slot == 1; }, 60000));
  EXPECT_TRUE(RunUntil(
      [&] {
        const std::vector<int> writes = ProfileWrites(*plugged_[0]);
        return !writes.empty() && writes.back() == 1;
      },
      30000));
}

TEST_F(ForegroundDevicesTest, NoSwitchWithoutOnboardProfilesOrWhileTheMouseHoldsASpecialMode) {
  {
    plugged_ = sim::PlugDevices(bus_, "V21QN");  // keeps one profile only
    CMainWnd& w = OpenWith(LinkedList());
    ASSERT_TRUE(V21QN());
    PutInFront("/opt/games/alpha");
    // Nothing could switch: the display is not asked, and the detection rests until a device comes.
    EXPECT_EQ(Pass(), GameModeServices::kUntilDevicesChange);
    EXPECT_EQ(w.game_mode_state().active_slot, 0);
    EXPECT_EQ(front_->probes, 0);
    Destroy();
    for (auto& d : plugged_) bus_.Unplug(d.get());
  }
  plugged_ = sim::PlugDevices(bus_, "T607");
  CMainWnd& w = OpenWith(LinkedList());
  ASSERT_TRUE(T607());
  GameModeSlotState& gm = w.game_mode_state();
  gm.m_bSpecialGm = true;
  gm.special_kind = 2;
  gm.active_slot = 7;
  ClearWire();
  PutInFront("/opt/games/alpha");
  EXPECT_EQ(Pass(), 4000);
  EXPECT_EQ(gm.active_slot, 7);
  EXPECT_TRUE(Wire()[0].empty());
}

// A game mode linked after start-up takes part from the next page build on.
TEST_F(ForegroundDevicesTest, LinksFollowEachPageBuild) {
  plugged_ = sim::PlugDevices(bus_, "T607");
  CMainWnd& w = OpenWith(List(3, 0));
  ASSERT_TRUE(T607());
  PutInFront("/opt/games/alpha");
  EXPECT_EQ(Pass(), 4000);
  Json::Value list = List(3, 0);
  list["gamemodeinfo"][2]["AppPath"] = "/opt/games/alpha";
  PutList(list);
  Rebuild();
  EXPECT_EQ(Pass(), 3000);
  EXPECT_EQ(w.game_mode_state().active_slot, 2);
  // Unlinked again: the program no longer matches, and the slot it replaced comes back.
  PutList(List(3, 0));
  Rebuild();
  EXPECT_EQ(Pass(), 4000);
  EXPECT_EQ(w.game_mode_state().active_slot, 0);
}

}  // namespace
}  // namespace kavulo::test
