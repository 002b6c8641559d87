#include <climits>
#include <cmath>
#include <limits>
#include <thread>

#include "tests/driver/moufiltr/moufiltr_fixture.h"

namespace kavulo::test {
namespace {

class MouFiltrPackets : public MouFiltrTest {
 protected:
  void SetUp() override {
    MouFiltrTest::SetUp();
    Attach();
  }
  std::vector<MouseInputData> Moves(int n, int32_t x, int32_t y = 0) {
    return std::vector<MouseInputData>(static_cast<size_t>(n), Packet(0, x, y));
  }
  double GetSpeed() {
    auto r = Send(IOCTL_MOUFILTER_GET_SPEED_FACTOR, nullptr, 0, 8);
    double v;
    std::memcpy(&v, r.output.data(), 8);
    return v;
  }
};

TEST_F(MouFiltrPackets, RateReducerPassesEveryNthAndCarriesHeldMotion) {
  struct Case {
    double r;
    int first, period;
  };
  for (Case c : {Case{0.5, 1, 2}, Case{0.25, 3, 4}, Case{0.125, 7, 8}}) {
    SCOPED_TRACE(c.r);
    SetRate(c.r);
    const int n = 23;
    uint32_t consumed = 0;
    auto out = Produce(Moves(n, 1, -1), nullptr, &consumed);
    // Withheld packets count as consumed: the port must not deliver them again.
    EXPECT_EQ(consumed, static_cast<uint32_t>(n));
    EXPECT_EQ(stacks.front()->KeptPackets(), 0u);
    int expected_passes = 1 + (n - c.first) / c.period;
    ASSERT_EQ(out.size(), static_cast<size_t>(expected_passes));
    EXPECT_EQ(out[0].LastX, c.first);
    EXPECT_EQ(out[0].LastY, -c.first);
    for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i].LastX, c.period);
    int delivered = 0;
    for (const auto& p : out) delivered += p.LastX;
    EXPECT_EQ(delivered + driver.globals()->heldX, n);  // no motion lost or doubled
  }
}

TEST_F(MouFiltrPackets, HalfRateExample) {
  SetRate(0.5);
  EXPECT_EQ(driver.globals()->rateAccumulator, 0.5);
  auto out = Produce(Moves(4, 3));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].LastX, 3);
  EXPECT_EQ(out[1].LastX, 6);
  EXPECT_EQ(driver.globals()->heldX, 3);
  SetRate(0.5);  // setting the factor drops held motion
  EXPECT_EQ(driver.globals()->heldX, 0);
}

TEST_F(MouFiltrPackets, ButtonChangePassesAndKeepsHeldMotion) {
  SetRate(0.5);
  auto out = Produce({Packet(0, 3), Packet(0, 3), Packet(0x0001, 3), Packet(0x0001, 3)});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].ButtonFlags, 0x0001);
  EXPECT_EQ(out[1].LastX, 3);  // passes with its own motion only
  EXPECT_EQ(out[2].LastX, 6);  // the next qualifying pass releases what was held
}

TEST_F(MouFiltrPackets, AbsoluteAndOtherUnitPacketsAreNeverWithheld) {
  SetRate(0.25);
  SetSpeed(2.0);
  std::vector<MouseInputData> in;
  for (int i = 0; i < 6; ++i) in.push_back(Packet(0, 100, 200, 0, moufiltr::MOUSE_MOVE_ABSOLUTE));
  auto out = Produce(in);
  ASSERT_EQ(out.size(), 6u);
  for (const auto& p : out) EXPECT_EQ(p.LastX, 100);  // nor scaled
  in.clear();
  for (int i = 0; i < 6; ++i) in.push_back(Packet(0, 1, 0, 0, 0, static_cast<uint16_t>(1 + i % 2)));
  EXPECT_EQ(Produce(in).size(), 6u);
}

TEST_F(MouFiltrPackets, FactorsOutsideTheOpenUnitRangeSwitchTheReducerOff) {
  for (double r : {1.0, 1.5, 0.0, -0.5, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(r);
    SetRate(r);
    EXPECT_EQ(Produce(Moves(5, 2)).size(), 5u);
  }
}

TEST_F(MouFiltrPackets, SpeedScalerCarriesSignedRemainders) {
  SetSpeed(1.5);
  auto out = Produce(Moves(3, 1, -1));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].LastX, 1);
  EXPECT_EQ(out[1].LastX, 2);
  EXPECT_EQ(out[2].LastX, 1);
  EXPECT_EQ(out[0].LastY, -1);
  EXPECT_EQ(out[1].LastY, -2);
  EXPECT_DOUBLE_EQ(driver.globals()->speedRemainderX, 0.5);
  SetSpeed(0.5);  // clears the remainders
  EXPECT_EQ(driver.globals()->speedRemainderX, 0.0);
  out = Produce(Moves(2, -1));
  EXPECT_EQ(out[0].LastX, 0);
  EXPECT_EQ(out[1].LastX, -1);
}

TEST_F(MouFiltrPackets, UnusableSpeedFactorsAreRefusedAndChangeNothing) {
  SetSpeed(1.5);
  Produce(Moves(1, 1));
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.0, -0.0, -2.0}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(SendValue(IOCTL_MOUFILTER_SET_SPEED_FACTOR, v).status, moufiltr::STATUS_INVALID_PARAMETER);
    EXPECT_EQ(GetSpeed(), 1.5);
    EXPECT_DOUBLE_EQ(driver.globals()->speedRemainderX, 0.5);
  }
}

TEST_F(MouFiltrPackets, ScaledAndHeldMotionSaturates) {
  SetSpeed(1e12);
  auto out = Produce({Packet(0, 1000, -1000), Packet(0, 1, 0)});
  EXPECT_EQ(out[0].LastX, INT32_MAX);
  EXPECT_EQ(out[0].LastY, INT32_MIN);
  EXPECT_EQ(out[1].LastX, INT32_MAX);
  SetSpeed(1.0);
  SetRate(0.5);
  out = Produce({Packet(0, 1), Packet(0, INT32_MAX), Packet(0, INT32_MAX), Packet(0, INT32_MAX)});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].LastX, INT32_MAX);
  // Held motion at one end of the range, then withheld motion from the other end.
  SetRate(0.25);
  out = Produce({Packet(0, INT32_MAX), Packet(0, INT32_MIN), Packet(0, INT32_MIN)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].LastX, INT32_MIN);
}

TEST_F(MouFiltrPackets, PacketsTheClassDoesNotTakeStayWithThePortUnchanged) {
  SetSpeed(2.0);
  stacks.front()->set_class_capacity(0);
  uint32_t consumed = 99;
  auto out = Produce({Packet(0, 1), Packet(0, 2)}, nullptr, &consumed);
  EXPECT_EQ(consumed, 0u);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(stacks.front()->KeptPackets(), 2u);
  stacks.front()->set_class_capacity(-1);
  out = Produce({Packet(0, 3)}, nullptr, &consumed);
  EXPECT_EQ(consumed, 3u);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].LastX, 2);  // scaled once, not twice
  EXPECT_EQ(out[1].LastX, 4);
  EXPECT_EQ(out[2].LastX, 6);
}

TEST_F(MouFiltrPackets, HeldMotionSurvivesAPacketTheClassRefuses) {
  SetRate(0.5);
  MouseStack& s = *stacks.front();
  auto out = Produce(Moves(2, 3));  // the first passes, the second is held
  ASSERT_EQ(out.size(), 1u);
  s.set_class_capacity(0);
  uint32_t consumed = 99;
  // This one would carry the held motion, but the class takes nothing: the port keeps it.
  EXPECT_TRUE(Produce(Moves(1, 3), nullptr, &consumed).empty());
  EXPECT_EQ(consumed, 0u);
  s.set_class_capacity(-1);
  for (int i = 0; i < 3; ++i) {
    auto more = Produce(Moves(1, 3));
    out.insert(out.end(), more.begin(), more.end());
  }
  EXPECT_EQ(s.KeptPackets(), 0u);
  int delivered = 0;
  for (const auto& p : out) delivered += p.LastX;
  EXPECT_EQ(delivered + driver.globals()->heldX, 6 * 3);  // six packets of +3: none lost
}

TEST_F(MouFiltrPackets, AButtonChangeTheClassRefusedPassesWhenItComesBack) {
  SetRate(0.5);
  MouseStack& s = *stacks.front();
  ASSERT_EQ(Produce(Moves(1, 1)).size(), 1u);
  s.set_class_capacity(0);
  EXPECT_TRUE(Produce({Packet(0x0001, 1)}).empty());
  s.set_class_capacity(-1);
  auto out = Produce({});  // the port delivers the kept press again
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].ButtonFlags, 0x0001);
  EXPECT_EQ(s.KeptPackets(), 0u);
}

}  // namespace
}  // namespace kavulo::test

namespace kavulo::test {
namespace {

// Two mice deliver on two processors while the control device swaps tables and factors: every
// packet is accounted for, no lock rule breaks, nothing leaks.
TEST_F(MouFiltrTest, PacketsFromTwoMiceWhileTablesAndFactorsChange) {
  auto event = AddEvent(0x10);
  MouseStack& a = Attach(kMouseA);
  MouseStack& b = Attach(kMouseB);
  ASSERT_EQ(Select(Key(2, 0x1A2B, 0x3C4D, 0x0100)).status, 0);
  constexpr int kRounds = 2000;
  auto mouse = [&](MouseStack& s) {
    uint64_t consumed = 0;
    for (int i = 0; i < kRounds; ++i) {
      MouseInputData burst[4] = {Packet(0, 1, 1), Packet(0x0001, 2, 0), Packet(0x0002, 0, 2), Packet(0, -1, -1)};
      consumed += s.Produce(burst);
    }
    return consumed;
  };
  uint64_t consumed_a = 0, consumed_b = 0;
  std::thread ta([&] { consumed_a = mouse(a); });
  std::thread tb([&] { consumed_b = mouse(b); });
  for (int i = 0; i < 200; ++i) {
    ButtonMapEntry map[2] = {Entry(ButtonMapActionDrop, 0x0001, 0, 0, 0, 1, 0x10), Entry(ButtonMapActionKeep, 0x0002)};
    Send(IOCTL_MOUFILTER_SET_BUTTON_MAP, map, (i % 3) * sizeof(ButtonMapEntry));
    if (i % 50 == 0) Select(Key(i % 100 == 0 ? 0u : 2u, 0x1A2B, 0x3C4D, 0x0100));
    SetSpeed(1.0 + (i % 4) * 0.25);
    SetRate(i % 2 ? 0.5 : 1.0);
  }
  ta.join();
  tb.join();
  EXPECT_EQ(consumed_a, 4u * kRounds);
  EXPECT_EQ(consumed_b, 4u * kRounds);
  EXPECT_EQ(a.KeptPackets() + b.KeptPackets(), 0u);
  (void)event;
}

}  // namespace
}  // namespace kavulo::test
