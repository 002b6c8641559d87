#pragma once
// logind as far as sleep goes, on a bus of the test's own: it owns logind's name, hands out delay
// locks (keeping the read end of each, so the test sees when a lock is let go) and announces
// sleep and wake-up. Tests that include it link libsystemd.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavulo::test {

class FakeLogind {
 public:
  explicit FakeLogind(const std::string& address) : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // The bus's socket appears a moment before it takes connections.
    for (int i = 0; i < 500 && !bus_; ++i) {
      bus_ = Connect(address);
      if (!bus_) usleep(10000);
    }
    if (!bus_ || sd_bus_add_object_vtable(bus_, nullptr, kPath, kManager, kVtable, this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0)
      return;
    ok_ = true;
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeLogind() {
    stop_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
    if (bus_) sd_bus_flush_close_unref(bus_);
    for (int fd : locks_) close(fd);
    close(wake_);
  }
  bool ok() const { return ok_; }

  // PrepareForSleep from logind's own connection.
  bool Announce(bool sleeping) {
    int r = 0;
    {
      std::lock_guard lock(mu_);
      r = sd_bus_emit_signal(bus_, kPath, kManager, "PrepareForSleep", "b", sleeping ? 1 : 0);
    }
    Wake();
    return r >= 0;
  }
  int locks_taken() {
    std::lock_guard lock(mu_);
    return static_cast<int>(locks_.size());
  }
  // Locks whose holder has not let go yet.
  int locks_held() {
    std::lock_guard lock(mu_);
    int held = 0;
    for (int fd : locks_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) == 0) ++held;
    }
    return held;
  }

  // A plain connection of another program of the bus.
  static sd_bus* Connect(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
      sd_bus_unref(bus);
      return nullptr;
    }
    return bus;
  }

  static constexpr const char* kPath = "/org/freedesktop/login1";
  static constexpr const char* kManager = "org.freedesktop.login1.Manager";

 private:
  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_, &one, sizeof one);
  }
  void Serve() {
    while (!stop_) {
      pollfd fds[2] = {{-1, 0, 0}, {wake_, POLLIN, 0}};
      {
        std::lock_guard lock(mu_);
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        fds[0] = {sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0};
      }
      poll(fds, 2, 100);
      uint64_t drained = 0;
      [[maybe_unused]] auto n = read(wake_, &drained, sizeof drained);
    }
  }
  // Runs under mu_ (from sd_bus_process).
  static int Inhibit(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<FakeLogind*>(data);
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    if (sd_bus_message_read(m, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -errno;
    int r = sd_bus_reply_method_return(m, "h", ends[1]);  // the reply carries its own copy
    close(ends[1]);
    self->locks_.push_back(ends[0]);
    return r;
  }
  static constexpr sd_bus_vtable kVtable[] = {SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, 0),
                                              SD_BUS_SIGNAL("PrepareForSleep", "b", 0), SD_BUS_VTABLE_END};

  sd_bus* bus_ = nullptr;
  bool ok_ = false;
  int wake_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<int> locks_;
  std::thread thread_;
};

}  // namespace kavulo::test
