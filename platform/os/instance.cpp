#include "platform/os/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace os {
namespace {

std::atomic<int64_t> g_forced_uid{-1};

std::string LockPath(const std::string& name) {
  if (!kavulo::IsSafeFileName(name)) {
    kavulo::DebugTrace("instance lock name refused: %s", name.c_str());
    return {};
  }
  std::string folder = GetPrivateRuntimeFolder();
  return folder.empty() ? std::string() : folder + name + ".lock";
}

}  // namespace

std::string GetPrivateRuntimeFolder() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
    std::string base = std::string(xdg) + "/dovra";
    return kavulo::MakePrivateFolder(base) ? base + "/" : std::string();
  }
  // The temporary folder is shared: a folder planted there by another user is refused, and the
  // user's own home, where nobody else can plant one, serves instead (so that two instances
  // still meet at one lock).
  if (std::string folder = kavulo::PrivateTempFolder(""); !folder.empty()) return folder;
  std::string home = kavulo::GetHomeFolder();
  if (home.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(home + "/.cache", ec);
  std::string base = home + "/.cache/dovra-runtime";
  return kavulo::MakePrivateFolder(base) ? base + "/" : std::string();
}

std::unique_ptr<InstanceLock> InstanceLock::Create(const std::string& name, bool* already_exists) {
  if (already_exists) *already_exists = false;
  std::string path = LockPath(name);
  if (path.empty()) return nullptr;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    kavulo::DebugTrace("cannot open the instance lock %s: %s", path.c_str(), strerror(errno));
    return nullptr;
  }
  // A watcher tests the lock by taking it shared for an instant: a lock that can be had shared is
  // not held by an instance, and is tried again at once; one that cannot is another instance's,
  // and a second start hands over without waiting.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Written over the last holder's and cut to its length, not emptied first: the file keeps
      // its block, which the file system would otherwise free and take again at every start.
      std::string pid = std::to_string(getpid()) + "\n";
      if (pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size())) {
        [[maybe_unused]] int cut = ftruncate(fd, static_cast<off_t>(pid.size()));
      }
      return std::unique_ptr<InstanceLock>(new InstanceLock(fd, true));
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) break;
    flock(fd, LOCK_UN);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (already_exists) *already_exists = true;
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd, false));
}

InstanceLock::~InstanceLock() {
  if (held_) flock(fd_, LOCK_UN);
  close(fd_);
}

bool IsInstanceLockHeld(const std::string& name) {
  std::string path = LockPath(name);
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // also drops the shared lock when it was taken
  return held;
}

void SetAcceptedPeerUidForTest(std::optional<uid_t> uid) { g_forced_uid = uid ? static_cast<int64_t>(*uid) : -1; }

uid_t AcceptedPeerUid() {
  int64_t forced = g_forced_uid.load();
  return forced >= 0 ? static_cast<uid_t>(forced) : getuid();
}

std::optional<uid_t> PeerUidOf(int socket_fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return std::nullopt;
  return cred.uid;
}

}  // namespace os
