#pragma once
// A control device for the tests: code 1 answers the input reversed and sets every event it was
// given, after checking that the handles in the input (8 bytes each, first byte the count)
// resolve to them; other codes are not supported.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/os/device_control.h"

namespace os::test {

class EchoHost : public ControlDeviceHost {
 public:
  std::atomic<int> opens{0}, closes{0};
  uint32_t refuse_open = ERROR_SUCCESS;

  uint32_t OnOpen(uint32_t, uint32_t) override {
    if (refuse_open) return refuse_open;
    ++opens;
    return ERROR_SUCCESS;
  }
  void OnClose() override { ++closes; }
  ControlResult OnControl(ControlRequest& r) override {
    if (r.code != 1) return {ERROR_NOT_SUPPORTED, 0};
    if (r.input.empty()) return {ERROR_INVALID_PARAMETER, 0};
    size_t count = r.input[0];
    if (r.input.size() < 1 + 8 * count || r.events.size() != count) return {ERROR_INVALID_PARAMETER, 0};
    for (size_t i = 0; i < count; ++i) {
      uint64_t handle;
      memcpy(&handle, r.input.data() + 1 + 8 * i, 8);
      auto it = std::find_if(r.events.begin(), r.events.end(), [&](auto& e) { return e.first == handle; });
      if (it == r.events.end()) return {ERROR_INVALID_HANDLE, 0};
      it->second->Set();
    }
    if (r.output.size() < r.input.size()) return {ERROR_INSUFFICIENT_BUFFER, 0};
    std::reverse_copy(r.input.begin(), r.input.end(), r.output.begin());
    return {ERROR_SUCCESS, static_cast<uint32_t>(r.input.size())};
  }
};

}  // namespace os::test
