#pragma once
// Plugging and unplugging emulated devices while a program runs, so that devices can come and go
// without hardware. A program on the emulated bus listens for the control message on a hidden
// window of its message thread; a person or a test sends it from another process of the same
// user (the `sim-plug` tool), through the per-user message socket that checks the sender's uid.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/sim_bus.h"
#include "platform/os/window.h"
#include "sim/emulated_device.h"

namespace kavulo::sim {

// The control message: wparam = the model's position in EmulatedModels(), lparam 1 plug, 0 unplug.
os::UINT HotPlugMessage();

class HotPlug {
 public:
  explicit HotPlug(hid::SimBus& bus);
  ~HotPlug();
  HotPlug(const HotPlug&) = delete;
  HotPlug& operator=(const HotPlug&) = delete;

  // Devices plugged before (the program's start list) become unpluggable here.
  void Adopt(const std::vector<std::shared_ptr<EmulatedDevice>>& devices);
  // Plugs one more device of the model; false for an unknown name or a refused plug.
  bool Plug(const std::string& name);
  // Pulls the most recently plugged device of the model; false when none is plugged.
  bool Unplug(const std::string& name);
  // The device most recently plugged under that model name (null when none).
  std::shared_ptr<EmulatedDevice> Find(const std::string& name) const;
  size_t plugged_count() const;

  // Starts answering the control message on a hidden window of the calling thread, which must
  // run a message loop. False when the window or the message cannot be made.
  bool Listen();

 private:
  os::LRESULT OnMessage(os::HWND hwnd, os::UINT message, os::WPARAM wparam, os::LPARAM lparam);
  hid::SimBus& bus_;
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<EmulatedDevice>> plugged_;
  os::HWND window_ = nullptr;
  os::UINT message_ = 0;
};

// Asks the running programs of the user to plug (or unplug) a device of the named model.
// False for an unknown model name, when no program took it, or when one that listens missed it.
bool SendHotPlugRequest(const std::string& name, bool plug);

}  // namespace kavulo::sim
