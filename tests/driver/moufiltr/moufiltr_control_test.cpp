#include <functional>

#include "tests/driver/moufiltr/moufiltr_fixture.h"

namespace kavulo::test {
namespace {

using namespace moufiltr;

std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n); }
template <typename T>
std::vector<uint8_t> Bytes(const T& v) {
  std::vector<uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}
uint32_t U32(const std::vector<uint8_t>& b) {
  uint32_t v;
  std::memcpy(&v, b.data(), 4);
  return v;
}
double F64(const std::vector<uint8_t>& b) {
  double v;
  std::memcpy(&v, b.data(), 8);
  return v;
}

class MouFiltrControl : public MouFiltrTest {};

TEST_F(MouFiltrControl, CodeTable) {
  Attach(kMouseA);
  Attach(kMouseB);
  std::vector<uint8_t> map250(250);
  for (int i = 0; i < 10; ++i) {
    ButtonMapEntry e = Entry(ButtonMapActionKeep, static_cast<uint16_t>(1u << i));
    std::memcpy(map250.data() + i * 24, &e, 24);
  }
  std::fill(map250.begin() + 240, map250.end(), 0xEE);
  auto& g = *driver.globals();
  struct Case {
    const char* name;
    uint32_t code;
    std::vector<uint8_t> input;
    size_t output;
    int32_t status;
    uint32_t information;
    std::function<void(const Reply&)> check;
  };
  const Case cases[] = {
      {"nop", IOCTL_MOUFILTER_NOP, {}, 0, STATUS_SUCCESS, 0, nullptr},
      {"unknown code", 0x222000, Zeros(16), 16, STATUS_INVALID_DEVICE_REQUEST, 0, nullptr},
      {"unknown function", 0x22200C, {}, 0, STATUS_INVALID_DEVICE_REQUEST, 0, nullptr},
      {"internal code on the control device", 0x0F0203, Zeros(16), 0, STATUS_INVALID_DEVICE_REQUEST, 0, nullptr},
      {"inject short", IOCTL_MOUFILTER_INJECT_PACKET, Zeros(15), 0, STATUS_INVALID_PARAMETER, 0, nullptr},
      {"notify short input", IOCTL_MOUFILTER_SET_NOTIFY_EVENT1, Zeros(7), 4, STATUS_INVALID_PARAMETER, 0, nullptr},
      {"notify short output", IOCTL_MOUFILTER_SET_NOTIFY_EVENT2, Zeros(8), 3, STATUS_INVALID_PARAMETER, 0, nullptr},
      {"notify counts the mice", IOCTL_MOUFILTER_SET_NOTIFY_EVENT1, Zeros(8), 4, STATUS_SUCCESS, 4,
       [](const Reply& r) { EXPECT_EQ(U32(r.output), 2u); }},
      {"select short", IOCTL_MOUFILTER_SELECT_DEVICE, Zeros(15), 0, STATUS_INVALID_PARAMETER, 0,
       [&](const Reply&) { EXPECT_EQ(g.nodeCount, 0u); }},
      {"set speed short", IOCTL_MOUFILTER_SET_SPEED_FACTOR, Zeros(7), 0, STATUS_INVALID_PARAMETER, 0,
       [&](const Reply&) { EXPECT_EQ(g.speedFactor, 1.0); }},
      {"set speed", IOCTL_MOUFILTER_SET_SPEED_FACTOR, Bytes(2.5), 0, STATUS_SUCCESS, 0,
       [&](const Reply&) { EXPECT_EQ(g.speedFactor, 2.5); }},
      {"get speed short", IOCTL_MOUFILTER_GET_SPEED_FACTOR, {}, 4, STATUS_INVALID_PARAMETER, 0, nullptr},
      {"get speed",
       IOCTL_MOUFILTER_GET_SPEED_FACTOR,
       {},
       8,
       STATUS_SUCCESS,
       8,
       [](const Reply& r) { EXPECT_EQ(F64(r.output), 2.5); }},
      {"set rate short", IOCTL_MOUFILTER_SET_RATE_FACTOR, Zeros(7), 0, STATUS_INVALID_PARAMETER, 0,
       [&](const Reply&) { EXPECT_EQ(g.rateFactor, 1.0); }},
      {"set rate", IOCTL_MOUFILTER_SET_RATE_FACTOR, Bytes(0.25), 0, STATUS_SUCCESS, 0,
       [&](const Reply&) {
         EXPECT_EQ(g.rateFactor, 0.25);
         EXPECT_EQ(g.rateAccumulator, 0.25);
       }},
      {"get rate",
       IOCTL_MOUFILTER_GET_RATE_FACTOR,
       {},
       16,
       STATUS_SUCCESS,
       8,
       [](const Reply& r) { EXPECT_EQ(F64(r.output), 0.25); }},
      {"250-byte map installs 10 entries", IOCTL_MOUFILTER_SET_BUTTON_MAP, map250, 0, STATUS_SUCCESS, 0,
       [&](const Reply&) {
         EXPECT_EQ(g.globalCount, 10u);
         EXPECT_EQ(g.globalTable[9].matchMask, 0x0200);
       }},
      {"map longer than the cap is refused and the old one kept", IOCTL_MOUFILTER_SET_BUTTON_MAP,
       Zeros(24 * (kMaxButtonMapEntries + 1)), 0, STATUS_INVALID_PARAMETER, 0,
       [&](const Reply&) { EXPECT_EQ(g.globalCount, 10u); }},
      {"map shorter than an entry clears", IOCTL_MOUFILTER_SET_BUTTON_MAP, Zeros(23), 0, STATUS_SUCCESS, 0,
       [&](const Reply&) { EXPECT_EQ(g.globalCount, 0u); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply r = Send(c.code, c.input.data(), c.input.size(), c.output);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.information, c.information);
    if (c.check) c.check(r);
  }
}

TEST_F(MouFiltrControl, StatusesBecomeSystemErrors) {
  EXPECT_EQ(MouFiltrControlDevice::ErrorFromStatus(STATUS_SUCCESS), os::ERROR_SUCCESS);
  EXPECT_EQ(MouFiltrControlDevice::ErrorFromStatus(STATUS_INVALID_PARAMETER), os::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MouFiltrControlDevice::ErrorFromStatus(STATUS_INVALID_DEVICE_REQUEST), os::ERROR_INVALID_FUNCTION);
  EXPECT_EQ(MouFiltrControlDevice::ErrorFromStatus(STATUS_UNSUCCESSFUL), os::ERROR_GEN_FAILURE);
}

TEST_F(MouFiltrControl, SelectedKeyMapsAndNotificationsGoToItsNode) {
  auto node_event = AddEvent(0x20);
  auto global_event = AddEvent(0x24);
  MouseStack& a = Attach(kMouseA);
  uint64_t h = 0x24;
  EXPECT_EQ(U32(SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT1, h, 4).output), 1u);
  // A key covering mouse A's release and the next one.
  ASSERT_EQ(Select(Key(2, 0x1A2B, 0x3C4D, 0x0100, 1)).status, STATUS_SUCCESS);
  EXPECT_EQ(driver.globals()->nodeCount, 1u);
  h = 0x20;
  Reply r = SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT2, h, 4);
  EXPECT_EQ(r.status, STATUS_SUCCESS);
  EXPECT_EQ(U32(r.output), 1u);  // attach count of the new node
  // A second mouse with a matching key raises the count and signals; so does its removal.
  global_event->ResetEvent();
  MouseStack& twin = Attach(u"HID\\VID_1A2B&PID_3C4D&REV_0101");
  EXPECT_TRUE(node_event->IsSet());
  EXPECT_TRUE(global_event->IsSet());
  EXPECT_EQ(U32(SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT2, h, 4).output), 2u);
  node_event->ResetEvent();
  twin.Remove();
  EXPECT_TRUE(node_event->IsSet());
  EXPECT_EQ(U32(SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT2, h, 4).output), 1u);
  // Selecting the same key again makes no second node; a map lands in the node.
  ASSERT_EQ(Select(Key(2, 0x1A2B, 0x3C4D, 0x0100)).status, STATUS_SUCCESS);
  EXPECT_EQ(driver.globals()->nodeCount, 1u);
  ASSERT_EQ(SendMap({Entry(ButtonMapActionDrop, 0x0001)}).status, STATUS_SUCCESS);
  EXPECT_EQ(driver.globals()->globalCount, 0u);
  EXPECT_EQ(driver.globals()->nodeHead->count, 1u);
  EXPECT_EQ(Produce({Packet(0x0001)}, &a)[0].ButtonFlags, 0);
  // A failed reference clears the slot and still succeeds.
  uint64_t closed = 0x999;
  r = SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT2, closed, 4);
  EXPECT_EQ(r.status, STATUS_SUCCESS);
  EXPECT_EQ(driver.globals()->nodeHead->notifyEvent2, nullptr);
}

TEST_F(MouFiltrControl, SelectedKeyWithoutNodeInstallsNothing) {
  AddEvent(0x30);
  Attach();
  kernel.FailAllocations(0);
  EXPECT_EQ(Select(Key(2, 0x1A2B, 0x3C4D, 0x0100)).status, STATUS_UNSUCCESSFUL);
  EXPECT_EQ(driver.globals()->selectedKey.VID, 0x1A2Bu);  // the selection stands
  EXPECT_EQ(SendMap({Entry(ButtonMapActionDrop, 1, 0, 0, 0, 1, 0x30)}).status, STATUS_UNSUCCESSFUL);
  uint64_t h = 0x30;
  EXPECT_EQ(SendValue(IOCTL_MOUFILTER_SET_NOTIFY_EVENT1, h, 4).status, STATUS_UNSUCCESSFUL);
  EXPECT_EQ(kernel.ReferencedEvents(), 0u);
  EXPECT_EQ(driver.globals()->globalCount, 0u);
  EXPECT_EQ(Produce({Packet(0x0001)})[0].ButtonFlags, 0x0001);
}

TEST_F(MouFiltrControl, PoolExhaustionKeepsTheTableInForce) {
  ASSERT_EQ(SendMap({Entry(ButtonMapActionDrop, 0x0001)}).status, STATUS_SUCCESS);
  kernel.FailAllocations(0);
  EXPECT_EQ(SendMap({Entry(ButtonMapActionKeep, 0x0001), Entry(ButtonMapActionKeep, 0x0002)}).status,
            STATUS_UNSUCCESSFUL);
  EXPECT_EQ(driver.globals()->globalCount, 1u);
  EXPECT_EQ(driver.globals()->globalTable[0].action, ButtonMapActionDrop);
}

TEST_F(MouFiltrControl, NodeCountIsBounded) {
  for (uint32_t i = 0; i < moufiltr::kMaxDeviceKeyNodes; ++i) {
    ASSERT_EQ(Select(Key(2, 0x100 + i, 1, 0)).status, STATUS_SUCCESS);
  }
  EXPECT_EQ(Select(Key(2, 0xFFFF, 1, 0)).status, STATUS_UNSUCCESSFUL);
  EXPECT_EQ(Select(Key(2, 0x100, 1, 0)).status, STATUS_SUCCESS);  // an existing node is still found
  EXPECT_EQ(driver.globals()->nodeCount, moufiltr::kMaxDeviceKeyNodes);
}

TEST_F(MouFiltrControl, BusZeroSelectionReturnsToGlobalSlots) {
  Attach();
  ASSERT_EQ(Select(Key(2, 0x1A2B, 0x3C4D, 0x0100)).status, STATUS_SUCCESS);
  ASSERT_EQ(SendMap({Entry(ButtonMapActionDrop, 0x0001)}).status, STATUS_SUCCESS);
  ASSERT_EQ(Select(Key(0, 0, 0, 0)).status, STATUS_SUCCESS);
  EXPECT_EQ(driver.globals()->nodeCount, 2u);  // a node for the zero key too, which no mouse matches
  ASSERT_EQ(SendMap({Entry(ButtonMapActionKeep, 0x0010)}).status, STATUS_SUCCESS);
  EXPECT_EQ(driver.globals()->globalCount, 1u);
  EXPECT_EQ(driver.globals()->nodeHead->count, 1u);
}

TEST_F(MouFiltrControl, InjectionGoesStraightToTheNewestConnectedClass) {
  InjectedMousePacket packet{0xFFFF, 0, 0x0001, 0, 5, -7};
  EXPECT_EQ(SendValue(IOCTL_MOUFILTER_INJECT_PACKET, packet).status, STATUS_UNSUCCESSFUL);  // nothing at all
  stacks.push_back(std::make_unique<MouseStack>(kernel, std::vector<std::u16string>{kMouseA}, &driver));
  ASSERT_EQ(stacks.back()->Add(), STATUS_SUCCESS);
  EXPECT_EQ(SendValue(IOCTL_MOUFILTER_INJECT_PACKET, packet).status, STATUS_UNSUCCESSFUL);  // added, not connected
  MouseStack& older = *stacks.back();
  older.ConnectClass();
  MouseStack& newer = Attach(kMouseB);
  ASSERT_EQ(SendMap({Entry(ButtonMapActionDrop, 0x0001)}).status, STATUS_SUCCESS);
  SetSpeed(3.0);
  SetRate(0.5);
  for (int i = 0; i < 3; ++i) {
    Reply r = SendValue(IOCTL_MOUFILTER_INJECT_PACKET, packet);
    EXPECT_EQ(r.status, STATUS_SUCCESS);
    EXPECT_EQ(r.information, 0u);
  }
  auto got = newer.received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(older.received().empty());
  for (const auto& p : got) {
    EXPECT_EQ(p.UnitId, InjectedUnitId);
    EXPECT_EQ(p.ButtonFlags, 0x0001);
    EXPECT_EQ(p.LastX, 5);
    EXPECT_EQ(p.LastY, -7);
    EXPECT_EQ(p.RawButtons, 0u);
    EXPECT_EQ(p.ExtraInformation, 0u);
  }
}

TEST_F(MouFiltrControl, RequestsAfterUnloadFailAsForAGoneDevice) {
  auto control = driver.control_device();
  driver.Unload();
  std::vector<uint8_t> none;
  std::vector<uint8_t> out(8);
  EXPECT_EQ(control->Control(IOCTL_MOUFILTER_GET_SPEED_FACTOR, none, out, events).status, STATUS_DEVICE_NOT_CONNECTED);
}

}  // namespace
}  // namespace kavulo::test

namespace kavulo::test {
namespace {

// The control device as the window-system layer hands it requests: events by handle number,
// statuses as system error codes, output within the caller's buffer.
TEST_F(MouFiltrTest, ControlDeviceHostAnswersRequestsInSystemTerms) {
  Attach();
  auto event = std::make_shared<kavulo::Event>(kavulo::Event::Reset::Manual);
  ButtonMapEntry map[1] = {Entry(ButtonMapActionDrop, 0x0001, 0, 0, 0, 1, 77)};
  os::ControlRequest set;
  set.code = IOCTL_MOUFILTER_SET_BUTTON_MAP;
  set.input = {reinterpret_cast<const uint8_t*>(map), sizeof map};
  set.events.push_back({77, event});
  os::ControlResult r = driver.control_device()->OnControl(set);
  EXPECT_EQ(r.status, os::ERROR_SUCCESS);
  EXPECT_EQ(Produce({Packet(0x0001)})[0].ButtonFlags, 0);
  EXPECT_TRUE(event->IsSet());

  uint8_t out[12];
  std::memset(out, 0xAB, sizeof out);
  os::ControlRequest get;
  get.code = IOCTL_MOUFILTER_GET_RATE_FACTOR;
  get.output = {out, sizeof out};
  r = driver.control_device()->OnControl(get);
  EXPECT_EQ(r.status, os::ERROR_SUCCESS);
  EXPECT_EQ(r.bytes_returned, 8u);
  double rate;
  std::memcpy(&rate, out, 8);
  EXPECT_EQ(rate, 1.0);
  EXPECT_EQ(out[8], 0xAB);  // nothing written past what was returned

  get.output = {out, 4};
  EXPECT_EQ(driver.control_device()->OnControl(get).status, os::ERROR_INVALID_PARAMETER);
  os::ControlRequest unknown;
  unknown.code = 0x222FFC;
  EXPECT_EQ(driver.control_device()->OnControl(unknown).status, os::ERROR_INVALID_FUNCTION);
}

}  // namespace
}  // namespace kavulo::test
