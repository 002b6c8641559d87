#include "platform/core/heap_warmup.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <system_error>

namespace kavulo {

namespace {

// Small enough to come from the heap itself, never from a mapping of its own (the allocator maps
// blocks of 128 KiB and more apart), and as large as that allows: the calling thread writes the
// header of each piece.
constexpr size_t kPiece = 124 * 1024;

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
  pieces_.reserve(bytes / kPiece + 1);
  for (size_t taken = 0; taken < bytes; taken += kPiece) {
    char* piece = static_cast<char*>(std::malloc(kPiece));
    if (!piece) break;
    pieces_.push_back(piece);
  }
  if (pieces_.empty()) return;
  fence_ = std::malloc(1);
  auto [low, high] = std::minmax_element(pieces_.begin(), pieces_.end(), std::less<>());
  low_ = *low;
  high_ = *high + kPiece;
  try {
    thread_ = std::thread([this] {
      // Only on a core nobody else wants: the display server and the start's own threads go
      // first. What it has not come to when the start ends goes back as it is.
      sched_param idle{};
      pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
      for (size_t i; (i = next_.fetch_add(1)) < pieces_.size();) {
        WritePagesOnce(pieces_[i], kPiece);
        std::free(pieces_[i]);
      }
    });
  } catch (const std::system_error&) {
    // No thread to spare: the pieces go back cold (in the destructor).
  }
}

void HeapWarmup::Wait() {
  if (thread_.joinable()) thread_.join();
}

HeapWarmup::~HeapWarmup() {
  // What the thread has not come to yet goes back as it is.
  for (size_t i; (i = next_.fetch_add(1)) < pieces_.size();) std::free(pieces_[i]);
  Wait();
  std::free(fence_);
}

}  // namespace kavulo
