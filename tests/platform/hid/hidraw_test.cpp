#include "platform/hid/hidraw.h"

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/hid/descriptors.h"
#include "tests/support/temp_dir.h"

namespace kavulo::hid {
namespace {
namespace fs = std::filesystem;

// A sysfs tree as the kernel lays it out: class/hidraw/<node>/device -> the HID device, whose
// parent is the USB interface with its bInterfaceNumber.
class FakeSysfs {
 public:
  void AddNode(const std::string& node, uint16_t vid, uint16_t pid, int interface_number,
               const std::vector<uint8_t>& descriptor) {
    char hid_name[64];
    std::snprintf(hid_name, sizeof hid_name, "0003:%04X:%04X.%04X", vid, pid, ++serial_);
    fs::path usb_if = dir_.path() / "devices" / "usb1" / "1-1" / ("1-1:1." + std::to_string(interface_number));
    fs::path hid_dev = usb_if / hid_name;
    fs::create_directories(hid_dev / "hidraw" / node);
    dir_.Write("devices/usb1/1-1/1-1:1." + std::to_string(interface_number) + "/bInterfaceNumber",
               Hex2(interface_number) + "\n");
    dir_.Write("devices/usb1/1-1/bcdDevice", "0213\n");
    char uevent[128];
    std::snprintf(uevent, sizeof uevent, "DRIVER=hid-generic\nHID_ID=0003:%08X:%08X\nHID_NAME=Test\n", vid, pid);
    std::ofstream(hid_dev / "uevent") << uevent;
    std::ofstream(hid_dev / "report_descriptor", std::ios::binary)
        .write(reinterpret_cast<const char*>(descriptor.data()), static_cast<std::streamsize>(descriptor.size()));
    fs::create_directories(dir_.path() / "class" / "hidraw" / node);
    fs::create_directory_symlink(hid_dev, dir_.path() / "class" / "hidraw" / node / "device");
  }
  void RemoveNode(const std::string& node) { fs::remove_all(dir_.path() / "class" / "hidraw" / node); }
  std::string root() const { return dir_.path().string(); }

 private:
  static std::string Hex2(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02x", v);
    return b;
  }
  kavulo::test::TempDir dir_;
  int serial_ = 0;
};

TEST(Hidraw, EnumerationFollowsTheTree) {
  FakeSysfs sysfs;
  HidrawBackend backend({sysfs.root(), "/nonexistent", nullptr, nullptr});
  std::vector<std::string> paths;
  ASSERT_TRUE(backend.Enumerate(&paths));
  EXPECT_TRUE(paths.empty());

  sysfs.AddNode("hidraw2", 0xDC5A, 0x6070, 1, kavulo::test::TwoCollectionDescriptor());
  sysfs.AddNode("hidraw10", 0xDC5A, 0x2101, 0, kavulo::test::kMouseDescriptor);
  ASSERT_TRUE(backend.Enumerate(&paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"hid#vid_dc5a&pid_6070&mi_01&col01#hidraw2",
                                             "hid#vid_dc5a&pid_6070&mi_01&col02#hidraw2",
                                             "hid#vid_dc5a&pid_2101&mi_00&col01#hidraw10"}));

  sysfs.RemoveNode("hidraw2");
  ASSERT_TRUE(backend.Enumerate(&paths));
  EXPECT_EQ(paths, std::vector<std::string>{"hid#vid_dc5a&pid_2101&mi_00&col01#hidraw10"});

  // A node whose descriptor does not parse is left out, the others stay.
  const std::vector<uint8_t> cut_short = {
      0x05, 0x0C,  // Usage Page (Consumer)
      0xA1,        // Collection, its data byte missing
  };
  sysfs.AddNode("hidraw3", 0xDC5A, 0x2201, 1, cut_short);
  ASSERT_TRUE(backend.Enumerate(&paths));
  EXPECT_EQ(paths.size(), 1u);
}

TEST(Hidraw, PathsOutsideTheShapeAreRefused) {
  std::string node;
  int col = 0;
  EXPECT_TRUE(HidrawBackend::ParsePath("hid#vid_dc5a&pid_6070&mi_01&col04#hidraw7", &node, &col));
  EXPECT_EQ(node, "hidraw7");
  EXPECT_EQ(col, 4);
  for (const char* bad : {"hid#vid_dc5a&pid_6070&mi_01&col04#../../etc/passwd", "hid#vid_dc5a&col04#sda",
                          "/dev/hidraw0", "hid#vid_dc5a&pid_6070&mi_01#hidraw0", "hid#x&col00#hidraw0"}) {
    EXPECT_FALSE(HidrawBackend::ParsePath(bad, &node, &col)) << bad;
  }
}

// Each open of a node hears every report of the node, as the kernel hands them out; a socket
// pair per open stands in for the node.
class SocketNodes {
 public:
  ~SocketNodes() {
    for (int fd : peers_) close(fd);
  }
  HidrawOptions Options(const std::string& sysfs_root, std::vector<uint8_t> descriptor) {
    HidrawOptions o;
    o.sysfs_root = sysfs_root;
    o.dev_root = "/dev";
    o.open_node = [this](const std::string& node, const OpenMode&) {
      int sv[2];
      if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
      std::lock_guard<std::mutex> lock(mu_);
      opened_.push_back(node);
      peers_.push_back(sv[1]);
      return sv[0];
    };
    o.query_node = [descriptor](int, HidrawNodeInfo* info) {
      info->vendor_id = 0xDC5A;
      info->product_id = 0x6070;
      info->report_descriptor = descriptor;
      return true;
    };
    return o;
  }
  // The device sends an input report (with its id byte) to every open.
  void Send(const std::vector<uint8_t>& report) {
    std::lock_guard<std::mutex> lock(mu_);
    for (int fd : peers_) ASSERT_EQ(write(fd, report.data(), report.size()), static_cast<ssize_t>(report.size()));
  }
  std::vector<uint8_t> Received(size_t peer) {
    std::vector<uint8_t> b(128);
    ssize_t n = recv(peers_[peer], b.data(), b.size(), MSG_DONTWAIT);
    b.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return b;
  }
  std::vector<std::string> opened() {
    std::lock_guard<std::mutex> lock(mu_);
    return opened_;
  }

 private:
  std::mutex mu_;
  std::vector<int> peers_;
  std::vector<std::string> opened_;
};

TEST(Hidraw, InputReportsGoToTheCollectionOfTheirId) {
  SocketNodes nodes;
  FakeSysfs sysfs;
  sysfs.AddNode("hidraw2", 0xDC5A, 0x6070, 1, kavulo::test::TwoCollectionDescriptor());
  HidrawBackend backend(nodes.Options(sysfs.root(), kavulo::test::TwoCollectionDescriptor()));
  auto notify = backend.Open("hid#vid_dc5a&pid_6070&mi_01&col01#hidraw2", {});
  auto command = backend.Open("hid#vid_dc5a&pid_6070&mi_01&col02#hidraw2", {});
  ASSERT_TRUE(notify && command);
  EXPECT_EQ(nodes.opened(), (std::vector<std::string>{"/dev/hidraw2", "/dev/hidraw2"}));
  EXPECT_EQ(notify->attributes().vendor_id, 0xDC5A);
  EXPECT_EQ(notify->attributes().version, 0x0213);
  EXPECT_EQ(notify->model().usage_page, 0x000C);
  EXPECT_EQ(command->model().usage_page, 0xFF1C);
  EXPECT_EQ(command->model().report_length[0], 64);

  std::vector<uint8_t> reply(64, 0);
  reply[0] = 4;
  reply[3] = 3;
  nodes.Send({3, 0x01, 0x04});
  nodes.Send(reply);
  nodes.Send({3, 0x05, 0x05});

  uint8_t buf[64];
  size_t n = 0;
  ASSERT_EQ(command->Read(buf, 64, &n, 1000, nullptr), IoStatus::kOk);
  EXPECT_EQ(n, 64u);
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(buf[3], 3);
  // Nothing else for the command collection: the notifications were not its own.
  EXPECT_EQ(command->Read(buf, 64, &n, 50, nullptr), IoStatus::kTimedOut);

  ASSERT_EQ(notify->Read(buf, 3, &n, 1000, nullptr), IoStatus::kOk);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 3), (std::vector<uint8_t>{3, 0x01, 0x04}));
  ASSERT_EQ(notify->Read(buf, 3, &n, 1000, nullptr), IoStatus::kOk);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 3), (std::vector<uint8_t>{3, 0x05, 0x05}));
  EXPECT_EQ(notify->Read(buf, 3, &n, 0, nullptr), IoStatus::kTimedOut);

  // Output reports leave as they are, id first.
  ASSERT_EQ(command->Write(reply.data(), reply.size(), &n, 1000, nullptr), IoStatus::kOk);
  EXPECT_EQ(nodes.Received(1), reply);
}

TEST(Hidraw, CancelFromAnotherThreadEndsABlockingRead) {
  SocketNodes nodes;
  HidrawBackend backend(nodes.Options("/nonexistent", kavulo::test::kVendorDescriptor));
  auto dev = backend.Open("hid#vid_dc5a&pid_6070&mi_01&col01#hidraw0", {});
  ASSERT_TRUE(dev);
  Event cancel(Event::Reset::Manual);
  IoStatus status = IoStatus::kOk;
  std::thread reader([&] {
    uint8_t buf[64];
    size_t n = 0;
    status = dev->Read(buf, 64, &n, kInfinite, &cancel);
  });
  cancel.Set();
  reader.join();
  EXPECT_EQ(status, IoStatus::kCancelled);
}

TEST(Hidraw, OpenRefusesUnknownAndBrokenNodes) {
  SocketNodes nodes;
  HidrawBackend backend(nodes.Options("/nonexistent", kavulo::test::kVendorDescriptor));
  EXPECT_FALSE(backend.Open("hid#vid_dc5a&pid_6070&mi_01&col02#hidraw0", {}));  // no second collection
  EXPECT_FALSE(backend.Open("hid#vid_dc5a&pid_6070&mi_01&col01#../hidraw0", {}));
  const std::vector<uint8_t> never_closed = {
      0x05, 0x0C,  // Usage Page (Consumer)
      0xA1, 0x01,  // Collection (Application), never closed
  };
  HidrawBackend broken(nodes.Options("/nonexistent", never_closed));
  EXPECT_FALSE(broken.Open("hid#vid_dc5a&pid_6070&mi_01&col01#hidraw0", {}));
  HidrawOptions no_node;
  no_node.dev_root = "/nonexistent";
  HidrawBackend missing(no_node);
  EXPECT_FALSE(missing.Open("hid#vid_dc5a&pid_6070&mi_01&col01#hidraw0", {}));
}

TEST(Hidraw, QueryOnlyOpenReadsSysfsAndNeverTheNode) {
  FakeSysfs sysfs;
  sysfs.AddNode("hidraw4", 0xDC5A, 0x2101, 1, kavulo::test::kMouseDescriptor);
  int node_opens = 0;
  HidrawOptions options;
  options.sysfs_root = sysfs.root();
  options.open_node = [&](const std::string&, const OpenMode&) {
    ++node_opens;
    return -1;  // as for a node the user may not open
  };
  HidrawBackend backend(options);
  const std::string path = "hid#vid_dc5a&pid_2101&mi_01&col01#hidraw4";
  auto device = backend.Open(path, {.read = false, .write = false});
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(node_opens, 0);
  EXPECT_EQ(device->attributes().vendor_id, 0xDC5A);
  EXPECT_EQ(device->attributes().product_id, 0x2101);
  EXPECT_EQ(device->attributes().version, 0x0213);
  EXPECT_EQ(device->model().usage_page, 0x01);
  EXPECT_EQ(device->model().usage, 0x02);
  uint8_t report[8] = {};
  size_t done = 0;
  EXPECT_EQ(device->Read(report, sizeof report, &done, 0, nullptr), IoStatus::kFailed);
  EXPECT_EQ(device->Write(report, sizeof report, &done, 0, nullptr), IoStatus::kFailed);

  // An open for reports still needs the node.
  EXPECT_EQ(backend.Open(path, {}), nullptr);
  EXPECT_EQ(node_opens, 1);
  sysfs.RemoveNode("hidraw4");
  EXPECT_EQ(backend.Open(path, {.read = false, .write = false}), nullptr);
}

// The udev watch sleeps until a node comes or goes; it ends at once on a stop and on time, never
// spinning (nothing is plugged while it runs here).
TEST(Hidraw, TheUdevWatchEndsOnItsStopAndOnTime) {
  HidrawBackend backend;
  auto watch = backend.WatchChanges();
  if (!watch) GTEST_SKIP() << "no udev monitor can be opened here";
  Event stop;
  EXPECT_EQ(watch->Wait(stop, 0), HidChangeWatch::Wake::kTimedOut);
  EXPECT_EQ(watch->Wait(stop, 30), HidChangeWatch::Wake::kTimedOut);
  std::thread stopper([&] { stop.Set(); });
  EXPECT_EQ(watch->Wait(stop, kInfinite), HidChangeWatch::Wake::kStopped);
  stopper.join();
}

}  // namespace
}  // namespace kavulo::hid
