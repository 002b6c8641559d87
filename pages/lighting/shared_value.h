#pragma once
// A value that the light threads and the window's thread read and write without a lock: each
// read and write is whole (relaxed atomic), so a reader may see an older value but never a torn
// one. Read-modify-write is a plain read then a write, as the effects' bytes were designed.
#include <atomic>

namespace kavulo {

template <typename T>
class SharedValue {
 public:
  constexpr SharedValue() = default;
  SharedValue(const SharedValue&) = delete;
  // Takes the other's value (what `a = b` means for the bytes it stands for).
  SharedValue& operator=(const SharedValue& other) { return *this = static_cast<T>(other); }
  operator T() const { return value_.load(std::memory_order_relaxed); }
  SharedValue& operator=(T v) {
    value_.store(v, std::memory_order_relaxed);
    return *this;
  }

 private:
  std::atomic<T> value_{};
};

}  // namespace kavulo
