#include <atomic>
#include <thread>

#include "tests/driver/moufiltr/moufiltr_fixture.h"

namespace kavulo::test {
namespace {

using namespace moufiltr;

class MouFiltrStack : public MouFiltrTest {
 protected:
  MouseStack& NewStack(std::vector<std::u16string> ids) {
    stacks.push_back(std::make_unique<MouseStack>(kernel, std::move(ids), &driver));
    return *stacks.back();
  }
  uint32_t DeviceCount() { return driver.globals()->deviceCount; }
};

TEST_F(MouFiltrStack, SecondConnectIsRefusedAndTheFirstStays) {
  MouseStack& s = Attach();
  EXPECT_EQ(s.ConnectClass(), STATUS_SHARING_VIOLATION);
  EXPECT_EQ(Produce({Packet(0, 1)}).size(), 1u);
  EXPECT_EQ(s.service_calls(), 1);
  kernel::StackRequest disconnect;
  disconnect.major = kernel::Major::InternalDeviceControl;
  disconnect.code = kernel::IOCTL_INTERNAL_MOUSE_DISCONNECT;
  EXPECT_EQ(s.Send(disconnect), STATUS_NOT_IMPLEMENTED);
  EXPECT_EQ(Produce({Packet(0, 1)}).size(), 1u);
}

TEST_F(MouFiltrStack, ShortConnectAndHookBuffersAreRefused) {
  MouseStack& s = NewStack({kMouseA});
  ASSERT_EQ(s.Add(), STATUS_SUCCESS);
  uint8_t buffer[40] = {};
  for (auto [code, length] : {std::pair{kernel::IOCTL_INTERNAL_MOUSE_CONNECT, 15u},
                              std::pair{kernel::IOCTL_INTERNAL_I8042_HOOK_MOUSE, 39u}}) {
    kernel::StackRequest r;
    r.major = kernel::Major::InternalDeviceControl;
    r.code = code;
    r.buffer = buffer;
    r.length = length;
    EXPECT_EQ(s.Send(r), STATUS_INVALID_PARAMETER);
  }
  EXPECT_EQ(s.ConnectClass(), STATUS_SUCCESS);  // a short request did not count as a connection
}

struct UpperHook {
  bool handled = true;
  bool continue_processing = true;
  int calls = 0;
  static bool Isr(void* context, kernel::MouseInputData*, void*, uint8_t, uint8_t*, bool* cont, void*, void*) {
    auto* self = static_cast<UpperHook*>(context);
    ++self->calls;
    *cont = self->continue_processing;
    return self->handled;
  }
};

TEST_F(MouFiltrStack, IsrHookChainsToTheUpperHook) {
  MouseStack& s = NewStack({kMouseA});
  ASSERT_EQ(s.Add(), STATUS_SUCCESS);
  UpperHook upper;
  kernel::MouseHook hook{&upper, &UpperHook::Isr, nullptr, nullptr, nullptr};
  kernel::StackRequest r;
  r.major = kernel::Major::InternalDeviceControl;
  r.code = kernel::IOCTL_INTERNAL_I8042_HOOK_MOUSE;
  r.buffer = &hook;
  r.length = sizeof hook;
  ASSERT_EQ(s.Send(r), STATUS_SUCCESS);
  EXPECT_NE(hook.Context, &upper);  // the filter put itself in place
  struct Case {
    bool handled, cont;
    bool result, result_cont;
  };
  for (Case c : {Case{false, true, false, true}, Case{true, false, true, false}, Case{true, true, true, true}}) {
    upper.handled = c.handled;
    upper.continue_processing = c.cont;
    bool cont = false;
    EXPECT_EQ(s.Interrupt(0x08, &cont), c.result);
    EXPECT_EQ(cont, c.result_cont);
  }
  EXPECT_EQ(upper.calls, 3);
}

TEST_F(MouFiltrStack, AddAndRemoveCountAndSignal) {
  auto event = AddEvent(0x50);
  uint64_t h = 0x50;
  ASSERT_EQ(SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT1, h, 4).status, STATUS_SUCCESS);
  MouseStack& a = Attach(kMouseA);
  EXPECT_TRUE(event->IsSet());
  MouseStack& b = Attach(kMouseB);
  EXPECT_EQ(DeviceCount(), 2u);
  event->ResetEvent();
  EXPECT_EQ(a.Remove(), STATUS_SUCCESS);
  EXPECT_TRUE(event->IsSet());
  EXPECT_EQ(DeviceCount(), 1u);
  EXPECT_EQ(a.filter_device(), nullptr);
  EXPECT_EQ(b.Remove(), STATUS_SUCCESS);
  EXPECT_EQ(DeviceCount(), 0u);
}

TEST_F(MouFiltrStack, AddDeviceFailuresKeepTheFilterOut) {
  MouseStack& refused = NewStack({kMouseA});
  refused.set_attach_fails(true);
  EXPECT_EQ(refused.Add(), STATUS_DEVICE_NOT_CONNECTED);
  // A hardware-id list longer than the 512-byte buffer.
  MouseStack& long_ids = NewStack({std::u16string(300, u'A')});
  EXPECT_EQ(long_ids.Add(), kernel::STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(long_ids.filter_device(), nullptr);
  EXPECT_EQ(DeviceCount(), 0u);
  // Without the filter the stack still works.
  ASSERT_EQ(long_ids.Start(), STATUS_SUCCESS);
  ASSERT_EQ(long_ids.ConnectClass(), STATUS_SUCCESS);
  MouseInputData p = Packet(0x0001);
  EXPECT_EQ(long_ids.Produce({&p, 1}), 1u);
}

TEST_F(MouFiltrStack, StartTakesTheLowerDriversFinalStatus) {
  const int32_t failure = static_cast<int32_t>(0xC0000182);
  for (bool pend : {false, true}) {
    MouseStack& s = NewStack({kMouseA});
    ASSERT_EQ(s.Add(), STATUS_SUCCESS);
    s.set_start_status(failure, pend);
    EXPECT_EQ(s.Start(), failure);
    MouseStack& ok = NewStack({kMouseB});
    ASSERT_EQ(ok.Add(), STATUS_SUCCESS);
    ok.set_start_status(STATUS_SUCCESS, pend);
    EXPECT_EQ(ok.Start(), STATUS_SUCCESS);
  }
}

TEST_F(MouFiltrStack, ReadWithoutLowerLocationAndPowerPassDown) {
  MouseStack& s = Attach();
  std::vector<MouseInputData> buffer(2);
  kernel::StackRequest read;
  read.major = kernel::Major::Read;
  read.buffer = buffer.data();
  read.length = 48;
  read.lower_location = false;
  EXPECT_EQ(s.Send(read), STATUS_INVALID_DEVICE_REQUEST);
  kernel::StackRequest power;
  power.major = kernel::Major::Power;
  EXPECT_EQ(s.Send(power), STATUS_SUCCESS);
  EXPECT_EQ(s.power_requests(), 1);
}

TEST_F(MouFiltrStack, WithoutControlDeviceMiceAreFilteredWithDefaults) {
  driver.Unload();
  ASSERT_TRUE(driver.DriverEntry(false));
  EXPECT_EQ(driver.control_device(), nullptr);
  Attach();
  auto out = Produce({Packet(0x0001, 3, 4), Packet(0, 3, 4)});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].LastX, 3);
  EXPECT_EQ(out[0].ButtonFlags, 0x0001);
}

TEST_F(MouFiltrStack, UnloadReleasesTablesEventsAndNodes) {
  for (uint64_t h : {0x60, 0x64, 0x68, 0x6C, 0x70}) AddEvent(h);
  Attach();
  uint64_t h1 = 0x60, h2 = 0x64;
  SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT1, h1, 4);
  SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT2, h2, 4);
  ASSERT_EQ(SendMap({Entry(ButtonMapActionDrop, 1, 0, 0, 0, 1, 0x68)}).status, STATUS_SUCCESS);
  ASSERT_EQ(Select(Key(2, 0x1A2B, 0x3C4D, 0x0100)).status, STATUS_SUCCESS);
  SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT1, h1, 4);
  ASSERT_EQ(SendMap({Entry(ButtonMapActionDrop, 1, 0, 0, 0, 1, 0x6C), Entry(ButtonMapActionDrop, 2, 0, 0, 0, 1, 0x70)})
                .status,
            STATUS_SUCCESS);
  EXPECT_EQ(kernel.ReferencedEvents(), 6u);
  EXPECT_EQ(kernel.OutstandingBlocks(kTag), 4u);  // state, global table, node, node table
  // TearDown removes the mouse, unloads and finds nothing left.
}

}  // namespace
}  // namespace kavulo::test

namespace kavulo::test {
namespace {

// A packet or injection in flight holds the device: removal unlists it at once (no new
// injection picks it) and deletes it only once the holder is gone.
TEST_F(MouFiltrTest, RemovalWaitsForWhatIsInFlight) {
  auto removed = AddEvent(0x80);
  uint64_t h = 0x80;
  ASSERT_EQ(SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT1, h, 4).status, moufiltr::STATUS_SUCCESS);
  MouseStack& s = Attach();
  removed->ResetEvent();
  kernel::KernelDevice* device = s.filter_device();
  ASSERT_TRUE(device->remove_lock.Acquire());
  std::atomic<bool> finished{false};
  std::thread remover([&] {
    s.Remove();
    finished = true;
  });
  ASSERT_TRUE(removed->Wait(60000));
  InjectedMousePacket packet{0, 0, 0x0001, 0, 1, 1};
  EXPECT_EQ(SendValue(IOCTL_MOUFILTER_INJECT_PACKET, packet).status, moufiltr::STATUS_UNSUCCESSFUL);
  EXPECT_FALSE(finished.load());
  device->remove_lock.Release();
  remover.join();
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(s.filter_device(), nullptr);
}

}  // namespace
}  // namespace kavulo::test
