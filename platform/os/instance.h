#pragma once
// What the programs of one user share across processes: a private runtime folder, named
// single-instance locks that another process can watch, and the peer check of the per-user
// sockets (registered messages, control devices).
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

namespace os {

// "$XDG_RUNTIME_DIR/dovra/" (or "${TMPDIR:-/tmp}/dovra-<uid>/" when that is unset), created with
// mode 0700 and refused (traced) when it is a link or belongs to someone else; a folder of ours
// that others could enter is made private again. When the temporary one is refused,
// "<home>/.cache/dovra-runtime/" serves, checked the same way; empty when none is left.
// Trailing '/'.
std::string GetPrivateRuntimeFolder();

// The single-instance object: a lock file in the private runtime folder held with flock for the
// life of the object. The kernel frees it when the holder dies, however it dies.
class InstanceLock {
 public:
  // Opens or creates the lock `name` (a plain file name). `*already_exists` is true when another
  // holder has it; the object is then returned but does not hold it. nullptr when the lock file
  // cannot be made at all (the callers treat that as the first instance).
  static std::unique_ptr<InstanceLock> Create(const std::string& name, bool* already_exists);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  bool held() const { return held_; }

 private:
  InstanceLock(int fd, bool held) : fd_(fd), held_(held) {}
  int fd_;
  bool held_;
};

// The watcher's test: whether some process (this one included) holds the lock `name` now.
bool IsInstanceLockHeld(const std::string& name);

// The uid whose peers the per-user sockets accept: the process's own, unless a test forges
// another one to see a foreign peer refused. nullopt restores the real one.
void SetAcceptedPeerUidForTest(std::optional<uid_t> uid);
uid_t AcceptedPeerUid();
// The uid of the process at the other end of a connected Unix socket, or nullopt.
std::optional<uid_t> PeerUidOf(int socket_fd);

}  // namespace os
