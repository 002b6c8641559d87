#pragma once
// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP at a desktop logout) as a
// request its own loop carries out, so that it shuts down as it does on its own exit.
#include <functional>
#include <memory>

namespace os {

// Blocks the three signals in the calling thread and in every thread it starts from then on. Call
// first thing in main, before any thread exists: a signal then waits for the watcher instead of
// ending the process.
void BlockTerminationSignals();

// While it lives, `on_signal(signo)` runs on a thread of the watcher's own for each of the three
// signals that arrives (also one that arrived before the watcher, while blocked).
class TerminationWatch {
 public:
  using Callback = std::function<void(int signo)>;
  explicit TerminationWatch(Callback on_signal);
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;
  // False when the signals could not be watched (traced); they then keep their default action.
  bool watching() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace os
