// The light thread steps effects while the window's thread handles key events, loads settings and
// sends frames, all on the same state without a lock: run under ThreadSanitizer, nothing races
// and no entry is torn.
#include <atomic>
#include <thread>

#include "tests/pages/lighting/lighting_fixture.h"
#include "tests/support/temp_dir.h"

namespace kavulo::test {
namespace {

class CountingSink : public LightFrameSink {
 public:
  bool IsOpen(LightKind) override { return true; }
  int SendFrame(LightKind, std::span<const uint8_t> bytes) override {
    sent += bytes.size();
    return 1;
  }
  void SetHeadsetColour(LightFrameSlot) override {}
  size_t sent = 0;
};

class Host : public LightingHost {
 public:
  explicit Host(std::string folder) : folder_(std::move(folder)) {}
  std::string UserDataFolder() override { return folder_; }
  std::string ShownProfileName() override { return "gm"; }
  void ShowProfileMissing() override {}
  bool IsHeadsetLightOpen() override { return false; }
  std::mutex& HeadsetLock() override { return lock_; }
  std::span<LedEffectEntry> LedEntries(LightKind) override { return leds_; }

 private:
  std::array<LedEffectEntry, 126> leds_{};
  std::string folder_;
  std::mutex lock_;
};

TEST_F(LightingTest, ConcurrentStepsKeyEventsLoadsAndFrames) {
  TempDir dir;
  dir.Write("gm.json", R"({"Device": [{"LightInfo": {"SelectItem": 6, "MultiColor": true},
      "LightList": [{"LEDREGMode": 1}]}, {"LightInfo": {"SelectItem": 4}}]})");
  Host host(dir.path().string() + "/");
  engine_.keyboard().SetPause([](int) {});
  std::vector<int> index(kLogicalKeyCount);
  for (int k = 0; k < kLogicalKeyCount; ++k) index[static_cast<size_t>(k)] = k;
  engine_.SetKeyboardKeyMapIndex(index);
  std::atomic<bool> stop{false};
  std::thread light([&] {
    // The keyboard and mouse threads' steps, every mode in turn, with the per-LED runner.
    int i = 0;
    while (!stop.load()) {
      engine_.RunEffect(LightEffect(static_cast<int>(LightEffect::KeyboardBreathingEffect) + i % 14));
      engine_.RunEffect(LightEffect::RunKeyboardLedEffects);
      engine_.RunEffect(LightEffect(static_cast<int>(LightEffect::MouseColourWaveEffect) + i % 9));
      ++i;
    }
  });
  CountingSink sink;
  LightFrameOutput output(sink);
  const LightPreviews none;
  for (int round = 0; round < 300; ++round) {
    engine_.OnKeySyncMessage(static_cast<unsigned>(round % 126), round % 2 + 1);
    if (round % 50 == 0) {
      engine_.LoadLightSettings(LightKind::Keyboard, host);
      engine_.LoadLightSettings(LightKind::Mouse, host);
      engine_.mouse().ResetMarquee();
    }
    output.SendKeyboardLightFrame(engine_.frame(LightKind::Keyboard), none);
    output.SendMouseLightFrame(engine_.frame(LightKind::Mouse), none, 0xFF00FF00, 255);
    std::this_thread::yield();
  }
  stop = true;
  light.join();
  EXPECT_EQ(sink.sent, 600u * 3u);
}

}  // namespace
}  // namespace kavulo::test
