#pragma once
// Events in the manner the programs expect: manual- and auto-reset, timed waits, wait-for-any.
// Each event is an eventfd, so it can be polled together with other descriptors and handed to
// another process (a filter driver host signals the program's events by descriptor). The eventfd
// is made when the event is first set, waited for or asked for its descriptor: most of the
// program's events are never used in a run, and a start makes hundreds of them.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

namespace kavulo {

inline constexpr int kInfinite = -1;
inline constexpr int kWaitTimeout = -1;  // WaitAny result when nothing was signalled in time

class Event {
 public:
  enum class Reset { Manual, Auto };
  explicit Event(Reset mode = Reset::Manual, bool initially_set = false);
  // Wraps a descriptor received from elsewhere; the event owns it from then on.
  static std::unique_ptr<Event> FromDescriptor(int fd, Reset mode);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void ResetEvent();
  // True when signalled within timeout_ms (kInfinite waits for ever). An auto-reset event is
  // consumed by the one waiter that is released.
  bool Wait(int timeout_ms);
  bool IsSet() const;
  Reset mode() const { return mode_; }
  // Made on the first call; the same descriptor from then on.
  int descriptor() const;

 private:
  friend int WaitAny(std::span<Event* const>, int);
  Event(int fd, Reset mode);
  bool TryConsume();
  mutable std::atomic<int> fd_;
  Reset mode_;
};

// Index of the first signalled event in `events` (lowest index wins when several are), or
// kWaitTimeout. An auto-reset event is consumed only when it is the one returned.
int WaitAny(std::span<Event* const> events, int timeout_ms);
inline int WaitAny(std::initializer_list<Event*> events, int timeout_ms) {
  return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeout_ms);
}

}  // namespace kavulo
