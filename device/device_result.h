#pragma once

namespace kavulo {

// The int result of every device operation.
enum DeviceResult : int {
  kDeviceOk = 1,
  kDeviceNoReply = 0,  // not open, suspended, or the read failed, was cancelled or timed out
  kDeviceWriteFailed = -1,
  kDeviceNoRegisterData = -101,
  kDeviceStatusFF = -102,
  kDeviceStatusFE = -103,
  kDeviceBadArgument = -201,
  kDeviceBadLength = 24,  // a control transfer whose length the filter refused (ERROR_BAD_LENGTH)
};

}  // namespace kavulo
