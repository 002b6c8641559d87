#pragma once
// The time source of the programs, replaceable in tests.
#include <cstdint>

namespace kavulo {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a monotonic clock.
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(int ms) = 0;
  virtual LocalTime Now() = 0;
};

Clock& GetClock();
// Installs a clock for the calling test; nullptr puts the system clock back.
void SetClock(Clock* clock);

inline uint64_t NowMs() { return GetClock().NowMs(); }
inline void SleepMs(int ms) { GetClock().SleepMs(ms); }

// A clock that moves only when told to; sleeping advances it.
class ManualClock : public Clock {
 public:
  explicit ManualClock(LocalTime now = {2019, 7, 5, 9, 3, 8, 42}, uint64_t ms = 0) : now_(now), ms_(ms) {}
  uint64_t NowMs() override { return ms_; }
  void SleepMs(int ms) override { Advance(ms); }
  LocalTime Now() override { return now_; }
  void Advance(int ms) { ms_ += static_cast<uint64_t>(ms < 0 ? 0 : ms); }
  void SetLocalTime(LocalTime t) { now_ = t; }

 private:
  LocalTime now_;
  uint64_t ms_;
};

}  // namespace kavulo
