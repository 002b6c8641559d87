#pragma once
// Who may call the program's objects on the session bus: connections of the accepted user only
// (the bus daemon lets any local user reach a session bus whose address they learn). The sender's
// uid is asked of the bus once per unique name; unique names are never reused by a bus, so the
// answer holds until the name goes away.
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace DuiLib {

class SameUserCallers {
 public:
  // Asks the bus for the uid behind a unique name; nullopt when the bus cannot tell.
  using UidLookup = std::function<std::optional<uid_t>(const std::string& unique_name)>;
  explicit SameUserCallers(UidLookup lookup) : lookup_(std::move(lookup)) {}

  // Whether a call from `sender` is served: only when its uid is known and is os::AcceptedPeerUid().
  // A refusal is traced with the reason.
  bool Admit(const char* sender);
  // The name left the bus: its answer is dropped.
  void Forget(const std::string& unique_name);
  size_t cached() const;

 private:
  UidLookup lookup_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, uid_t> uids_;
};

}  // namespace DuiLib
