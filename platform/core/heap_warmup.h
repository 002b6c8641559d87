#pragma once
// The heap a start is about to fill, made ready aside.
#include <atomic>
#include <cstddef>
#include <thread>

namespace kavulo {

// Maps the pages of [start, start + bytes) in one go and writes each once, keeping what it holds.
// A page's first write is a fault, and under a hypervisor that shadows the page tables a second
// one in the host: whoever comes next finds the pages ready.
void WritePagesOnce(void* start, size_t bytes);

// Takes `bytes` of heap at once and has a thread write each of its pages once before handing it
// back to the allocator slice by slice; the window thread's allocations that follow reuse those
// pages. A page's first write is a fault (tens of microseconds under a hypervisor that shadows
// the page tables), and a start fills several megabytes in one thread while the other core waits.
// From then on, blocks up to 1 MiB come from the heap rather than mappings of their own, so
// that they too find pages written.
class HeapWarmup {
 public:
  explicit HeapWarmup(size_t bytes);
  HeapWarmup(const HeapWarmup&) = delete;
  HeapWarmup& operator=(const HeapWarmup&) = delete;
  ~HeapWarmup();
  // Returns once the thread has given every piece back.
  void Wait();
  // Whether `p` lies in the heap taken (for tests).
  bool Holds(const void* p) const { return p >= low_ && p < high_; }

 private:
  char* block_ = nullptr;
  // Set when the start ends: the thread gives back what it has not come to as it is.
  std::atomic<bool> stop_{false};
  // Allocated after the block and kept: what is handed back never borders the top of the heap,
  // so the allocator does not give it back to the system.
  void* fence_ = nullptr;
  const void* low_ = nullptr;
  const void* high_ = nullptr;
  std::thread thread_;
};

}  // namespace kavulo
