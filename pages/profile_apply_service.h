#pragma once
// Runs the profile applies of profile_apply.h off the window's thread. The window's thread takes
// what an apply needs (ProfileApplyInputs) and queues it; one worker thread does the file reads
// and the device I/O, one apply after another; each outcome comes back to the thread that made
// the service, through a message window of the service's own, for the message boxes.
//
// A device object is reached only through its use gate: when the window's thread destroys the
// object (the device was pulled, the window closes), the apply in progress stops after the
// device operation under way and reports what it sent.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "pages/profile_apply.h"
#include "platform/core/event.h"
#include "platform/core/thread.h"
#include "platform/os/window.h"

namespace kavulo {

class ProfileApplyService {
 public:
  using DoneHandler = std::function<void(const ProfileApplyOutcome&)>;
  // `on_done` runs on the calling thread (which must pump its messages), once per apply, in the
  // order the applies ran.
  explicit ProfileApplyService(DoneHandler on_done);
  // Stops the worker: the apply in progress stops after its current device operation, those
  // still waiting are dropped, and no outcome is delivered any more.
  ~ProfileApplyService();
  ProfileApplyService(const ProfileApplyService&) = delete;
  ProfileApplyService& operator=(const ProfileApplyService&) = delete;

  // Queues ApplyDeviceProfile for the device; an apply of the same device that has not started
  // yet is replaced (the newer files win). Nothing for a null device.
  void ApplyDeviceProfile(CZolvarisUSBDevice* device, ProfileApplyInputs inputs, GameLibraryInputs library);
  // Queues ApplyOnboardGameModeProfile(n) for the library's device.
  void ApplyOnboardGameModeProfile(int n, ProfileApplyInputs inputs, GameLibraryInputs library);
  // Queues device I/O of the caller's own, never replaced; what it returns then runs on the thread
  // that made the service, in order with the outcomes.
  using Continuation = std::function<void()>;
  void Run(std::function<Continuation(const Event* stop)> job);

  // Waits until no apply is queued or running; false when `timeout_ms` passed first.
  bool WaitIdle(int timeout_ms);
  // The thread the applies run on.
  std::thread::id worker_thread_id();

 private:
  struct Job {
    const void* device = nullptr;  // the key a newer apply of the same device replaces it by
    std::function<Continuation(const Event* stop)> run;
  };
  // An apply whose outcome goes to the handler.
  // `delivered` runs after the handler.
  Job ApplyJob(const void* device, std::function<ProfileApplyOutcome(const Event* stop)> apply,
               std::function<void()> delivered = {});
  void Queue(Job job);
  void Work(Event& stop);
  void DeliverOutcomes();

  DoneHandler on_done_;
  os::HWND window_ = nullptr;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  bool running_job_ = false;
  std::deque<Continuation> outcomes_;
  Event work_{Event::Reset::Auto};
  std::thread::id worker_id_;
  StoppableThread worker_;
};

}  // namespace kavulo
