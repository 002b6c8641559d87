#include "sim/emulated_device.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "device/device_path.h"
#include "device/device_tables.h"
#include "device/hid_device_access.h"
#include "platform/core/trace.h"
#include "sim/sim_devices.h"
#include "tests/support/temp_dir.h"

namespace kavulo::sim {
namespace {

using Key = std::tuple<uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t>;

// Every collection that an emulated model shows is one the device tables look for, and every
// row of the tables is served by some emulated model.
TEST(EmulatedDevices, ServeTheRowsOfTheDeviceTables) {
  std::set<Key> table;
  for (const auto& row : HidInterfaceTable) {
    table.insert({row.vendor_id, row.product_id, row.interface, row.collection, row.usage_page, row.usage});
  }
  std::set<Key> served;
  for (const auto& model : EmulatedModels()) {
    SCOPED_TRACE(model.name);
    hid::SimBus bus;
    auto device = MakeEmulatedDevice(model.name);
    ASSERT_TRUE(bus.Plug(device));
    for (int col : {device->command_collection(), device->notification_collection()}) {
      std::string path = FindCollectionPath(bus, *device, col);
      HidDeviceAccess probe(&bus);
      ASSERT_TRUE(probe.Open(path, 1, 0, 1, 0)) << path;
      Key key{ParseVid(path),        ParsePid(path),     ParseInterface(path),
              ParseCollection(path), probe.usage_page(), probe.usage()};
      EXPECT_EQ(std::get<0>(key), probe.attributes().vendor_id);
      EXPECT_TRUE(table.count(key)) << path;
      served.insert(key);
    }
  }
  EXPECT_EQ(served, table);
}

struct DeviceOnBus {
  explicit DeviceOnBus(const std::string& model) : device(MakeEmulatedDevice(model)) {
    EXPECT_TRUE(bus.Plug(device));
    command = bus.Open(FindCollectionPath(bus, *device, device->command_collection()), {});
    notify = bus.Open(FindCollectionPath(bus, *device, device->notification_collection()), {});
  }
  // Sends raw bytes and returns the reply (empty when none came).
  std::vector<uint8_t> Exchange(const std::vector<uint8_t>& request) {
    size_t n = 0;
    EXPECT_EQ(command->Write(request.data(), request.size(), &n, 100, nullptr), hid::IoStatus::kOk);
    std::vector<uint8_t> reply(64);
    if (command->Read(reply.data(), 64, &n, 100, nullptr) != hid::IoStatus::kOk) return {};
    reply.resize(n);
    return reply;
  }
  hid::SimBus bus;
  std::shared_ptr<EmulatedDevice> device;
  std::unique_ptr<hid::HidDevice> command, notify;
};

std::vector<uint8_t> Request(uint8_t command, uint8_t length, uint16_t offset, uint8_t fill = 0) {
  std::vector<uint8_t> r(64, 0);
  r[0] = 4;
  r[3] = command;
  r[4] = length;
  r[5] = static_cast<uint8_t>(offset);
  r[6] = static_cast<uint8_t>(offset >> 8);
  for (int i = 0; i < length && 8 + i < 64; ++i) r[8 + i] = fill;
  uint32_t sum = 0;
  for (int i = 3; i < 64; ++i) sum += r[i];
  r[1] = static_cast<uint8_t>(sum);
  r[2] = static_cast<uint8_t>(sum >> 8);
  return r;
}

TEST(EmulatedDevices, CheckEveryRequestAsTheFirmwareDoes) {
  DeviceOnBus d("T607");
  struct Case {
    const char* name;
    std::vector<uint8_t> request;
    bool sum_ok, layout_ok;
  };
  auto bad_sum = Request(6, 4, 8, 0x77);
  bad_sum[1] ^= 1;
  auto bad_status = Request(1, 0, 0);
  bad_status[7] = 1;
  bad_status[1] += 1;
  auto calibrate_with_sum = Request(25, 0, 0);
  const Case cases[] = {
      {"good write", Request(6, 4, 8, 0x77), true, true},
      {"wrong sum", bad_sum, false, true},
      {"past the memory", Request(6, 8, 4092, 0x77), true, false},
      {"chunk over 56 bytes", Request(6, 57, 0, 0x77), true, false},
      {"config past byte 39", Request(3, 8, 36), true, false},
      {"data on Begin", Request(1, 2, 0), true, false},
      {"status not 0", bad_status, true, false},
      {"unknown command", Request(99, 0, 0), true, false},
      {"calibration with a sum", calibrate_with_sum, false, true},
      {"data in a read request", Request(5, 4, 8, 0x55), true, false},
      {"data on a power read", Request(26, 6, 0, 0x01), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d.device->ClearRequests();
    auto before = d.device->memory(8, 4);
    auto reply = d.Exchange(c.request);
    ASSERT_EQ(reply.size(), 64u);
    auto r = d.device->requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].sum_ok, c.sum_ok);
    EXPECT_EQ(r[0].layout_ok, c.layout_ok);
    EXPECT_EQ(reply[3], c.request[3]);
    // A refused request answers 0xFF and changes nothing.
    bool good = c.sum_ok && c.layout_ok;
    EXPECT_EQ(reply[7], good ? 0 : 0xFF);
    if (!good) {
      EXPECT_EQ(d.device->memory(8, 4), before);
    }
  }
  EXPECT_EQ(d.device->memory(8, 4), (std::vector<uint8_t>{0x77, 0x77, 0x77, 0x77}));

  // The receiver's link carries 24 data bytes a report, no more.
  DeviceOnBus receiver("receiver");
  EXPECT_EQ(receiver.Exchange(Request(5, 24, 0))[7], 0);
  EXPECT_EQ(receiver.Exchange(Request(5, 25, 0))[7], 0xFF);
  EXPECT_EQ(receiver.Exchange(Request(6, 25, 0, 1))[7], 0xFF);
}

// A long run keeps only the newest requests, so its memory stays flat; the count goes on, and a
// test that needs more history asks for it.
TEST(EmulatedDevices, KeepABoundedHistoryOfTheNewestRequests) {
  DeviceOnBus d("T607");
  const size_t limit = EmulatedDevice::kDefaultHistoryLimit;
  auto write_at = [](size_t i) { return Request(6, 2, static_cast<uint16_t>(i % 2000), static_cast<uint8_t>(i)); };
  for (size_t i = 0; i < limit + 10; ++i) ASSERT_EQ(d.Exchange(write_at(i)).size(), 64u);
  EXPECT_EQ(d.device->request_count(), limit + 10);
  auto kept = d.device->requests();
  ASSERT_EQ(kept.size(), limit);
  EXPECT_EQ(kept.front().offset(), 10u) << "the oldest ten went";
  EXPECT_EQ(kept.back().offset(), static_cast<uint16_t>((limit + 9) % 2000));
  d.device->set_history_limit(limit + 100);
  for (size_t i = 0; i < 50; ++i) d.Exchange(write_at(i));
  EXPECT_EQ(d.device->requests().size(), limit + 50);
  d.device->set_history_limit(3);
  EXPECT_EQ(d.device->requests().size(), 3u);
  d.device->ClearRequests();
  EXPECT_EQ(d.device->request_count(), 0u);
}

TEST(EmulatedDevices, CalibrationAndNotifications) {
  DeviceOnBus d("mouse");
  std::vector<uint8_t> calibrate(64, 0);
  calibrate[0] = 4;
  calibrate[3] = 25;
  d.device->set_calibration_fails(true);
  ASSERT_EQ(d.Exchange(calibrate)[7], 0);
  uint8_t note[3];
  size_t n = 0;
  ASSERT_EQ(d.notify->Read(note, 3, &n, 100, nullptr), hid::IoStatus::kOk);
  EXPECT_EQ(note[1] | note[2] << 8, 0x408);
  d.device->ChangeProfile(4);
  EXPECT_EQ(d.device->active_profile(), 4);
  ASSERT_EQ(d.notify->Read(note, 3, &n, 100, nullptr), hid::IoStatus::kOk);
  EXPECT_EQ(note[1] | note[2] << 8, 0x401);
  // Notifications never reach the command collection.
  uint8_t buf[64];
  EXPECT_EQ(d.command->Read(buf, 64, &n, 0, nullptr), hid::IoStatus::kTimedOut);
}

TEST(EmulatedDevices, PlugFromAList) {
  hid::SimBus bus;
  TraceCapture trace;
  auto plugged = PlugDevices(bus, "keyboard, MOUSE,,bogus,receiver,pad,hub,headset,T607");
  EXPECT_EQ(plugged.size(), 7u);
  EXPECT_EQ(bus.endpoint_count(), 7u);
  EXPECT_TRUE(trace.Contains("bogus"));
  EXPECT_EQ(plugged[1]->model().kind, DeviceKind::kMouse);
  EXPECT_EQ(FindEmulatedModel("nothing"), nullptr);
}

TEST(EmulatedDevices, ARunWithoutHardware) {
  // KAVULO_HID=sim:... puts the process-wide bus behind every HID access of the run.
  ASSERT_EQ(setenv("KAVULO_HID", "sim:keyboard,pad", 1), 0);
  auto plugged = PlugDevicesFromEnvironment();
  EXPECT_EQ(plugged.size(), 2u);
  HidDeviceAccess access;
  ASSERT_TRUE(access.BeginEnumeration());
  EXPECT_EQ(access.path_count(), 8u);
  const char* first = access.NextPath();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first).rfind("sim#virtual&mi_01&col01#", 0), 0u) << first;
  hid::GetSimBus().UnplugAll();
  unsetenv("KAVULO_HID");
}

TEST(EmulatedDevices, ARunWithoutHardwareRecordsWhatItsDevicesWereSentForAnotherProcess) {
  // KAVULO_SIM_RECORD=file: a test outside the program reads every request, device by device.
  test::TempDir dir;
  const std::string record = (dir / "record.txt").string();
  ASSERT_EQ(setenv("KAVULO_HID", "sim:keyboard,mouse", 1), 0);
  ASSERT_EQ(setenv("KAVULO_SIM_RECORD", record.c_str(), 1), 0);
  auto plugged = PlugDevicesFromEnvironment();
  unsetenv("KAVULO_SIM_RECORD");
  unsetenv("KAVULO_HID");
  ASSERT_EQ(plugged.size(), 2u);
  const auto write = Request(6, 4, 8, 0x77);
  plugged[1]->OnOutputReport(write);
  plugged[0]->OnOutputReport(Request(5, 4, 0));
  plugged[1]->OnOutputReport(std::vector<uint8_t>(write.begin(), write.begin() + 10));  // a short report
  hid::GetSimBus().UnplugAll();

  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  std::string expected = "mouse";
  char hex[4];
  for (uint8_t b : write) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    expected += hex;
  }
  EXPECT_EQ(lines[0], expected);
  EXPECT_EQ(lines[1].rfind("keyboard 04 ", 0), 0u) << lines[1];
  // What a short report lacks reads as zeros, as in the device's own record.
  std::string zeros;
  for (int i = 10; i < 64; ++i) zeros += " 00";
  EXPECT_EQ(lines[2], expected.substr(0, 5 + 10 * 3) + zeros);
}

}  // namespace
}  // namespace kavulo::sim
