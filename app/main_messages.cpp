#include "app/main_messages.h"

#include <vector>

#include "platform/core/trace.h"

namespace kavulo {

ProgramMessageIds& ProgramMessages() {
  static ProgramMessageIds ids;
  return ids;
}

bool RegisterShellMessage() {
  // Public: a second start of the program (the same user only) wakes the first with it.
  UINT id = os::RegisterWindowMessage(kShellMessageName, true);
  DebugTrace("软件标示：%u", id);
  if (id < os::kFirstRegisteredMessage || id > os::kLastRegisteredMessage) return false;
  ProgramMessages().shell = id;
  return true;
}

void RegisterGuidMessages() {
  auto& ids = ProgramMessages();
  // All three travel between programs: the updater's progress and the lighting hand-over come
  // in, the lighting announcement goes out.
  const std::vector<UINT> got =
      os::RegisterWindowMessages({kUpdaterMessageName, kLightingOwnerMessageName, kLightingHandOverMessageName}, true);
  ids.updater = got[0];
  ids.lighting_owner = got[1];
  ids.lighting_handover = got[2];
}

}  // namespace kavulo
