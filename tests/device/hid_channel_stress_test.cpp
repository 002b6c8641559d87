#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "device/hid_command_channel.h"
#include "tests/device/sim_fixture.h"

namespace kavulo {
namespace {

using test::SimDeviceFixture;

// A light thread sending a frame every 5 ms and a command thread on one channel: no deadlock,
// and every command gets its own data back.
TEST(HidCommandChannelStress, FrameThreadAndCommandThread) {
  SimDeviceFixture f("T607");
  f.device->set_recording(false);
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0}, frame_failures{0};
  std::thread light([&] {
    std::vector<uint8_t> frame(378, 0x40);
    while (!stop) {
      // A frame asked for before the previous one has gone out waits its turn: not a failure.
      const int r = f.channel.WriteLightFrame(frame.data(), 378);
      if (r == 1)
        ++frames;
      else if (r != kDeviceFrameLater)
        ++frame_failures;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  int wrong = 0;
  // Bounded by rounds, not by time: at least 150 rounds and 40 frames, at most 20000 rounds.
  for (int i = 0; i < 20000 && (i < 150 || frames < 40); ++i) {
    std::vector<uint8_t> block(74), back(74);
    for (size_t k = 0; k < block.size(); ++k) block[k] = static_cast<uint8_t>(i + k);
    uint32_t base = 128 * static_cast<uint32_t>(i % 10);
    if (f.channel.WriteMemory(block.data(), 74, base) != 1) ++wrong;
    if (f.channel.ReadMemory(back.data(), 74, base) != 1 || back != block) ++wrong;
    uint8_t config[40];
    if (f.channel.ReadConfigBlock(config) != 1 || config[5] != 126) ++wrong;
  }
  stop = true;
  light.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(frame_failures, 0);
  EXPECT_GT(frames, 0);
}

// A listener blocked on the notification collection while the device raises notifications and
// the owner closes the channel from another thread.
TEST(HidCommandChannelStress, ListenerAndClose) {
  for (int round = 0; round < 20; ++round) {
    SimDeviceFixture f("T607");
    HidCommandChannel notify(&f.bus);
    ASSERT_TRUE(notify.OpenPath(f.notify_path));
    std::atomic<int> heard{0};
    std::thread listener([&] {
      uint8_t report[3];
      uint32_t n = 0;
      while (notify.access().Read(3, &n, report, kInfinite)) ++heard;
    });
    for (int k = 0; k < 10; ++k) f.device->PressKey(static_cast<uint8_t>(k));
    while (heard < 10) std::this_thread::yield();
    notify.ClosePath();
    listener.join();
    EXPECT_EQ(heard, 10);
  }
}

// Other threads ask for the path and identity while the owner opens and closes.
TEST(HidCommandChannelStress, PathAndIdentityWhileOpeningAndClosing) {
  SimDeviceFixture f("T607");
  std::atomic<bool> stop{false};
  std::atomic<int> seen_open{0};
  std::thread reader([&] {
    while (!stop) {
      std::string p = f.channel.access().path();
      EXPECT_TRUE(p.empty() || p == f.command_path);
      if (!p.empty()) ++seen_open;
      (void)f.channel.access().attributes().version;
      (void)f.channel.access().usage_page();
    }
  });
  for (int i = 0; i < 300; ++i) {
    f.channel.ClosePath();
    EXPECT_TRUE(f.channel.OpenPath(f.command_path));
  }
  stop = true;
  reader.join();
}

}  // namespace
}  // namespace kavulo
