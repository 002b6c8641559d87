#include "platform/hid/sim_bus.h"

#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/hid/descriptors.h"

namespace kavulo::hid {
namespace {

// An endpoint that echoes every output report back as input and can send notifications.
class EchoEndpoint : public SimEndpoint {
 public:
  Attributes attributes() const override { return {0xDC5A, 0x6070, 1}; }
  int interface_number() const override { return 1; }
  std::vector<uint8_t> report_descriptor() const override { return kavulo::test::TwoCollectionDescriptor(); }
  WriteOutcome OnOutputReport(std::span<const uint8_t> report) override {
    if (stall) return WriteOutcome::kStalled;
    if (unplug) {
      Unplug();
      return WriteOutcome::kAccepted;
    }
    SendInputReport(report);
    return WriteOutcome::kAccepted;
  }
  void Notify(uint16_t usage) {
    uint8_t r[3] = {3, static_cast<uint8_t>(usage), static_cast<uint8_t>(usage >> 8)};
    SendInputReport(r);
  }
  bool stall = false;
  bool unplug = false;
};

TEST(SimBus, PathsReportsAndRemoval) {
  SimBus bus;
  auto ep = std::make_shared<EchoEndpoint>();
  ASSERT_TRUE(bus.Plug(ep));
  std::vector<std::string> paths;
  ASSERT_TRUE(bus.Enumerate(&paths));
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], "sim#vid_dc5a&pid_6070&mi_01&col01#1");
  EXPECT_EQ(paths[1], "sim#vid_dc5a&pid_6070&mi_01&col02#1");
  EXPECT_EQ(bus.OwnerOf(paths[1]), ep.get());

  auto notify = bus.Open(paths[0], {});
  auto command = bus.Open(paths[1], {});
  ASSERT_TRUE(notify && command);
  uint8_t out[64] = {4, 0, 0, 7};
  size_t n = 0;
  ASSERT_EQ(command->Write(out, 64, &n, 100, nullptr), IoStatus::kOk);
  ep->Notify(0x401);
  uint8_t in[64] = {};
  ASSERT_EQ(command->Read(in, 64, &n, 100, nullptr), IoStatus::kOk);
  EXPECT_EQ(in[3], 7);
  EXPECT_EQ(command->Read(in, 64, &n, 0, nullptr), IoStatus::kTimedOut);
  ASSERT_EQ(notify->Read(in, 3, &n, 100, nullptr), IoStatus::kOk);
  EXPECT_EQ(in[1], 0x01);
  EXPECT_EQ(in[2], 0x04);

  // A report of the wrong size or id is refused as the HID stack refuses it.
  EXPECT_EQ(command->Write(out, 63, &n, 100, nullptr), IoStatus::kFailed);
  out[0] = 3;
  EXPECT_EQ(command->Write(out, 64, &n, 100, nullptr), IoStatus::kFailed);

  // Removal in the middle of an exchange: the waiting read ends at once, later I/O fails.
  out[0] = 4;
  ep->unplug = true;
  std::thread reader([&] {
    uint8_t buf[64];
    size_t got = 0;
    EXPECT_EQ(notify->Read(buf, 3, &got, kInfinite, nullptr), IoStatus::kFailed);
  });
  EXPECT_EQ(command->Write(out, 64, &n, 100, nullptr), IoStatus::kOk);
  reader.join();
  EXPECT_EQ(command->Write(out, 64, &n, 100, nullptr), IoStatus::kFailed);
  EXPECT_FALSE(bus.Open(paths[1], {}));
  ASSERT_TRUE(bus.Enumerate(&paths));
  EXPECT_TRUE(paths.empty());
}

TEST(SimBus, StalledWriteEndsByTimeoutOrCancel) {
  SimBus bus;
  auto ep = std::make_shared<EchoEndpoint>();
  ep->stall = true;
  ASSERT_TRUE(bus.Plug(ep));
  auto dev = bus.Open("sim#vid_dc5a&pid_6070&mi_01&col02#1", {});
  ASSERT_TRUE(dev);
  uint8_t out[64] = {4};
  size_t n = 0;
  EXPECT_EQ(dev->Write(out, 64, &n, 20, nullptr), IoStatus::kTimedOut);
  Event cancel(Event::Reset::Manual);
  cancel.Set();
  EXPECT_EQ(dev->Write(out, 64, &n, kInfinite, &cancel), IoStatus::kCancelled);
}

TEST(SimBus, SharingRules) {
  SimBus bus;
  ASSERT_TRUE(bus.Plug(std::make_shared<EchoEndpoint>()));
  const std::string path = "sim#vid_dc5a&pid_6070&mi_01&col02#1";
  auto shared = bus.Open(path, {true, true, false});
  ASSERT_TRUE(shared);
  EXPECT_FALSE(bus.Open(path, {true, false, true}));  // exclusive while a writer is open
  shared.reset();
  auto exclusive = bus.Open(path, {true, false, true});
  ASSERT_TRUE(exclusive);
  EXPECT_FALSE(bus.Open(path, {true, true, false}));  // no writer beside the exclusive one
  EXPECT_TRUE(bus.Open(path, {true, false, false}));  // a query-only open is fine
  EXPECT_TRUE(bus.Open("sim#vid_dc5a&pid_6070&mi_01&col01#1", {true, true, false}));  // other collection
  for (const char* bad : {"sim#vid_dc5a&pid_6070&mi_01&col03#1", "sim#vid_dc5a&col01#9", "sim#x", "hid#&col01#1"}) {
    EXPECT_FALSE(bus.Open(bad, {})) << bad;
  }
}

TEST(SimBus, RefusesBrokenDescriptor) {
  class Broken : public EchoEndpoint {
   public:
    std::vector<uint8_t> report_descriptor() const override {
      return {
          0xA1, 0x01,  // Collection (Application), never closed
      };
    }
  };
  SimBus bus;
  EXPECT_FALSE(bus.Plug(std::make_shared<Broken>()));
  EXPECT_EQ(bus.endpoint_count(), 0u);
}

// A finder sleeps on its watch: every plug and unplug (also one the device does itself) wakes
// every watch once, changes while nobody waits are kept for the next wait, and a stop wins.
TEST(SimBus, ChangesWakeEveryWatch) {
  using Wake = HidChangeWatch::Wake;
  SimBus bus;
  Event stop;
  auto first = bus.WatchChanges(), second = bus.WatchChanges();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Wait(stop, 0), Wake::kTimedOut);

  auto ep = std::make_shared<EchoEndpoint>();
  ASSERT_TRUE(bus.Plug(ep));
  EXPECT_EQ(first->Wait(stop, 0), Wake::kChanged);
  EXPECT_EQ(second->Wait(stop, 0), Wake::kChanged);
  EXPECT_EQ(first->Wait(stop, 0), Wake::kTimedOut) << "one change wakes once";

  // The device pulls itself while a finder waits on another thread.
  std::vector<std::string> paths;
  ASSERT_TRUE(bus.Enumerate(&paths));
  auto command = bus.Open(paths[1], {});
  ASSERT_TRUE(command);
  std::thread finder([&] { EXPECT_EQ(first->Wait(stop, kInfinite), Wake::kChanged); });
  ep->unplug = true;
  uint8_t out[64] = {4};
  size_t n = 0;
  EXPECT_EQ(command->Write(out, 64, &n, 100, nullptr), IoStatus::kOk);
  finder.join();

  // Unplugging what is not plugged changes nothing.
  bus.Unplug(ep.get());
  EXPECT_EQ(first->Wait(stop, 0), Wake::kTimedOut);

  ASSERT_TRUE(bus.Plug(std::make_shared<EchoEndpoint>()));
  stop.Set();
  EXPECT_EQ(first->Wait(stop, 0), Wake::kStopped);
  EXPECT_EQ(second->Wait(stop, kInfinite), Wake::kStopped);
}

TEST(SimBus, AWatchMayOutliveItsBus) {
  std::unique_ptr<HidChangeWatch> watch;
  {
    SimBus bus;
    watch = bus.WatchChanges();
    ASSERT_TRUE(bus.Plug(std::make_shared<EchoEndpoint>()));
  }
  Event stop;
  EXPECT_EQ(watch->Wait(stop, 0), HidChangeWatch::Wake::kChanged) << "the plug and the bus's last unplug";
  EXPECT_EQ(watch->Wait(stop, 0), HidChangeWatch::Wake::kTimedOut);
}

}  // namespace
}  // namespace kavulo::hid
