#include "tests/driver/moufiltr/moufiltr_fixture.h"

namespace kavulo::test {
namespace {

constexpr uint64_t kEventA = 0x100, kEventB = 0x104, kClosedHandle = 0x1FC;
constexpr uint8_t kKeep = ButtonMapActionKeep, kReplace = ButtonMapActionReplace, kDrop = ButtonMapActionDrop;

struct MapCase {
  const char* name;
  std::vector<ButtonMapEntry> map;
  MouseInputData in;
  uint16_t flags, data;
  bool signal_a, signal_b;
};

class MouFiltrMaps : public MouFiltrTest {};

TEST_F(MouFiltrMaps, GlobalMapTable) {
  auto a = AddEvent(kEventA);
  auto b = AddEvent(kEventB);
  Attach();
  const MapCase cases[] = {
      {"keep passes with its data",
       {Entry(kKeep, 0x0001, 7, 0, 0, 1, kEventA)},
       Packet(0x0001),
       0x0001,
       7,
       true,
       false},
      {"keep adds the whole mask", {Entry(kKeep, 0x0003)}, Packet(0x0002), 0x0003, 0, false, false},
      {"replace", {Entry(kReplace, 0x0001, 0, 0x0004, 9)}, Packet(0x0001), 0x0004, 9, false, false},
      {"drop signals",
       {Entry(kDrop, 0x0001, 0, 0, 0, 1, kEventA), Entry(kDrop, 0x0002, 0, 0, 0, 1, kEventB)},
       Packet(0x0001, 0, 0, 5),
       0,
       0,
       true,
       false},
      {"drop release signals its own event",
       {Entry(kDrop, 0x0001, 0, 0, 0, 1, kEventA), Entry(kDrop, 0x0002, 0, 0, 0, 1, kEventB)},
       Packet(0x0002),
       0,
       0,
       false,
       true},
      {"wheel flag and data lost with a matched button",
       {Entry(kKeep, 0x0001)},
       Packet(0x0401, 0, 0, 120),
       0x0001,
       0,
       false,
       false},
      {"matching tests the incoming flags only",
       {Entry(kReplace, 0x0001, 0, 0x0004, 0), Entry(kKeep, 0x0004, 5, 0, 0, 1, kEventB)},
       Packet(0x0001),
       0x0004,
       0,
       false,
       false},
      {"last button data wins",
       {Entry(kKeep, 0x0001, 1), Entry(kKeep, 0x0004, 2)},
       Packet(0x0005),
       0x0005,
       2,
       false,
       false},
      {"pure motion untouched, nothing signalled",
       {Entry(kDrop, 0x03FF, 0, 0, 0, 1, kEventA)},
       Packet(0, 4, -2),
       0,
       0,
       false,
       false},
      {"pure wheel untouched",
       {Entry(kKeep, 0x0001, 0, 0, 0, 1, kEventA)},
       Packet(0x0400, 0, 0, 120),
       0x0400,
       120,
       false,
       false},
      {"no common bit", {Entry(kDrop, 0x0001, 0, 0, 0, 1, kEventA)}, Packet(0x0010, 0, 0, 3), 0x0010, 3, false, false},
      {"failed reference still acts, signals nothing",
       {Entry(kDrop, 0x0001, 0, 0, 0, 1, kClosedHandle)},
       Packet(0x0001),
       0,
       0,
       false,
       false},
      {"hasEvent other than 1 carries no event",
       {Entry(kDrop, 0x0001, 0, 0, 0, 2, kEventA)},
       Packet(0x0001),
       0,
       0,
       false,
       false},
      {"empty table", {}, Packet(0x0001, 0, 0, 4), 0x0001, 4, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    a->ResetEvent();
    b->ResetEvent();
    ASSERT_EQ(SendMap(c.map).status, moufiltr::STATUS_SUCCESS);
    auto out = Produce({c.in});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].ButtonFlags, c.flags);
    EXPECT_EQ(out[0].ButtonData, c.data);
    EXPECT_EQ(out[0].LastX, c.in.LastX);
    EXPECT_EQ(out[0].LastY, c.in.LastY);
    EXPECT_EQ(a->IsSet(), c.signal_a);
    EXPECT_EQ(b->IsSet(), c.signal_b);
  }
}

TEST_F(MouFiltrMaps, GlobalThenPerDeviceMap) {
  auto global_event = AddEvent(kEventA);
  auto node_event = AddEvent(kEventB);
  MouseStack& a = Attach(kMouseA);
  MouseStack& b = Attach(kMouseB);
  ASSERT_EQ(Select(Key(2, 0x1A2B, 0x3C4D, 0x0100)).status, 0);
  ASSERT_EQ(SendMap({Entry(kDrop, 0x0001, 0, 0, 0, 1, kEventB)}).status, 0);
  ASSERT_EQ(Select(Key(0, 0, 0, 0)).status, 0);
  ASSERT_EQ(SendMap({Entry(kKeep, 0x0001, 0, 0, 0, 1, kEventA), Entry(kReplace, 0x0010, 0, 0x0001, 0)}).status, 0);

  // Mouse A: the global map keeps the press, then the node's map drops it; both signal.
  auto out = Produce({Packet(0x0001)}, &a);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].ButtonFlags, 0);
  EXPECT_TRUE(global_event->IsSet());
  EXPECT_TRUE(node_event->IsSet());
  // The node sees what the global map produced: a middle press replaced by a left press.
  node_event->ResetEvent();
  out = Produce({Packet(0x0010)}, &a);
  EXPECT_EQ(out[0].ButtonFlags, 0);
  EXPECT_TRUE(node_event->IsSet());
  // Mouse B matches no node: the global map alone.
  node_event->ResetEvent();
  out = Produce({Packet(0x0001)}, &b);
  EXPECT_EQ(out[0].ButtonFlags, 0x0001);
  EXPECT_FALSE(node_event->IsSet());
}

TEST_F(MouFiltrMaps, ReadCompletionMapsInPlaceWithoutReducerOrScaler) {
  MouseStack& s = Attach();
  SetSpeed(2.0);
  SetRate(0.5);
  ASSERT_EQ(SendMap({Entry(kReplace, 0x0001, 0, 0x0004, 0)}).status, 0);
  s.QueueReadRecords({Packet(0x0001, 3, 1), Packet(0, 3, 1), Packet(0, 3, 1)});
  ASSERT_EQ(s.ClassRead(8), moufiltr::STATUS_SUCCESS);
  auto got = s.read_records();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].ButtonFlags, 0x0004);
  for (const auto& p : got) EXPECT_EQ(p.LastX, 3);
}

TEST_F(MouFiltrMaps, ReplacingATableReleasesTheOldEvents) {
  AddEvent(kEventA);
  AddEvent(kEventB);
  ASSERT_EQ(SendMap({Entry(kDrop, 1, 0, 0, 0, 1, kEventA), Entry(kDrop, 2, 0, 0, 0, 1, kEventB)}).status, 0);
  EXPECT_EQ(kernel.ReferencedEvents(), 2u);
  ASSERT_EQ(SendMap({Entry(kDrop, 1, 0, 0, 0, 1, kEventA)}).status, 0);
  EXPECT_EQ(kernel.ReferencedEvents(), 1u);
  ASSERT_EQ(SendMap({}).status, 0);
  EXPECT_EQ(kernel.ReferencedEvents(), 0u);
  EXPECT_EQ(kernel.OutstandingBlocks(kTag), 1u);  // the global state alone
}

}  // namespace
}  // namespace kavulo::test
