#pragma once
// Control devices reached by name ("\\.\MouFiltr_Zol", "\\.\HidFiltr_Zol", "\\.\KbFiltr_Zol"):
// open, send an I/O control code with an input and an output buffer, read the status and the
// count of bytes returned, close. A device is hosted either in this process (tests) or by another
// process of the same user that serves it on a private socket; the caller cannot tell.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/event.h"

namespace os {

// System error codes as the callers expect them.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
inline constexpr uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;

inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr uint32_t FILE_SHARE_READ = 1, FILE_SHARE_WRITE = 2;

// Event handles travel inside request buffers as numbers. The caller lists the events whose
// handles (`HandleOf`) it placed in the input; the host receives them as its own events and
// resolves the numbers through `ControlRequest::events`.
uint64_t HandleOf(const kavulo::Event& event);

struct ControlRequest {
  uint32_t code = 0;
  std::span<const uint8_t> input;
  std::span<uint8_t> output;  // sized as the caller's output buffer
  // Handle number as it stands in the input → the host's event for it (shared ownership: the
  // host may keep a reference after the request).
  std::vector<std::pair<uint64_t, std::shared_ptr<kavulo::Event>>> events;
  uint32_t caller_uid = 0;
};

struct ControlResult {
  uint32_t status = ERROR_SUCCESS;  // a system error code; 0 is success
  uint32_t bytes_returned = 0;
};

// What hosts a control device implements. Called on a host thread; must be thread-safe.
class ControlDeviceHost {
 public:
  virtual ~ControlDeviceHost() = default;
  virtual uint32_t OnOpen(uint32_t access, uint32_t share) {
    (void)access;
    (void)share;
    return ERROR_SUCCESS;
  }
  virtual void OnClose() {}
  virtual ControlResult OnControl(ControlRequest& request) = 0;
};

// In-process hosting (tests, and programs that host a stand-in themselves).
bool RegisterControlDevice(const std::string& name, std::shared_ptr<ControlDeviceHost> host);
void UnregisterControlDevice(const std::string& name);
// Serves a registered device to the other processes of this user on a private socket until
// StopServingControlDevice; peers of another uid are refused.
bool ServeControlDevice(const std::string& name);
void StopServingControlDevice(const std::string& name);
// How long a served connection may go without a request before it is closed (0: the default).
void SetControlIdleTimeoutForTest(int ms);

class DeviceFile {
 public:
  // Opens by name: the in-process host if there is one, else a serving process of the user.
  // nullptr with *error = ERROR_FILE_NOT_FOUND when nobody hosts it.
  static std::unique_ptr<DeviceFile> Open(const std::string& name, uint32_t access, uint32_t share, uint32_t* error);
  virtual ~DeviceFile() = default;
  // Returns true on success; otherwise *error holds the status. `events` are the events whose
  // handles the input carries.
  virtual bool IoControl(uint32_t code, const void* input, size_t input_size, void* output, size_t output_size,
                         uint32_t* bytes_returned, uint32_t* error,
                         std::span<const kavulo::Event* const> events = {}) = 0;
};

}  // namespace os
