#include "platform/kernel/standin.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include "platform/core/trace.h"

namespace kavulo::kernel {
namespace {

thread_local uint8_t t_level = PASSIVE_LEVEL;
thread_local const SpinLock* t_held = nullptr;

StandInKernel* Self(void* context) { return static_cast<StandInKernel*>(context); }

}  // namespace

void KernelFault(const char* what) {
  kavulo::DebugTrace("fault: %s", what);
  std::fprintf(stderr, "kernel fault: %s\n", what);
  std::abort();
}

uint8_t CurrentLevel() { return t_level; }

uint8_t RaiseLevel(uint8_t level) {
  if (level < t_level) KernelFault("raising to a lower level");
  uint8_t old = t_level;
  t_level = level;
  return old;
}

void LowerLevel(uint8_t old_level) {
  if (old_level > t_level) KernelFault("lowering to a higher level");
  t_level = old_level;
}

uint8_t SpinLock::Acquire() {
  if (t_level > DISPATCH_LEVEL) KernelFault("spin lock taken above dispatch level");
  if (t_held != nullptr) {
    static thread_local char text[160];
    std::snprintf(text, sizeof text, "%s taken while %s is held", name_.c_str(), t_held->name().c_str());
    KernelFault(text);
  }
  uint8_t old = RaiseLevel(DISPATCH_LEVEL);
  while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  t_held = this;
  return old;
}

void SpinLock::Release(uint8_t old_level) {
  if (t_held != this) KernelFault("spin lock released by a thread that does not hold it");
  t_held = nullptr;
  flag_.clear(std::memory_order_release);
  LowerLevel(old_level);
}

bool RemoveLock::Acquire() {
  std::lock_guard lock(mu_);
  if (removing_) return false;
  ++holders_;
  return true;
}

void RemoveLock::Release() {
  std::lock_guard lock(mu_);
  if (holders_ <= 0) KernelFault("remove lock released more often than acquired");
  if (--holders_ == 0) cv_.notify_all();
}

void RemoveLock::ReleaseAndWait() {
  std::unique_lock lock(mu_);
  removing_ = true;
  // The remover's own hold is the one taken when the remove request arrived.
  if (holders_ > 0) --holders_;
  cv_.wait(lock, [&] { return holders_ == 0; });
}

StandInKernel::StandInKernel() {
  table_.context = this;
  table_.AllocatePool = [](void* c, size_t size, uint32_t tag) { return Self(c)->AllocatePool(size, tag); };
  table_.FreePool = [](void* c, void* block, uint32_t tag) { Self(c)->FreePool(block, tag); };
  table_.ReferenceEvent = [](void* c, void* request, uint64_t handle, void** object) {
    return Self(c)->ReferenceEvent(static_cast<const RequestEvents*>(request), handle, object);
  };
  table_.DereferenceEvent = [](void* c, void* object) { Self(c)->DereferenceEvent(object); };
  table_.SignalEvent = [](void* c, void* object) { Self(c)->SignalEvent(object); };
  table_.AcquireLock = [](void* c, int which) { return Self(c)->lock(which).Acquire(); };
  table_.ReleaseLock = [](void* c, int which, uint8_t old) { Self(c)->lock(which).Release(old); };
  table_.RaiseToDispatch = [](void*) { return RaiseLevel(DISPATCH_LEVEL); };
  table_.LowerLevel = [](void*, uint8_t old) { LowerLevel(old); };
  table_.AcquireRemoveLock = [](void*, void* device) {
    return static_cast<KernelDevice*>(device)->remove_lock.Acquire() ? 1 : 0;
  };
  table_.ReleaseRemoveLock = [](void*, void* device) { static_cast<KernelDevice*>(device)->remove_lock.Release(); };
  table_.CallClassService = [](void*, void* device, void* first, void* end, uint32_t* consumed) {
    if (CurrentLevel() != DISPATCH_LEVEL) KernelFault("class service called below dispatch level");
    // The class driver takes its own locks: calling it under ours invites a lock-order deadlock.
    if (t_held != nullptr) KernelFault("class service called with a spin lock held");
    static_cast<KernelDevice*>(device)->CallClassService(first, end, consumed);
  };
}

StandInKernel::~StandInKernel() {
  std::lock_guard lock(mu_);
  for (auto& [block, info] : blocks_) ::operator delete(block, std::align_val_t(16));
}

void* StandInKernel::AllocatePool(size_t size, uint32_t tag) {
  if (t_level > DISPATCH_LEVEL) KernelFault("pool allocated above dispatch level");
  std::lock_guard lock(mu_);
  if (fail_after_ >= 0) {
    if (fail_after_ == 0) {
      if (--fail_count_ <= 0) fail_after_ = -1;
      return nullptr;
    }
    --fail_after_;
  }
  void* block = ::operator new(size == 0 ? 1 : size, std::align_val_t(16), std::nothrow);
  if (block != nullptr) blocks_[block] = {size, tag};
  return block;
}

void StandInKernel::FreePool(void* block, uint32_t tag) {
  std::lock_guard lock(mu_);
  auto it = blocks_.find(block);
  if (it == blocks_.end()) KernelFault("freeing a pool block that is not allocated");
  if (it->second.second != tag) KernelFault("freeing a pool block with another tag");
  blocks_.erase(it);
  ::operator delete(block, std::align_val_t(16));
}

size_t StandInKernel::OutstandingBlocks(uint32_t tag) const {
  std::lock_guard lock(mu_);
  size_t n = 0;
  for (const auto& [block, info] : blocks_) n += info.second == tag ? 1 : 0;
  return n;
}

void StandInKernel::FailAllocations(int after, int count) {
  std::lock_guard lock(mu_);
  fail_after_ = after;
  fail_count_ = count;
}

int32_t StandInKernel::ReferenceEvent(const RequestEvents* request, uint64_t handle, void** object) {
  if (t_level != PASSIVE_LEVEL) KernelFault("handle referenced above passive level");
  if (request == nullptr) return STATUS_INVALID_HANDLE;
  for (const auto& [number, event] : request->events) {
    if (number != handle || event == nullptr) continue;
    std::lock_guard lock(mu_);
    for (auto& [key, entry] : events_) {
      if (entry->event == event) {
        ++entry->references;
        *object = key;
        return 0;
      }
    }
    auto entry = std::make_unique<EventObject>();
    entry->event = event;
    entry->references = 1;
    void* key = entry.get();
    events_[key] = std::move(entry);
    *object = key;
    return 0;
  }
  return STATUS_INVALID_HANDLE;
}

void StandInKernel::DereferenceEvent(void* object) {
  std::lock_guard lock(mu_);
  auto it = events_.find(object);
  if (it == events_.end()) KernelFault("dereferencing an event that holds no reference");
  if (--it->second->references == 0) events_.erase(it);
}

void StandInKernel::SignalEvent(void* object) {
  std::shared_ptr<kavulo::Event> event;
  {
    std::lock_guard lock(mu_);
    auto it = events_.find(object);
    if (it == events_.end()) KernelFault("signalling an event that holds no reference");
    event = it->second->event;
  }
  event->Set();
}

size_t StandInKernel::ReferencedEvents() const {
  std::lock_guard lock(mu_);
  size_t n = 0;
  for (const auto& [key, entry] : events_) n += static_cast<size_t>(entry->references);
  return n;
}

}  // namespace kavulo::kernel
