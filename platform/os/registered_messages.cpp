// Registered messages in a process with windows: the ids it registered, which of them other
// programs may send, and the program's socket on which those arrive.
#include <poll.h>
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
#include <string>
#include <vector>

#include "platform/core/thread.h"
#include "platform/core/trace.h"
#include "platform/os/instance.h"
#include "platform/os/message_exchange.h"
#include "platform/os/window.h"
#include "platform/os/window_internal.h"

namespace os {
namespace {

// How long a connected peer may take to send its message, and how many may wait at once.
constexpr int kPeerWaitMs = 500;
constexpr size_t kMaxPendingPeers = 64;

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

// ---- the per-program socket ----

class MessageListener {
 public:
  ~MessageListener() { Stop(); }

  void EnsureRunning() {
    std::lock_guard lock(mu_);
    if (fd_ >= 0) return;
    std::string folder = GetPrivateRuntimeFolder();
    if (folder.empty()) return;
    path_ = folder + kMessageSocketPrefix + std::to_string(getpid()) + kMessageSocketSuffix;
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
    MessageWire wire{};
    ssize_t n = recv(peer, &wire, sizeof wire, MSG_DONTWAIT);
    if (n != static_cast<ssize_t>(sizeof wire) || wire.magic != kMessageWireMagic) {
      kavulo::DebugTrace("malformed registered message (%zd bytes) ignored", n);
      return;
    }
    char answer = kMessageNotTaken;
    if (IsPublic(wire.msg)) {
      for (HWND hwnd : TopLevelWindows())
        if (PostMessage(hwnd, wire.msg, static_cast<WPARAM>(wire.wparam), static_cast<LPARAM>(wire.lparam)))
          answer = kMessageTaken;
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

}  // namespace

std::vector<UINT> RegisterWindowMessages(const std::vector<std::string>& names, bool public_message) {
  std::vector<UINT> ids(names.size(), 0);
  std::vector<std::string> unknown;
  {
    std::lock_guard lock(g_reg_mu);
    for (size_t i = 0; i < names.size(); ++i) {
      auto it = Ids().find(names[i]);
      if (it != Ids().end())
        ids[i] = it->second;
      else
        unknown.push_back(names[i]);
    }
  }
  if (!unknown.empty()) {
    // The new names are settled in the user's table in one look.
    const std::vector<UINT> settled = UserMessageIds(unknown);
    std::lock_guard lock(g_reg_mu);
    for (size_t i = 0, k = 0; i < names.size(); ++i) {
      if (ids[i]) continue;
      if (settled[k]) ids[i] = Ids().emplace(names[i], settled[k]).first->second;
      ++k;
    }
  }
  if (!public_message) return ids;
  bool any = false;
  {
    std::lock_guard lock(g_reg_mu);
    for (size_t i = 0; i < names.size(); ++i) {
      if (!ids[i]) continue;
      if (PointerIds().count(ids[i])) {
        kavulo::DebugTrace("registered message %s carries a pointer; it stays private", names[i].c_str());
        continue;
      }
      PublicIds().insert(ids[i]);
      any = true;
    }
  }
  if (any) Listener().EnsureRunning();
  return ids;
}

UINT RegisterWindowMessage(const std::string& name, bool public_message) {
  return RegisterWindowMessages({name}, public_message).front();
}

std::vector<UINT> RegisterPointerMessages(const std::vector<std::string>& names) {
  std::vector<UINT> ids = RegisterWindowMessages(names);
  std::lock_guard lock(g_reg_mu);
  for (UINT id : ids) {
    if (!id) continue;
    PointerIds().insert(id);
    PublicIds().erase(id);
  }
  return ids;
}

UINT RegisterPointerMessage(const std::string& name) { return RegisterPointerMessages({name}).front(); }

// False also when a running program could not be given the message (it takes no connections):
// the broadcast never waits for one.
bool BroadcastRegisteredMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg < kFirstRegisteredMessage || msg > kLastRegisteredMessage) return false;
  bool taken = false, missed = false;
  for (HWND hwnd : TopLevelWindows()) taken = PostMessage(hwnd, msg, wparam, lparam) || taken;
  SendToOtherPrograms(msg, wparam, lparam, Listener().path(), &taken, &missed);
  return taken && !missed;
}

}  // namespace os
