#include "platform/core/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kavulo {
namespace {

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Thousands of small objects made after the heap was grown ahead land on pages already faulted
// in: the thread that makes them barely faults (without it: one fault per 4 KB page, 512 here).
TEST(HeapAheadTest, ObjectsMadeAfterwardsFindTheirPagesFaultedIn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's own allocator keeps no heap of its own to grow";
#else
  { HeapAhead ahead(8 << 20); }
  std::vector<void*> objects;
  objects.reserve(4096);
  const long before = MinorFaults();
  for (int i = 0; i < 4096; ++i) {
    objects.push_back(std::malloc(512));
    std::memset(objects.back(), 1, 512);
  }
  const long faults = MinorFaults() - before;
  for (void* p : objects) std::free(p);
  EXPECT_LT(faults, 64);
#endif
}

}  // namespace
}  // namespace kavulo
