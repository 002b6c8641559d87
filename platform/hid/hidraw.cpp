#include "platform/hid/hidraw.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/trace.h"
#include "platform/os/system_libraries.h"

namespace kavulo::hid {
namespace fs = std::filesystem;
namespace {

// Wakes on hidraw nodes added or removed, and on sound cards: a headset whose sound and light go
// through its audio library may bring no HID collection, and the finder looks for it on the same
// wake. With a udev daemon its own events come after the node's rules (access rights) are applied;
// without one the kernel's come at once, and a node not yet open to us is looked at again by the
// finder's retry.
class UdevWatch : public HidChangeWatch {
 public:
  static std::unique_ptr<UdevWatch> Open() {
    const os::UdevFunctions* lib = os::LoadUdev();
    if (!lib) return nullptr;
    std::unique_ptr<UdevWatch> w(new UdevWatch(lib));
    w->udev_ = lib->udev_new();
    if (!w->udev_) return nullptr;
    std::error_code ec;
    const char* source = fs::exists("/run/udev/control", ec) ? "udev" : "kernel";
    w->monitor_ = lib->udev_monitor_new_from_netlink(w->udev_, source);
    if (!w->monitor_ || lib->udev_monitor_filter_add_match_subsystem_devtype(w->monitor_, "hidraw", nullptr) < 0 ||
        lib->udev_monitor_filter_add_match_subsystem_devtype(w->monitor_, "sound", nullptr) < 0 ||
        lib->udev_monitor_enable_receiving(w->monitor_) < 0 || lib->udev_monitor_get_fd(w->monitor_) < 0)
      return nullptr;
    return w;
  }
  ~UdevWatch() override {
    if (monitor_) lib_->udev_monitor_unref(monitor_);
    if (udev_) lib_->udev_unref(udev_);
  }
  Wake Wait(Event& stop, int timeout_ms) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
      if (stop.IsSet()) return Wake::kStopped;
      int wait = -1;
      if (timeout_ms != kInfinite) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        wait = std::max(0, static_cast<int>(left.count()));
      }
      pollfd fds[2] = {{stop.descriptor(), POLLIN, 0}, {lib_->udev_monitor_get_fd(monitor_), POLLIN, 0}};
      const int n = poll(fds, 2, wait);
      if (n < 0 && errno != EINTR) {
        // Nothing sound to wait on: behave as a slow look, never as a busy loop.
        DebugTrace("udev monitor wait failed: errno %d", errno);
        return stop.Wait(kBrokenWaitMs) ? Wake::kStopped : Wake::kChanged;
      }
      if (stop.IsSet()) return Wake::kStopped;
      if (n > 0 && (fds[1].revents & POLLIN) && DrainAddedOrRemoved()) return Wake::kChanged;
      if (wait == 0) return Wake::kTimedOut;
    }
  }

 private:
  static constexpr int kBrokenWaitMs = 1000;
  explicit UdevWatch(const os::UdevFunctions* lib) : lib_(lib) {}
  bool DrainAddedOrRemoved() {
    bool changed = false;
    while (udev_device* d = lib_->udev_monitor_receive_device(monitor_)) {
      const char* action = lib_->udev_device_get_action(d);
      if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)) changed = true;
      lib_->udev_device_unref(d);
    }
    return changed;
  }
  const os::UdevFunctions* lib_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

bool IsNodeName(const std::string& name) {
  if (name.size() <= 6 || name.size() > 12 || name.rfind("hidraw", 0) != 0) return false;
  return std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ReadSmallFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int DefaultOpen(const std::string& node, const OpenMode& mode) {
  int flags = mode.read && mode.write ? O_RDWR : mode.write ? O_WRONLY : O_RDONLY;
  return ::open(node.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
}

bool DefaultQuery(int fd, HidrawNodeInfo* info) {
  hidraw_devinfo devinfo{};
  if (ioctl(fd, HIDIOCGRAWINFO, &devinfo) < 0) return false;
  info->vendor_id = static_cast<uint16_t>(devinfo.vendor);
  info->product_id = static_cast<uint16_t>(devinfo.product);
  int size = 0;
  if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) return false;
  hidraw_report_descriptor desc{};
  desc.size = static_cast<uint32_t>(size);
  if (ioctl(fd, HIDIOCGRDESC, &desc) < 0) return false;
  info->report_descriptor.assign(desc.value, desc.value + size);
  return true;
}

using Clock = std::chrono::steady_clock;

int Remaining(Clock::time_point deadline, int timeout_ms) {
  if (timeout_ms == kInfinite) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

class HidrawDevice : public HidDevice {
 public:
  HidrawDevice(int fd, Attributes attributes, CollectionModel model)
      : fd_(fd), attributes_(attributes), model_(std::move(model)) {}
  // fd -1: opened for queries only; reads and writes fail.
  ~HidrawDevice() override {
    if (fd_ >= 0) ::close(fd_);
  }
  const Attributes& attributes() const override { return attributes_; }
  const CollectionModel& model() const override { return model_; }

  // Waits until fd is ready for `events`; kOk, or why not.
  IoStatus WaitReady(short events, Clock::time_point deadline, int timeout_ms, Event* cancel, Event* abort = nullptr) {
    for (;;) {
      pollfd fds[3] = {{fd_, events, 0},
                       {cancel ? cancel->descriptor() : -1, POLLIN, 0},
                       {abort ? abort->descriptor() : -1, POLLIN, 0}};
      int n = ::poll(fds, 3, Remaining(deadline, timeout_ms));
      if (n < 0) {
        if (errno == EINTR) continue;
        return IoStatus::kFailed;
      }
      if (n == 0) return IoStatus::kTimedOut;
      // A cancel wins over data that came at the same time.
      if (cancel && (fds[1].revents & POLLIN) && cancel->Wait(0)) return IoStatus::kCancelled;
      if (abort && (fds[2].revents & POLLIN) && abort->IsSet()) return IoStatus::kCancelled;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        if (!(fds[0].revents & events)) return IoStatus::kFailed;
      }
      if (fds[0].revents & events) return IoStatus::kOk;
    }
  }

  IoStatus Read(uint8_t* buffer, size_t length, size_t* bytes_read, int timeout_ms, Event* cancel) override {
    return ReadUnlessAborted(buffer, length, bytes_read, timeout_ms, cancel, nullptr);
  }
  IoStatus ReadUnlessAborted(uint8_t* buffer, size_t length, size_t* bytes_read, int timeout_ms, Event* cancel,
                             Event* abort) override {
    *bytes_read = 0;
    if (fd_ < 0) return IoStatus::kFailed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    uint8_t report[4096 + 1];
    for (;;) {
      IoStatus s = WaitReady(POLLIN, deadline, timeout_ms, cancel, abort);
      if (s != IoStatus::kOk) return s;
      // Unnumbered reports come without an id byte; the host sees them behind a 0.
      uint8_t* into = model_.numbered ? report : report + 1;
      ssize_t n = ::read(fd_, into, sizeof report - 1);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return IoStatus::kFailed;
      }
      if (n == 0) return IoStatus::kFailed;  // the node went away
      size_t total = static_cast<size_t>(n);
      if (!model_.numbered) {
        report[0] = 0;
        ++total;
      } else if (!model_.HasReportId(ReportType::kInput, report[0])) {
        continue;  // another collection's report
      }
      size_t copy = std::min(length, total);
      std::memcpy(buffer, report, copy);
      *bytes_read = copy;
      return IoStatus::kOk;
    }
  }

  IoStatus Write(const uint8_t* buffer, size_t length, size_t* bytes_written, int timeout_ms, Event* cancel) override {
    *bytes_written = 0;
    if (length == 0 || fd_ < 0) return IoStatus::kFailed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
      IoStatus s = WaitReady(POLLOUT, deadline, timeout_ms, cancel);
      if (s != IoStatus::kOk) return s;
      ssize_t n = ::write(fd_, buffer, length);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return IoStatus::kFailed;
      }
      *bytes_written = static_cast<size_t>(n);
      return static_cast<size_t>(n) == length ? IoStatus::kOk : IoStatus::kFailed;
    }
  }

 private:
  int fd_;
  Attributes attributes_;
  CollectionModel model_;
};

bool ParseHexField(const std::string& text, size_t at, size_t len, uint32_t* out) {
  if (at + len > text.size()) return false;
  try {
    size_t used = 0;
    unsigned long v = std::stoul(text.substr(at, len), &used, 16);
    if (used != len) return false;
    *out = static_cast<uint32_t>(v);
  } catch (...) {
    return false;
  }
  return true;
}

// The ids and report descriptor of a node as sysfs shows them to everyone, without opening it.
bool ReadSysfsNode(const fs::path& device, HidrawNodeInfo* info) {
  // HID_ID=0003:00001A2C:00000E24
  std::string uevent = ReadSmallFile(device / "uevent");
  auto at = uevent.find("HID_ID=");
  uint32_t vid = 0, pid = 0;
  if (at == std::string::npos || !ParseHexField(uevent, at + 12, 8, &vid) || !ParseHexField(uevent, at + 21, 8, &pid))
    return false;
  std::string desc = ReadSmallFile(device / "report_descriptor");
  info->vendor_id = static_cast<uint16_t>(vid);
  info->product_id = static_cast<uint16_t>(pid);
  info->report_descriptor.assign(desc.begin(), desc.end());
  return true;
}

}  // namespace

HidrawBackend::HidrawBackend(HidrawOptions options) : options_(std::move(options)) {
  if (!options_.open_node) options_.open_node = DefaultOpen;
  if (!options_.query_node) options_.query_node = DefaultQuery;
}

bool HidrawBackend::ParsePath(const std::string& path, std::string* node, int* collection) {
  if (path.rfind("hid#", 0) != 0) return false;
  auto hash = path.rfind('#');
  auto col = path.find("&col");
  if (hash <= 3 || col == std::string::npos || col > hash || hash - col - 4 != 2) return false;
  *node = path.substr(hash + 1);
  if (!IsNodeName(*node)) return false;
  uint32_t c = 0;
  if (!ParseHexField(path, col + 4, 2, &c) || c == 0) return false;
  *collection = static_cast<int>(c);
  return true;
}

std::unique_ptr<HidChangeWatch> HidrawBackend::WatchChanges() { return UdevWatch::Open(); }

bool HidrawBackend::Enumerate(std::vector<std::string>* paths) {
  paths->clear();
  std::error_code ec;
  fs::path cls = fs::path(options_.sysfs_root) / "class" / "hidraw";
  if (!fs::exists(cls, ec)) return true;  // no hidraw at all: nothing present
  std::vector<std::string> nodes;
  for (const auto& entry : fs::directory_iterator(cls, ec)) {
    std::string name = entry.path().filename().string();
    if (IsNodeName(name)) nodes.push_back(name);
  }
  std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  for (const auto& name : nodes) {
    fs::path device = cls / name / "device";
    HidrawNodeInfo info;
    if (!ReadSysfsNode(device, &info)) continue;
    std::vector<CollectionModel> collections;
    std::string error;
    if (!ParseReportDescriptor(info.report_descriptor, &collections, &error)) {
      DebugTrace("%s: report descriptor refused: %s", name.c_str(), error.c_str());
      continue;
    }
    const uint32_t vid = info.vendor_id, pid = info.product_id;
    // The USB interface is the parent of the HID device in the device tree.
    uint32_t interface_number = 0;
    fs::path real = fs::canonical(device, ec);
    if (!ec) {
      std::string text = ReadSmallFile(real.parent_path() / "bInterfaceNumber");
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      if (!text.empty() && !ParseHexField(text, 0, text.size(), &interface_number)) interface_number = 0;
    }
    for (size_t c = 0; c < collections.size(); ++c) {
      paths->push_back("hid#" +
                       FormatCollectionTag(static_cast<uint16_t>(vid), static_cast<uint16_t>(pid),
                                           static_cast<int>(interface_number), static_cast<int>(c + 1)) +
                       "#" + name);
    }
  }
  return true;
}

std::unique_ptr<HidDevice> HidrawBackend::Open(const std::string& path, const OpenMode& mode) {
  std::string node;
  int collection = 0;
  if (!ParsePath(path, &node, &collection)) return nullptr;
  HidrawNodeInfo info;
  int fd = -1;
  if (mode.read || mode.write) {
    fd = options_.open_node((fs::path(options_.dev_root) / node).string(), mode);
    if (fd < 0) return nullptr;
    if (!options_.query_node(fd, &info)) {
      ::close(fd);
      return nullptr;
    }
  } else if (!ReadSysfsNode(fs::path(options_.sysfs_root) / "class" / "hidraw" / node / "device", &info)) {
    // A query-only open needs no access to the node itself: what it asks, sysfs tells.
    return nullptr;
  }
  std::vector<CollectionModel> collections;
  std::string error;
  if (!ParseReportDescriptor(info.report_descriptor, &collections, &error) ||
      collection > static_cast<int>(collections.size())) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  Attributes attributes{info.vendor_id, info.product_id, 0};
  // The release number lives with the USB device, two levels above the HID device.
  std::error_code ec;
  fs::path hid_device = fs::canonical(fs::path(options_.sysfs_root) / "class" / "hidraw" / node / "device", ec);
  uint32_t version = 0;
  if (!ec) {
    std::string text = ReadSmallFile(hid_device.parent_path().parent_path() / "bcdDevice");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (!text.empty() && ParseHexField(text, 0, text.size(), &version))
      attributes.version = static_cast<uint16_t>(version);
  }
  return std::make_unique<HidrawDevice>(fd, attributes, std::move(collections[collection - 1]));
}

}  // namespace kavulo::hid
