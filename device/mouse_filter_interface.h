#pragma once
// The mouse filter driver's control interface as the device layer uses it. Mirrors the driver's
// own interface header; the layout is fixed by the driver.
#include <cstdint>

inline constexpr const char kMouseFilterDeviceName[] = "\\\\.\\MouFiltr_Zol";
inline constexpr uint32_t IOCTL_MOUFILTER_SET_BUTTON_MAP = 0x222114;
inline constexpr uint32_t IOCTL_MOUFILTER_SET_SPEED_FACTOR = 0x22228C;
inline constexpr uint32_t IOCTL_MOUFILTER_SET_RATE_FACTOR = 0x222294;

// One remap entry of the mouse filter (24 bytes).
struct ButtonMapEntry {
  uint8_t hasEvent;           // 1: signal `event` when the entry matches
  uint8_t action;             // 0 keep, 1 replace, 2 drop
  uint16_t reserved;
  uint16_t matchMask;         // button flags the entry reacts to
  uint16_t keepButtonData;
  uint16_t replaceFlags;
  uint16_t replaceButtonData;
  int32_t status;             // the driver's own copy records its event reference here
  uint64_t event;             // event handle of the sender
};
static_assert(sizeof(ButtonMapEntry) == 24);
