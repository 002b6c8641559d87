#include "sim/hot_plug.h"

#include <strings.h>

#include "platform/core/trace.h"
#include "platform/outside/filter_stand_ins.h"
#include "platform/outside/outside_library.h"
#include "sim/sim_devices.h"

namespace kavulo::sim {

namespace {

constexpr const char* kHotPlugMessageName = "KavuloEmulatedHotPlug";

int ModelIndex(const std::string& name) {
  const auto& models = EmulatedModels();
  for (size_t i = 0; i < models.size(); ++i)
    if (strcasecmp(models[i].name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

bool SameModel(const EmulatedDevice& device, const std::string& name) {
  return strcasecmp(device.model().name.c_str(), name.c_str()) == 0;
}

}  // namespace

os::UINT HotPlugMessage() { return os::RegisterWindowMessage(kHotPlugMessageName); }

HotPlug::HotPlug(hid::SimBus& bus) : bus_(bus) {}

HotPlug::~HotPlug() {
  if (window_) os::DestroyWindow(window_);
}

void HotPlug::Adopt(const std::vector<std::shared_ptr<EmulatedDevice>>& devices) {
  std::lock_guard lock(mu_);
  plugged_.insert(plugged_.end(), devices.begin(), devices.end());
}

bool HotPlug::Plug(const std::string& name) {
  if (ModelIndex(name) < 0) return false;
  auto devices = PlugDevices(bus_, name);
  if (devices.empty()) return false;
  Adopt(devices);
  return true;
}

bool HotPlug::Unplug(const std::string& name) {
  std::shared_ptr<EmulatedDevice> device;
  {
    std::lock_guard lock(mu_);
    for (auto it = plugged_.rbegin(); it != plugged_.rend(); ++it)
      if (SameModel(**it, name)) {
        device = *it;
        plugged_.erase(std::next(it).base());
        break;
      }
  }
  if (!device) return false;
  UnplugDevice(bus_, device);
  return true;
}

std::shared_ptr<EmulatedDevice> HotPlug::Find(const std::string& name) const {
  std::lock_guard lock(mu_);
  for (auto it = plugged_.rbegin(); it != plugged_.rend(); ++it)
    if (SameModel(**it, name)) return *it;
  return nullptr;
}

size_t HotPlug::plugged_count() const {
  std::lock_guard lock(mu_);
  return plugged_.size();
}

bool HotPlug::Listen() {
  if (window_) return true;
  message_ = os::RegisterWindowMessage(kHotPlugMessageName, true);
  if (!message_) return false;
  os::CreateParams params;
  params.class_name = "KavuloHotPlug";
  window_ = os::CreateWindowObject(
      params, [this](os::HWND h, os::UINT m, os::WPARAM w, os::LPARAM l) { return OnMessage(h, m, w, l); });
  return window_ != nullptr;
}

os::LRESULT HotPlug::OnMessage(os::HWND hwnd, os::UINT message, os::WPARAM wparam, os::LPARAM lparam) {
  if (message != message_ || !message_) return os::DefWindowProc(hwnd, message, wparam, lparam);
  const auto& models = EmulatedModels();
  // The request comes from outside the process: the index is checked before use.
  if (wparam >= models.size()) {
    DebugTrace("hot plug request for model %zu refused", static_cast<size_t>(wparam));
    return 0;
  }
  const std::string& name = models[wparam].name;
  const bool done = lparam ? Plug(name) : Unplug(name);
  DebugTrace("hot plug: %s %s %s", lparam ? "plug" : "unplug", name.c_str(), done ? "done" : "refused");
  return 0;
}

bool SendHotPlugRequest(const std::string& name, bool plug) {
  int index = ModelIndex(name);
  if (index < 0) return false;
  return os::BroadcastRegisteredMessage(os::RegisterWindowMessage(kHotPlugMessageName, false),
                                        static_cast<os::WPARAM>(index), plug ? 1 : 0);
}

}  // namespace kavulo::sim
