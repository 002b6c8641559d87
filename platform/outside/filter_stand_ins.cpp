#include "platform/outside/filter_stand_ins.h"

#include <algorithm>
#include <cstring>

#include "platform/core/trace.h"
#include "platform/outside/filter_driver_interface.h"

namespace kavulo::outside {
namespace {

uint64_t Read64(const uint8_t* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  return v;
}

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::shared_ptr<Event> FindRequestEvent(const os::ControlRequest& request, uint64_t handle) {
  for (const auto& [number, event] : request.events) {
    if (number == handle) return event;
  }
  return nullptr;
}

void HidFilterStandIn::Attach(const std::shared_ptr<MouseRegisterFile>& mouse) {
  if (!mouse) return;
  std::lock_guard<std::mutex> lock(mu_);
  mice_.push_back(mouse);
}

void HidFilterStandIn::Detach(const std::shared_ptr<MouseRegisterFile>& mouse) {
  std::lock_guard<std::mutex> lock(mu_);
  std::erase_if(mice_, [&](const std::weak_ptr<MouseRegisterFile>& m) {
    auto alive = m.lock();
    return !alive || alive == mouse;
  });
}

std::shared_ptr<MouseRegisterFile> HidFilterStandIn::attached() const {
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& m : mice_) {
    if (auto alive = m.lock()) return alive;
  }
  return nullptr;
}

std::shared_ptr<HidFilterStandIn> GetHidFilterStandIn() {
  static const std::shared_ptr<HidFilterStandIn> filter = std::make_shared<HidFilterStandIn>();
  return filter;
}

os::ControlResult HidFilterStandIn::OnControl(os::ControlRequest& request) {
  if (request.code == IOCTL_HIDFILTER_CONTROL_TRANSFER) {
    auto mouse = attached();
    if (!mouse) return {os::ERROR_DEVICE_NOT_CONNECTED, 0};
    return mouse->Transfer(request.input, request.output);
  }
  if (request.code == IOCTL_HIDFILTER_SET_KEY_TABLE) {
    if (request.input.size() < kHidFilterKeyTableSize) return {os::ERROR_INVALID_PARAMETER, 0};
    const uint8_t* table = request.input.data();
    std::shared_ptr<Event> press, release;
    if (table[0] == 1) {
      press = FindRequestEvent(request, Read64(table + 16));
      release = FindRequestEvent(request, Read64(table + 24));
    }
    std::lock_guard<std::mutex> lock(mu_);
    key_table_.assign(table, table + kHidFilterKeyTableSize);
    press_event_ = std::move(press);
    release_event_ = std::move(release);
    ++key_tables_;
    return {os::ERROR_SUCCESS, 0};
  }
  return {os::ERROR_INVALID_FUNCTION, 0};
}

std::vector<uint8_t> HidFilterStandIn::key_table() const {
  std::lock_guard<std::mutex> lock(mu_);
  return key_table_;
}

int HidFilterStandIn::key_table_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return key_tables_;
}

KeyOutcome HidFilterStandIn::RaiseConsumerKey(bool down) {
  std::shared_ptr<Event> event;
  uint8_t action;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (key_table_.empty()) return KeyOutcome::Unmapped;
    action = key_table_[1];
    event = down ? press_event_ : release_event_;
  }
  if (event) event->Set();
  return action == 0 ? KeyOutcome::Passed : KeyOutcome::Dropped;
}

os::ControlResult KeyboardFilterStandIn::OnControl(os::ControlRequest& request) {
  if (request.code != IOCTL_KBDFILTER_SET_KEY_MAP) return {os::ERROR_INVALID_FUNCTION, 0};
  std::vector<Entry> entries;
  for (size_t at = 0; at + kKeyMapEntrySize <= request.input.size(); at += kKeyMapEntrySize) {
    const uint8_t* p = request.input.data() + at;
    Entry e;
    e.has_event = p[0];
    e.action = p[1];
    e.make_code = Read16(p + 4);
    e.flags = Read16(p + 6);
    if (e.has_event == 1) e.event = FindRequestEvent(request, Read64(p + 16));
    entries.push_back(std::move(e));
  }
  std::lock_guard<std::mutex> lock(mu_);
  entries_ = std::move(entries);
  ++maps_;
  return {os::ERROR_SUCCESS, 0};
}

std::vector<KeyboardFilterStandIn::Entry> KeyboardFilterStandIn::key_map() const {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_;
}

int KeyboardFilterStandIn::key_map_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return maps_;
}

KeyOutcome KeyboardFilterStandIn::RaiseKey(uint16_t make_code, uint16_t flags) {
  std::shared_ptr<Event> event;
  uint8_t action = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.make_code == make_code && e.flags == flags; });
    if (it == entries_.end()) return KeyOutcome::Unmapped;
    action = it->action;
    event = it->event;
  }
  if (event) event->Set();
  return action == 2 ? KeyOutcome::Dropped : KeyOutcome::Passed;
}

}  // namespace kavulo::outside
