#include "pages/profile_apply_service.h"

#include <chrono>

#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr os::UINT kAppliedMessage = os::WM_APP + 1;
// How long the window's thread waits for an apply to stop at its next device operation.
constexpr int kStopWaitMs = 5000;

}  // namespace

ProfileApplyService::ProfileApplyService(DoneHandler on_done) : on_done_(std::move(on_done)) {
  window_ = os::CreateWindowObject(os::CreateParams{}, [this](os::HWND h, os::UINT m, os::WPARAM w, os::LPARAM l) {
    if (m != kAppliedMessage) return os::DefWindowProc(h, m, w, l);
    DeliverOutcomes();
    return os::LRESULT{0};
  });
  worker_.Start("ProfileApply", [this](Event& stop) { Work(stop); });
}

ProfileApplyService::~ProfileApplyService() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
  }
  worker_.Stop(kStopWaitMs);
  os::DestroyWindow(window_);
}

std::thread::id ProfileApplyService::worker_thread_id() {
  std::lock_guard<std::mutex> lock(mutex_);
  return worker_id_;
}

ProfileApplyService::Job ProfileApplyService::ApplyJob(const void* device,
                                                       std::function<ProfileApplyOutcome(const Event* stop)> apply,
                                                       std::function<void()> delivered) {
  return {device,
          [this, apply = std::move(apply), delivered = std::move(delivered)](const Event* stop) -> Continuation {
            ProfileApplyOutcome outcome = apply(stop);
            if (outcome.stopped) DebugTrace("profile apply stopped after %zu writes", outcome.writes.size());
            return [this, outcome = std::move(outcome), delivered] {
              if (on_done_) on_done_(outcome);
              if (delivered) delivered();
            };
          }};
}

void ProfileApplyService::ApplyDeviceProfile(CZolvarisUSBDevice* device, ProfileApplyInputs inputs,
                                             GameLibraryInputs library) {
  if (!device) return;
  const uint64_t ticket = device->NoteProfileApplyAsked();
  auto gate = device->use_gate();
  Queue(ApplyJob(
      device,
      [device, gate, in = std::move(inputs), library](const Event* stop) {
        return kavulo::ApplyDeviceProfile(*device, gate, in, library, stop);
      },
      // On the window's thread, which destroys device objects: the gate tells whether it still lives.
      [device, gate, ticket] { gate->Run([&] { device->NoteProfileApplyDelivered(ticket); }); }));
}

void ProfileApplyService::ApplyOnboardGameModeProfile(int n, ProfileApplyInputs inputs, GameLibraryInputs library) {
  Queue(ApplyJob(library.device, [n, in = std::move(inputs), library](const Event* stop) {
    return kavulo::ApplyOnboardGameModeProfile(n, in, library, stop);
  }));
}

void ProfileApplyService::Run(std::function<Continuation(const Event* stop)> job) { Queue({nullptr, std::move(job)}); }

void ProfileApplyService::Queue(Job job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bool replaced = false;
    for (Job& waiting : queue_) {
      if (job.device && waiting.device == job.device) {
        waiting = std::move(job);
        replaced = true;
        break;
      }
    }
    if (!replaced) queue_.push_back(std::move(job));
  }
  work_.Set();
}

void ProfileApplyService::Work(Event& stop) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    worker_id_ = std::this_thread::get_id();
  }
  Event* const events[] = {&stop, &work_};
  while (WaitAny(events, kInfinite) == 1) {
    for (;;) {
      Job job;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty() || stop.IsSet()) {
          running_job_ = false;
          idle_.notify_all();
          break;
        }
        job = std::move(queue_.front());
        queue_.pop_front();
        running_job_ = true;
      }
      Continuation then = job.run(&stop);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        outcomes_.push_back(std::move(then));
      }
      os::PostMessage(window_, kAppliedMessage, 0, 0);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  running_job_ = false;
  idle_.notify_all();
}

bool ProfileApplyService::WaitIdle(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return idle_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return queue_.empty() && !running_job_; });
}

void ProfileApplyService::DeliverOutcomes() {
  for (;;) {
    Continuation then;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (outcomes_.empty()) return;
      then = std::move(outcomes_.front());
      outcomes_.pop_front();
    }
    if (then) then();
  }
}

}  // namespace kavulo
