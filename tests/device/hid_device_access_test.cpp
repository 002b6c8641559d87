#include "device/hid_device_access.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "device/hid_command_channel.h"
#include "platform/hid/hidraw.h"
#include "platform/hid/sim_bus.h"
#include "sim/sim_devices.h"
#include "tests/platform/hid/descriptors.h"

namespace kavulo {
namespace {

class HidDeviceAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard = sim::MakeEmulatedDevice("T607");
    mouse = sim::MakeEmulatedDevice("V21QN");
    ASSERT_TRUE(bus.Plug(keyboard) && bus.Plug(mouse));
    command_path = sim::FindCollectionPath(bus, *keyboard, 4);
    notify_path = sim::FindCollectionPath(bus, *keyboard, 3);
  }
  hid::SimBus bus;
  std::shared_ptr<sim::EmulatedDevice> keyboard, mouse;
  std::string command_path, notify_path;
};

TEST_F(HidDeviceAccessTest, EnumeratesEveryCollection) {
  HidDeviceAccess access(&bus);
  ASSERT_TRUE(access.BeginEnumeration());
  std::vector<std::string> seen;
  while (const char* p = access.NextPath()) seen.push_back(p);
  EXPECT_EQ(seen.size(), 7u);  // four collections of the keyboard, three of the mouse
  EXPECT_EQ(seen[3], command_path);
  EXPECT_EQ(seen[4], "sim#vid_dc5a&pid_2101&mi_01&col01#2");
  EXPECT_EQ(access.NextPath(), nullptr);
  // A new enumeration reflects what is present now.
  bus.Unplug(keyboard.get());
  access.FreePathList();
  ASSERT_TRUE(access.BeginEnumeration());
  EXPECT_EQ(access.path_count(), 3u);
}

TEST_F(HidDeviceAccessTest, IdentityAndRecordsOfTheOpenCollection) {
  HidDeviceAccess access(&bus);
  ASSERT_TRUE(access.Open(notify_path, 1, 0, 1, 0));  // query only, as the capture thread opens
  EXPECT_EQ(access.attributes().vendor_id, 0xDC5A);
  EXPECT_EQ(access.attributes().product_id, 0x6070);
  EXPECT_EQ(access.usage_page(), 0x000C);
  EXPECT_EQ(access.usage(), 0x01);
  EXPECT_EQ(access.report_length(hid::ReportType::kInput), 3);
  ASSERT_EQ(access.record_count(hid::ReportType::kInput), 1u);
  EXPECT_EQ(access.records(hid::ReportType::kInput)[0].capacity, 1u);
  uint8_t report[3] = {};
  uint32_t n = 0;
  EXPECT_FALSE(access.Write(3, &n, report, 100));  // no write access

  keyboard->ChangeProfile(2);
  ASSERT_TRUE(access.Read(3, &n, access.report_buffer(hid::ReportType::kInput), 1000));
  EXPECT_EQ(n, 3u);
  HidUsageRecord* rec = access.records(hid::ReportType::kInput);
  ASSERT_TRUE(HidDeviceAccess::UnpackReport(rec, access.report_buffer(hid::ReportType::kInput), n,
                                            hid::ReportType::kInput, 1, access.preparsed_data()));
  EXPECT_EQ(rec[0].usages[0], 0x401);
  EXPECT_EQ(rec[0].is_set, 1);

  ASSERT_TRUE(access.Open(command_path, 1, 1, 1, 0));
  EXPECT_EQ(access.usage_page(), 0xFF1C);
  EXPECT_EQ(access.usage(), 0x92);
  EXPECT_EQ(access.report_length(hid::ReportType::kOutput), 64);
  EXPECT_EQ(access.record_count(hid::ReportType::kOutput), 1u);
}

TEST(HidDeviceAccessUnpack, KeepsOnlyUsagesOfTheRecordRange) {
  // Two array entries on one report: the record 0x400..0x4FF keeps 0x401 and ends its list with 0.
  const std::vector<uint8_t> d = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x19, 0x00, 0x2A, 0xFF, 0x07,
                                  0x15, 0x00, 0x26, 0xFF, 0x07, 0x75, 0x10, 0x95, 0x02, 0x81, 0x00, 0xC0};
  std::vector<hid::CollectionModel> c;
  std::string error;
  ASSERT_TRUE(hid::ParseReportDescriptor(d, &c, &error));
  HidUsageRecord rec;
  rec.is_button = 1;
  rec.usage_page = 0x0C;
  rec.report_id = 3;
  rec.usage_min = 0x400;
  rec.usage_max = 0x4FF;
  rec.capacity = 2;
  rec.usages = {0xAAAA, 0xBBBB};
  const uint8_t report[] = {3, 0x01, 0x04, 0x10, 0x00};
  ASSERT_TRUE(HidDeviceAccess::UnpackReport(&rec, report, sizeof report, hid::ReportType::kInput, 1, &c[0]));
  EXPECT_EQ(rec.usages, (std::vector<uint16_t>{0x401, 0}));
  // A report of another id changes nothing and still succeeds.
  rec.is_set = 0;
  const uint8_t other[] = {9, 0x02, 0x04, 0, 0};
  ASSERT_TRUE(HidDeviceAccess::UnpackReport(&rec, other, sizeof other, hid::ReportType::kInput, 1, &c[0]));
  EXPECT_EQ(rec.usages, (std::vector<uint16_t>{0x401, 0}));
  EXPECT_EQ(rec.is_set, 0);
}

// Counts opens, so that a refused path is seen not to reach the backend.
class CountingBackend : public hid::HidBackend {
 public:
  explicit CountingBackend(hid::HidBackend& inner) : inner_(inner) {}
  bool Enumerate(std::vector<std::string>* paths) override { return inner_.Enumerate(paths); }
  std::unique_ptr<hid::HidDevice> Open(const std::string& path, const hid::OpenMode& mode) override {
    ++opens;
    return inner_.Open(path, mode);
  }
  int opens = 0;

 private:
  hid::HidBackend& inner_;
};

TEST_F(HidDeviceAccessTest, PathLengthLimit) {
  CountingBackend counting(bus);
  HidDeviceAccess access(&counting);
  // The bus reads the device number with its leading zeros, so the path can be stretched.
  std::string base = command_path.substr(0, command_path.rfind('#') + 1);
  std::string path259 = base + std::string(259 - base.size() - 1, '0') + "1";
  ASSERT_EQ(path259.size(), 259u);
  EXPECT_TRUE(access.Open(path259, 1, 1, 1, 0));
  EXPECT_EQ(counting.opens, 1);
  std::string path260 = base + std::string(260 - base.size() - 1, '0') + "1";
  EXPECT_FALSE(access.Open(path260, 1, 1, 1, 0));
  EXPECT_EQ(counting.opens, 1);
  EXPECT_TRUE(access.IsOpen());  // the refused open left the open handle alone
  EXPECT_FALSE(access.Open("sim#nothing&col01#99", 1, 1, 1, 0));
  EXPECT_TRUE(access.IsOpen()) << "a failed open keeps the handle there was";
  EXPECT_EQ(access.path(), path259);
  EXPECT_TRUE(access.Close());
  EXPECT_FALSE(access.Open("sim#nothing&col01#99", 1, 1, 1, 0));
  EXPECT_FALSE(access.IsOpen());
  EXPECT_FALSE(access.Close());
}

TEST_F(HidDeviceAccessTest, CloseFromAnotherThreadEndsABlockingRead) {
  HidDeviceAccess access(&bus);
  ASSERT_TRUE(access.Open(notify_path, 1, 1, 1, 0));
  std::atomic<int> result{-1};
  std::thread reader([&] {
    uint8_t buf[3];
    uint32_t n = 99;
    result = access.Read(3, &n, buf, kInfinite) ? 1 : 0;
    EXPECT_EQ(n, 0u);
  });
  while (result == -1 && !access.IsOpen()) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(access.Close());
  reader.join();
  EXPECT_EQ(result, 0);

  // No cancel is left behind: the next read after reopening waits for and gets its report.
  ASSERT_TRUE(access.Reopen());
  keyboard->PressKey(5);
  uint8_t buf[3];
  uint32_t n = 0;
  ASSERT_TRUE(access.Read(3, &n, buf, 1000));
  EXPECT_EQ(buf[1], 0x05);
  EXPECT_EQ(buf[2], 0x05);
}

TEST_F(HidDeviceAccessTest, ReadTimesOutAndRemovalFailsIo) {
  HidDeviceAccess access(&bus);
  ASSERT_TRUE(access.Open(notify_path, 1, 1, 1, 0));
  uint8_t buf[3];
  uint32_t n = 7;
  EXPECT_FALSE(access.Read(3, &n, buf, 10));
  EXPECT_EQ(n, 0u);
  bus.Unplug(keyboard.get());
  EXPECT_FALSE(access.Read(3, &n, buf, kInfinite));
  EXPECT_FALSE(access.Reopen());
}

TEST_F(HidDeviceAccessTest, PathAndIdentityOnlyWhileOpen) {
  HidDeviceAccess access(&bus);
  EXPECT_EQ(access.path(), "");
  ASSERT_TRUE(access.Open(command_path, 1, 1, 1, 0));
  EXPECT_EQ(access.path(), command_path);
  EXPECT_EQ(access.attributes().version, 0x0100);
  ASSERT_TRUE(access.Close());
  EXPECT_EQ(access.path(), "");
  EXPECT_EQ(access.attributes().vendor_id, 0);
  EXPECT_EQ(access.usage_page(), 0);
  // Reopen still finds the path it had.
  ASSERT_TRUE(access.Reopen());
  EXPECT_EQ(access.path(), command_path);
  // A failed open keeps what was open, path and identity included.
  EXPECT_FALSE(access.Open("sim#vid_0000&pid_0000&mi_00&col01#99", 1, 1, 1, 0));
  EXPECT_TRUE(access.IsOpen());
  EXPECT_EQ(access.path(), command_path);
  EXPECT_EQ(access.attributes().version, 0x0100);
}

TEST_F(HidDeviceAccessTest, ChannelIsNotOpenAfterAFailedReopen) {
  HidCommandChannel channel(&bus);
  // A failed open never opens a channel; one that was open stays open on its old handle.
  EXPECT_FALSE(channel.OpenPath("sim#vid_0000&pid_0000&mi_00&col01#99"));
  EXPECT_FALSE(channel.IsOpen());
  ASSERT_TRUE(channel.OpenPath(command_path));
  EXPECT_FALSE(channel.OpenPath("sim#vid_0000&pid_0000&mi_00&col01#99"));
  EXPECT_TRUE(channel.IsOpen());
  EXPECT_EQ(channel.access().path(), command_path);
  // A re-open of its own path that fails drops the handle: then it is not open any more.
  bus.Unplug(keyboard.get());
  EXPECT_FALSE(channel.access().Reopen());
  EXPECT_FALSE(channel.IsOpen());
}

TEST(HidDeviceAccessHidraw, CloseEndsABlockingReadOnANode) {
  int peer = -1;
  hid::HidrawOptions o;
  o.sysfs_root = "/nonexistent";
  o.open_node = [&peer](const std::string&, const hid::OpenMode&) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
    peer = sv[1];
    return sv[0];
  };
  o.query_node = [](int, hid::HidrawNodeInfo* info) {
    info->vendor_id = 0xDC5A;
    info->product_id = 0x6070;
    info->report_descriptor = kavulo::test::kConsumerDescriptor;
    return true;
  };
  hid::HidrawBackend backend(o);
  HidDeviceAccess access(&backend);
  ASSERT_TRUE(access.Open("hid#vid_dc5a&pid_6070&mi_01&col01#hidraw4", 1, 1, 1, 0));
  std::atomic<bool> done{false};
  std::thread reader([&] {
    uint8_t buf[3];
    uint32_t n = 0;
    EXPECT_FALSE(access.Read(3, &n, buf, kInfinite));
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(done);
  EXPECT_TRUE(access.Close());
  reader.join();
  close(peer);
}

}  // namespace
}  // namespace kavulo
