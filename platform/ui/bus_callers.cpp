#include "platform/ui/bus_callers.h"

#include "platform/core/trace.h"
#include "platform/os/instance.h"

namespace DuiLib {
namespace {
// Names are dropped as they leave; the bound only guards against a bus that never says so.
constexpr size_t kMaxCachedNames = 1024;
}  // namespace

bool SameUserCallers::Admit(const char* sender) {
  if (!sender || sender[0] != ':') {
    kavulo::DebugTrace("bus: a call without a unique sender name is refused");
    return false;
  }
  std::optional<uid_t> uid;
  {
    std::lock_guard lock(mu_);
    if (auto it = uids_.find(sender); it != uids_.end()) uid = it->second;
  }
  if (!uid) {
    // A failed look-up is not kept: the next call asks again.
    uid = lookup_(sender);
    if (!uid) {
      kavulo::DebugTrace("bus: the user behind %s is unknown; its call is refused", sender);
      return false;
    }
    std::lock_guard lock(mu_);
    if (uids_.size() >= kMaxCachedNames) uids_.clear();
    uids_[sender] = *uid;
  }
  const uid_t accepted = os::AcceptedPeerUid();
  if (*uid != accepted) {
    kavulo::DebugTrace("bus: a call from %s (uid %u) is refused: only uid %u is served", sender,
                       static_cast<unsigned>(*uid), static_cast<unsigned>(accepted));
    return false;
  }
  return true;
}

void SameUserCallers::Forget(const std::string& unique_name) {
  std::lock_guard lock(mu_);
  uids_.erase(unique_name);
}

size_t SameUserCallers::cached() const {
  std::lock_guard lock(mu_);
  return uids_.size();
}

}  // namespace DuiLib
