#pragma once
// The Linux stand-in for the narrow kernel interface: processor levels per thread, spin locks
// that check the lock rules, a pool ledger by tag, event references resolved from the events a
// request carried, remove locks. Rule breaks (a second spin lock while one is held, a lock taken
// above dispatch level, a handle referenced above passive level, a freed block with the wrong
// tag) are faults of the driver: they are traced and end the process, as a bug check would.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/event.h"
#include "platform/kernel/kernel_interface.h"

namespace kavulo::kernel {

inline constexpr uint8_t PASSIVE_LEVEL = KERNEL_LEVEL_PASSIVE;
inline constexpr uint8_t DISPATCH_LEVEL = KERNEL_LEVEL_DISPATCH;

// Ends the process with `what` traced: the stand-in's bug check.
[[noreturn]] void KernelFault(const char* what);

// The calling thread's processor level.
uint8_t CurrentLevel();
// Raises to `level` (never lowers); returns the level to restore.
uint8_t RaiseLevel(uint8_t level);
void LowerLevel(uint8_t old_level);

// A spin lock. At most one stand-in spin lock per thread at a time.
class SpinLock {
 public:
  explicit SpinLock(std::string name) : name_(std::move(name)) {}
  uint8_t Acquire();
  void Release(uint8_t old_level);
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

// Remove lock of one device: holders keep it alive; ReleaseAndWait blocks until they are gone
// and refuses new holders from then on.
class RemoveLock {
 public:
  bool Acquire();
  void Release();
  void ReleaseAndWait();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int holders_ = 0;
  bool removing_ = false;
};

// Events a request carried: handle number → the host's event.
struct RequestEvents {
  std::vector<std::pair<uint64_t, std::shared_ptr<kavulo::Event>>> events;
};

// What a filter device of the stand-in must offer for the interface's device calls.
class KernelDevice {
 public:
  virtual ~KernelDevice() = default;
  RemoveLock remove_lock;
  virtual void CallClassService(void* first, void* end, uint32_t* consumed) = 0;
};

inline constexpr int32_t STATUS_INVALID_HANDLE = static_cast<int32_t>(0xC0000008);

class StandInKernel {
 public:
  StandInKernel();
  ~StandInKernel();
  StandInKernel(const StandInKernel&) = delete;
  StandInKernel& operator=(const StandInKernel&) = delete;

  // The table to hand to a core; devices passed through it must be KernelDevice objects and
  // requests RequestEvents objects.
  const KernelInterface* interface() const { return &table_; }

  // Pool ledger.
  void* AllocatePool(size_t size, uint32_t tag);
  void FreePool(void* block, uint32_t tag);
  size_t OutstandingBlocks(uint32_t tag) const;
  // The next `count` allocations after `after` successful ones fail (tests of exhaustion).
  void FailAllocations(int after, int count = 1);

  // Event references.
  int32_t ReferenceEvent(const RequestEvents* request, uint64_t handle, void** object);
  void DereferenceEvent(void* object);
  void SignalEvent(void* object);
  size_t ReferencedEvents() const;

  SpinLock& lock(int which) { return which == KERNEL_LOCK_GLOBAL_MAP ? global_map_lock_ : key_list_lock_; }

  // "MFlt" as a pool tag value (first character in the lowest byte).
  static constexpr uint32_t Tag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
  }

 private:
  struct EventObject {
    std::shared_ptr<kavulo::Event> event;
    int references = 0;
  };
  KernelInterface table_{};
  SpinLock global_map_lock_{"global-map lock"};
  SpinLock key_list_lock_{"key-list lock"};
  mutable std::mutex mu_;
  std::map<void*, std::pair<size_t, uint32_t>> blocks_;
  int fail_after_ = -1;
  int fail_count_ = 0;
  std::map<void*, std::unique_ptr<EventObject>> events_;
};

}  // namespace kavulo::kernel
