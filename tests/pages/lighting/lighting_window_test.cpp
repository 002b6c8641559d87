// The software lighting in the main window on the emulated bus: the light loops step the effects,
// the follow-up timers put the frames on the wire and on the previews, key presses on the
// keyboard reach the reactive effects, and a device pulled while frames stream changes nothing
// for the others.
#include <chrono>
#include <set>
#include <thread>

#include "controls/device_key_button.h"
#include "controls/register_controls.h"
#include "device/headset_audio.h"
#include "pages/lighting/lighting_pages.h"
#include "platform/outside/outside_library.h"
#include "tests/app/main_wnd_fixture.h"

namespace kavulo::test {
namespace {

constexpr int kWireWaitMs = 10000;  // a failure limit: the light loops start 3 s after the window

class LightingWindowTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    // The real key buttons, whose previews the senders set.
    DuiLib::RegisterCustomControls();
  }
  void TearDown() override {
    MainWndTest::TearDown();
    UnloadHeadsetAudioLibrary();
  }
  std::unique_ptr<DevicePageServices> MakePages() override {
    auto pages = std::make_unique<LightingPageServices>();
    pages_ = pages.get();
    return pages;
  }
  void SetLight(CMainWnd& w, LightKind kind, uint8_t mode, RgbColour c) {
    auto& b = w.light_state(kind).bytes;
    b[1] = mode;
    b[2] = 3;
    b[3] = 0;
    b[6] = c.red;
    b[7] = c.green;
    b[8] = c.blue;
    w.light_state(kind).Changed();
  }
  // The last light frame the device got, as the bytes of its one report; empty when none.
  static std::vector<uint8_t> LastFrame(const sim::EmulatedDevice& d) {
    std::vector<uint8_t> last;
    for (const sim::RecordedRequest& r : d.requests())
      if (r.command() == 18) last.assign(r.bytes.begin(), r.bytes.end());
    return last;
  }
  // The report of a light frame of `payload` at offset 0.
  static std::vector<uint8_t> FrameReport(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> r(64, 0);
    r[0] = 4;
    r[3] = 18;
    r[4] = static_cast<uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), r.begin() + 8);
    unsigned sum = 0;
    for (size_t i = 3; i < 64; ++i) sum += r[i];
    r[1] = static_cast<uint8_t>(sum);
    r[2] = static_cast<uint8_t>(sum >> 8);
    return r;
  }
  static std::vector<uint8_t> Repeat(std::vector<uint8_t> rgb, int times) {
    std::vector<uint8_t> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), rgb.begin(), rgb.end());
    return out;
  }
  DuiLib::CDeviceKeyButtonUI* KeyButton(CMainWnd& w, const char* name) {
    DuiLib::CControlUI* c = w.GetPaintManager().FindControl(name);
    return c ? static_cast<DuiLib::CDeviceKeyButtonUI*>(c->GetInterface("DeviceKeyButton")) : nullptr;
  }
  // The hub has no row of the emulated bus's fixed kinds: its light channel is opened as the
  // detection would, and its frames started.
  void OpenHub(CMainWnd& w) {
    sim::EmulatedDevice& hub = *plugged_[4];
    ASSERT_TRUE(w.channel(CMainWnd::kHub).OpenPath(sim::FindCollectionPath(bus_, hub, hub.command_collection())));
    os::SetTimer(w.GetHWND(), TIMER_MAIN_HUB_LIGHT_FOLLOWUP, 5);
  }

  LightingPageServices* pages_ = nullptr;
};

TEST_F(LightingWindowTest, EveryKindStreamsItsEffectToItsDevice) {
  PlugAll();  // keyboard, mouse, receiver, pad, hub, headset
  CMainWnd& w = Open();
  ShowDevicePages(w);
  outside::StandInLog headset_calls(kHeadsetAudioLibraryFile, "Headset");
  ASSERT_TRUE(headset_calls.available());
  OpenHub(w);
  SetLight(w, LightKind::Keyboard, 1, {200, 0, 0});
  SetLight(w, LightKind::Mouse, 3, {0, 200, 0});
  SetLight(w, LightKind::Pad, 1, {0, 0, 200});
  SetLight(w, LightKind::Hub, 1, {100, 100, 0});
  SetLight(w, LightKind::Headset, 1, {0, 100, 100});
  const std::vector<uint8_t> keyboard = FrameReport({199, 0, 0});
  const std::vector<uint8_t> mouse = FrameReport({0, 199, 0});
  const std::vector<uint8_t> pad = FrameReport(Repeat({0, 0, 199}, 8));
  const std::vector<uint8_t> hub = FrameReport(Repeat({99, 99, 0}, 12));
  auto headset_shown = [&] {
    for (const std::string& line : headset_calls.Lines())
      if (line == "HSX4Q_PWM_SetRGB_Color_ById 1 0 99 99 0") return true;
    return false;
  };
  EXPECT_TRUE(RunUntil(
      [&] {
        return LastFrame(*plugged_[0]) == keyboard && LastFrame(*plugged_[1]) == mouse &&
               LastFrame(*plugged_[3]) == pad && LastFrame(*plugged_[4]) == hub && headset_shown();
      },
      kWireWaitMs));
  EXPECT_EQ(LastFrame(*plugged_[0]), keyboard);
  EXPECT_EQ(LastFrame(*plugged_[1]), mouse);
  EXPECT_EQ(LastFrame(*plugged_[3]), pad);
  EXPECT_EQ(LastFrame(*plugged_[4]), hub);
  EXPECT_TRUE(headset_shown());
  // Every frame that went out was a well-formed report; the receiver got none.
  for (size_t d : {0u, 1u, 3u, 4u}) {
    for (const sim::RecordedRequest& r : plugged_[d]->requests()) {
      if (r.command() != 18) continue;
      EXPECT_TRUE(r.sum_ok && r.layout_ok) << d;
    }
  }
  EXPECT_TRUE(LastFrame(*plugged_[2]).empty());
  // The previews show the colours at full strength with the level (the window's thread shows
  // what the loops sent).
  DuiLib::CDeviceKeyButtonUI* key = KeyButton(w, "krevokb_key_0");
  ASSERT_NE(key, nullptr);
  DuiLib::CControlUI* mouse_led = w.GetPaintManager().FindControl("krevoms_dkey_0_0");
  ASSERT_NE(mouse_led, nullptr);
  EXPECT_TRUE(RunUntil([&] { return key->GetLightColour() == 200u && mouse_led->GetChangerColor() == 0x00C800u; }));
  EXPECT_EQ(key->GetLightColour(), 200u);
  EXPECT_EQ(key->GetLightLevel(), 255);
  // The hub's page is not shown: its buttons are left alone.
  DuiLib::CDeviceKeyButtonUI* hub_led = KeyButton(w, "krevohub_key_3");
  ASSERT_NE(hub_led, nullptr);
  EXPECT_EQ(hub_led->IsLightOn(), 0);
  EXPECT_EQ(mouse_led->GetChangerColor(), 0x00C800u);
}

TEST_F(LightingWindowTest, EffectsThatStandStillRepaintNothingOnTheShownPage) {
  PlugAll();
  CMainWnd& w = Open();
  ShowDevicePages(w);
  OpenHub(w);
  // The window active, so that its pages would be redrawn.
  os::SendMessage(w.GetHWND(), os::WM_ACTIVATE, 1, 0);
  SetLight(w, LightKind::Keyboard, 1, {200, 0, 0});
  SetLight(w, LightKind::Mouse, 3, {0, 200, 0});
  SetLight(w, LightKind::Pad, 1, {0, 0, 200});
  SetLight(w, LightKind::Hub, 1, {100, 100, 0});
  SetLight(w, LightKind::Headset, 1, {0, 100, 100});
  DuiLib::CDeviceKeyButtonUI* key = KeyButton(w, "krevokb_key_0");
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(RunUntil([&] { return key->GetLightColour() == 200u; }, kWireWaitMs));
  os::test::RunFor(100);
  const int before = w.GetPaintManager().GetInvalidateCount();
  os::test::RunFor(300);
  EXPECT_EQ(w.GetPaintManager().GetInvalidateCount(), before);
}

TEST_F(LightingWindowTest, AFrameThatDidNotChangeGoesToTheDeviceOnlyOnceASecond) {
  PlugAll();
  CMainWnd& w = Open();
  SetLight(w, LightKind::Keyboard, 1, {200, 0, 0});
  const std::vector<uint8_t> keyboard = FrameReport({199, 0, 0});
  ASSERT_TRUE(RunUntil([&] { return LastFrame(*plugged_[0]) == keyboard; }, kWireWaitMs));
  const uint64_t before = plugged_[0]->light_chunks();
  os::test::RunFor(1500);
  // The static effect steps all the while; its unchanged frame goes out at most as a keep-alive,
  // and that does go out (later than due on a loaded machine).
  const uint64_t sent = plugged_[0]->light_chunks() - before;
  EXPECT_LE(sent, 2u);
  EXPECT_TRUE(RunUntil([&] { return plugged_[0]->light_chunks() > before; }, kWireWaitMs));
  // A change goes out at once.
  SetLight(w, LightKind::Keyboard, 1, {0, 0, 200});
  EXPECT_TRUE(RunUntil([&] { return LastFrame(*plugged_[0]) == FrameReport({0, 0, 199}); }));
}

TEST_F(LightingWindowTest, KeyPressesOnTheKeyboardStartARipple) {
  PlugAll();
  CMainWnd& w = Open();
  ShowDevicePages(w);
  auto& keyboard = *plugged_[0];
  // The key map reader's index: key 52 sits at key-map position 60.
  std::vector<int> index(126, LightingEngine::kNoKeyPosition);
  index[52] = 60;
  pages_->Lighting().engine().SetKeyboardKeyMapIndex(index);
  SetLight(w, LightKind::Keyboard, 3, {0, 0, 255});
  ASSERT_TRUE(RunUntil([&] { return w.channel(CMainWnd::kKeyboardNotify).IsOpen(); }));
  keyboard.PressKey(60);
  const KeyboardEffectState& state = pages_->Lighting().engine().keyboard().state();
  EXPECT_TRUE(RunUntil([&] { return state.key_event_state[52] == 1; }));
  // The ripple lights the key and then its neighbours on the preview.
  DuiLib::CDeviceKeyButtonUI* key = KeyButton(w, "krevokb_key_52");
  DuiLib::CDeviceKeyButtonUI* beside = KeyButton(w, "krevokb_key_53");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(beside, nullptr);
  EXPECT_TRUE(RunUntil([&] { return key->GetLightLevel() > 0 && key->GetLightColour() == 255u << 8; }, kWireWaitMs));
  EXPECT_TRUE(RunUntil([&] { return beside->GetLightLevel() > 0; }, kWireWaitMs));
  keyboard.ReleaseKey(60);
  EXPECT_TRUE(RunUntil([&] { return state.key_event_state[52] == 2; }));
}

TEST_F(LightingWindowTest, ADevicePulledWhileFramesStreamLeavesTheOthersStreaming) {
  PlugAll();
  CMainWnd& w = Open();
  SetLight(w, LightKind::Keyboard, 7, {0, 0, 0});  // the spectrum: a new colour every step
  SetLight(w, LightKind::Pad, 4, {0, 0, 0});
  // The distinct frames the keyboard got.
  auto keyboard_frames = [&] {
    std::set<std::vector<uint8_t>> frames;
    for (const sim::RecordedRequest& r : plugged_[0]->requests())
      if (r.command() == 18) frames.emplace(r.bytes.begin(), r.bytes.end());
    return frames.size();
  };
  ASSERT_TRUE(RunUntil([&] { return keyboard_frames() >= 2 && !LastFrame(*plugged_[3]).empty(); }, kWireWaitMs));
  // The pad goes away while it takes its next request, a frame.
  plugged_[3]->InjectFault(sim::FaultKind::kUnplug, 1);
  const size_t before = keyboard_frames();
  // The window keeps answering and the keyboard keeps getting new frames.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(RunUntil([&] { return keyboard_frames() > before + 5; }, kWireWaitMs));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(RunUntil([&] { return !w.channel(CMainWnd::kPad).IsOpen(); }, kWireWaitMs));
  EXPECT_EQ(plugged_[3]->requests().back().command(), 18);
}

}  // namespace
}  // namespace kavulo::test
