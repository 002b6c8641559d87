#pragma once
// The emulated models and their plugging into the bus.
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/sim_bus.h"
#include "sim/emulated_device.h"

namespace kavulo::sim {

// Every emulated model: the six kinds by name ("keyboard", "mouse", "receiver", "pad", "hub",
// "headset") and the models with their own ids ("T607", "V21QN", ...).
const std::vector<DeviceModel>& EmulatedModels();
// The virtual HID device as its installed package presents it, vendor collection (usage page
// 0xFF00, usage 1) first; not a model of the tables: the driver installer looks for it.
const DeviceModel& VirtualDeviceModel();
// Case-insensitive lookup among the models and "virtual"; null when unknown.
const DeviceModel* FindEmulatedModel(const std::string& name);
std::shared_ptr<EmulatedDevice> MakeEmulatedDevice(const std::string& name);

// Plugs the devices of a comma-separated list ("keyboard,mouse,receiver") into the bus.
// Unknown names are traced and skipped; returns the devices plugged.
std::vector<std::shared_ptr<EmulatedDevice>> PlugDevices(hid::SimBus& bus, const std::string& list);
// Pulls a plugged device off the bus, with what plugging it set up (its registers behind the HID
// filter, the headset library's report of a headset).
void UnplugDevice(hid::SimBus& bus, const std::shared_ptr<EmulatedDevice>& device);
// For a program run with KAVULO_HID=sim:...: plugs that list into the process-wide bus.
std::vector<std::shared_ptr<EmulatedDevice>> PlugDevicesFromEnvironment();

// The path of one collection of a plugged device, as the bus lists it (empty when not present).
std::string FindCollectionPath(hid::SimBus& bus, const EmulatedDevice& device, int collection);

}  // namespace kavulo::sim
