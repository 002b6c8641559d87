#pragma once
// Drives the calling thread's message loop from a test: run it for a while, pump until idle,
// wait for a condition while messages flow, raise system events.
#include <chrono>
#include <functional>

#include "platform/os/window.h"

namespace os::test {

// Handles messages and timers for `ms` milliseconds; returns the number handled.
inline int RunFor(int ms) { return RunMessagesFor(ms); }

// Handles what is queued now (and anything that queues while doing so), bounded by `max_ms`.
inline int PumpUntilIdle(int max_ms = 2000) { return PumpMessages(max_ms); }

// Runs the loop until `done` holds or `max_ms` passed; returns whether it held. The default is
// generous: only a wait that fails takes it whole, and a sanitized run on a loaded machine is
// many times slower than a plain one.
inline bool RunUntil(const std::function<bool()>& done, int max_ms = 30000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    RunMessagesFor(2);
  }
  return true;
}

inline void RaiseSuspend() { RaisePowerEvent(PBT_APMSUSPEND); }
inline void RaiseResume() { RaisePowerEvent(PBT_APMRESUMEAUTOMATIC); }

}  // namespace os::test
