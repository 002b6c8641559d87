#include "gamemode/foreground_switch.h"

#include <strings.h>

#include "pages/game_mode_store.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr int kAfterMatchMs = 1000, kAfterOtherMs = 2000, kSettleMs = 2000;
// No window in front and a probe that failed wait alike (a failure would otherwise spin).
constexpr int kNothingInFrontMs = 2000;

bool SamePath(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

GameProcessLinks LinksFromGameModes(const Json::Value& list, int slot_count) {
  GameProcessLinks links;
  const Json::Value& entries = ListEntries(list);
  for (Json::ArrayIndex i = 0, slot = 0; i < entries.size() && static_cast<int>(slot) < slot_count; ++i) {
    if (!IsHardwareEntry(entries[i])) continue;
    const Json::Value& path = entries[i]["AppPath"];
    if (path.isString() && !path.asString().empty()) {
      links.paths.push_back(path.asString());
      links.slots.push_back(static_cast<int>(slot));
    }
    ++slot;
  }
  return links;
}

bool SwitchSlotForProcess(GameModeSlotState& s, const GameProcessLinks& links, const std::string& path, int* apply) {
  *apply = -1;
  for (size_t i = 0; i < links.paths.size() && i < links.slots.size(); ++i) {
    if (!SamePath(links.paths[i], path)) continue;
    for (size_t j = 0; j < links.slots.size() && j < links.paths.size(); ++j)
      if (links.slots[j] == s.active_slot) {
        if (SamePath(links.paths[j], path)) return true;
        break;
      }
    s.previous_active_slot = s.active_slot;
    s.active_slot = s.viewed_slot = links.slots[i];
    *apply = links.slots[i];
    return true;
  }
  if (s.active_slot != s.previous_active_slot) {
    s.active_slot = s.viewed_slot = s.previous_active_slot;
    *apply = s.previous_active_slot;
  }
  return false;
}

ForegroundSwitch::ForegroundSwitch(std::unique_ptr<os::ForegroundProbe> probe,
                                   std::function<bool(const std::string&)> switch_for)
    : probe_(std::move(probe)), switch_for_(std::move(switch_for)) {}

int ForegroundSwitch::Pass() {
  const os::ForegroundProgram front = probe_->Probe();
  switch (front.state) {
    case os::ForegroundProgram::State::NoDisplay:
      return kOff;
    case os::ForegroundProgram::State::NoWindow:
      DebugTrace("文件名字访问失败1");
      return kNothingInFrontMs;
    case os::ForegroundProgram::State::Failed:
      return kNothingInFrontMs;
    case os::ForegroundProgram::State::Found:
      break;
  }
  DebugTrace("%d", front.pid);
  DebugTrace("%s", front.path.c_str());
  return (switch_for_(front.path) ? kAfterMatchMs : kAfterOtherMs) + kSettleMs;
}

}  // namespace kavulo
