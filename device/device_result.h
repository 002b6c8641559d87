#pragma once

namespace kavulo {

// The int result of every device operation.
//
// Writes (profile blocks, key tables, profile settings, key assignments) return kDeviceOk (1)
// when the device took the data, whatever a closing End answers; otherwise a failure at or below
// 0, traced where it is decided: kDeviceNoReply when nothing could be sent (channel closed,
// receiver without its mouse), a negative code when the program or the device refused the write.
// A write that sent nothing is never reported as done, though the device's rules count some such
// writes as done.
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
