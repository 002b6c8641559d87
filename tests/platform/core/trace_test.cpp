#include "platform/core/trace.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"

namespace kavulo {
namespace {

TEST(TraceTest, CaptureCollectsFormattedAndLongTexts) {
  TraceCapture capture;
  DebugTrace("读取 %s %d\n", "设备", 7);
  std::string long_text(3000, 'x');
  DebugTrace("%s", long_text.c_str());
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "读取 设备 7\n");
  EXPECT_EQ(lines[1], long_text);
  const unsigned char report[] = {0x04, 0xC3, 0x3C, 0x00};
  EXPECT_EQ(HexDump(report, sizeof report), "04 C3 3C 00");
}

TEST(ClockTest, ManualClockIsInstalledAndRemoved) {
  ManualClock manual;
  SetClock(&manual);
  SleepMs(250);
  EXPECT_EQ(NowMs(), 250u);
  EXPECT_EQ(GetClock().Now().millisecond, 42);
  SetClock(nullptr);
  EXPECT_NE(&GetClock(), &manual);
}

}  // namespace
}  // namespace kavulo
