#include "platform/core/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/core/trace.h"

namespace kavulo {
namespace {

int MakeEventFd(unsigned int count) {
  int fd = eventfd(count, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) {
    // Without descriptors nothing can wait; there is no sound way on.
    DebugTrace("eventfd failed: errno %d", errno);
    std::abort();
  }
  return fd;
}

// Rounded up: a wait of 1 ms must not turn into a poll that returns at once (a busy loop).
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

Event::Event(Reset mode, bool initially_set) : fd_(initially_set ? MakeEventFd(1) : -1), mode_(mode) {}
Event::Event(int fd, Reset mode) : fd_(fd), mode_(mode) {}

int Event::descriptor() const {
  int fd = fd_.load(std::memory_order_acquire);
  if (fd >= 0) return fd;
  const int made = MakeEventFd(0);
  // Two threads may make one at once: the first one kept is everybody's.
  if (fd_.compare_exchange_strong(fd, made, std::memory_order_acq_rel)) return made;
  close(made);
  return fd;
}

std::unique_ptr<Event> Event::FromDescriptor(int fd, Reset mode) {
  if (fd < 0) return nullptr;
  return std::unique_ptr<Event>(new Event(fd, mode));
}

Event::~Event() {
  if (const int fd = fd_.load(std::memory_order_acquire); fd >= 0) close(fd);
}

void Event::Set() {
  int fd = fd_.load(std::memory_order_acquire);
  if (fd < 0) {
    // Made set: one call instead of two.
    const int made = MakeEventFd(1);
    if (fd_.compare_exchange_strong(fd, made, std::memory_order_acq_rel)) return;
    close(made);
  }
  uint64_t one = 1;
  // A full counter (EAGAIN) is still signalled; nothing else can fail on a valid eventfd.
  [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
}

// An event without its eventfd yet has never been set.

void Event::ResetEvent() {
  const int fd = fd_.load(std::memory_order_acquire);
  if (fd < 0) return;
  uint64_t value;
  [[maybe_unused]] ssize_t n = read(fd, &value, sizeof value);
}

bool Event::IsSet() const {
  const int fd = fd_.load(std::memory_order_acquire);
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool Event::TryConsume() {
  if (mode_ == Reset::Manual) return IsSet();
  const int fd = fd_.load(std::memory_order_acquire);
  if (fd < 0) return false;
  uint64_t value;
  return read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

bool Event::Wait(int timeout_ms) {
  Event* self = this;
  return WaitAny(std::span<Event* const>(&self, 1), timeout_ms) == 0;
}

int WaitAny(std::span<Event* const> events, int timeout_ms) {
  // Worker loops wait many times a second: the usual handful of events needs no heap.
  constexpr size_t kOnStack = 8;
  pollfd on_stack[kOnStack];
  std::vector<pollfd> on_heap;
  pollfd* fds = on_stack;
  if (events.size() > kOnStack) {
    on_heap.resize(events.size());
    fds = on_heap.data();
  }
  for (size_t i = 0; i < events.size(); ++i) fds[i] = {events[i]->descriptor(), POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    int wait = timeout_ms < 0 ? -1 : RemainingMs(deadline);
    int n = poll(fds, events.size(), wait);
    if (n < 0 && errno != EINTR) return kWaitTimeout;
    if (n > 0) {
      for (size_t i = 0; i < events.size(); ++i) {
        // Another waiter may have taken an auto-reset event first; then keep waiting.
        if ((fds[i].revents & POLLIN) && events[i]->TryConsume()) return static_cast<int>(i);
      }
    }
    // The poll waited out the rest of the time (rounded up) and looked at every event at its end.
    if (n == 0) return kWaitTimeout;
    if (timeout_ms >= 0 && RemainingMs(deadline) == 0) {
      // One last look: an event set right at the deadline still counts.
      for (size_t i = 0; i < events.size(); ++i)
        if (events[i]->TryConsume()) return static_cast<int>(i);
      return kWaitTimeout;
    }
  }
}

}  // namespace kavulo
