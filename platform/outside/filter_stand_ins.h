#pragma once
// Stand-ins of the outside HID filter driver ("\\.\HidFiltr_Zol") and keyboard filter driver
// ("\\.\KbFiltr_Zol") as control-device hosts. The HID filter passes register transfers to the
// register file of the attached mouse and keeps the consumer-key table; the keyboard filter keeps
// its key map. Both signal the events of their tables when a key is raised through them.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/event.h"
#include "platform/os/device_control.h"
#include "platform/outside/mouse_register_file.h"

namespace kavulo::outside {

// What a key raised through a filter did.
enum class KeyOutcome { Passed, Dropped, Unmapped };

class HidFilterStandIn : public os::ControlDeviceHost {
 public:
  // Transfers go to the first attached mouse still alive; none: ERROR_DEVICE_NOT_CONNECTED.
  // The filter does not own the mice: a register file goes away with its mouse.
  void Attach(const std::shared_ptr<MouseRegisterFile>& mouse);
  void Detach(const std::shared_ptr<MouseRegisterFile>& mouse);
  std::shared_ptr<MouseRegisterFile> attached() const;

  os::ControlResult OnControl(os::ControlRequest& request) override;

  std::vector<uint8_t> key_table() const;
  int key_table_count() const;
  // The consumer key goes down or up: signals the table's press or release event when it has
  // them; Unmapped before any table was set.
  KeyOutcome RaiseConsumerKey(bool down);

 private:
  mutable std::mutex mu_;
  std::vector<std::weak_ptr<MouseRegisterFile>> mice_;
  std::vector<uint8_t> key_table_;
  int key_tables_ = 0;
  std::shared_ptr<Event> press_event_, release_event_;
};

class KeyboardFilterStandIn : public os::ControlDeviceHost {
 public:
  struct Entry {
    uint8_t has_event = 0;
    uint8_t action = 0;
    uint16_t make_code = 0;
    uint16_t flags = 0;
    std::shared_ptr<Event> event;
  };
  os::ControlResult OnControl(os::ControlRequest& request) override;
  std::vector<Entry> key_map() const;
  int key_map_count() const;
  // A key with this make code and these flags (1 break, 2 E0, 4 E1) goes through the filter.
  KeyOutcome RaiseKey(uint16_t make_code, uint16_t flags);

 private:
  mutable std::mutex mu_;
  std::vector<Entry> entries_;
  int maps_ = 0;
};

// Resolves an event handle carried in a request; nullptr when the caller did not pass it.
std::shared_ptr<Event> FindRequestEvent(const os::ControlRequest& request, uint64_t handle);

// The process's HID filter: the emulated mice attach their register files to it when plugged.
std::shared_ptr<HidFilterStandIn> GetHidFilterStandIn();

// Hosts the stand-ins under their device names in this process (tests and the no-hardware run);
// the HID filter hosted is the process's one.
std::shared_ptr<HidFilterStandIn> InstallHidFilterStandIn();
std::shared_ptr<KeyboardFilterStandIn> InstallKeyboardFilterStandIn();
void RemoveFilterStandIns();

}  // namespace kavulo::outside
