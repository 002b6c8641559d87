// Registered messages: one id per name for every process of the user, and the per-user socket
// through which other programs deliver the public ones.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/thread.h"
#include "platform/core/trace.h"
#include "platform/os/instance.h"
#include "platform/os/window.h"
#include "platform/os/window_internal.h"

namespace os {
namespace {

constexpr uint32_t kWireMagic = 0x4B564D53;  // "KVMS"
constexpr UINT kRange = kLastRegisteredMessage - kFirstRegisteredMessage + 1;
// How long a connected peer may take to send its message, and how many may wait at once.
constexpr int kPeerWaitMs = 500;
constexpr size_t kMaxPendingPeers = 64;
// How long a sender waits for the programs' answers, all together.
constexpr int kAnswerWaitMs = 1000;
// A program's answer to a message: it reached its windows, or it is not one the program takes.
constexpr char kTaken = 1, kNotTaken = 0;

struct Wire {
  uint32_t magic;
  uint32_t msg;
  uint64_t wparam;
  int64_t lparam;
};

std::mutex g_reg_mu;
std::map<std::string, UINT>& Ids() {
  static auto* ids = new std::map<std::string, UINT>;
  return *ids;
}
std::set<UINT>& PublicIds() {
  static auto* ids = new std::set<UINT>;
  return *ids;
}
std::set<UINT>& PointerIds() {
  static auto* ids = new std::set<UINT>;
  return *ids;
}

UINT HashName(const std::string& name) {
  uint32_t h = 2166136261u;  // FNV-1a: stable across builds and processes
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return kFirstRegisteredMessage + h % kRange;
}

// The user's table of names and ids, shared by all processes through a locked file so that a
// hash collision is settled once, the same way for everybody.
UINT AllocateInUserTable(const std::string& name) {
  std::string folder = GetPrivateRuntimeFolder();
  if (folder.empty()) return HashName(name);
  std::string path = folder + "messages";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    kavulo::DebugTrace("message table %s: %s; using the plain hash", path.c_str(), strerror(errno));
    return HashName(name);
  }
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
    text.append(buffer, static_cast<size_t>(n));
  std::map<UINT, std::string> used;
  std::istringstream lines(text);
  std::string line;
  UINT found = 0;
  while (std::getline(lines, line)) {
    auto space = line.find(' ');
    if (space == std::string::npos) continue;
    unsigned long id = strtoul(line.substr(0, space).c_str(), nullptr, 16);
    if (id < kFirstRegisteredMessage || id > kLastRegisteredMessage) continue;
    std::string entry = line.substr(space + 1);
    if (entry == name) {
      found = static_cast<UINT>(id);
      break;
    }
    used.emplace(static_cast<UINT>(id), entry);
  }
  if (!found) {
    UINT id = HashName(name);
    for (UINT i = 0; i < kRange && used.count(id); ++i)
      id = id == kLastRegisteredMessage ? kFirstRegisteredMessage : id + 1;
    if (!used.count(id)) {
      char head[16];
      snprintf(head, sizeof head, "%04X ", id);
      std::string record = head + name + "\n";
      if (write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size())) found = id;
    }
  }
  flock(fd, LOCK_UN);
  close(fd);
  return found;
}

// ---- the per-program socket ----

class MessageListener {
 public:
  ~MessageListener() { Stop(); }

  void EnsureRunning() {
    std::lock_guard lock(mu_);
    if (fd_ >= 0) return;
    std::string folder = GetPrivateRuntimeFolder();
    if (folder.empty()) return;
    path_ = folder + "msg-" + std::to_string(getpid()) + ".sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) {
      kavulo::DebugTrace("message socket path too long: %s", path_.c_str());
      return;
    }
    memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    unlink(path_.c_str());  // a leftover of an earlier process with this pid
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
      kavulo::DebugTrace("cannot listen on %s: %s", path_.c_str(), strerror(errno));
      close(fd);
      return;
    }
    fd_ = fd;
    thread_.Start("registered-messages", [this](kavulo::Event& stop) { Serve(stop); });
  }

  void Stop() {
    thread_.Stop(1000);
    std::lock_guard lock(mu_);
    if (fd_ >= 0) {
      close(fd_);
      unlink(path_.c_str());
      fd_ = -1;
    }
  }

  std::string path() {
    std::lock_guard lock(mu_);
    return path_;
  }

 private:
  // Every connected peer is waited for at once, each for at most kPeerWaitMs: a peer that
  // connects and says nothing delays nobody else's message.
  void Serve(kavulo::Event& stop) {
    struct Peer {
      int fd;
      std::chrono::steady_clock::time_point deadline;
    };
    std::deque<Peer> peers;
    auto drop = [&](size_t i) {
      close(peers[i].fd);
      peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
    };
    for (;;) {
      std::vector<pollfd> fds = {{stop.descriptor(), POLLIN, 0}, {fd_, POLLIN, 0}};
      for (const Peer& p : peers) fds.push_back({p.fd, POLLIN, 0});
      int timeout = -1;
      const auto now = std::chrono::steady_clock::now();
      if (!peers.empty()) {
        auto first = std::min_element(peers.begin(), peers.end(),
                                      [](const Peer& a, const Peer& b) { return a.deadline < b.deadline; });
        timeout = static_cast<int>(
            std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(first->deadline - now).count()));
      }
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
      if (fds[0].revents & POLLIN) break;
      // Messages first, then peers that waited too long, then newcomers.
      for (size_t i = peers.size(); i-- > 0;) {
        if (fds[2 + i].revents == 0) continue;
        HandlePeer(peers[i].fd);
        drop(i);
      }
      const auto later = std::chrono::steady_clock::now();
      for (size_t i = peers.size(); i-- > 0;)
        if (peers[i].deadline <= later) drop(i);
      if (!(fds[1].revents & POLLIN)) continue;
      for (;;) {
        int peer = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) break;
        auto uid = PeerUidOf(peer);
        if (!uid || *uid != AcceptedPeerUid()) {
          kavulo::DebugTrace("registered message from uid %d refused", uid ? static_cast<int>(*uid) : -1);
          close(peer);
          continue;
        }
        if (peers.size() >= kMaxPendingPeers) drop(0);  // the one that has waited longest
        peers.push_back({peer, later + std::chrono::milliseconds(kPeerWaitMs)});
      }
    }
    for (const Peer& p : peers) close(p.fd);
  }

  // One message from a peer whose data is there; the peer is told whether it was taken.
  static void HandlePeer(int peer) {
    Wire wire{};
    ssize_t n = recv(peer, &wire, sizeof wire, MSG_DONTWAIT);
    if (n != static_cast<ssize_t>(sizeof wire) || wire.magic != kWireMagic) {
      kavulo::DebugTrace("malformed registered message (%zd bytes) ignored", n);
      return;
    }
    char answer = kNotTaken;
    if (IsPublic(wire.msg)) {
      for (HWND hwnd : TopLevelWindows())
        if (PostMessage(hwnd, wire.msg, static_cast<WPARAM>(wire.wparam), static_cast<LPARAM>(wire.lparam)))
          answer = kTaken;
    } else {
      kavulo::DebugTrace("registered message 0x%X is not public here; refused", wire.msg);
    }
    [[maybe_unused]] ssize_t sent = send(peer, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  static bool IsPublic(UINT msg) {
    std::lock_guard lock(g_reg_mu);
    return PublicIds().count(msg) != 0;
  }

  std::mutex mu_;
  int fd_ = -1;
  std::string path_;
  kavulo::StoppableThread thread_;
};

MessageListener& Listener() {
  static MessageListener listener;
  return listener;
}

// Connects to a program's socket and sends the message: the connection to read the answer on,
// or -1 when the program is gone (*missed false) or does not take connections (*missed true).
int SendToPeer(const std::string& path, const Wire& wire, bool* missed) {
  *missed = true;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // The receiving end must be ours too.
    auto uid = PeerUidOf(fd);
    if (uid && *uid == getuid() && send(fd, &wire, sizeof wire, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof wire))
      return fd;
  } else if (errno == ECONNREFUSED || errno == ENOENT) {
    unlink(path.c_str());  // its program is gone
    *missed = false;       // nobody left to tell
  } else {
    // A full backlog: the program does not take connections. It is not waited for.
    kavulo::DebugTrace("registered message not delivered to %s: %s", path.c_str(), strerror(errno));
  }
  close(fd);
  return -1;
}

// Reads the programs' answers until all came or the wait is over; closes the connections.
// Whether one took the message, and whether one did not answer.
void CollectAnswers(std::vector<int> waiting, bool* taken, bool* missed) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  while (!waiting.empty()) {
    std::vector<pollfd> fds;
    for (int fd : waiting) fds.push_back({fd, POLLIN, 0});
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    int n = poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(0, left)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      char answer = kNotTaken;
      if (recv(waiting[i], &answer, 1, MSG_DONTWAIT) != 1) *missed = true;  // hung up unanswered
      if (answer == kTaken) *taken = true;
      close(waiting[i]);
      waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (!waiting.empty()) {
    kavulo::DebugTrace("registered message: %zu programs did not answer", waiting.size());
    *missed = true;
  }
  for (int fd : waiting) close(fd);
}

}  // namespace

UINT RegisterWindowMessage(const std::string& name, bool public_message) {
  if (name.empty() || name.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) return 0;
  UINT id = 0;
  {
    std::lock_guard lock(g_reg_mu);
    auto it = Ids().find(name);
    if (it != Ids().end()) id = it->second;
  }
  if (!id) {
    id = AllocateInUserTable(name);
    if (!id) return 0;
    std::lock_guard lock(g_reg_mu);
    id = Ids().emplace(name, id).first->second;
  }
  if (public_message) {
    {
      std::lock_guard lock(g_reg_mu);
      if (PointerIds().count(id)) {
        kavulo::DebugTrace("registered message %s carries a pointer; it stays private", name.c_str());
        return id;
      }
      PublicIds().insert(id);
    }
    Listener().EnsureRunning();
  }
  return id;
}

UINT RegisterPointerMessage(const std::string& name) {
  UINT id = RegisterWindowMessage(name);
  if (!id) return 0;
  std::lock_guard lock(g_reg_mu);
  PointerIds().insert(id);
  PublicIds().erase(id);
  return id;
}

// False also when a running program could not be given the message (it takes no connections):
// the broadcast never waits for one.
bool BroadcastRegisteredMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg < kFirstRegisteredMessage || msg > kLastRegisteredMessage) return false;
  bool taken = false, missed = false;
  for (HWND hwnd : TopLevelWindows()) taken = PostMessage(hwnd, msg, wparam, lparam) || taken;
  std::string folder = GetPrivateRuntimeFolder();
  if (folder.empty()) {
    kavulo::DebugTrace("registered message 0x%X: no private runtime folder, no other program reached", msg);
    return taken;
  }
  std::string own = Listener().path();
  Wire wire{kWireMagic, msg, static_cast<uint64_t>(wparam), static_cast<int64_t>(lparam)};
  std::vector<int> waiting;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string file = e->d_name;
      if (file.rfind("msg-", 0) != 0 || file.size() < 9 || file.substr(file.size() - 5) != ".sock") continue;
      std::string path = folder + file;
      if (path == own) continue;
      bool not_reached = false;
      int fd = SendToPeer(path, wire, &not_reached);
      if (fd >= 0)
        waiting.push_back(fd);
      else
        missed = missed || not_reached;
    }
    closedir(dir);
  }
  CollectAnswers(std::move(waiting), &taken, &missed);
  return taken && !missed;
}

}  // namespace os
