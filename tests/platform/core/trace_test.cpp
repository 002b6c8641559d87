#include "platform/core/trace.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"

namespace kavulo {
namespace {

TEST(TraceTest, CaptureCollectsFormattedAndLongTexts) {
  TraceCapture capture;
  DebugTrace("读取 %s %d", "设备", 7);
  std::string long_text(3000, 'x');
  DebugTrace("%s", long_text.c_str());
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "test: 读取 设备 7");
  EXPECT_EQ(lines[1], "test: " + long_text);
  const unsigned char report[] = {0x04, 0xC3, 0x3C, 0x00};
  EXPECT_EQ(HexDump(report, sizeof report), "04 C3 3C 00");
}

void TraceFrom(const char* layer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TraceFrom(const char* layer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  DebugTraceFrom(layer, format, args);
  va_end(args);
}

// Each call is one line under its layer's prefix; a line end the caller wrote anyway is not
// doubled, and a text without a layer goes out as it is.
TEST(TraceTest, EveryCallIsOneLineUnderItsLayer) {
  TraceCapture capture;
  TraceFrom("ui", "unknown control class %s in layout", "Buton");
  TraceFrom("hid", "ends its own line\n");
  TraceFrom("", "no layer");
  std::string long_text(2000, 'y');
  TraceFrom("device", "%s\n", long_text.c_str());
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"ui: unknown control class Buton in layout",
                                                       "hid: ends its own line", "no layer", "device: " + long_text}));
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
