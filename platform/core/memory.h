#pragma once
// Memory a start is about to use, made resident ahead of it.
#include <cstddef>
#include <thread>

namespace kavulo {

// Grows the heap by `bytes` at once, keeps that much from going back to the system, and has a
// thread of its own fault the new pages in while the caller goes on: where a page fault is dear
// (a virtual machine), building thousands of controls spends more in faults than in the work.
// Destroying the object waits for that thread.
class HeapAhead {
 public:
  explicit HeapAhead(size_t bytes);
  ~HeapAhead();
  HeapAhead(const HeapAhead&) = delete;
  HeapAhead& operator=(const HeapAhead&) = delete;

 private:
  std::thread worker_;
};

}  // namespace kavulo
