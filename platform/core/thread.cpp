#include "platform/core/thread.h"

#include <pthread.h>

#include "platform/core/clock.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {
// The stop event of the StoppableThread whose body runs on this thread.
thread_local Event* t_stop_event = nullptr;
}  // namespace

bool SleepUnlessStopped(int ms) {
  if (!t_stop_event) {
    SleepMs(ms);
    return true;
  }
  return !t_stop_event->Wait(ms);
}

StoppableThread::~StoppableThread() { Stop(1000); }

bool StoppableThread::Start(std::string name, Body body) {
  if (thread_.joinable()) {
    if (!finished_->IsSet()) return false;
    thread_.join();
  }
  name_ = std::move(name);
  stop_.ResetEvent();
  finished_->ResetEvent();
  thread_ = std::thread([this, body = std::move(body)] {
    // Seen in top and /proc, where idle cost is looked for (15 characters at most).
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    t_stop_event = &stop_;
    body(stop_);
    finished_->Set();
  });
  return true;
}

bool StoppableThread::Stop(int wait_ms) {
  if (!thread_.joinable()) return true;
  stop_.Set();
  bool in_time = finished_->Wait(wait_ms);
  if (!in_time) DebugTrace("thread %s did not stop within %d ms; waiting for it", name_.c_str(), wait_ms);
  thread_.join();
  return in_time;
}

}  // namespace kavulo
