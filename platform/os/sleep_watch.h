#pragma once
// The system's sleep and wake-up as logind announces them on the system bus (its PrepareForSleep
// signal), for a program that must act before the machine sleeps.
#include <functional>
#include <memory>
#include <string>

namespace os {

// While it lives, `on_sleep(true)` runs before the machine sleeps and `on_sleep(false)` after it
// woke, in that order, on a thread of the watcher's own. Only logind's signal counts: the same
// signal from another sender of the bus is not delivered. A delay lock taken from logind holds
// the sleep back until `on_sleep(true)` has returned (logind's own limit still applies); a
// SendMessage the callback makes gives up when the watcher is destroyed meanwhile.
// Without a system bus (or logind) the watcher says so once and delivers nothing.
class SleepWatcher {
 public:
  using Callback = std::function<void(bool sleeping)>;
  // `bus_address` (a D-Bus address) empty: the system bus.
  explicit SleepWatcher(Callback on_sleep, std::string bus_address = {});
  ~SleepWatcher();
  SleepWatcher(const SleepWatcher&) = delete;
  SleepWatcher& operator=(const SleepWatcher&) = delete;
  // Connected and listening for the signal: from here on no signal is missed.
  bool watching() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace os
