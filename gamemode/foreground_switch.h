#pragma once
// Switching the devices to the game mode linked to the program in front, and back when it leaves.
#include <json/value.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_modes.h"
#include "pages/game_mode_store.h"
#include "platform/os/foreground_probe.h"

namespace kavulo {

// The non-empty "AppPath" of every hardware entry, in slot order, with each one's slot.
struct GameProcessLinks {
  std::vector<std::string> paths;
  std::vector<int> slots;
};
// Slots from `slot_count` on take no part (a list with more hardware entries than slots).
GameProcessLinks LinksFromGameModes(const Json::Value& list, int slot_count = kMaxHardwareEntries);

// The slot state's part of a switch for the program at `path`: true when the path is linked
// (switched now or already active). `apply` gets the slot to select and write, -1 for none.
bool SwitchSlotForProcess(GameModeSlotState& s, const GameProcessLinks& links, const std::string& path, int* apply);

// One detection pass after another. `switch_for` runs the switch where the state lives and says
// whether the path is linked.
class ForegroundSwitch {
 public:
  static constexpr int kOff = -1;
  ForegroundSwitch(std::unique_ptr<os::ForegroundProbe> probe, std::function<bool(const std::string&)> switch_for);
  // The pause before the next pass in ms; kOff when switching is off for good.
  int Pass();

 private:
  std::unique_ptr<os::ForegroundProbe> probe_;
  std::function<bool(const std::string&)> switch_for_;
};

}  // namespace kavulo
