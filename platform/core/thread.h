#pragma once
// A worker thread with its own stop event. Stopping is cooperative: set the event, give the
// worker the stated time, then join. A worker is never killed, so every wait in a worker must
// watch its stop event or have a time-out.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/core/event.h"

namespace kavulo {

class StoppableThread {
 public:
  using Body = std::function<void(Event& stop)>;
  StoppableThread() = default;
  ~StoppableThread();  // stops with a 1000 ms grace
  StoppableThread(const StoppableThread&) = delete;
  StoppableThread& operator=(const StoppableThread&) = delete;

  // Starts `body` on a new thread; false when one is still running.
  bool Start(std::string name, Body body);
  // Sets the stop event, waits up to wait_ms for the body to return, then joins. Returns true
  // when it ended within wait_ms; a late worker is traced and still joined.
  bool Stop(int wait_ms);
  bool running() const { return thread_.joinable() && !finished_->IsSet(); }
  Event& stop_event() { return stop_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  Event stop_{Event::Reset::Manual};
  std::unique_ptr<Event> finished_ = std::make_unique<Event>(Event::Reset::Manual);
  std::thread thread_;
};

// Sleeps `ms` on the calling thread; within the body of a StoppableThread the sleep ends as
// soon as that thread's stop event is set. False when it ended early for the stop.
bool SleepUnlessStopped(int ms);

}  // namespace kavulo
