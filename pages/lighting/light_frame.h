#pragma once
// The software lighting's frame buffers: per device kind one LedColour per LED, each kept as one
// packed 32-bit value so that the light thread (writer) and the senders (readers) never see half
// an entry.
#include <array>
#include <cstdint>
#include <span>

#include "device/light_tables.h"
#include "pages/lighting/shared_value.h"

namespace kavulo {

using LedEntry = SharedValue<uint32_t>;

// The buffers' sizes: the keyboard by logical key, the others by LED.
inline constexpr size_t kKeyboardLedCount = 126, kMouseLedCount = 26, kPadLedCount = 15, kHubLedCount = 12,
                        kHeadsetLedCount = 1;

// A kind's buffer as the effects and senders use it.
class LightFrameView {
 public:
  explicit LightFrameView(std::span<LedEntry> entries) : entries_(entries) {}
  size_t size() const { return entries_.size(); }
  LedColour Get(size_t i) const { return LedColour::FromPacked(entries_[i]); }
  // Colour and level together, as one entry. An index past the buffer writes nothing.
  void Set(size_t i, RgbColour c, uint8_t level) const {
    if (i < entries_.size()) entries_[i] = LedColour{c.red, c.green, c.blue, level}.Packed();
  }
  void Set(size_t i, LedColour c) const {
    if (i < entries_.size()) entries_[i] = c.Packed();
  }
  void Fill(RgbColour c, uint8_t level) const {
    const uint32_t v = LedColour{c.red, c.green, c.blue, level}.Packed();
    for (LedEntry& e : entries_) e = v;
  }
  // A copy of the first N entries (fewer when the buffer is shorter; the rest 0).
  template <size_t N>
  std::array<LedColour, N> Snapshot() const {
    std::array<LedColour, N> out{};
    for (size_t i = 0; i < N && i < entries_.size(); ++i) out[i] = Get(i);
    return out;
  }

 private:
  std::span<LedEntry> entries_;
};

template <size_t N>
struct LightFrame {
  static constexpr size_t kSize = N;
  std::array<LedEntry, N> entries;
  LightFrameView view() { return LightFrameView(entries); }
};

}  // namespace kavulo
