// The detection pass against the emulated bus: rows claimed and freed as devices come and go.
#include "app/device_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device/device_identity.h"
#include "device/device_path.h"
#include "device/device_tables.h"
#include "device/hid_command_channel.h"
#include "device/usb_ids.h"
#include "platform/hid/sim_bus.h"
#include "sim/hot_plug.h"
#include "sim/sim_devices.h"

namespace kavulo {
namespace {

// Records what the pass hands to the main window, in order.
class RecordingSink : public DeviceCaptureSink {
 public:
  void DeviceAdded(unsigned row) override { events.push_back("add " + std::to_string(row)); }
  void DeviceRemoved(unsigned row) override { events.push_back("remove " + std::to_string(row)); }
  void FirstScanDone() override { events.push_back("first scan"); }
  bool SearchHeadset(HeadsetPresenceRecord* presence) override {
    if (!library_bound) return false;
    *presence = headset;
    return true;
  }
  bool IsHeadsetOpen() override { return headset_open; }
  void HeadsetArrived() override {
    headset_open = true;
    events.push_back("headset on");
  }
  void HeadsetLeft() override {
    headset_open = false;
    events.push_back("headset off");
  }
  std::vector<std::string> Take() { return std::exchange(events, {}); }

  std::vector<std::string> events;
  HeadsetPresenceRecord headset{};
  bool library_bound = true;
  bool headset_open = false;
};

// A bus whose enumeration fails while told to.
class FlakyBus : public hid::HidBackend {
 public:
  explicit FlakyBus(hid::SimBus& bus) : bus_(bus) {}
  bool Enumerate(std::vector<std::string>* paths) override { return !fail && bus_.Enumerate(paths); }
  std::unique_ptr<hid::HidDevice> Open(const std::string& path, const hid::OpenMode& mode) override {
    if (refuse_reads && mode.read) return nullptr;
    return bus_.Open(path, mode);
  }
  bool fail = false;
  bool refuse_reads = false;

 private:
  hid::SimBus& bus_;
};

// The device-list rows of the model's collections: (type, sub type) rows with its ids.
std::vector<std::string> RowsOf(uint16_t vid, uint16_t pid) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < HidInterfaceTable.size(); ++i)
    if (HidInterfaceTable[i].vendor_id == vid && HidInterfaceTable[i].product_id == pid)
      rows.push_back("add " + std::to_string(i));
  return rows;
}

class DetectionTest : public ::testing::Test {
 protected:
  hid::SimBus bus;
  sim::HotPlug plug{bus};
  DeviceList list;
  RecordingSink sink;
  DeviceCapturePass pass{list, sink, &bus};
};

TEST_F(DetectionTest, EveryKindClaimsItsTableRowsAndFreesThemWhenPulled) {
  pass.Run();
  EXPECT_EQ(sink.Take(), std::vector<std::string>{"first scan"});
  for (const char* name : {"keyboard", "mouse", "receiver", "pad", "hub", "T607", "V21QN", "V23QN"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(plug.Plug(name));
    const auto& model = plug.Find(name)->model();
    pass.Run();
    auto added = sink.Take();
    ASSERT_FALSE(added.empty());
    // The models have rows of their own, claimed in enumeration order (notification collection
    // first). The kinds of the fixed rows share the zero ids, so a lone device takes the first
    // free rows of those.
    if (model.vendor_id != 0) {
      auto expected = RowsOf(model.vendor_id, model.product_id);
      std::sort(added.begin(), added.end());
      EXPECT_EQ(added, expected);
    } else {
      for (const auto& e : added) EXPECT_EQ(HidInterfaceTable[std::stoul(e.substr(4))].vendor_id, 0);
    }
    for (const auto& e : added) {
      size_t row = std::stoul(e.substr(4));
      EXPECT_TRUE(list.IsConnected(row));
      EXPECT_EQ(ParseCollection(list.Row(row).path), HidInterfaceTable[row].collection);
    }
    pass.Run();
    EXPECT_TRUE(sink.Take().empty()) << "a claimed row is not reported twice";
    ASSERT_TRUE(plug.Unplug(name));
    pass.Run();
    auto removed = sink.Take();
    ASSERT_EQ(removed.size(), added.size());
    std::sort(added.begin(), added.end());
    // The removal probe walks the rows in order.
    for (size_t i = 0; i < removed.size(); ++i) EXPECT_EQ(removed[i], "remove" + added[i].substr(3));
    for (const auto& e : added) EXPECT_FALSE(list.IsConnected(std::stoul(e.substr(4))));
  }
}

TEST_F(DetectionTest, ADeviceSwappedBetweenPassesIsRemovedThenAddedAgain) {
  ASSERT_TRUE(plug.Plug("T607"));
  pass.Run();
  auto added = sink.Take();
  added.pop_back();  // the first scan
  ASSERT_EQ(added.size(), 2u);
  ASSERT_TRUE(plug.Unplug("T607"));
  ASSERT_TRUE(plug.Plug("T607"));
  pass.Run();
  // Its rows are still claimed while the enumeration runs; the probe then finds the old paths gone.
  auto removed = sink.Take();
  ASSERT_EQ(removed.size(), added.size());
  auto sorted = added;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < removed.size(); ++i) EXPECT_EQ(removed[i], "remove" + sorted[i].substr(3));
  pass.Run();
  EXPECT_EQ(sink.Take(), added);
}

TEST_F(DetectionTest, ADevicePulledInTheMiddleOfATransferIsFreedOnTheNextPass) {
  struct Case {
    const char* what;
    std::function<int(HidCommandChannel&)> transfer;
  };
  const Case cases[] = {
      {"configuration read",
       [](HidCommandChannel& c) {
         uint8_t block[40] = {};
         return c.ReadConfigBlock(block);
       }},
      {"light frame",
       [](HidCommandChannel& c) {
         std::vector<uint8_t> frame(378, 0x40);
         return c.WriteLightFrame(frame.data(), static_cast<uint32_t>(frame.size()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(plug.Plug("T607"));
    pass.Run();
    sink.Take();
    auto device = plug.Find("T607");
    const size_t row = static_cast<size_t>(FindHidInterfaceRow(kBrandVendorId, kProductIdT607, 1, 0));
    HidCommandChannel channel(&bus);
    ASSERT_TRUE(channel.OpenPath(list.Row(row).path));
    device->InjectFault(sim::FaultKind::kUnplug, 1);
    EXPECT_NE(c.transfer(channel), 1) << "a transfer to a device that went away fails";
    pass.Run();
    auto removed = sink.Take();
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_FALSE(list.IsConnected(row));
    channel.ClosePath();
    EXPECT_FALSE(channel.IsOpen());
    plug.Unplug("T607");  // the pulled device leaves the plug list too
  }
}

TEST_F(DetectionTest, ASecondIdenticalDeviceTakesTheRowsWhenTheFirstGoes) {
  const size_t command = static_cast<size_t>(FindHidInterfaceRow(kBrandVendorId, kProductIdT607, 1, 0));
  const size_t notify = static_cast<size_t>(FindHidInterfaceRow(kBrandVendorId, kProductIdT607, 1, 255));
  const std::string add_c = "add " + std::to_string(command), add_n = "add " + std::to_string(notify);
  ASSERT_TRUE(plug.Plug("T607"));
  ASSERT_TRUE(plug.Plug("T607"));
  pass.Run();
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{add_n, add_c, "first scan"}))
      << "one row per collection of the model";
  const hid::SimEndpoint* holder = bus.OwnerOf(list.Row(command).path);
  ASSERT_NE(holder, nullptr);
  bus.Unplug(const_cast<hid::SimEndpoint*>(holder));
  pass.Run();
  auto removed = sink.Take();
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed,
            (std::vector<std::string>{"remove " + std::to_string(command), "remove " + std::to_string(notify)}));
  pass.Run();
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{add_n, add_c}));
  EXPECT_NE(bus.OwnerOf(list.Row(command).path), holder);
}

TEST_F(DetectionTest, TwoIdenticalRowsAreClaimedByTwoDevicesAndNoMore) {
  // A list with the keyboard command row twice: two keyboards claim both, a third none.
  std::vector<DeviceIdentity> rows{HidInterfaceTable[0], HidInterfaceTable[0]};
  DeviceList twin(rows);
  RecordingSink twin_sink;
  DeviceCapturePass twin_pass(twin, twin_sink, &bus);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(plug.Plug("keyboard"));
  twin_pass.Run();
  EXPECT_EQ(twin_sink.Take(), (std::vector<std::string>{"add 0", "add 1", "first scan"}));
  EXPECT_TRUE(twin.IsDeviceListComplete());
  EXPECT_NE(twin.Row(0).path, twin.Row(1).path);
}

// The fixed rows carry no ids and the same collections, so the kind a device of those ids stands
// for cannot be told from what it shows: each takes the next free fixed rows in table order
// (keyboard, wired mouse, receiver, pad, keyboard, keyboard command rows; keyboard, mouse,
// receiver notification rows), whatever it is. No row has the hub's type: a hub of those ids
// lands on a keyboard row. The rows of the models whose ids are zero in the table are never
// taken by such a device: nothing tells that it is that model.
TEST_F(DetectionTest, DevicesWithoutIdsTakeTheFixedRowsInTableOrderWhateverTheirKind) {
  struct Case {
    const char* name;
    std::vector<std::string> added;  // sorted
    int command_type;                // of the command row it took
  };
  const Case cases[] = {{"mouse", {"add 0", "add 6"}, DeviceTypeKeyboard},
                        {"pad", {"add 1", "add 7"}, DeviceTypeMouse},
                        {"keyboard", {"add 2", "add 8"}, DeviceTypeReceiverMouse},
                        {"receiver", {"add 3"}, DeviceTypePad},
                        {"hub", {"add 4"}, DeviceTypeKeyboard},
                        {"headset", {"add 5"}, DeviceTypeKeyboard},
                        {"keyboard", {}, 0},
                        {"pad", {}, 0},
                        {"mouse", {}, 0}};
  pass.Run();
  sink.Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plug.Plug(c.name));
    pass.Run();
    auto added = sink.Take();
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, c.added);
    for (const auto& e : added) {
      const DeviceIdentity& row = list.Row(std::stoul(e.substr(4)));
      if (row.sub_type != kSubTypeNotify) {
        EXPECT_EQ(row.device_type, c.command_type);
      }
    }
  }
  // With the fixed rows taken, a collection without ids is not even opened to be looked at.
  DeviceIdentity probe;
  probe.interface = 1;
  probe.collection = 4;
  EXPECT_FALSE(list.FindSupportedInterface(probe));
}

TEST_F(DetectionTest, AFailedEnumerationIsTriedAgainOnTheNextPass) {
  FlakyBus flaky(bus);
  RecordingSink s;
  DeviceList l;
  DeviceCapturePass p(l, s, &flaky);
  ASSERT_TRUE(plug.Plug("pad"));
  flaky.fail = true;
  p.Run();
  EXPECT_TRUE(s.Take().empty()) << "no first scan before an enumeration completed";
  EXPECT_EQ(p.failed_enumerations(), 1);
  EXPECT_TRUE(p.wants_another_look()) << "no notice of a change will come for it";
  flaky.fail = false;
  p.Run();
  auto events = s.Take();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "first scan");
  EXPECT_EQ(events.front().rfind("add", 0), 0u);
  EXPECT_FALSE(p.wants_another_look());
}

// A collection that does not open yet (its access rights may come a moment after it appears)
// asks for another look; an empty bus, or a list with nothing free, does not.
TEST_F(DetectionTest, OnlyWhatCouldNotBeLookedAtAsksForAnotherLook) {
  FlakyBus flaky(bus);
  RecordingSink s;
  DeviceList l;
  DeviceCapturePass p(l, s, &flaky);
  p.Run();
  EXPECT_FALSE(p.wants_another_look()) << "an empty bus";
  ASSERT_TRUE(plug.Plug("T607"));
  flaky.refuse_reads = true;
  p.Run();
  EXPECT_TRUE(p.wants_another_look());
  EXPECT_EQ(s.Take(), std::vector<std::string>{"first scan"});
  flaky.refuse_reads = false;
  p.Run();
  EXPECT_FALSE(p.wants_another_look());
  auto added = s.Take(), expected = RowsOf(kBrandVendorId, kProductIdT607);
  std::sort(added.begin(), added.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(added, expected);
  l.SetRows(std::vector<DeviceIdentity>(3, DeviceIdentity{.present = 1, .path = "taken"}));
  flaky.refuse_reads = true;
  p.Run();
  EXPECT_FALSE(p.wants_another_look()) << "with every row taken nothing is enumerated";
}

TEST_F(DetectionTest, FirstScanIsReportedOnce) {
  pass.Run();
  pass.Run();
  ASSERT_TRUE(plug.Plug("T607"));
  pass.Run();
  auto events = sink.Take();
  EXPECT_EQ(std::count(events.begin(), events.end(), "first scan"), 1);
  EXPECT_EQ(events.front(), "first scan");
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(DetectionTest, HeadsetPresenceFollowsTheLibraryRecord) {
  struct Case {
    const char* what;
    bool bound;
    uint16_t count;
    uint16_t a0, b0, a1, b1;
    bool present;
  };
  const Case cases[] = {
      {"both zero in the first entry", true, 1, 0, 0, 0, 0, true},
      {"count 0 keeps it absent", true, 0, 0, 0, 0, 0, false},
      {"one value set", true, 1, 1, 0, 0, 0, false},
      {"the other value set", true, 1, 0, 7, 0, 0, false},
      {"second entry both zero", true, 2, 1, 1, 0, 0, true},
      {"entry beyond the count", true, 1, 1, 1, 0, 0, false},
      {"library not bound", false, 1, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool open : {false, true}) {
      sink.headset_open = open;
      sink.library_bound = c.bound;
      sink.headset = {};
      sink.headset.count = c.count;
      sink.headset.a[0] = c.a0;
      sink.headset.b[0] = c.b0;
      sink.headset.a[1] = c.a1;
      sink.headset.b[1] = c.b1;
      sink.Take();
      pass.Run();
      auto events = sink.Take();
      std::vector<std::string> expected;
      if (!open && c.present) expected = {"headset on"};
      if (open && !c.present) expected = {"headset off"};
      events.erase(std::remove(events.begin(), events.end(), "first scan"), events.end());
      EXPECT_EQ(events, expected) << "open " << open;
    }
  }
}

TEST(DeviceListTest, MatchingByTheTableAndFreeRows) {
  DeviceList list;
  // A path without tokens parses as zeros and matches the rows whose ids are 0.
  DeviceIdentity probe;
  probe.vendor_id = ParseVid("no tokens");
  probe.product_id = ParsePid("no tokens");
  probe.interface = 1;
  probe.collection = 4;
  EXPECT_TRUE(list.FindSupportedInterface(probe));
  probe.interface = 9;
  EXPECT_FALSE(list.FindSupportedInterface(probe));

  // Claiming takes the table's type and sub type; the row then no longer counts as free.
  const size_t t607 = static_cast<size_t>(FindHidInterfaceRow(kBrandVendorId, kProductIdT607, 1, 0));
  DeviceIdentity opened = HidInterfaceTable[t607];
  opened.device_type = 0;
  opened.sub_type = 77;
  opened.path = "p0";
  unsigned row = 99;
  ASSERT_TRUE(list.StoreOpenedInterface(opened, row));
  EXPECT_EQ(row, t607);
  EXPECT_EQ(opened.device_type, HidInterfaceTable[t607].device_type);
  EXPECT_EQ(opened.sub_type, HidInterfaceTable[t607].sub_type);
  EXPECT_FALSE(list.FindSupportedInterface(HidInterfaceTable[t607]));
  EXPECT_FALSE(list.StoreOpenedInterface(opened, row));
  // A usage page the table does not hold for that collection claims nothing.
  DeviceIdentity wrong = HidInterfaceTable[1];
  wrong.usage_page = 0x1234;
  EXPECT_FALSE(list.StoreOpenedInterface(wrong, row));
  EXPECT_TRUE(list.FreeRow(t607));
  EXPECT_FALSE(list.FreeRow(t607));
  EXPECT_FALSE(list.FreeRow(list.size()));
  EXPECT_TRUE(list.FindSupportedInterface(HidInterfaceTable[t607]));

  EXPECT_FALSE(list.IsDeviceListComplete());
  EXPECT_EQ(FindHidInterfaceRow(0x1234, 1, 1, 0), -1);
  EXPECT_EQ(FindHidInterfaceRow(HidInterfaceTable[0].vendor_id, HidInterfaceTable[0].product_id, 1, 0), 0);
}

// The rows are replaced on one thread while another asks how many there are (ThreadSanitizer
// sees any access that is not locked).
TEST(DeviceListTest, EveryReadIsLockedAgainstReplacedRows) {
  DeviceList list;
  const size_t rows = list.size();
  std::thread replacer([&] {
    for (int i = 0; i < 200; ++i)
      list.SetRows(std::vector<DeviceIdentity>(HidInterfaceTable.begin(), HidInterfaceTable.end()));
  });
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(list.size(), rows);
    EXPECT_FALSE(list.IsConnected(i % rows));
    EXPECT_EQ(list.Rows().size(), rows);
  }
  replacer.join();
}

}  // namespace
}  // namespace kavulo
