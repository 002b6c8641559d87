#include "platform/os/device_control.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/core/files.h"
#include "platform/core/thread.h"
#include "platform/core/trace.h"
#include "platform/os/instance.h"

namespace os {
namespace {

constexpr uint32_t kMagic = 0x4B564443;  // "KVDC"
constexpr size_t kMaxBuffer = 64 * 1024;
constexpr size_t kMaxEvents = 16;
constexpr int kOpenTimeoutMs = 5000;
constexpr int kControlTimeoutMs = 30000;
// Connections one served device keeps open at most; a further one is closed at once.
constexpr size_t kMaxConnections = 64;
// A connection without a request for this long is closed, so idle peers cannot hold every place;
// a device file of ours opens a fresh one when it next has a request.
constexpr int kDefaultIdleTimeoutMs = 10000;
std::atomic<int> g_idle_timeout_ms{kDefaultIdleTimeoutMs};
constexpr int kAcceptBackoffMs = 100;

enum : uint32_t { kOpen = 1, kControl = 2 };

struct RequestHeader {
  uint32_t magic;
  uint32_t type;
  uint32_t code;  // kOpen: access
  uint32_t arg;   // kOpen: share
  uint32_t input_size;
  uint32_t output_size;
  uint32_t event_count;
  uint32_t reserved;
};
struct EventRecord {
  uint64_t handle;
  uint32_t mode;  // 0 manual, 1 auto
  uint32_t reserved;
};
struct ReplyHeader {
  uint32_t magic;
  uint32_t status;
  uint32_t bytes_returned;
  uint32_t reserved;
};

std::string Key(const std::string& name) {
  std::string k = name;
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return k;
}

std::mutex g_control_mu;
std::map<std::string, std::shared_ptr<ControlDeviceHost>>& Hosts() {
  static auto* hosts = new std::map<std::string, std::shared_ptr<ControlDeviceHost>>;
  return *hosts;
}

std::shared_ptr<ControlDeviceHost> FindHost(const std::string& name) {
  std::lock_guard lock(g_control_mu);
  auto it = Hosts().find(Key(name));
  return it == Hosts().end() ? nullptr : it->second;
}

// "\\.\MouFiltr_Zol" → "<runtime>/dev-moufiltr_zol.sock" (device names ignore case); empty for a
// name that cannot be one.
std::string SocketPath(const std::string& name) {
  std::string plain = Key(name);
  if (plain.rfind("\\\\.\\", 0) == 0) plain = plain.substr(4);
  if (!kavulo::IsSafeFileName(plain)) return {};
  std::string folder = GetPrivateRuntimeFolder();
  if (folder.empty()) return {};
  std::string path = folder + "dev-" + plain + ".sock";
  return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

sockaddr_un Address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

bool WaitReadable(int fd, int timeout_ms, int stop_fd = -1) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  for (;;) {
    int n = poll(fds, stop_fd >= 0 ? 2 : 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (stop_fd >= 0 && (fds[1].revents & POLLIN)) return false;
    return fds[0].revents != 0;
  }
}

// An eventfd, as every event of ours is; anything else (a pipe, a file, a socket) is not one.
bool IsEventDescriptor(int fd) {
  char link[64] = {};
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
  return n > 0 && std::string_view(link, static_cast<size_t>(n)) == "anon_inode:[eventfd]";
}

std::vector<std::pair<uint64_t, std::shared_ptr<kavulo::Event>>> ShareEvents(
    std::span<const kavulo::Event* const> events) {
  std::vector<std::pair<uint64_t, std::shared_ptr<kavulo::Event>>> out;
  for (const kavulo::Event* e : events) {
    if (!e) continue;
    int fd = fcntl(e->descriptor(), F_DUPFD_CLOEXEC, 0);
    if (auto ev = kavulo::Event::FromDescriptor(fd, e->mode())) out.emplace_back(HandleOf(*e), std::move(ev));
  }
  return out;
}

// ---- a device in this process ----

class LocalDeviceFile : public DeviceFile {
 public:
  LocalDeviceFile(std::string name, std::shared_ptr<ControlDeviceHost> host)
      : name_(std::move(name)), host_(std::move(host)) {}
  ~LocalDeviceFile() override { host_->OnClose(); }

  bool IoControl(uint32_t code, const void* input, size_t input_size, void* output, size_t output_size,
                 uint32_t* bytes_returned, uint32_t* error, std::span<const kavulo::Event* const> events) override {
    if (bytes_returned) *bytes_returned = 0;
    uint32_t status = ERROR_SUCCESS;
    if ((!input && input_size) || (!output && output_size)) {
      status = ERROR_INVALID_PARAMETER;
    } else if (FindHost(name_) != host_) {
      status = ERROR_DEVICE_NOT_CONNECTED;  // the host went away under the open file
    } else {
      ControlRequest request;
      request.code = code;
      request.input = {static_cast<const uint8_t*>(input), input_size};
      request.output = {static_cast<uint8_t*>(output), output_size};
      request.events = ShareEvents(events);
      request.caller_uid = getuid();
      ControlResult result = host_->OnControl(request);
      status = result.status;
      if (bytes_returned)
        *bytes_returned = std::min<uint32_t>(result.bytes_returned, static_cast<uint32_t>(output_size));
    }
    if (error) *error = status;
    return status == ERROR_SUCCESS;
  }

 private:
  std::string name_;
  std::shared_ptr<ControlDeviceHost> host_;
};

// ---- a device of another process ----

int ConnectRemote(const std::string& name, uint32_t access, uint32_t share, uint32_t* error);

class RemoteDeviceFile : public DeviceFile {
 public:
  RemoteDeviceFile(int fd, std::string name, uint32_t access, uint32_t share)
      : fd_(fd), name_(std::move(name)), access_(access), share_(share) {}
  ~RemoteDeviceFile() override { close(fd_); }

  bool IoControl(uint32_t code, const void* input, size_t input_size, void* output, size_t output_size,
                 uint32_t* bytes_returned, uint32_t* error, std::span<const kavulo::Event* const> events) override {
    if (bytes_returned) *bytes_returned = 0;
    uint32_t status = Exchange(code, input, input_size, output, output_size, bytes_returned, events);
    if (error) *error = status;
    return status == ERROR_SUCCESS;
  }

 private:
  // The host hung up before it read the request (it closes idle connections unread), so the
  // request may go again on a new connection.
  static constexpr uint32_t kHungUpUnread = 0xFFFFFFFFu;

  uint32_t Exchange(uint32_t code, const void* input, size_t input_size, void* output, size_t output_size,
                    uint32_t* bytes_returned, std::span<const kavulo::Event* const> events) {
    if ((!input && input_size) || (!output && output_size) || input_size > kMaxBuffer || output_size > kMaxBuffer ||
        events.size() > kMaxEvents)
      return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(mu_);
    if (broken_) return ERROR_DEVICE_NOT_CONNECTED;
    uint32_t status = Attempt(code, input, input_size, output, output_size, bytes_returned, events);
    if (status != kHungUpUnread) return status;
    uint32_t error = ERROR_SUCCESS;
    int fd = ConnectRemote(name_, access_, share_, &error);
    if (fd < 0) {
      broken_ = true;
      return ERROR_DEVICE_NOT_CONNECTED;
    }
    close(fd_);
    fd_ = fd;
    status = Attempt(code, input, input_size, output, output_size, bytes_returned, events);
    if (status != kHungUpUnread) return status;
    broken_ = true;
    return ERROR_DEVICE_NOT_CONNECTED;
  }

  // One request on the connection as it is. Requires mu_.
  uint32_t Attempt(uint32_t code, const void* input, size_t input_size, void* output, size_t output_size,
                   uint32_t* bytes_returned, std::span<const kavulo::Event* const> events) {
    RequestHeader h{kMagic, kControl, code, 0, static_cast<uint32_t>(input_size), static_cast<uint32_t>(output_size),
                    0,      0};
    std::vector<EventRecord> records;
    std::vector<int> fds;
    for (const kavulo::Event* e : events) {
      if (!e) continue;
      records.push_back({HandleOf(*e), e->mode() == kavulo::Event::Reset::Auto ? 1u : 0u, 0});
      fds.push_back(e->descriptor());
    }
    h.event_count = static_cast<uint32_t>(records.size());
    std::string message(reinterpret_cast<const char*>(&h), sizeof h);
    message.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(EventRecord));
    if (input_size) message.append(static_cast<const char*>(input), input_size);

    iovec iov{message.data(), message.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    std::vector<char> control(CMSG_SPACE(sizeof(int) * kMaxEvents));
    if (!fds.empty()) {
      msg.msg_control = control.data();
      msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    if (sendmsg(fd_, &msg, MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())) {
      if (errno == EPIPE || errno == ECONNRESET) return kHungUpUnread;
      broken_ = true;
      return ERROR_DEVICE_NOT_CONNECTED;
    }
    std::vector<char> reply(sizeof(ReplyHeader) + output_size);
    if (!WaitReadable(fd_, kControlTimeoutMs)) {
      // A reply that may still come would answer the wrong request later.
      kavulo::DebugTrace("control device did not answer code 0x%X in time", code);
      broken_ = true;
      return ERROR_GEN_FAILURE;
    }
    ssize_t n = recv(fd_, reply.data(), reply.size(), 0);
    if (n == 0 || (n < 0 && errno == ECONNRESET)) return kHungUpUnread;
    ReplyHeader r{};
    if (n < static_cast<ssize_t>(sizeof r)) {
      broken_ = true;
      return ERROR_DEVICE_NOT_CONNECTED;
    }
    memcpy(&r, reply.data(), sizeof r);
    size_t got = static_cast<size_t>(n) - sizeof r;
    if (r.magic != kMagic || r.bytes_returned > output_size || got != r.bytes_returned) {
      broken_ = true;
      return ERROR_GEN_FAILURE;
    }
    if (got) memcpy(output, reply.data() + sizeof r, got);
    if (bytes_returned) *bytes_returned = r.bytes_returned;
    return r.status;
  }

  std::mutex mu_;
  int fd_;
  const std::string name_;
  const uint32_t access_, share_;
  bool broken_ = false;
};

// A connection to the device's serving process that it has opened; -1 with *error set otherwise.
int ConnectRemote(const std::string& name, uint32_t access, uint32_t share, uint32_t* error) {
  *error = ERROR_FILE_NOT_FOUND;
  std::string path = SocketPath(name);
  if (path.empty()) return -1;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_un addr = Address(path);
  // A host too busy to accept (full backlog) is given a while, not for ever.
  int rc = -1;
  for (int waited = 0; waited <= kOpenTimeoutMs; waited += 10) {
    rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (rc == 0 || errno != EAGAIN) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (rc != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto uid = PeerUidOf(fd);
  if (!uid || *uid != getuid()) {
    kavulo::DebugTrace("control device %s is served by uid %d; refused", name.c_str(),
                       uid ? static_cast<int>(*uid) : -1);
    close(fd);
    *error = ERROR_ACCESS_DENIED;
    return -1;
  }
  RequestHeader h{kMagic, kOpen, access, share, 0, 0, 0, 0};
  ReplyHeader r{};
  if (send(fd, &h, sizeof h, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof h) || !WaitReadable(fd, kOpenTimeoutMs) ||
      recv(fd, &r, sizeof r, 0) != static_cast<ssize_t>(sizeof r) || r.magic != kMagic) {
    // A host that hangs up at once refused us (another uid, no place left) or is going away.
    close(fd);
    *error = ERROR_ACCESS_DENIED;
    return -1;
  }
  if (r.status != ERROR_SUCCESS) {
    close(fd);
    *error = r.status;
    return -1;
  }
  *error = ERROR_SUCCESS;
  return fd;
}

std::unique_ptr<DeviceFile> OpenRemote(const std::string& name, uint32_t access, uint32_t share, uint32_t* error) {
  int fd = ConnectRemote(name, access, share, error);
  if (fd < 0) return nullptr;
  return std::make_unique<RemoteDeviceFile>(fd, name, access, share);
}

// ---- serving a device to other processes ----

class DeviceServer {
 public:
  DeviceServer(std::string name, std::string path, int listen_fd)
      : name_(std::move(name)), path_(std::move(path)), listen_fd_(listen_fd) {
    acceptor_.Start("control-device", [this](kavulo::Event& stop) { Accept(stop); });
  }

  ~DeviceServer() {
    acceptor_.Stop(2000);
    stop_.Set();
    std::list<Connection> connections;
    {
      std::lock_guard lock(mu_);
      connections.swap(connections_);
    }
    for (auto& c : connections) {
      shutdown(c.fd, SHUT_RDWR);
      c.thread.join();
      close(c.fd);
    }
    close(listen_fd_);
    unlink(path_.c_str());
  }

 private:
  struct Connection {
    int fd;
    std::thread thread;
    bool done = false;  // its thread has finished; the descriptor is closed by whoever joins it
  };

  void Accept(kavulo::Event& stop) {
    for (;;) {
      pollfd fds[3] = {{stop.descriptor(), POLLIN, 0}, {reap_.descriptor(), POLLIN, 0}, {listen_fd_, POLLIN, 0}};
      if (poll(fds, 3, -1) < 0 && errno != EINTR) return;
      if (fds[0].revents & POLLIN) return;
      if (fds[1].revents & POLLIN) {
        // A connection ended: its thread and descriptor go now, not at some later accept.
        reap_.ResetEvent();
        std::lock_guard lock(mu_);
        Reap();
      }
      if (!(fds[2].revents & POLLIN)) continue;
      int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of descriptors: the pending peer stays readable, so waiting here instead of
          // polling again keeps the loop from spinning until some are free.
          kavulo::DebugTrace("control device %s: cannot accept (%s); backing off", name_.c_str(), strerror(errno));
          if (stop.Wait(kAcceptBackoffMs)) return;
        }
        continue;
      }
      auto uid = PeerUidOf(fd);
      if (!uid || *uid != AcceptedPeerUid()) {
        kavulo::DebugTrace("control device %s: peer uid %d refused", name_.c_str(), uid ? static_cast<int>(*uid) : -1);
        close(fd);
        continue;
      }
      std::lock_guard lock(mu_);
      Reap();
      if (connections_.size() >= kMaxConnections) {
        kavulo::DebugTrace("control device %s: %zu connections open; one more refused", name_.c_str(),
                           connections_.size());
        close(fd);
        continue;
      }
      connections_.push_back({fd, std::thread(), false});
      auto& c = connections_.back();
      try {
        c.thread = std::thread([this, fd, uid = *uid] { Serve(fd, uid); });
      } catch (const std::system_error&) {
        kavulo::DebugTrace("control device %s: no thread for a connection; closed", name_.c_str());
        close(fd);
        connections_.pop_back();
      }
    }
  }

  // Joins the threads of connections that have ended. Requires mu_.
  void Reap() {
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->done) {
        it->thread.join();
        close(it->fd);
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void Serve(int fd, uid_t uid) {
    std::shared_ptr<ControlDeviceHost> host;
    std::vector<char> buffer(sizeof(RequestHeader) + sizeof(EventRecord) * kMaxEvents + kMaxBuffer);
    std::vector<char> control(CMSG_SPACE(sizeof(int) * kMaxEvents));
    for (;;) {
      if (!WaitReadable(fd, g_idle_timeout_ms.load(), stop_.descriptor())) break;
      iovec iov{buffer.data(), buffer.size()};
      msghdr msg{};
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control.data();
      msg.msg_controllen = control.size();
      ssize_t n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
      if (n <= 0) break;
      std::vector<int> fds;
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
          size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
          const int* data = reinterpret_cast<const int*>(CMSG_DATA(c));
          fds.insert(fds.end(), data, data + count);
        }
      }
      bool keep = Handle(buffer.data(), static_cast<size_t>(n), (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0, fds,
                         uid, host, fd);
      if (!keep) break;
    }
    if (host) host->OnClose();
    std::lock_guard lock(mu_);
    for (auto& c : connections_)
      if (c.fd == fd) c.done = true;
    reap_.Set();
  }

  // One request; false ends the connection.
  bool Handle(const char* data, size_t size, bool truncated, std::vector<int>& fds, uid_t uid,
              std::shared_ptr<ControlDeviceHost>& host, int fd) {
    // Every descriptor that came along is owned here from now on. Only event descriptors are
    // taken as events: setting a pipe whose reader is gone would raise SIGPIPE in this process.
    bool only_events = true;
    for (int f : fds) only_events = only_events && IsEventDescriptor(f);
    if (!only_events) {
      for (int f : fds) close(f);
      fds.clear();
    }
    std::vector<std::unique_ptr<kavulo::Event>> owned;
    for (int f : fds) owned.push_back(kavulo::Event::FromDescriptor(f, kavulo::Event::Reset::Manual));
    RequestHeader h{};
    auto reply = [fd](uint32_t status, const uint8_t* out, uint32_t count) {
      std::string m(sizeof(ReplyHeader), '\0');
      ReplyHeader r{kMagic, status, count, 0};
      memcpy(m.data(), &r, sizeof r);
      if (count) m.append(reinterpret_cast<const char*>(out), count);
      return send(fd, m.data(), m.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(m.size());
    };
    if (truncated || size < sizeof h) return false;
    memcpy(&h, data, sizeof h);
    if (h.magic != kMagic) return false;
    if (!only_events) {
      kavulo::DebugTrace("control device %s: a descriptor that is no event was refused", name_.c_str());
      return reply(ERROR_INVALID_PARAMETER, nullptr, 0);
    }
    if (h.type == kOpen) {
      if (host) return reply(ERROR_INVALID_FUNCTION, nullptr, 0);
      auto found = FindHost(name_);
      uint32_t status = found ? found->OnOpen(h.code, h.arg) : ERROR_FILE_NOT_FOUND;
      if (status == ERROR_SUCCESS) host = found;
      return reply(status, nullptr, 0) && status == ERROR_SUCCESS;
    }
    if (h.type != kControl || !host) return false;
    size_t events_size = static_cast<size_t>(h.event_count) * sizeof(EventRecord);
    if (h.event_count > kMaxEvents || h.input_size > kMaxBuffer || h.output_size > kMaxBuffer ||
        size != sizeof h + events_size + h.input_size || fds.size() != h.event_count)
      return reply(ERROR_INVALID_PARAMETER, nullptr, 0);
    if (FindHost(name_) != host) return reply(ERROR_DEVICE_NOT_CONNECTED, nullptr, 0);
    ControlRequest request;
    request.code = h.code;
    request.caller_uid = uid;
    const char* records = data + sizeof h;
    for (uint32_t i = 0; i < h.event_count; ++i) {
      EventRecord rec;
      memcpy(&rec, records + i * sizeof rec, sizeof rec);
      int f = owned[i]->descriptor();
      // Re-wrap with the mode the caller gave; the first wrapper lets go of the descriptor.
      int dup_fd = fcntl(f, F_DUPFD_CLOEXEC, 0);
      auto ev =
          kavulo::Event::FromDescriptor(dup_fd, rec.mode ? kavulo::Event::Reset::Auto : kavulo::Event::Reset::Manual);
      if (ev) request.events.emplace_back(rec.handle, std::shared_ptr<kavulo::Event>(std::move(ev)));
    }
    request.input = {reinterpret_cast<const uint8_t*>(records + events_size), h.input_size};
    std::vector<uint8_t> output(h.output_size);
    request.output = {output.data(), output.size()};
    ControlResult result = host->OnControl(request);
    uint32_t count = std::min<uint32_t>(result.bytes_returned, h.output_size);
    return reply(result.status, output.data(), count);
  }

  std::string name_;
  std::string path_;
  int listen_fd_;
  kavulo::StoppableThread acceptor_;
  kavulo::Event stop_{kavulo::Event::Reset::Manual};
  kavulo::Event reap_{kavulo::Event::Reset::Manual};
  std::mutex mu_;
  std::list<Connection> connections_;
};

std::map<std::string, std::unique_ptr<DeviceServer>>& Servers() {
  static auto* servers = new std::map<std::string, std::unique_ptr<DeviceServer>>;
  return *servers;
}
std::mutex g_server_mu;

void IgnoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  });
}

}  // namespace

void SetControlIdleTimeoutForTest(int ms) { g_idle_timeout_ms = ms > 0 ? ms : kDefaultIdleTimeoutMs; }

uint64_t HandleOf(const kavulo::Event& event) { return static_cast<uint64_t>(event.descriptor()); }

bool RegisterControlDevice(const std::string& name, std::shared_ptr<ControlDeviceHost> host) {
  if (name.empty() || !host) return false;
  std::lock_guard lock(g_control_mu);
  return Hosts().emplace(Key(name), std::move(host)).second;
}

void UnregisterControlDevice(const std::string& name) {
  StopServingControlDevice(name);
  std::lock_guard lock(g_control_mu);
  Hosts().erase(Key(name));
}

bool ServeControlDevice(const std::string& name) {
  if (!FindHost(name)) return false;
  // A peer that goes away mid-reply, or anything else written to after its reader is gone, must
  // not end the serving process: such writes fail with EPIPE instead.
  IgnoreBrokenPipes();
  std::string path = SocketPath(name);
  if (path.empty()) {
    kavulo::DebugTrace("control device name cannot be served: %s", name.c_str());
    return false;
  }
  std::lock_guard lock(g_server_mu);
  if (Servers().count(Key(name))) return true;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_un addr = Address(path);
  // A socket file nobody answers on is a leftover; one that answers belongs to a live host, and
  // so does one whose backlog is full (a busy or stuck host): the probe never waits for it.
  int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  bool live = probe >= 0 && (connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 || errno == EAGAIN);
  if (probe >= 0) close(probe);
  if (live) {
    kavulo::DebugTrace("control device %s is already served by another process", name.c_str());
    close(fd);
    return false;
  }
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    kavulo::DebugTrace("cannot serve %s: %s", name.c_str(), strerror(errno));
    close(fd);
    return false;
  }
  Servers()[Key(name)] = std::make_unique<DeviceServer>(name, path, fd);
  return true;
}

void StopServingControlDevice(const std::string& name) {
  std::unique_ptr<DeviceServer> server;
  {
    std::lock_guard lock(g_server_mu);
    auto it = Servers().find(Key(name));
    if (it == Servers().end()) return;
    server = std::move(it->second);
    Servers().erase(it);
  }
  server.reset();  // joins its threads outside the lock
}

std::unique_ptr<DeviceFile> DeviceFile::Open(const std::string& name, uint32_t access, uint32_t share,
                                             uint32_t* error) {
  uint32_t local_error = ERROR_SUCCESS;
  if (!error) error = &local_error;
  if (auto host = FindHost(name)) {
    uint32_t status = host->OnOpen(access, share);
    *error = status;
    if (status != ERROR_SUCCESS) return nullptr;
    return std::make_unique<LocalDeviceFile>(name, std::move(host));
  }
  return OpenRemote(name, access, share, error);
}

}  // namespace os
