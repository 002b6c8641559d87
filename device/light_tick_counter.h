#pragma once
// The tick count of the light threads, also of those that sleep from one effect step to the next.
#include <algorithm>
#include <cstdint>

namespace kavulo {

// The tick count of a light thread: a tick whenever the clock moved by at least `period` ms since
// the last counted tick, which with a pass every 1 ms is a tick every 2 ms. A loop whose own pass
// takes longer (a wait and a tick sleep) counts with its pass time as the period.
struct LightTickCounter {
  // Far above any speed entry; a mode that never steps stops counting there instead of
  // overflowing after weeks.
  static constexpr int kMaxTicks = 1 << 20;
  uint64_t remembered = 0;
  int ticks = 0;
  uint64_t period = 2;
  // One pass at `now`.
  void Pass(uint64_t now) {
    if (now - remembered >= period) {
      if (ticks < kMaxTicks) ++ticks;
      remembered = now;
    }
  }
  // A sleep until `now`: the ticks that its passes would have counted.
  void Slept(uint64_t now) { ticks = static_cast<int>(std::min<uint64_t>(uint64_t(ticks) + Take(now), kMaxTicks)); }
  // The ticks whose time came since the last counted one, taken off the clock but not added to
  // the count: a loop that runs them one by one adds them itself.
  uint64_t Take(uint64_t now) {
    const uint64_t k = now > remembered ? (now - remembered) / period : 0;
    remembered += period * k;
    return k;
  }
  // One tick more, held at kMaxTicks.
  void Tick() {
    if (ticks < kMaxTicks) ++ticks;
  }
  // Milliseconds from `now` until the count reaches `due` (0 when it has).
  uint64_t MsUntil(int due, uint64_t now) const {
    if (ticks >= due) return 0;
    const uint64_t at = remembered + period * static_cast<uint64_t>(due - ticks);
    return at > now ? at - now : 0;
  }
};

}  // namespace kavulo
