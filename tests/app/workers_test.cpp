// The worker threads: the light-loop tables, the listeners' reactions, and a stop that always
// ends, also while a worker is blocked in a device read or in a send to the window thread.
#include <chrono>
#include <thread>

#include "main_wnd_fixture.h"
#include "platform/core/trace.h"

namespace kavulo::test {
namespace {

using Clock = std::chrono::steady_clock;

TEST(LightTables, RowsAndThresholds) {
  EXPECT_EQ(CMainWnd::LightSpeedThreshold(LightKind::Keyboard, 0, 0), 20);
  EXPECT_EQ(CMainWnd::LightSpeedThreshold(LightKind::Keyboard, 13, 2), 7);
  EXPECT_EQ(CMainWnd::LightSpeedThreshold(LightKind::Mouse, 5, 1), 9);
  EXPECT_EQ(CMainWnd::LightSpeedThreshold(LightKind::Pad, 3, 0), 84);
  EXPECT_EQ(CMainWnd::LightSpeedThreshold(LightKind::Hub, 3, 2), 14);
  EXPECT_EQ(CMainWnd::LightSpeedThreshold(LightKind::Synchro, 0, 0), 11);
  EXPECT_EQ(CMainWnd::LightSpeedThreshold(LightKind::Mouse, 3, 0), 0);  // a row without values
  EXPECT_EQ(CMainWnd::LightSpeedThreshold(LightKind::Mouse, 0, 3), 0);  // a speed out of range
  auto row_of = [](LightKind k, int mode) {
    for (const auto& r : CMainWnd::LightModeTable(k))
      if (r.mode == mode) return r.row;
    return -2;  // no row: the custom animation plays
  };
  EXPECT_EQ(row_of(LightKind::Keyboard, 14), -2);
  EXPECT_EQ(row_of(LightKind::Keyboard, 11), 0);
  EXPECT_EQ(row_of(LightKind::Pad, 5), 0);
  EXPECT_EQ(row_of(LightKind::Mouse, 3), 2);
  EXPECT_EQ(row_of(LightKind::Headset, 4), -1);  // every tick
}

TEST_F(MainWndTest, ListenerCodesBecomeMessagesAndTimers) {
  CMainWnd& w = Open();
  log_.Clear();
  int keyboard = 0, wired = 0, receiver = 0;
  w.OnListenerCode(CMainWnd::ListenerKind::Keyboard, 0x5FF, keyboard);
  w.OnListenerCode(CMainWnd::ListenerKind::Keyboard, 0x600, keyboard);
  w.OnListenerCode(CMainWnd::ListenerKind::Keyboard, 0x700, keyboard);
  EXPECT_EQ(log_.calls(), (std::vector<std::string>{"key 255,1", "key 0,2"}));
  log_.Clear();
  for (int i = 0; i < 5; ++i) w.OnListenerCode(CMainWnd::ListenerKind::WiredMouse, 0x404, wired);
  w.OnListenerCode(CMainWnd::ListenerKind::Receiver, 0x404, receiver);
  os::PumpMessages(50);
  // The previews the window's showing asked for may come late on a loaded machine.
  std::vector<std::string> calls = log_.calls();
  std::erase_if(calls, [](const std::string& c) { return c.rfind("previews", 0) == 0; });
  EXPECT_EQ(calls, (std::vector<std::string>{"scene 0", "scene 1", "scene 2", "scene 3", "scene 0", "scene 0"}));
}

TEST_F(MainWndTest, KeyboardListenerReadsTheNotificationChannel) {
  PlugAll();
  CMainWnd& w = Open();
  auto& keyboard = *plugged_[0];
  ASSERT_TRUE(w.channel(CMainWnd::kKeyboardNotify)
                  .OpenPath(sim::FindCollectionPath(bus_, keyboard, keyboard.notification_collection())));
  log_.Clear();
  keyboard.PressKey(7);
  keyboard.ReleaseKey(7);
  RunUntil([&] { return log_.Count("key 7,2") > 0; });
  auto calls = log_.calls();
  std::vector<std::string> keys;
  for (const auto& c : calls)
    if (c.rfind("key ", 0) == 0) keys.push_back(c);
  EXPECT_EQ(keys, (std::vector<std::string>{"key 7,1", "key 7,2"}));
}

TEST_F(MainWndTest, StopEndsWorkersBlockedInReadsAndSends) {
  PlugAll();
  CMainWnd& w = Open();
  auto& keyboard = *plugged_[0];
  ASSERT_TRUE(w.channel(CMainWnd::kKeyboardNotify)
                  .OpenPath(sim::FindCollectionPath(bus_, keyboard, keyboard.notification_collection())));
  ASSERT_TRUE(w.channel(CMainWnd::kWiredMouseNotify)
                  .OpenPath(sim::FindCollectionPath(bus_, *plugged_[1], plugged_[1]->notification_collection())));
  // The keyboard listener sends to this thread, which does not pump: it stays blocked in the
  // send while the mouse listener waits in its read.
  keyboard.PressKey(3);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto start = Clock::now();
  w.StopWorkerThreads();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LT(took, 1500);
  for (int slot = 0; slot < kWorkerSlotCount; ++slot) EXPECT_FALSE(w.worker_running(slot)) << slot;
  EXPECT_EQ(log_.Count("key 3,1"), 0);
}

TEST_F(MainWndTest, TheCaptureThreadTellsItsEnd) {
  CMainWnd& w = Open();
  TraceCapture trace;
  w.StopWorkerThreads();
  EXPECT_TRUE(trace.Contains("抓取设备线程设定退出"));
}

TEST_F(MainWndTest, LightLoopStepsTheEffectOfTheMode) {
  PlugAll();
  CMainWnd& w = Open();
  auto& pad = *plugged_[3];
  ASSERT_TRUE(w.channel(CMainWnd::kPad).OpenPath(sim::FindCollectionPath(bus_, pad, pad.command_collection())));
  w.light_state(LightKind::Pad).bytes[SoftLightState::kModeByte] = 0;   // breathing, row 0
  w.light_state(LightKind::Pad).bytes[SoftLightState::kSpeedByte] = 2;  // 7 ticks
  const std::string step = "effect " + std::to_string(static_cast<int>(LightEffect::PadBreathingEffect));
  // The loops start 3 s after the threads. The window's thread does not run meanwhile: the loop
  // sends its frames itself.
  for (int i = 0; i < 1000 && (log_.Count(step) < 3 || log_.Count("frame 2") < 3); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(log_.Count(step), 3);
  EXPECT_GE(log_.Count("frame 2"), 3);
  // Marked for synchronised lighting, the pad's own loop stops stepping.
  w.channel(CMainWnd::kPad).SetSynchro(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int before = log_.Count(step);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_LE(log_.Count(step), before + 1);  // one step may have passed its check already
  // The synchronised loop notices within its idle second.
  const std::string synchro = "effect " + std::to_string(static_cast<int>(LightEffect::SynchroBreathingEffect));
  for (int i = 0; i < 3000 && log_.Count(synchro) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(log_.Count(synchro), 0);
}

// While only the effect step is left to do, the loop sleeps towards it instead of passing every
// millisecond; the per-LED runner, once it has effects, runs on every pass again.
TEST_F(MainWndTest, LightLoopSleepsBetweenStepsWhileNoLedEffectRuns) {
  RecordingPages::led_effects_ = false;
  PlugAll();
  CMainWnd& w = Open();
  auto& keyboard = *plugged_[0];
  ASSERT_TRUE(
      w.channel(CMainWnd::kKeyboard).OpenPath(sim::FindCollectionPath(bus_, keyboard, keyboard.command_collection())));
  w.light_state(LightKind::Keyboard).bytes[SoftLightState::kModeByte] = 0;   // breathing, row 0
  w.light_state(LightKind::Keyboard).bytes[SoftLightState::kSpeedByte] = 1;  // 12 passes of 5 ms
  const std::string step = "effect " + std::to_string(static_cast<int>(LightEffect::KeyboardBreathingEffect));
  const std::string query = "leds " + std::to_string(static_cast<int>(LightKind::Keyboard));
  const std::string per_led = "effect " + std::to_string(static_cast<int>(LightEffect::RunKeyboardLedEffects));
  auto wait_for = [&](const std::string& what, int count) {
    for (int i = 0; i < 1000 && log_.Count(what) < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return log_.Count(what) >= count;
  };
  // The loops start 3 s after the threads.
  ASSERT_TRUE(wait_for(step, 2));
  const int steps0 = log_.Count(step), passes0 = log_.Count(query);
  ASSERT_TRUE(wait_for(step, steps0 + 8));
  const int steps = log_.Count(step) - steps0, passes = log_.Count(query) - passes0;
  // Passing every millisecond makes 12 passes a step; sleeping in slices about 5.
  EXPECT_LT(passes, 8 * steps) << passes << " passes for " << steps << " steps";
  EXPECT_EQ(log_.Count(per_led), 0);
  // A new speed is seen within a slice; LED effects bring back the pass on every tick.
  w.light_state(LightKind::Keyboard).bytes[SoftLightState::kSpeedByte] = 2;  // 4 passes
  RecordingPages::led_effects_ = true;
  ASSERT_TRUE(wait_for(per_led, 20));
  const int fast0 = log_.Count(step);
  EXPECT_TRUE(wait_for(step, fast0 + 3));
}

// Closed, or with the lighting left to the devices, a light loop does not pass at all; it wakes
// at once when the channel opens or the lighting is taken back (no idle polling in between).
TEST_F(MainWndTest, LightLoopRestsUntilItsChannelOpensOrTheLightingComesBack) {
  PlugAll();
  CMainWnd& w = Open();
  auto& pad = *plugged_[3];
  const std::string path = sim::FindCollectionPath(bus_, pad, pad.command_collection());
  ASSERT_TRUE(w.channel(CMainWnd::kPad).OpenPath(path));
  w.light_state(LightKind::Pad).bytes[SoftLightState::kModeByte] = 1;   // static, row 1
  w.light_state(LightKind::Pad).bytes[SoftLightState::kSpeedByte] = 2;  // 7 ticks of 2 ms
  const std::string step = "effect " + std::to_string(static_cast<int>(LightEffect::PadStaticEffect));
  auto steps_within = [&](int count, int ms) {
    const int from = log_.Count(step);
    for (int i = 0; i < ms / 5 && log_.Count(step) < from + count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return log_.Count(step) >= from + count;
  };
  // The loops start 3 s after the threads.
  ASSERT_TRUE(steps_within(1, 10000));
  struct Rest {
    const char* what;
    std::function<void()> stop, resume;
  };
  const Rest rests[] = {
      {"lighting left to others", [&] { w.SetLightingControl(0); }, [&] { w.SetLightingControl(1); }},
      {"channel closed", [&] { w.channel(CMainWnd::kPad).ClosePath(); },
       [&] { ASSERT_TRUE(w.channel(CMainWnd::kPad).OpenPath(path)); }},
  };
  for (const Rest& r : rests) {
    SCOPED_TRACE(r.what);
    r.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int resting = log_.Count(step);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(log_.Count(step), resting);
    r.resume();
    // A resting loop waits without a time-out: only the wake-up brings the step (the limit is a
    // failure limit).
    EXPECT_TRUE(steps_within(1, 5000));
  }
}

// A still effect steps once and then sleeps: its frame is due again only when its settings change
// (the writer sets the change event) or as the once-a-second keep-alive.
TEST_F(MainWndTest, AStillEffectStepsOnAChangeOrForItsKeepAlive) {
  PlugAll();
  CMainWnd& w = Open();
  auto& pad = *plugged_[3];
  ASSERT_TRUE(w.channel(CMainWnd::kPad).OpenPath(sim::FindCollectionPath(bus_, pad, pad.command_collection())));
  SoftLightState& light = w.light_state(LightKind::Pad);
  light.bytes[SoftLightState::kModeByte] = 1;   // static, row 1
  light.bytes[SoftLightState::kSpeedByte] = 2;  // 7 ticks of 2 ms
  const std::string step = "effect " + std::to_string(static_cast<int>(LightEffect::PadStaticEffect));
  auto wait_for = [&](int count) {
    for (int i = 0; i < 1000 && log_.Count(step) < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return log_.Count(step) >= count;
  };
  ASSERT_TRUE(wait_for(1));  // the loops start 3 s after the threads
  // Steps of a moving effect would come every 14 ms; the still one rests (a keep-alive may fall
  // in, load can only make fewer).
  const int rested = log_.Count(step);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_LE(log_.Count(step), rested + 1);
  // A change is stepped at once; a keep-alive follows each second.
  const Clock::time_point changed = Clock::now();
  light.bytes[ProfileHeadByte::kRed] = 200;
  light.Changed();
  ASSERT_TRUE(wait_for(log_.Count(step) + 1));
  const int after_change = log_.Count(step);
  EXPECT_TRUE(wait_for(after_change + 1));
  EXPECT_GE(Clock::now() - changed, std::chrono::milliseconds(900));
}

// The window with the keyboard's and the pad's command channels open, each kind in the mode given
// at speed 2, no per-LED effects.
class LightClockTest : public MainWndTest {
 protected:
  bool OpenKeyboardAndPad(uint8_t keyboard_mode, uint8_t pad_mode) {
    RecordingPages::led_effects_ = false;
    PlugAll();
    window_ = &Open();
    auto& keyboard = *plugged_[0];
    auto& pad = *plugged_[3];
    const bool open =
        window_->channel(CMainWnd::kKeyboard)
            .OpenPath(sim::FindCollectionPath(bus_, keyboard, keyboard.command_collection())) &&
        window_->channel(CMainWnd::kPad).OpenPath(sim::FindCollectionPath(bus_, pad, pad.command_collection()));
    for (auto [kind, mode] : {std::pair{LightKind::Keyboard, keyboard_mode}, std::pair{LightKind::Pad, pad_mode}}) {
      window_->light_state(kind).bytes[SoftLightState::kModeByte] = mode;
      window_->light_state(kind).bytes[SoftLightState::kSpeedByte] = 2;
    }
    return open;
  }
  CMainWnd* window_ = nullptr;
};

// One light clock serves every kind: it wakes for frames, not for steps, and runs the steps due
// since its last wake-up in one go, so an effect that steps at every tick sends fewer frames
// than it steps (load can only make the frames fewer still).
TEST_F(LightClockTest, SendsFewerFramesThanAFastEffectSteps) {
  // Keyboard pattern sweep (row 4) at every tick of 5 ms, pad spectrum (row 4) every 7 ticks of 2 ms.
  ASSERT_TRUE(OpenKeyboardAndPad(4, 4));
  const std::string step = "effect " + std::to_string(static_cast<int>(LightEffect::KeyboardPatternSweepEffect));
  const std::string pad_step = "effect " + std::to_string(static_cast<int>(LightEffect::PadSpectrumEffect));
  // The loops start 3 s after the threads.
  for (int i = 0; i < 2000 && (log_.Count(step) < 120 || log_.Count(pad_step) < 3); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const int steps = log_.Count(step), frames = log_.Count("frame 0");
  ASSERT_GE(steps, 120);
  EXPECT_GT(frames, 0);
  EXPECT_LT(2 * frames, steps) << frames << " frames for " << steps << " steps";
  EXPECT_GT(log_.Count("frame 2"), 0);
}

// A step that pauses before it computes (the keyboard's blink) is run once its pause is over, and
// the pause holds back no other kind: the pad's frames go on meanwhile.
TEST_F(LightClockTest, AStepsPauseHoldsBackNoOtherKind) {
  // Keyboard blink (row 2: 5 ticks, then the pause), pad breathing (row 0: 7 ticks of 2 ms).
  ASSERT_TRUE(OpenKeyboardAndPad(2, 0));
  const std::string blink = "effect " + std::to_string(static_cast<int>(LightEffect::KeyboardBlinkEffect));
  Clock::time_point first{};
  for (int i = 0; i < 2000 && log_.Count(blink) < 5; ++i) {
    if (first == Clock::time_point{} && log_.Count(blink) > 0) first = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const Clock::time_point fifth = Clock::now();
  ASSERT_GE(log_.Count(blink), 5);
  // Four gaps of at least the pause each (seen at most one poll late at either end).
  EXPECT_GE(fifth - first, std::chrono::milliseconds(4 * RecordingPages::kBlinkPauseMs - 10));
  // Between the first and the last blink step, more than two pad frames a gap; a pause slept on
  // the clock would leave one.
  int blinks = 0, pad_frames = 0, pad_frames_at_last = 0;
  for (const std::string& c : log_.calls()) {
    if (c == blink && ++blinks >= 5) {
      pad_frames_at_last = pad_frames;
      break;
    }
    if (blinks > 0 && c == "frame 2") ++pad_frames;
  }
  EXPECT_GT(pad_frames_at_last, 2 * (blinks - 1)) << pad_frames_at_last << " pad frames in " << blinks - 1 << " gaps";
}

// A kind in a user light mode runs its player on every tick only while the player has something
// to play; with nothing, the kind rests like a still effect and only keeps its frame alive.
TEST_F(LightClockTest, AUserLightWithNothingToPlayRests) {
  RecordingPages::custom_animation_ = false;
  ASSERT_TRUE(OpenKeyboardAndPad(20, 1));  // a user light; the pad static
  SoftLightState& light = window_->light_state(LightKind::Keyboard);
  const std::string player = "effect " + std::to_string(static_cast<int>(LightEffect::PlayKeyboardCustomAnimation));
  auto wait_for = [&](const std::string& what, int count) {
    for (int i = 0; i < 1000 && log_.Count(what) < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return log_.Count(what) >= count;
  };
  ASSERT_TRUE(wait_for("frame 0", 1));  // the loops start 3 s after the threads
  const int frames = log_.Count("frame 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(log_.Count(player), 0);
  EXPECT_LE(log_.Count("frame 0"), frames + 1);  // a keep-alive may fall in
  // A key wakes the keyboard's turn at once, not at its keep-alive a second after the last frame.
  const int before_key = log_.Count("frame 0");
  const Clock::time_point key = Clock::now();
  os::SendMessage(window_->GetHWND(), WM_MAIN_KEY_SYNC_MSG, 7, 1);
  ASSERT_TRUE(wait_for("frame 0", before_key + 1));
  EXPECT_LT(Clock::now() - key, std::chrono::milliseconds(500));
  // Something to play: the player runs on every tick from the wake-up on.
  RecordingPages::custom_animation_ = true;
  light.Changed();
  EXPECT_TRUE(wait_for(player, 20));
}

// The update check runs once at the start and then once per recheck asked for, with nothing in
// between.
class CountingCloud : public CloudUpdateServices {
 public:
  void UpdateCheckPass(Event& recheck) override {
    recheck.ResetEvent();
    ++passes;
  }
  static inline std::atomic<int> passes{0};
};

class UpdateCheckTest : public MainWndTest {
 protected:
  std::unique_ptr<CloudUpdateServices> MakeCloud() override { return std::make_unique<CountingCloud>(); }
};

TEST_F(UpdateCheckTest, RunsAtTheStartAndOnEveryRecheckOnly) {
  CountingCloud::passes = 0;
  Open();
  auto passes_reach = [](int n) {
    for (int i = 0; i < 200 && CountingCloud::passes < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return CountingCloud::passes.load() >= n;
  };
  ASSERT_TRUE(passes_reach(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int settled = CountingCloud::passes;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(CountingCloud::passes, settled) << "no pass without a recheck";
  UpdateRecheckEvent().Set();
  EXPECT_TRUE(passes_reach(settled + 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(CountingCloud::passes, settled + 1);
}

}  // namespace
}  // namespace kavulo::test
