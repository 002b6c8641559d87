#include "platform/os/message_exchange.h"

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/core/trace.h"
#include "platform/os/instance.h"

namespace os {
namespace {

constexpr UINT kRange = kLastRegisteredMessage - kFirstRegisteredMessage + 1;
// How long a sender waits for the programs' answers, all together.
constexpr int kAnswerWaitMs = 1000;

UINT HashName(const std::string& name) {
  uint32_t h = 2166136261u;  // FNV-1a: stable across builds and processes
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return kFirstRegisteredMessage + h % kRange;
}

// The user's table of names and ids, shared by all processes through a locked file so that a
// hash collision is settled once, the same way for everybody. Several names are settled in one
// pass under the lock (a start registers a score of them).
std::vector<UINT> AllocateInUserTable(const std::vector<std::string>& names) {
  std::vector<UINT> ids(names.size(), 0);
  auto hashed = [&names] {
    std::vector<UINT> plain;
    for (const std::string& name : names) plain.push_back(HashName(name));
    return plain;
  };
  std::string folder = GetPrivateRuntimeFolder();
  if (folder.empty()) return hashed();
  std::string path = folder + "messages";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    kavulo::DebugTrace("message table %s: %s; using the plain hash", path.c_str(), strerror(errno));
    return hashed();
  }
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
    text.append(buffer, static_cast<size_t>(n));
  std::map<std::string, UINT, std::less<>> known;
  std::set<UINT> used;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    unsigned long id = strtoul(std::string(line.substr(0, space)).c_str(), nullptr, 16);
    if (id < kFirstRegisteredMessage || id > kLastRegisteredMessage) continue;
    used.insert(static_cast<UINT>(id));
    known.emplace(line.substr(space + 1), static_cast<UINT>(id));  // the first record of a name holds
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (auto it = known.find(names[i]); it != known.end()) {
      ids[i] = it->second;
      continue;
    }
    UINT id = HashName(names[i]);
    for (UINT k = 0; k < kRange && used.count(id); ++k)
      id = id == kLastRegisteredMessage ? kFirstRegisteredMessage : id + 1;
    if (used.count(id)) continue;  // a full table
    char head[16];
    snprintf(head, sizeof head, "%04X ", id);
    std::string record = head + names[i] + "\n";
    if (write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) continue;
    ids[i] = id;
    used.insert(id);
    known.emplace(names[i], id);
  }
  flock(fd, LOCK_UN);
  close(fd);
  return ids;
}

// Connects to a program's socket and sends the message: the connection to read the answer on,
// or -1 when the program is gone (*missed false) or does not take connections (*missed true).
int SendToPeer(const std::string& path, const MessageWire& wire, bool* missed) {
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
      char answer = kMessageNotTaken;
      if (recv(waiting[i], &answer, 1, MSG_DONTWAIT) != 1) *missed = true;  // hung up unanswered
      if (answer == kMessageTaken) *taken = true;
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

UINT UserMessageId(const std::string& name) { return UserMessageIds({name}).front(); }

std::vector<UINT> UserMessageIds(const std::vector<std::string>& names) {
  std::vector<UINT> ids(names.size(), 0);
  std::vector<std::string> valid;
  std::vector<size_t> where;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty() || names[i].find_first_of(std::string("\n\r\0", 3)) != std::string::npos) continue;
    valid.push_back(names[i]);
    where.push_back(i);
  }
  if (valid.empty()) return ids;
  std::vector<UINT> settled = AllocateInUserTable(valid);
  for (size_t k = 0; k < where.size(); ++k) ids[where[k]] = settled[k];
  return ids;
}

void SendToOtherPrograms(UINT msg, WPARAM wparam, LPARAM lparam, const std::string& own_socket, bool* taken,
                         bool* missed) {
  std::string folder = GetPrivateRuntimeFolder();
  if (folder.empty()) {
    kavulo::DebugTrace("registered message 0x%X: no private runtime folder, no other program reached", msg);
    return;
  }
  constexpr std::string_view prefix = kMessageSocketPrefix, suffix = kMessageSocketSuffix;
  MessageWire wire{kMessageWireMagic, msg, static_cast<uint64_t>(wparam), static_cast<int64_t>(lparam)};
  std::vector<int> waiting;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string_view file = e->d_name;
      if (file.size() < prefix.size() + suffix.size() || !file.starts_with(prefix) || !file.ends_with(suffix)) continue;
      std::string path = folder + std::string(file);
      if (path == own_socket) continue;
      bool not_reached = false;
      int fd = SendToPeer(path, wire, &not_reached);
      if (fd >= 0)
        waiting.push_back(fd);
      else
        *missed = *missed || not_reached;
    }
    closedir(dir);
  }
  CollectAnswers(std::move(waiting), taken, missed);
}

}  // namespace os
