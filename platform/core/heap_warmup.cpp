#include "platform/core/heap_warmup.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace kavulo {

namespace {

// The default leaves blocks from 128 KiB up to mappings of their own, whose pages are all cold:
// the start's decoded pictures are such blocks. Up to this size they come from the heap, and so
// from the pages written ahead; the top of the heap is kept up to twice that before it goes back
// to the system, as the allocator's own rule does when it raises the threshold.
constexpr size_t kLargestBlockFromHeap = 1024 * 1024;
// What the thread hands back at a time: the window's thread finds written pages soon.
constexpr size_t kSlice = 128 * 1024;

// Whether a block shrunk in place stays where it is, as the system's allocator does. Others
// (the sanitizers') move it, and would copy the whole block to hand back a slice.
bool ShrinksInPlace() {
  void* probe = std::malloc(64 * 1024);
  if (!probe) return false;
  void* shrunk = std::realloc(probe, 32 * 1024);
  const bool in_place = shrunk == probe;
  std::free(shrunk ? shrunk : probe);
  return in_place;
}

}  // namespace

void WritePagesOnce(void* start, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(start);
  const uintptr_t end = begin + bytes;
  const uintptr_t first_whole = (begin + page - 1) & ~(page - 1);
  if (first_whole + page <= end)
    madvise(reinterpret_cast<void*>(first_whole), (end - first_whole) & ~(page - 1), MADV_POPULATE_WRITE);
  for (uintptr_t at = begin; at < end; at = (at & ~(page - 1)) + page) {
    volatile unsigned char* byte = reinterpret_cast<volatile unsigned char*>(at);
    *byte = *byte;
  }
}

HeapWarmup::HeapWarmup(size_t bytes) {
  if (bytes == 0 || !ShrinksInPlace()) return;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(std::max(bytes, kLargestBlockFromHeap) + kSlice));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kLargestBlockFromHeap));
  // One block: its header is the only page the calling thread writes.
  block_ = static_cast<char*>(std::malloc(bytes));
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestBlockFromHeap));
  if (!block_) return;
  fence_ = std::malloc(1);
  low_ = block_;
  high_ = block_ + bytes;
  try {
    thread_ = std::thread([this, bytes] {
      // Only on a core nobody else wants: the display server and the start's own threads go
      // first. What it has not come to when the start ends goes back as it is.
      sched_param idle{};
      pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
      size_t kept = bytes;
      // From the end: shrinking the block in place hands its written tail to the allocator.
      while (kept > kSlice && !stop_.load(std::memory_order_relaxed)) {
        const size_t keep = kept - kSlice;
        WritePagesOnce(block_ + keep, kSlice);
        if (void* moved = std::realloc(block_, keep); moved != block_) {
          // Another allocator's way: nothing more to hand back in place.
          std::free(moved ? moved : block_);
          return;
        }
        kept = keep;
      }
      if (!stop_.load(std::memory_order_relaxed)) WritePagesOnce(block_, kept);
      std::free(block_);
    });
  } catch (const std::system_error&) {
    // No thread to spare: the block goes back cold.
    std::free(block_);
  }
}

void HeapWarmup::Wait() {
  if (thread_.joinable()) thread_.join();
}

HeapWarmup::~HeapWarmup() {
  // What the thread has not come to yet goes back as it is. It finishes its slice at the normal
  // priority where the system lets a thread leave the idle class (a user without the right keeps
  // it idle: on a machine with no core to spare, the slice then takes longer, not for ever).
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) {
    sched_param normal{};
    pthread_setschedparam(thread_.native_handle(), SCHED_OTHER, &normal);
  }
  Wait();
  std::free(fence_);
}

}  // namespace kavulo
