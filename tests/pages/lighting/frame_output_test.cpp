// The frame senders: the bytes each kind's frame carries, the previews they update, and how a
// device that does not take a frame is given time without the window's thread waiting.
#include <memory>
#include <vector>

#include "controls/device_key_button.h"
#include "device/light_frames.h"
#include "platform/core/trace.h"
#include "tests/pages/lighting/lighting_fixture.h"

namespace kavulo::test {
namespace {

struct SentFrame {
  LightKind kind;
  std::vector<uint8_t> bytes;
};

class RecordingSink : public LightFrameSink {
 public:
  bool IsOpen(LightKind kind) override { return open[static_cast<size_t>(kind)]; }
  int SendFrame(LightKind kind, std::span<const uint8_t> bytes) override {
    frames.push_back({kind, {bytes.begin(), bytes.end()}});
    return result;
  }
  void SetHeadsetColour(LightFrameSlot colour) override { headset.push_back(colour); }
  std::array<bool, kLightKindCount> open{true, true, true, true, true, true};
  int result = 1;
  std::vector<SentFrame> frames;
  std::vector<LightFrameSlot> headset;
};

// Owns preview controls; `hidden` ones are made invisible.
class Previews {
 public:
  DuiLib::CControlUI* KeyButton(bool visible = true) {
    auto* b = new DuiLib::CDeviceKeyButtonUI;
    return Keep(b, visible);
  }
  DuiLib::CControlUI* Changer(bool visible = true) { return Keep(new DuiLib::CControlUI, visible); }

 private:
  DuiLib::CControlUI* Keep(DuiLib::CControlUI* c, bool visible) {
    c->SetVisible(visible);
    owned_.emplace_back(c);
    return c;
  }
  std::vector<std::unique_ptr<DuiLib::CControlUI>> owned_;
};

DuiLib::CDeviceKeyButtonUI* AsKey(DuiLib::CControlUI* c) {
  return static_cast<DuiLib::CDeviceKeyButtonUI*>(c->GetInterface("DeviceKeyButton"));
}

class FrameOutputTest : public LightingTest {
 protected:
  RecordingSink sink_;
  LightFrameOutput out_{sink_};
  Previews controls_;
  LightPreviews previews_;
};

TEST_F(FrameOutputTest, KeyboardFrameCarriesSlotZeroWhereTheKeysWithoutAnLedLand) {
  LightFrameView f = engine_.frame(LightKind::Keyboard);
  f.Fill({200, 100, 50}, 128);
  f.Set(0, {8, 8, 8}, 255);
  f.Set(106, {255, 255, 255}, 255);  // the last key without an LED of its own
  std::vector<DuiLib::CControlUI*> keys(kKeyboardLedCount, nullptr);
  keys[0] = controls_.KeyButton();
  keys[1] = controls_.KeyButton(false);
  previews_.keyboard = keys;
  EXPECT_EQ(out_.SendKeyboardLightFrame(f, previews_), 1);
  ASSERT_EQ(sink_.frames.size(), 1u);
  EXPECT_EQ(sink_.frames[0].bytes, (std::vector<uint8_t>{254, 254, 254}));
  EXPECT_EQ(AsKey(keys[0])->GetLightColour(), 8u | 8u << 8 | 8u << 16);
  EXPECT_EQ(AsKey(keys[0])->GetLightLevel(), 255);
  EXPECT_EQ(AsKey(keys[0])->IsLightOn(), 1);
  EXPECT_EQ(AsKey(keys[1])->IsLightOn(), 0);  // hidden: left alone
  // The whole buffer, as built: key 0 in slot 1, key 117 in slot 130.
  auto snapshot = f.Snapshot<kKeyboardLedCount>();
  snapshot[117] = {2, 4, 6, 128};
  const KeyboardLightFrame whole = BuildKeyboardLightFrame(snapshot);
  EXPECT_EQ(whole.slots[1], (LightFrameSlot{7, 7, 7}));
  EXPECT_EQ(whole.slots[130], (LightFrameSlot{1, 2, 3}));
  EXPECT_EQ(whole.slots[14], LightFrameSlot{});  // no key writes it
}

TEST_F(FrameOutputTest, KeyButtonPreviewPacksRedBlueGreen) {
  DuiLib::CControlUI* c = controls_.KeyButton();
  ShowKeyButtonLed(c, {0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(AsKey(c)->GetLightColour(), 0x223311u);
  EXPECT_EQ(AsKey(c)->GetLightLevel(), 0x44);
  DuiLib::CControlUI* plain = controls_.Changer();
  ShowKeyButtonLed(plain, {1, 2, 3, 4});  // not a key button: nothing happens
  ShowChangerLed(plain, {0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(plain->GetChangerColor(), 0x112233u);
  EXPECT_EQ(plain->GetChangerAlpha(), 0x44);
}

TEST_F(FrameOutputTest, MouseShowsTheCardColourOnLed19AndSendsSlotZero) {
  LightFrameView f = engine_.frame(LightKind::Mouse);
  f.Fill({100, 0, 0}, 255);
  std::vector<DuiLib::CControlUI*> leds(kMouseLedCount, nullptr), second(8, nullptr);
  leds[19] = controls_.Changer();
  second[0] = controls_.Changer(false);  // the second row is shown without the visibility test
  previews_.mouse = leds;
  previews_.mouse_second_row = second;
  EXPECT_EQ(out_.SendMouseLightFrame(f, previews_, 0xFF102030, 175), 1);
  EXPECT_EQ(f.Get(19), (LedColour{0x10, 0x20, 0x30, 175}));
  EXPECT_EQ(leds[19]->GetChangerColor(), 0x102030u);
  EXPECT_EQ(leds[19]->GetChangerAlpha(), 175);
  EXPECT_EQ(second[0]->GetChangerColor(), 0x640000u);
  ASSERT_EQ(sink_.frames.size(), 1u);
  EXPECT_EQ(sink_.frames[0].bytes, (std::vector<uint8_t>{99, 0, 0}));
  // Seen only through the receiver: the preview moves, nothing is sent.
  sink_.open[static_cast<size_t>(LightKind::Mouse)] = false;
  f.Set(0, {0, 200, 0}, 255);
  EXPECT_EQ(out_.SendMouseLightFrame(f, previews_, 0xFF102030, 175), 0);
  EXPECT_EQ(sink_.frames.size(), 1u);
  EXPECT_EQ(second[0]->GetChangerColor(), 0x00C800u);
}

TEST_F(FrameOutputTest, MouseFrameSlots) {
  std::array<LedColour, 26> leds{};
  for (size_t i = 0; i < leds.size(); ++i) leds[i] = {static_cast<uint8_t>(i), 0, 0, 255};
  const MouseLightFrame f = BuildMouseLightFrame(leds);
  EXPECT_EQ(f.slots[11].red, 10);  // 11 × 255 / 256
  EXPECT_EQ(f.slots[12].red, 0);   // no LED there
  EXPECT_EQ(f.slots[13].red, 12);  // LEDs 12 and 13 share it: 13 wins
  EXPECT_EQ(f.slots[23].red, 22);
  EXPECT_EQ(f.slots[24], LightFrameSlot{});  // LEDs 24 and 25 have no slot
}

TEST_F(FrameOutputTest, PadSendsItsFirstEightLedsAndSkipsMissingPreviews) {
  LightFrameView f = engine_.frame(LightKind::Pad);
  for (size_t i = 0; i < f.size(); ++i) f.Set(i, {static_cast<uint8_t>(10 * i), 0, 0}, 255);
  std::vector<DuiLib::CControlUI*> rows(32, nullptr);
  rows[3] = controls_.Changer();       // row 0, LED 3
  rows[8 + 3] = controls_.Changer();   // row 1, LED 3
  rows[24 + 7] = controls_.Changer();  // row 3, LED 7
  previews_.pad_rows = rows;
  EXPECT_EQ(out_.SendPadLightFrame(f, previews_), 1);
  ASSERT_EQ(sink_.frames.size(), 1u);
  ASSERT_EQ(sink_.frames[0].bytes.size(), 24u);
  EXPECT_EQ(sink_.frames[0].bytes[3 * 7], 69);  // LED 7: 70 × 255 / 256
  EXPECT_EQ(rows[3]->GetChangerColor(), 0x1E0000u);
  EXPECT_EQ(rows[11]->GetChangerColor(), 0x1E0000u);
  EXPECT_EQ(rows[31]->GetChangerColor(), 0x460000u);
}

TEST_F(FrameOutputTest, HubSendsTwelveLeds) {
  LightFrameView f = engine_.frame(LightKind::Hub);
  f.Fill({0, 0, 255}, 128);
  f.Set(11, {255, 0, 0}, 255);
  std::vector<DuiLib::CControlUI*> hub(12, nullptr);
  hub[11] = controls_.KeyButton();
  previews_.hub = hub;
  EXPECT_EQ(out_.SendHubLightFrame(f, previews_), 1);
  ASSERT_EQ(sink_.frames.size(), 1u);
  const std::vector<uint8_t>& b = sink_.frames[0].bytes;
  ASSERT_EQ(b.size(), 36u);
  EXPECT_EQ((std::vector<uint8_t>(b.begin(), b.begin() + 3)), (std::vector<uint8_t>{0, 0, 127}));
  EXPECT_EQ((std::vector<uint8_t>(b.end() - 3, b.end())), (std::vector<uint8_t>{254, 0, 0}));
  EXPECT_EQ(AsKey(hub[11])->GetLightColour(), 0xFFu);
}

TEST_F(FrameOutputTest, HeadsetColourGoesToTheLibraryWhenItChangesAndOnceASecond) {
  LightFrameView f = engine_.frame(LightKind::Headset);
  std::vector<DuiLib::CControlUI*> hs{controls_.Changer()};
  previews_.headset = hs;
  f.Set(0, {255, 128, 0}, 128);
  out_.SendHeadsetLightFrame(f, previews_);
  out_.SendHeadsetLightFrame(f, previews_);
  ASSERT_EQ(sink_.headset.size(), 1u);
  EXPECT_EQ(sink_.headset[0], (LightFrameSlot{127, 64, 0}));
  clock_.Advance(999);
  out_.SendHeadsetLightFrame(f, previews_);
  EXPECT_EQ(sink_.headset.size(), 1u);
  clock_.Advance(1);
  out_.SendHeadsetLightFrame(f, previews_);  // the keep-alive
  EXPECT_EQ(sink_.headset.size(), 2u);
  f.Set(0, {0, 0, 255}, 255);
  out_.SendHeadsetLightFrame(f, previews_);
  EXPECT_EQ(sink_.headset.size(), 3u);
  // A closed light channel: only the preview.
  sink_.open[static_cast<size_t>(LightKind::Headset)] = false;
  f.Set(0, {0, 255, 0}, 255);
  out_.SendHeadsetLightFrame(f, previews_);
  EXPECT_EQ(sink_.headset.size(), 3u);
  EXPECT_EQ(hs[0]->GetChangerColor(), 0x00FF00u);
}

// A frame the device did not take: the kind's frames wait instead of the window's thread.
TEST_F(FrameOutputTest, AFailedFrameHoldsTheKindsFramesBack) {
  LightFrameView kb = engine_.frame(LightKind::Keyboard), ms = engine_.frame(LightKind::Mouse);
  sink_.result = -102;
  TraceCapture trace;
  EXPECT_EQ(out_.SendKeyboardLightFrame(kb, previews_), -102);
  EXPECT_EQ(out_.SendMouseLightFrame(ms, previews_, 0, 30), -102);
  EXPECT_TRUE(trace.Contains("鼠标灯光通讯失败————-102"));
  sink_.result = 1;
  clock_.Advance(19);
  EXPECT_EQ(out_.SendKeyboardLightFrame(kb, previews_), 0);
  EXPECT_EQ(out_.SendMouseLightFrame(ms, previews_, 0, 30), 0);
  EXPECT_EQ(sink_.frames.size(), 2u);
  clock_.Advance(1);  // the mouse waits 20 ms
  EXPECT_EQ(out_.SendMouseLightFrame(ms, previews_, 0, 30), 1);
  clock_.Advance(179);
  EXPECT_EQ(out_.SendKeyboardLightFrame(kb, previews_), 0);
  clock_.Advance(1);  // the keyboard 200 ms
  EXPECT_EQ(out_.SendKeyboardLightFrame(kb, previews_), 1);
  EXPECT_EQ(sink_.frames.size(), 4u);
}

}  // namespace
}  // namespace kavulo::test
