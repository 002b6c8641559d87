#pragma once
// An in-process bus of emulated HID devices. Each endpoint stands for one USB interface with its
// report descriptor; every top-level collection of it shows up as one path. The devices
// themselves live above the platform (sim/); the bus only moves their reports.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/hid.h"

namespace kavulo::hid {

class SimBus;

class SimEndpoint {
 public:
  virtual ~SimEndpoint() = default;
  virtual Attributes attributes() const = 0;
  virtual int interface_number() const = 0;
  virtual std::vector<uint8_t> report_descriptor() const = 0;

  enum class WriteOutcome {
    kAccepted,
    kStalled,  // the host's write stays pending until its time-out or cancel
    kFailed,   // refused at once
  };
  // The host wrote an output report (byte 0 the report id). Called on the writer's thread;
  // replies go out through SendInputReport, also from inside this call.
  virtual WriteOutcome OnOutputReport(std::span<const uint8_t> report) = 0;

 protected:
  // Queues an input report (byte 0 the report id) for every open collection that owns its id.
  void SendInputReport(std::span<const uint8_t> report);
  // Pulls the device off the bus (also from inside OnOutputReport): open handles fail from then on.
  void Unplug();

 private:
  friend class SimBus;
  std::mutex bus_mu_;
  SimBus* bus_ = nullptr;
};

class SimBus : public HidBackend {
 public:
  SimBus();
  ~SimBus() override;
  // Plugs the endpoint in; false when its descriptor does not parse.
  bool Plug(const std::shared_ptr<SimEndpoint>& endpoint);
  void Unplug(SimEndpoint* endpoint);
  void UnplugAll();
  size_t endpoint_count() const;
  // The endpoint behind a path; null when the path is not (or no longer) on the bus.
  const SimEndpoint* OwnerOf(const std::string& path) const;

  bool Enumerate(std::vector<std::string>* paths) override;
  std::unique_ptr<HidDevice> Open(const std::string& path, const OpenMode& mode) override;
  // Woken by every plug and unplug.
  std::unique_ptr<HidChangeWatch> WatchChanges() override;

  struct Port;
  struct Handle;

 private:
  friend class SimEndpoint;
  void Deliver(SimEndpoint* endpoint, std::span<const uint8_t> report);
  mutable std::mutex mu_;
  int next_id_ = 1;
  std::map<int, std::shared_ptr<Port>> ports_;
  ChangeNotifier changes_;
};

// The process-wide bus that KAVULO_HID=sim selects.
SimBus& GetSimBus();

}  // namespace kavulo::hid
