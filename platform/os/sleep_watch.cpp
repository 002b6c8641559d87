#include "platform/os/sleep_watch.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>

#include "platform/core/thread.h"
#include "platform/core/trace.h"
#include "platform/os/system_libraries.h"
#include "platform/os/window.h"

namespace os {
namespace {

// logind's manager object on the system bus.
struct BusObject {
  const char* name;
  const char* path;
  const char* interface;
};
constexpr BusObject kLogin{"org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager"};
// A bus that does not answer holds the watcher (and its owner's stop) no longer than this.
constexpr uint64_t kCallTimeoutUsec = 2'000'000;

// Milliseconds until the absolute monotonic time sd-bus asks to be woken at; -1: never.
int PollTimeout(const SdBusFunctions* sd, sd_bus* bus) {
  uint64_t at = 0;
  if (sd->sd_bus_get_timeout(bus, &at) < 0 || at == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t now_usec = static_cast<uint64_t>(now.tv_sec) * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
  return at <= now_usec ? 0 : static_cast<int>(std::min<uint64_t>((at - now_usec + 999) / 1000, 60'000));
}

}  // namespace

struct SleepWatcher::Impl {
  Callback on_sleep;
  std::string address;
  std::atomic<bool> watching{false};
  // Only the watcher's thread touches these.
  const SdBusFunctions* sd = nullptr;  // null without the library
  sd_bus* bus = nullptr;
  sd_bus_slot* match = nullptr;
  int delay_lock = -1;
  std::deque<bool> signals;  // PrepareForSleep arguments not yet handed on
  kavulo::StoppableThread thread;

  void Run(kavulo::Event& stop);
  bool Connect();
  void TakeDelayLock();
  void ReleaseDelayLock();
  static int OnPrepareForSleep(sd_bus_message* m, void* data, sd_bus_error*);
};

bool SleepWatcher::Impl::Connect() {
  sd = LoadSdBus();
  int r = 0;
  if (!sd) {
    r = -ELIBACC;
  } else if (address.empty()) {
    r = sd->sd_bus_open_system(&bus);
  } else {
    r = sd->sd_bus_new(&bus);
    if (r >= 0) r = sd->sd_bus_set_address(bus, address.c_str());
    if (r >= 0) r = sd->sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd->sd_bus_start(bus);
  }
  if (r >= 0) r = sd->sd_bus_set_method_call_timeout(bus, kCallTimeoutUsec);
  // The bus delivers the signal only from the connection that owns logind's name.
  if (r >= 0)
    r = sd->sd_bus_match_signal(bus, &match, kLogin.name, kLogin.path, kLogin.interface, "PrepareForSleep",
                                OnPrepareForSleep, this);
  if (r < 0) {
    kavulo::DebugTrace("no system bus (%s): the system's sleep and wake-up are not followed", strerror(-r));
    return false;
  }
  return true;
}

void SleepWatcher::Impl::TakeDelayLock() {
  if (delay_lock >= 0) return;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int fd = -1;
  int r =
      sd->sd_bus_call_method(bus, kLogin.name, kLogin.path, kLogin.interface, "Inhibit", &error, &reply, "ssss",
                             "sleep", program_invocation_short_name, "Hands the devices' lighting back first", "delay");
  if (r >= 0) r = sd->sd_bus_message_read(reply, "h", &fd);
  // The descriptor belongs to the reply.
  if (r >= 0) delay_lock = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (delay_lock < 0)
    kavulo::DebugTrace("no delay lock from logind (%s): the machine may sleep before the devices are told",
                       error.message ? error.message : strerror(r < 0 ? -r : errno));
  sd->sd_bus_error_free(&error);
  sd->sd_bus_message_unref(reply);
}

void SleepWatcher::Impl::ReleaseDelayLock() {
  if (delay_lock < 0) return;
  close(delay_lock);
  delay_lock = -1;
}

int SleepWatcher::Impl::OnPrepareForSleep(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* self = static_cast<Impl*>(data);
  int sleeping = 0;
  if (self->sd->sd_bus_message_read(m, "b", &sleeping) < 0) return 0;
  // Handed on from the loop, outside the bus's own processing.
  self->signals.push_back(sleeping != 0);
  return 0;
}

void SleepWatcher::Impl::Run(kavulo::Event& stop) {
  if (Connect()) {
    TakeDelayLock();
    watching = true;
    SendAbortScope abort(stop);
    while (!stop.IsSet()) {
      int r = 0;
      while ((r = sd->sd_bus_process(bus, nullptr)) > 0) {
      }
      if (r < 0) {
        kavulo::DebugTrace("the system bus went away (%s): sleep and wake-up no longer followed", strerror(-r));
        break;
      }
      while (!signals.empty() && !stop.IsSet()) {
        const bool sleeping = signals.front();
        signals.pop_front();
        // Before the sleep the lock is let go only once the program has acted; after the wake-up
        // it is taken again for the next sleep.
        on_sleep(sleeping);
        if (sleeping)
          ReleaseDelayLock();
        else
          TakeDelayLock();
      }
      pollfd fds[2] = {{sd->sd_bus_get_fd(bus), static_cast<short>(sd->sd_bus_get_events(bus)), 0},
                       {stop.descriptor(), POLLIN, 0}};
      if (fds[0].fd < 0) break;
      if (poll(fds, 2, PollTimeout(sd, bus)) < 0 && errno != EINTR) break;
    }
  }
  watching = false;
  ReleaseDelayLock();
  if (match) match = sd->sd_bus_slot_unref(match);
  if (bus) bus = sd->sd_bus_flush_close_unref(bus);
}

SleepWatcher::SleepWatcher(Callback on_sleep, std::string bus_address) : impl_(std::make_unique<Impl>()) {
  impl_->on_sleep = std::move(on_sleep);
  impl_->address = std::move(bus_address);
  impl_->thread.Start("sleep-watch", [impl = impl_.get()](kavulo::Event& stop) { impl->Run(stop); });
}

SleepWatcher::~SleepWatcher() { impl_->thread.Stop(3000); }

bool SleepWatcher::watching() const { return impl_->watching; }

}  // namespace os
