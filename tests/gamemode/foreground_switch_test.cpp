// Switching by the program in front: the links the game-mode list gives, the slot state through a
// series of programs, and the pauses a pass asks for.
#include "gamemode/foreground_switch.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <deque>

namespace kavulo {
namespace {

Json::Value Parse(const char* text) {
  Json::Value v;
  Json::Reader().parse(text, v);
  return v;
}

TEST(GameProcessLinks, HardwareEntriesWithAProgramInSlotOrder) {
  const GameProcessLinks links = LinksFromGameModes(Parse(R"({"gamemodeinfo": [
      {"GamePosition": true, "AppPath": "D:\\Games\\A.exe"},
      {"GamePosition": 1, "AppPath": ""},
      {"GamePosition": true, "AppPath": 7},
      {"GamePosition": true, "AppPath": "D:\\Games\\B.exe"},
      {"GamePosition": false, "AppPath": "D:\\Games\\Soft.exe"}]})"));
  EXPECT_EQ(links.paths, (std::vector<std::string>{"D:\\Games\\A.exe", "D:\\Games\\B.exe"}));
  EXPECT_EQ(links.slots, (std::vector<int>{0, 3}));
  EXPECT_TRUE(LinksFromGameModes(Json::Value("not a list")).paths.empty());
}

TEST(SwitchSlotForProcess, FollowsTheProgramsInFrontAndRestoresOnce) {
  const GameProcessLinks links{{"D:\\Games\\Game.EXE", "D:\\Games\\B.exe", "d:\\games\\game.exe"}, {1, 2, 3}};
  GameModeSlotState s;  // the user's slot 0 active
  struct Step {
    std::string front;
    bool linked;
    int apply, active, previous;
  };
  const Step steps[] = {
      {"d:\\games\\game.exe", true, 1, 1, 0},   // letter case ignored; the lower slot of two links
      {"d:\\games\\game.exe", true, -1, 1, 0},  // already active: nothing written
      {"D:\\Games\\B.exe", true, 2, 2, 1},
      {"/usr/bin/desktop", false, 1, 1, 1},   // back to the slot B replaced
      {"/usr/bin/desktop", false, -1, 1, 1},  // restored once only
      {"\\\\server\\share\\Game.EXE", false, -1, 1, 1},
  };
  for (const Step& step : steps) {
    int apply = 99;
    EXPECT_EQ(SwitchSlotForProcess(s, links, step.front, &apply), step.linked) << step.front;
    EXPECT_EQ(apply, step.apply) << step.front;
    EXPECT_EQ(s.active_slot, step.active) << step.front;
    EXPECT_EQ(s.viewed_slot, step.active) << step.front;
    EXPECT_EQ(s.previous_active_slot, step.previous) << step.front;
  }
}

TEST(SwitchSlotForProcess, SlotTheUserSelectedIsAlreadyActive) {
  GameModeSlotState s;
  s.active_slot = s.viewed_slot = 2;
  int apply = 99;
  EXPECT_TRUE(SwitchSlotForProcess(s, {{"/g/a", "/g/b"}, {0, 2}}, "/G/B", &apply));
  EXPECT_EQ(apply, -1);
  EXPECT_EQ(s.previous_active_slot, 0);
}

class ScriptedProbe : public os::ForegroundProbe {
 public:
  explicit ScriptedProbe(std::deque<os::ForegroundProgram>* script) : script_(script) {}
  os::ForegroundProgram Probe() override {
    os::ForegroundProgram p = script_->front();
    script_->pop_front();
    return p;
  }

 private:
  std::deque<os::ForegroundProgram>* script_;
};

TEST(ForegroundSwitch, EachPassSaysItsPause) {
  using State = os::ForegroundProgram::State;
  std::deque<os::ForegroundProgram> script{{State::Found, 10, "/g/linked"},
                                           {State::Found, 11, "/g/other"},
                                           {State::NoWindow, 0, ""},
                                           {State::Failed, 12, ""},
                                           {State::NoDisplay, 0, ""}};
  std::vector<std::string> asked;
  ForegroundSwitch pass(std::make_unique<ScriptedProbe>(&script), [&](const std::string& path) {
    asked.push_back(path);
    return path == "/g/linked";
  });
  EXPECT_EQ(pass.Pass(), 3000);
  EXPECT_EQ(pass.Pass(), 4000);
  EXPECT_EQ(pass.Pass(), 2000);
  EXPECT_EQ(pass.Pass(), 2000);  // a failing probe waits as long as an empty screen, no spin
  EXPECT_EQ(pass.Pass(), ForegroundSwitch::kOff);
  // Only a program found is put to the switch; a failure changes nothing.
  EXPECT_EQ(asked, (std::vector<std::string>{"/g/linked", "/g/other"}));
}

}  // namespace
}  // namespace kavulo
