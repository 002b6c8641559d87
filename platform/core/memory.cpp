#include "platform/core/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kavulo {

namespace {
constexpr size_t kProbeBytes = 32 * 1024;  // below the size malloc maps on its own
constexpr size_t kMaxProbes = 256;
}  // namespace

HeapAhead::HeapAhead(size_t bytes) {
  if (bytes == 0) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
  mallopt(M_TOP_PAD, static_cast<int>(bytes));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(sbrk(0)) + page - 1) & ~(page - 1);
  // Blocks are taken until the heap grows (what is left at its top goes first), then given back.
  std::vector<void*> probes;
  probes.reserve(kMaxProbes);
  while (probes.size() < kMaxProbes && reinterpret_cast<uintptr_t>(sbrk(0)) <= start)
    probes.push_back(std::malloc(kProbeBytes));
  for (void* p : probes) std::free(p);
  mallopt(M_TOP_PAD, 0);
  const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
  if (end <= start) return;
  // Only page tables are filled in; no byte of the heap is touched, so the allocations the
  // caller makes meanwhile race with nothing.
  worker_ = std::thread([start, end] { madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE); });
}

HeapAhead::~HeapAhead() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace kavulo
