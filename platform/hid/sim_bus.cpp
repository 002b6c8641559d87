#include "platform/hid/sim_bus.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>

#include "platform/core/trace.h"

namespace kavulo::hid {

struct SimBus::Handle {
  std::mutex mu;
  std::deque<std::vector<uint8_t>> queue;
  Event data{Event::Reset::Manual};  // set while the queue is not empty or the device is gone
  bool gone = false;
  int collection = 0;
  OpenMode mode;
};

struct SimBus::Port {
  int id = 0;
  std::shared_ptr<SimEndpoint> endpoint;
  Attributes attributes;
  std::vector<CollectionModel> collections;
  std::vector<std::weak_ptr<Handle>> handles;  // guarded by the bus lock
};

namespace {

class SimDevice : public HidDevice {
 public:
  SimDevice(std::shared_ptr<SimBus::Port> port, std::shared_ptr<SimBus::Handle> handle, SimBus* bus)
      : port_(std::move(port)), handle_(std::move(handle)), bus_(bus) {}
  ~SimDevice() override = default;

  const Attributes& attributes() const override { return port_->attributes; }
  const CollectionModel& model() const override { return port_->collections[handle_->collection]; }

  IoStatus Read(uint8_t* buffer, size_t length, size_t* bytes_read, int timeout_ms, Event* cancel) override {
    return ReadUnlessAborted(buffer, length, bytes_read, timeout_ms, cancel, nullptr);
  }
  IoStatus ReadUnlessAborted(uint8_t* buffer, size_t length, size_t* bytes_read, int timeout_ms, Event* cancel,
                             Event* abort) override {
    *bytes_read = 0;
    if (!handle_->mode.read) return IoStatus::kFailed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(handle_->mu);
        if (!handle_->queue.empty()) {
          const auto& r = handle_->queue.front();
          size_t n = std::min(length, r.size());
          std::memcpy(buffer, r.data(), n);
          *bytes_read = n;
          handle_->queue.pop_front();
          if (handle_->queue.empty() && !handle_->gone) handle_->data.ResetEvent();
          return IoStatus::kOk;
        }
        if (handle_->gone) return IoStatus::kFailed;
      }
      int wait = kInfinite;
      if (timeout_ms != kInfinite) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return IoStatus::kTimedOut;
        wait = static_cast<int>(left.count());
      }
      std::vector<Event*> events;
      if (cancel) events.push_back(cancel);
      if (abort) events.push_back(abort);
      events.push_back(&handle_->data);
      const int which = WaitAny(std::span<Event* const>(events), wait);
      if (which == kWaitTimeout) return IoStatus::kTimedOut;
      if (events[static_cast<size_t>(which)] != &handle_->data) return IoStatus::kCancelled;
    }
  }

  IoStatus Write(const uint8_t* buffer, size_t length, size_t* bytes_written, int timeout_ms, Event* cancel) override {
    *bytes_written = 0;
    if (!handle_->mode.write || length == 0) return IoStatus::kFailed;
    {
      std::lock_guard<std::mutex> lock(handle_->mu);
      if (handle_->gone) return IoStatus::kFailed;
    }
    const auto& m = model();
    if (m.report_length[static_cast<int>(ReportType::kOutput)] != length ||
        (m.numbered && !m.HasReportId(ReportType::kOutput, buffer[0]))) {
      return IoStatus::kFailed;  // as the HID stack refuses a report of the wrong size or id
    }
    SimEndpoint::WriteOutcome outcome = port_->endpoint->OnOutputReport(std::span<const uint8_t>(buffer, length));
    if (outcome == SimEndpoint::WriteOutcome::kAccepted) {
      *bytes_written = length;
      return IoStatus::kOk;
    }
    if (outcome == SimEndpoint::WriteOutcome::kFailed) return IoStatus::kFailed;
    // A stalled transfer ends by time-out or cancel; nothing of it stays behind.
    if (cancel != nullptr && cancel->Wait(timeout_ms)) return IoStatus::kCancelled;
    if (cancel == nullptr && timeout_ms > 0) {
      Event never;
      never.Wait(timeout_ms);
    }
    return IoStatus::kTimedOut;
  }

 private:
  std::shared_ptr<SimBus::Port> port_;
  std::shared_ptr<SimBus::Handle> handle_;
  [[maybe_unused]] SimBus* bus_;
};

bool ParseSimPath(const std::string& path, int* port, int* collection) {
  // sim#vid_1a2c&pid_0e24&mi_01&col04#7
  if (path.rfind("sim#", 0) != 0) return false;
  auto hash = path.rfind('#');
  auto col = path.find("&col");
  if (hash == std::string::npos || hash <= 4 || col == std::string::npos || col > hash) return false;
  try {
    size_t used = 0;
    *port = std::stoi(path.substr(hash + 1), &used);
    if (used != path.size() - hash - 1) return false;
    *collection = std::stoi(path.substr(col + 4, hash - col - 4), &used, 16);
  } catch (...) {
    return false;
  }
  return *port > 0 && *collection > 0;
}

}  // namespace

void SimEndpoint::SendInputReport(std::span<const uint8_t> report) {
  std::lock_guard<std::mutex> lock(bus_mu_);
  if (bus_ != nullptr) bus_->Deliver(this, report);
}

void SimEndpoint::Unplug() {
  SimBus* bus;
  {
    std::lock_guard<std::mutex> lock(bus_mu_);
    bus = bus_;
  }
  if (bus != nullptr) bus->Unplug(this);
}

SimBus::SimBus() = default;
SimBus::~SimBus() { UnplugAll(); }

bool SimBus::Plug(const std::shared_ptr<SimEndpoint>& endpoint) {
  auto port = std::make_shared<Port>();
  std::string error;
  auto descriptor = endpoint->report_descriptor();
  if (!ParseReportDescriptor(descriptor, &port->collections, &error) || port->collections.empty()) {
    DebugTrace("emulated device descriptor refused: %s", error.c_str());
    return false;
  }
  port->endpoint = endpoint;
  port->attributes = endpoint->attributes();
  {
    std::lock_guard<std::mutex> lock(mu_);
    port->id = next_id_++;
    ports_[port->id] = port;
  }
  {
    std::lock_guard<std::mutex> lock(endpoint->bus_mu_);
    endpoint->bus_ = this;
  }
  changes_.Notify();
  return true;
}

void SimBus::Unplug(SimEndpoint* endpoint) {
  std::shared_ptr<Port> port;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = ports_.begin(); it != ports_.end(); ++it) {
      if (it->second->endpoint.get() == endpoint) {
        port = it->second;
        ports_.erase(it);
        break;
      }
    }
    if (!port) return;
    for (auto& weak : port->handles) {
      if (auto h = weak.lock()) {
        std::lock_guard<std::mutex> hl(h->mu);
        h->gone = true;
        h->data.Set();
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(endpoint->bus_mu_);
    endpoint->bus_ = nullptr;
  }
  changes_.Notify();
}

std::unique_ptr<HidChangeWatch> SimBus::WatchChanges() { return changes_.Watch(); }

void SimBus::UnplugAll() {
  std::vector<SimEndpoint*> all;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& [id, port] : ports_) all.push_back(port->endpoint.get());
  }
  for (auto* e : all) Unplug(e);
}

size_t SimBus::endpoint_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return ports_.size();
}

const SimEndpoint* SimBus::OwnerOf(const std::string& path) const {
  int id = 0, collection = 0;
  if (!ParseSimPath(path, &id, &collection)) return nullptr;
  std::lock_guard<std::mutex> lock(mu_);
  auto it = ports_.find(id);
  return it == ports_.end() ? nullptr : it->second->endpoint.get();
}

bool SimBus::Enumerate(std::vector<std::string>* paths) {
  paths->clear();
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& [id, port] : ports_) {
    for (size_t c = 0; c < port->collections.size(); ++c) {
      paths->push_back("sim#" +
                       FormatCollectionTag(port->attributes.vendor_id, port->attributes.product_id,
                                           port->endpoint->interface_number(), static_cast<int>(c + 1)) +
                       "#" + std::to_string(id));
    }
  }
  return true;
}

std::unique_ptr<HidDevice> SimBus::Open(const std::string& path, const OpenMode& mode) {
  int id = 0, collection = 0;
  if (!ParseSimPath(path, &id, &collection)) return nullptr;
  std::lock_guard<std::mutex> lock(mu_);
  auto it = ports_.find(id);
  if (it == ports_.end() || collection > static_cast<int>(it->second->collections.size())) return nullptr;
  auto& port = it->second;
  // Sharing as the HID stack keeps it: an exclusive opener shuts out writers and is shut out by them.
  std::erase_if(port->handles, [](const std::weak_ptr<Handle>& w) { return w.expired(); });
  for (auto& weak : port->handles) {
    auto h = weak.lock();
    if (!h || h->collection != collection - 1) continue;
    if ((mode.exclusive && h->mode.write) || (h->mode.exclusive && mode.write)) return nullptr;
  }
  auto handle = std::make_shared<Handle>();
  handle->collection = collection - 1;
  handle->mode = mode;
  port->handles.push_back(handle);
  return std::make_unique<SimDevice>(port, handle, this);
}

void SimBus::Deliver(SimEndpoint* endpoint, std::span<const uint8_t> report) {
  if (report.empty()) return;
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& [id, port] : ports_) {
    if (port->endpoint.get() != endpoint) continue;
    for (auto& weak : port->handles) {
      auto h = weak.lock();
      if (!h || !h->mode.read) continue;
      const auto& m = port->collections[h->collection];
      // Each collection hears only its own reports.
      if (m.numbered ? !m.HasReportId(ReportType::kInput, report[0]) : m.report_ids[0].empty()) continue;
      std::lock_guard<std::mutex> hl(h->mu);
      h->queue.emplace_back(report.begin(), report.end());
      h->data.Set();
    }
  }
}

SimBus& GetSimBus() {
  static SimBus bus;
  return bus;
}

}  // namespace kavulo::hid
