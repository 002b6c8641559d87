#include "sim/sim_devices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "device/usb_ids.h"
#include "platform/core/trace.h"
#include "platform/outside/filter_stand_ins.h"
#include "platform/outside/outside_library.h"

namespace kavulo::sim {
namespace {

// A mouse keeps 3072 bytes of macros.
constexpr uint8_t kMouseMacroUnits = 24;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

const std::vector<DeviceModel>& EmulatedModels() {
  static const std::vector<DeviceModel> models = {
      {.name = "keyboard", .kind = DeviceKind::kKeyboard, .key_positions = 104, .led_count = 104},
      {.name = "mouse",
       .kind = DeviceKind::kMouse,
       .key_positions = 20,
       .macro_units = kMouseMacroUnits,
       .led_count = 1},
      {.name = "receiver",
       .kind = DeviceKind::kReceiver,
       .key_positions = 20,
       .macro_units = kMouseMacroUnits,
       .led_count = 1},
      {.name = "pad", .kind = DeviceKind::kPad, .macro_units = 0, .led_count = 15},
      {.name = "hub", .kind = DeviceKind::kHub, .macro_units = 0, .led_count = 12},
      {.name = "headset", .kind = DeviceKind::kHeadset, .macro_units = 0, .led_count = 1},
      {.name = "T607",
       .kind = DeviceKind::kKeyboard,
       .vendor_id = kBrandVendorId,
       .product_id = kProductIdT607,
       .key_positions = 126,
       .led_count = 126},
      {.name = "V25QN",
       .kind = DeviceKind::kKeyboard,
       .vendor_id = kBrandVendorId,
       .product_id = kProductIdV25QN,
       .key_positions = 126,
       .led_count = 126},
      {.name = "V21QN",
       .kind = DeviceKind::kMouse,
       .vendor_id = kBrandVendorId,
       .product_id = kProductIdV21QN,
       .command_page = kUsagePageGameModeCommand,
       .key_positions = 20,
       .macro_units = kMouseMacroUnits,
       .led_count = 19},
      {.name = "V22QN",
       .kind = DeviceKind::kMouse,
       .vendor_id = kBrandVendorId,
       .product_id = kProductIdV22QN,
       .key_positions = 20,
       .macro_units = kMouseMacroUnits,
       .led_count = 12},
      {.name = "V23QN",
       .kind = DeviceKind::kMouse,
       .vendor_id = kBrandVendorId,
       .product_id = kProductIdV23QN,
       .command_page = kUsagePageGameModeCommand,
       .key_positions = 20,
       .macro_units = kMouseMacroUnits,
       .led_count = 19},
      {.name = "V24QN",
       .kind = DeviceKind::kMouse,
       .vendor_id = kBrandVendorId,
       .product_id = kProductIdV24QN,
       .command_page = kUsagePageGameModeCommand,
       .key_positions = 20,
       .macro_units = kMouseMacroUnits,
       .led_count = 19},
  };
  return models;
}

const DeviceModel& VirtualDeviceModel() {
  static const DeviceModel model{
      "virtual", DeviceKind::kMouse, kVirtualDeviceVendorId, kVirtualDeviceProductId, 0xFF00, 20, kMouseMacroUnits, 1};
  return model;
}

const DeviceModel* FindEmulatedModel(const std::string& name) {
  for (const auto& m : EmulatedModels()) {
    if (Lower(m.name) == Lower(name)) return &m;
  }
  if (Lower(name) == VirtualDeviceModel().name) return &VirtualDeviceModel();
  return nullptr;
}

std::shared_ptr<EmulatedDevice> MakeEmulatedDevice(const std::string& name) {
  const DeviceModel* m = FindEmulatedModel(name);
  return m ? std::make_shared<EmulatedDevice>(*m) : nullptr;
}

std::vector<std::shared_ptr<EmulatedDevice>> PlugDevices(hid::SimBus& bus, const std::string& list) {
  std::vector<std::shared_ptr<EmulatedDevice>> plugged;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string name = Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!name.empty()) {
      auto device = MakeEmulatedDevice(name);
      // The headset's sound and light functions are the headset library's: it reports it. It
      // does so before the plug is announced, so the detection pass that the plug wakes sees it.
      const bool headset = device && device->model().kind == DeviceKind::kHeadset;
      if (headset) outside::SetHeadsetStandInPresent(true);
      if (!device) {
        DebugTrace("no emulated device \"%s\"", name.c_str());
      } else if (bus.Plug(device)) {
        // A mouse's registers are reached through the HID filter for as long as it lives.
        if (device->registers()) outside::GetHidFilterStandIn()->Attach(device->registers());
        plugged.push_back(device);
      } else if (headset) {
        outside::SetHeadsetStandInPresent(false);
      }
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return plugged;
}

void UnplugDevice(hid::SimBus& bus, const std::shared_ptr<EmulatedDevice>& device) {
  if (!device) return;
  // Gone from the library before the unplug is announced (see PlugDevices).
  if (device->model().kind == DeviceKind::kHeadset) outside::SetHeadsetStandInPresent(false);
  bus.Unplug(device.get());
  if (device->registers()) outside::GetHidFilterStandIn()->Detach(device->registers());
}

std::vector<std::shared_ptr<EmulatedDevice>> PlugDevicesFromEnvironment() {
  auto plugged = PlugDevices(hid::GetSimBus(), hid::SimDeviceListFromEnvironment());
  // KAVULO_SIM_RECORD=file: what the program sends its emulated devices, for a test to read.
  if (const char* record = std::getenv("KAVULO_SIM_RECORD"); record && *record)
    for (auto& device : plugged) device->set_record_file(record);
  return plugged;
}

std::string FindCollectionPath(hid::SimBus& bus, const EmulatedDevice& device, int collection) {
  // Paths of one device differ only in the collection; match ids, collection and the port
  // number that the bus gave the device (found through its attributes and a probe open).
  std::vector<std::string> paths;
  bus.Enumerate(&paths);
  const std::string tag = hid::FormatCollectionTag(device.model().vendor_id, device.model().product_id,
                                                   device.interface_number(), collection);
  for (const auto& p : paths) {
    if (p.find("#" + tag + "#") == std::string::npos) continue;
    if (bus.OwnerOf(p) == &device) return p;
  }
  return {};
}

}  // namespace kavulo::sim
