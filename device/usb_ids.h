#pragma once
// The USB ids of the supported devices: the one place they are set.
#include <cstdint>

namespace kavulo {

// 0xDC5A belongs to no USB vendor: it is absent from the public USB id list (as of 2025-07-26),
// and USB-IF assigns vendor ids in order, from the bottom of the range, nowhere near it yet.
inline constexpr uint16_t kBrandVendorId = 0xDC5A;

// The virtual HID device under which the models without ids of their own appear: it shows no ids
// (both 0). Its vendor collection is usage page 0xFF00, usage 1.
inline constexpr uint16_t kVirtualDeviceVendorId = 0;
inline constexpr uint16_t kVirtualDeviceProductId = 0;

// Product ids of the models that carry their own ids (the others appear as the virtual device).
inline constexpr uint16_t kProductIdV21QN = 0x2101;
inline constexpr uint16_t kProductIdV22QN = 0x2201;
inline constexpr uint16_t kProductIdV23QN = 0x2301;
inline constexpr uint16_t kProductIdV24QN = 0x2401;
inline constexpr uint16_t kProductIdV25QN = 0x2501;
inline constexpr uint16_t kProductIdT607 = 0x6070;

}  // namespace kavulo
