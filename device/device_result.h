#pragma once

namespace kavulo {

// The int result of every device operation.
enum DeviceResult : int {
  kDeviceOk = 1,
  // A light frame not sent yet: the previous frame still holds the wire (the channel says for how
  // long); neither sent nor failed.
  kDeviceFrameLater = 2,
  kDeviceNoReply = 0,  // not open, suspended, or the read failed, was cancelled or timed out
  kDeviceWriteFailed = -1,
  kDeviceNoRegisterData = -101,
  kDeviceStatusFF = -102,
  kDeviceStatusFE = -103,
  kDeviceBadArgument = -201,
  kDeviceBadLength = 24,  // a control transfer whose length the filter refused (ERROR_BAD_LENGTH)
};

}  // namespace kavulo
