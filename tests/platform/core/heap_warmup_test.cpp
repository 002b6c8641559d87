#include "platform/core/heap_warmup.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/sanitizers.h"

namespace kavulo {
namespace {

constexpr size_t kBytes = 1024 * 1024;

#if !defined(KAVULO_UNDER_SANITIZER)
// Whether every page of [p, p + bytes) is in memory.
bool Resident(const void* p, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
  std::vector<unsigned char> in((end - begin) / page);
  if (mincore(reinterpret_cast<void*>(begin), end - begin, in.data()) != 0) return false;
  for (unsigned char c : in)
    if (!(c & 1)) return false;
  return true;
}
#endif

TEST(HeapWarmup, TheHeapTakenIsInMemoryAndServesTheAllocationsThatFollowIntact) {
  HeapWarmup warmup(kBytes);
  // Allocations made meanwhile (the start goes on) are the program's own and keep what it writes.
  std::vector<std::unique_ptr<char[]>> during;
  for (int i = 0; i < 200; ++i) {
    during.push_back(std::make_unique<char[]>(700));
    std::memset(during.back().get(), i & 0xFF, 700);
  }
  warmup.Wait();
  for (int i = 0; i < 200; ++i)
    for (int k : {0, 699}) ASSERT_EQ(static_cast<unsigned char>(during[i][k]), i & 0xFF);
#if !defined(KAVULO_UNDER_SANITIZER)
  // The sanitizers' allocators place blocks their own way.
  std::vector<std::unique_ptr<char[]>> after;
  int inside = 0;
  for (int i = 0; i < 200; ++i) {
    after.push_back(std::make_unique<char[]>(900));
    if (warmup.Holds(after.back().get())) {
      ++inside;
      EXPECT_TRUE(Resident(after.back().get(), 900));
    }
  }
  EXPECT_EQ(inside, 200) << "later allocations reuse the pages written aside";
  // A decoded picture's size, which the allocator's default would map apart, cold.
  std::unique_ptr<char[]> picture(new char[300 * 1024]);
  EXPECT_TRUE(warmup.Holds(picture.get()));
  EXPECT_TRUE(Resident(picture.get(), 300 * 1024));
#endif
}

#if !defined(KAVULO_UNDER_SANITIZER)
TEST(WritePagesOnce, MapsEveryPageOfAnUnalignedRangeAndKeepsWhatItHolds) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t bytes = 16 * page;
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  auto* region = static_cast<unsigned char*>(map);
  // Written: the first page and a byte in the sixth; the rest has never been touched.
  std::memset(region, 0xA5, page);
  region[5 * page + 7] = 0x3C;
  EXPECT_FALSE(Resident(region + 8 * page, page));
  unsigned char* start = region + 100;
  const size_t length = 12 * page;
  WritePagesOnce(start, length);
  EXPECT_TRUE(Resident(start, length));
  EXPECT_FALSE(Resident(region + 14 * page, page)) << "nothing beyond the range";
  EXPECT_EQ(region[100], 0xA5);
  EXPECT_EQ(region[page - 1], 0xA5);
  EXPECT_EQ(region[5 * page + 7], 0x3C);
  EXPECT_EQ(region[9 * page], 0);
  munmap(map, bytes);
}
#endif

}  // namespace
}  // namespace kavulo
