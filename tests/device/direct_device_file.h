#pragma once
// A device file that hands requests straight to a host object, as the in-process device layer
// does, for tests that drive a stand-in without registering it by name.
#include <cstring>
#include <memory>

#include "platform/os/device_control.h"

namespace kavulo::test {

class DirectDeviceFile : public os::DeviceFile {
 public:
  explicit DirectDeviceFile(std::shared_ptr<os::ControlDeviceHost> host) : host_(std::move(host)) {}
  int calls = 0;
  bool IoControl(uint32_t code, const void* input, size_t input_size, void* output, size_t output_size,
                 uint32_t* bytes_returned, uint32_t* error, std::span<const Event* const> events) override {
    ++calls;
    os::ControlRequest request;
    request.code = code;
    request.input = {static_cast<const uint8_t*>(input), input ? input_size : 0};
    request.output = {static_cast<uint8_t*>(output), output ? output_size : 0};
    for (const Event* e : events) {
      // Handles are the events' addresses here; the tests' tables carry the same numbers.
      request.events.emplace_back(reinterpret_cast<uint64_t>(e),
                                  std::shared_ptr<Event>(const_cast<Event*>(e), [](Event*) {}));
    }
    os::ControlResult result = host_->OnControl(request);
    if (bytes_returned) *bytes_returned = result.bytes_returned;
    if (error) *error = result.status;
    return result.status == os::ERROR_SUCCESS;
  }

 private:
  std::shared_ptr<os::ControlDeviceHost> host_;
};

}  // namespace kavulo::test
