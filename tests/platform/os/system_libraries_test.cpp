// The bus and device-event libraries missing at run time: every path that would use them stays
// inert, says why, and nothing crashes. This program loads them under sonames that fail (one
// library that lacks the functions, one that does not exist), before any other load.
#include "platform/os/system_libraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/trace.h"
#include "platform/hid/hidraw.h"
#include "platform/os/sleep_watch.h"
#include "platform/os/test_driver.h"
#include "platform/ui/status_notifier.h"

namespace {

// A real library without a single sd-bus function, and one nobody has.
constexpr const char* kWithoutBus = "libudev.so.1";
constexpr const char* kAbsent = "libkavulo-absent.so.0";

class MissingSystemLibraries : public ::testing::Test {
 protected:
  void SetUp() override { os::testing::UseSystemLibrarySonames(kWithoutBus, kAbsent); }

  size_t LinesWith(const std::string& fragment) const {
    const auto lines = trace_.lines();
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
  }

  kavulo::TraceCapture trace_;
};

TEST_F(MissingSystemLibraries, TheTrayAndTheSleepWatchGoWithoutTheBusAndTheLibraryIsNamedOnce) {
  EXPECT_EQ(DuiLib::StatusNotifierItem::Create(nullptr, 1, 0x8000, "tip"), nullptr);
  EXPECT_TRUE(trace_.Contains("tray: no session bus")) << "the tray says it has none, as without a bus";

  os::SleepWatcher watcher([](bool) { ADD_FAILURE() << "no sleep can be announced without the bus"; });
  EXPECT_TRUE(os::test::RunUntil([&] { return trace_.Contains("no system bus"); }));
  EXPECT_FALSE(watcher.watching());

  EXPECT_EQ(os::LoadSdBus(), nullptr);
  EXPECT_EQ(LinesWith(std::string(kWithoutBus) + " lacks sd_bus_"), 1u) << "one line, however often it is asked for";
}

TEST_F(MissingSystemLibraries, NoHotPlugMonitorIsMadeAndTheLibraryIsNamedOnce) {
  EXPECT_EQ(kavulo::hid::HidrawBackend().WatchChanges(), nullptr);
  EXPECT_EQ(kavulo::hid::HidrawBackend().WatchChanges(), nullptr);
  EXPECT_EQ(LinesWith(std::string(kAbsent) + " cannot be loaded"), 1u);
}

}  // namespace
