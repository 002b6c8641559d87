// The device base control against emulated devices: LED lists, page binding, the frame, the
// generic effects, the timer contract and the thread protocol.
#include "device/usb_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/light_tables.h"
#include "platform/core/clock.h"
#include "platform/hid/sim_bus.h"
#include "sim/sim_devices.h"
#include "tests/device/device_object_fixture.h"

namespace kavulo {
namespace {

using test::OwnerHost;

// The base with its protected state in reach.
class TestDevice : public CZolvarisUSBDevice {
 public:
  using CZolvarisUSBDevice::AppendSpeedRows;
  using CZolvarisUSBDevice::CZolvarisUSBDevice;
  using CZolvarisUSBDevice::FindPageControl;
  using CZolvarisUSBDevice::led_effects_;
  using CZolvarisUSBDevice::light_settings_;
  using CZolvarisUSBDevice::ReadPowerStatusToOwner;
  using CZolvarisUSBDevice::SetLightThreadSleeps;
  using CZolvarisUSBDevice::SetThreadBodies;
  using CZolvarisUSBDevice::StepDue;
  using CZolvarisUSBDevice::WakeLightThread;
  void SetLed(int i, uint8_t r, uint8_t g, uint8_t b, uint8_t l) { CZolvarisUSBDevice::SetLed(i, r, g, b, l); }
  ~TestDevice() override {
    StopLightThread();
    StopSyncThread();
  }
};

struct SimDevice {
  explicit SimDevice(const std::string& model) : device(sim::MakeEmulatedDevice(model)) {
    EXPECT_TRUE(bus.Plug(device));
    command_path = sim::FindCollectionPath(bus, *device, device->command_collection());
    notify_path = sim::FindCollectionPath(bus, *device, device->notification_collection());
  }
  hid::SimBus bus;
  std::shared_ptr<sim::EmulatedDevice> device;
  std::string command_path, notify_path;
};

TEST(UsbDeviceTest, ConstructedState) {
  TestDevice d;
  EXPECT_STREQ(d.GetClass(), "ZolvarisUSBDevice");
  EXPECT_EQ(d.GetPageIndex(), -1);
  EXPECT_TRUE(d.AreLightsOn());
  EXPECT_TRUE(d.GetRedrawPanel());
  EXPECT_EQ(d.GetIndicatorColour(), 0xFF0099FFu);
  EXPECT_EQ(d.GetDeviceType(), 0);
  EXPECT_EQ(d.GetLightSettings(), LightSettings{});
  EXPECT_EQ(d.GetConfigBlock().bytes, DeviceConfigBlock{}.bytes);
  EXPECT_FALSE(d.IsConnected());
}

TEST(UsbDeviceTest, LedCountAlwaysClearsAndIndicesAreChecked) {
  TestDevice d;
  d.SetLedCount(4);
  d.SetLedColour(2, 0x11223344);
  d.led_override_colours()[1] = 7;
  d.led_effects_[3].enabled = 1;
  EXPECT_EQ(d.GetLedColour(2), 0x11223344u);
  for (int bad : {-1, 4, 1000}) {
    d.SetLedColour(bad, 0xFFFFFFFF);
    EXPECT_EQ(d.GetLedColour(bad), 0u) << bad;
  }
  d.SetLedCount(4);  // the same count still clears
  EXPECT_EQ(d.GetLedColour(2), 0u);
  EXPECT_EQ(d.led_override_colours()[1], 0u);
  EXPECT_EQ(d.led_effects_[3].enabled, 0);
  d.SetLedCount(2);
  EXPECT_EQ(d.led_buffer().size(), 2u);
  EXPECT_EQ(d.led_override_colours().size(), 2u);
}

TEST(UsbDeviceTest, IdentityGivesTypeAndSubType) {
  TestDevice d;
  DeviceIdentity id;
  id.device_type = DeviceTypeReceiverMouse;
  id.sub_type = 254;
  d.SetTypeAndSubType(2, 0);
  d.SetIdentity(id);
  EXPECT_EQ(d.GetDeviceType(), 6);
  EXPECT_EQ(d.GetSubType(), 254);
}

// A page: a select panel with key buttons, as the layouts give it.
DuiLib::CDeviceKeyButtonUI* AddButton(DuiLib::CContainerUI* parent, const char* name, const char* user_data) {
  auto* b = new DuiLib::CDeviceKeyButtonUI;
  b->SetName(name);
  if (user_data) b->SetUserData(user_data);
  parent->Add(b);
  return b;
}

class ForeignKeyButton : public DuiLib::CButtonUI {
 public:
  const char* GetClass() const override { return "DeviceKeyButton"; }
};

TEST(UsbDeviceTest, BindingTakesButtonsByNameAndUserDataWithinRange) {
  TestDevice d;
  d.SetName("keyboard.xml");
  d.SetKeyCount(5);
  d.SetLedCount(3);
  d.Add(new DuiLib::CButtonUI);  // not a panel
  auto* panel = new DuiLib::CSelectPanelUI;
  d.Add(panel);
  auto* k0 = AddButton(panel, "key_0", "light_2");
  auto* k4 = AddButton(panel, "KEY_4", nullptr);
  AddButton(panel, "key_5", nullptr);      // 5 is out of range
  AddButton(panel, "key", "light_9");      // no index, LED out of range
  AddButton(panel, "key_-1", "light_-3");  // negative indices
  auto* l1 = AddButton(panel, "x_1", "Light_1");
  // Another control that only calls itself a key button is left alone (it was cast and written to).
  auto* other = new ForeignKeyButton;
  other->SetName("key_3");
  panel->Add(other);
  d.BindPageControls();
  EXPECT_EQ(d.GetSelectPanel(), panel);
  EXPECT_EQ(d.GetKeyButton(0), k0);
  EXPECT_EQ(d.GetKeyButton(4), k4);
  for (int i : {1, 2, 3, 5, -1}) EXPECT_EQ(d.GetKeyButton(i), nullptr) << i;
  EXPECT_EQ(d.GetLedButton(2), k0);
  EXPECT_EQ(d.GetLedButton(1), l1);
  EXPECT_EQ(d.GetLedButton(0), nullptr);
  EXPECT_EQ(k0->GetLightColour(), 0xFFFFFFu);
  EXPECT_EQ(k0->GetLightLevel(), 255);
  EXPECT_EQ(k0->IsLightOn(), 1);
  EXPECT_EQ(k4->IsLightOn(), 0);
}

TEST(UsbDeviceTest, APageControlFoundOrFoundMissingIsKeptUntilThePageIsBoundAgain) {
  TestDevice d;
  d.SetName("mouse.xml");
  auto* box = new DuiLib::CHorizontalLayoutUI;
  d.Add(box);
  auto* speed = new DuiLib::CLabelUI;
  speed->SetName("speed");
  box->Add(speed);
  d.BindPageControls();
  EXPECT_EQ(d.FindPageControl("speed"), speed);
  EXPECT_EQ(d.FindPageControl("later"), nullptr);
  auto* later = new DuiLib::CLabelUI;
  later->SetName("later");
  box->Add(later);
  EXPECT_EQ(d.FindPageControl("later"), nullptr) << "kept since the binding";
  d.BindPageControls();
  EXPECT_EQ(d.FindPageControl("later"), later);
  EXPECT_EQ(d.FindPageControl("speed"), speed);
}

TEST(UsbDeviceTest, UnnamedPageClearsCounts) {
  TestDevice d;
  d.SetKeyCount(5);
  d.SetLedCount(3);
  d.BindPageControls();
  EXPECT_EQ(d.GetKeyCount(), 0);
  EXPECT_EQ(d.GetLedCount(), 0);
  EXPECT_TRUE(d.led_buffer().empty());
}

TEST(UsbDeviceTest, FrameScalesLevelsAndChunksByTheChannel) {
  SimDevice s("pad");
  TestDevice d(&s.bus);
  ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
  d.SetLedCount(26);
  d.SetLed(0, 255, 255, 255, 255);
  d.SetLed(1, 200, 100, 50, 0);
  d.SetLed(2, 255, 128, 1, 128);
  d.SendLightFrame();
  std::vector<uint8_t> frame = s.device->light_frame();
  ASSERT_GE(frame.size(), 78u);
  EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 9),
            (std::vector<uint8_t>{254, 254, 254, 0, 0, 0, 127, 64, 0}));
  std::vector<uint8_t> chunks;
  for (const auto& r : s.device->requests())
    if (r.command() == 18) chunks.push_back(r.length());
  EXPECT_EQ(chunks, (std::vector<uint8_t>{56, 22}));
}

// The frame holds 170 slots: LEDs beyond them are dropped whole, never in part.
TEST(UsbDeviceTest, AFrameCarriesWholeSlotsOnly) {
  for (int leds : {169, 170, 171, 200}) {
    SCOPED_TRACE(leds);
    SimDevice s("pad");
    TestDevice d(&s.bus);
    ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
    d.SetLedCount(leds);
    for (int i = 0; i < leds; ++i) d.SetLed(i, 255, 255, 255, 255);
    d.SendLightFrame();
    size_t sent = 0;
    for (const auto& r : s.device->requests())
      if (r.command() == 18) sent += r.length();
    EXPECT_EQ(sent, 3u * static_cast<size_t>(std::min(leds, 170)));
  }
}

TEST(UsbDeviceTest, NothingIsSentWhenOffOrOnTheSlowLink) {
  SimDevice s("pad");
  TestDevice d(&s.bus);
  ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
  d.SetLedCount(15);
  d.SetLightsOn(0);
  d.SendLightFrame();
  EXPECT_EQ(s.device->light_chunks(), 0u);
  d.SetLightsOn(1);
  d.command_channel().SetTimeoutMode(HidCommandChannel::SlowLinkMode);
  d.SendLightFrame();
  EXPECT_EQ(s.device->light_chunks(), 0u);
  d.command_channel().SetTimeoutMode(HidCommandChannel::NormalMode);
  d.SendLightFrame();
  EXPECT_GT(s.device->light_chunks(), 0u);
  for (uint8_t c : s.device->commands()) EXPECT_EQ(c, 18) << "a pad or mouse takes no Prepare";
}

TEST(UsbDeviceTest, FailedFramesAreDroppedForAWhileNotWaitedFor) {
  ManualClock clock{LocalTime{}, 10000};
  SetClock(&clock);
  SimDevice s("pad");
  TestDevice d(&s.bus);
  ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
  d.SetLedCount(15);
  s.device->InjectFault(sim::FaultKind::kStatusFF, 1);
  auto frames = [&] { return s.device->light_chunks(); };
  d.SendLightFrame();  // refused
  const uint64_t after_first = frames();
  d.SendLightFrame();  // within 200 ms: dropped without a word to the device
  EXPECT_EQ(frames(), after_first);
  clock.Advance(200);
  s.device->InjectFault(sim::FaultKind::kStatusFF, 1);
  d.SendLightFrame();  // refused again: the pause doubles
  const uint64_t after_second = frames();
  clock.Advance(399);
  d.SendLightFrame();
  EXPECT_EQ(frames(), after_second);
  clock.Advance(1);
  d.SendLightFrame();  // taken: frames flow every tick again
  clock.Advance(1);
  d.SetLed(0, 1, 2, 3, 255);
  d.SendLightFrame();  // the next tick's frame is taken as well
  EXPECT_EQ(frames(), after_second + 2);
  SetClock(nullptr);
}

TEST(UsbDeviceTest, OverridesApplyOnlyOutsideSynchronisedLighting) {
  SimDevice s("pad");
  TestDevice d(&s.bus);
  ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
  d.SetLedCount(2);
  auto* button = new DuiLib::CDeviceKeyButtonUI;
  d.SetName("pad.xml");
  auto* panel = new DuiLib::CSelectPanelUI;
  d.Add(panel);
  button->SetUserData("light_1");
  panel->Add(button);
  d.BindPageControls();
  d.led_effects_[1].enabled = 1;
  d.led_override_colours()[1] = LedColour{10, 20, 30, 255}.Packed();
  d.command_channel().SetSynchro(true);
  d.SendLightFrame();
  EXPECT_EQ(d.GetLedColour(1), 0u);
  d.command_channel().SetSynchro(false);
  d.SendLightFrame();
  EXPECT_EQ(d.GetLedColour(1), (LedColour{10, 20, 30, 255}.Packed()));
  // The button shows red | blue << 8 | green << 16 at the LED's level.
  EXPECT_EQ(button->GetLightColour(), 10u | 30u << 8 | 20u << 16);
  EXPECT_EQ(button->GetLightLevel(), 255);
}

struct PowerRow : IDevicePowerIndicator {
  void ShowPowerLayout(bool show) override { shown.push_back(show); }
  void SetPowerStatus(const PowerStatus& status) override { statuses.push_back(status); }
  std::vector<bool> shown;
  std::vector<PowerStatus> statuses;
};

TEST(UsbDeviceTest, PowerGoesToTheRowAndTheOwner) {
  SimDevice s("mouse");
  test::RecordingWindow window;
  TestDevice d(&s.bus, RecordKind::kMouse);
  PowerRow row;
  d.SetShowPower(1);
  d.SetPowerIndicator(&row);
  d.SetShowPower(0);
  EXPECT_EQ(row.shown, (std::vector<bool>{true, false}));
  d.SetOwnerWindow(window.hwnd);
  EXPECT_NE(d.ReadPowerStatusToOwner(), kDeviceOk) << "closed: nothing read";
  EXPECT_TRUE(row.statuses.empty());
  ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
  s.device->set_power_status({80, 2, 0, 1, 5, 0});
  EXPECT_EQ(d.ReadPowerStatusToOwner(), kDeviceOk);
  ASSERT_EQ(row.statuses.size(), 1u);
  EXPECT_EQ(row.statuses[0].battery_percent(), 80);
  EXPECT_EQ(row.statuses[0].wireless(), 0) << "a cabled device is never wireless";
  EXPECT_EQ(window.messages, (std::vector<test::OwnerMessage>{{WM_DEVICE_POWER_READ, 5, 0}}));
}

TEST(UsbDeviceTest, KeyboardLightsOnSendsPrepareEveryTime) {
  SimDevice s("keyboard");
  TestDevice d(&s.bus);
  ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
  d.SetTypeAndSubType(DeviceTypeMouse, 0);
  d.SetLightsOn(1);
  EXPECT_TRUE(s.device->commands().empty());
  d.SetTypeAndSubType(DeviceTypeKeyboard, 0);
  d.SetLightsOn(1);
  d.SetLightsOn(1);
  d.SetLightsOn(0);
  EXPECT_EQ(s.device->commands(), (std::vector<uint8_t>{28, 28}));
}

class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock);
    d.SetLedCount(3);
    d.AppendSpeedRows(LightSpeedTable::Pad());
  }
  void TearDown() override { SetClock(nullptr); }
  LedColour Led(int i) { return LedColour::FromPacked(d.GetLedColour(i)); }
  ManualClock clock{LocalTime{}, 100000};
  TestDevice d;
};

TEST_F(EffectTest, BreathingWithColourCycleWalksTheWheelBy16) {
  d.light_settings_.colour_cycle = 1;
  d.light_settings_.direction = 1;
  d.light_settings_.brightness = 3;
  std::vector<int> wheel;
  for (int breath = 0; breath < 14; ++breath) {
    for (int i = 0; i < 64; ++i) d.BreathingEffect();
    wheel.push_back(d.light_settings_.wheel_position);
  }
  EXPECT_EQ(wheel, (std::vector<int>{16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 0, 16}));
  EXPECT_EQ(Led(2).level, BreathingCurve()[0]);
}

TEST(UsbDeviceEffects, BlinkPeriodFollowsTheDeviceType) {
  ManualClock clock{LocalTime{}, 100000};
  SetClock(&clock);
  struct Case {
    int type;
    uint64_t period;
  };
  // Rows 0, 1, 2 pace 1, 2 and 3 ticks: a keyboard and a pad take row 2, a mouse row 1, a mouse
  // behind the receiver and any other type row 0; one tick is 200 ms.
  for (const Case& c : {Case{1, 600}, Case{3, 600}, Case{2, 400}, Case{6, 200}, Case{0, 200}}) {
    TestDevice d;
    d.SetLedCount(2);
    const LightSpeedRow rows[] = {LightSpeedRow{1}, LightSpeedRow{2}, LightSpeedRow{3}};
    d.AppendSpeedRows(rows);
    d.SetTypeAndSubType(c.type, 0);
    d.light_settings_.red = 9;
    d.light_settings_.brightness = 3;
    d.BlinkEffect();
    EXPECT_EQ(d.blink_phase(), 1);
    EXPECT_EQ(LedColour::FromPacked(d.GetLedColour(1)), (LedColour{9, 0, 0, 255}));
    clock.Advance(static_cast<int>(c.period) - 1);
    d.BlinkEffect();
    EXPECT_EQ(d.blink_phase(), 1) << "type " << c.type;
    clock.Advance(1);
    d.BlinkEffect();
    EXPECT_EQ(d.blink_phase(), 0) << "type " << c.type;
    EXPECT_EQ(d.GetLedColour(1), 0u);
  }
  SetClock(nullptr);
}

TEST_F(EffectTest, SpectrumAndStaticFillEveryLed) {
  d.light_settings_.brightness = 1;
  d.light_settings_.direction = 0;
  d.SpectrumEffect();
  EXPECT_EQ(d.effect_position(), 189);
  const RgbColour c = ColourWheel()[189];
  EXPECT_EQ(Led(0), (LedColour{c.red, c.green, c.blue, 100}));
  d.light_settings_.red = 1;
  d.light_settings_.green = 2;
  d.light_settings_.blue = 3;
  d.StaticEffect();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Led(i), (LedColour{1, 2, 3, 100}));
  d.LightsOffEffect();
  EXPECT_EQ(d.GetLedColour(1), 0u);
}

TEST_F(EffectTest, KeyLevelsAndMarqueeStayInTheirBytes) {
  d.set_effect_byte(252, 1);
  d.set_effect_byte(260, 1);
  d.MarkPressedKeys();
  EXPECT_EQ(d.effect_byte(0), 255);
  EXPECT_EQ(d.effect_byte(8), 255);
  EXPECT_EQ(d.effect_byte(1), 0);
  d.DecayKeyLevel(0, 0);
  EXPECT_EQ(d.effect_byte(0), 215);
  d.DecayKeyLevel(-1, 0);   // ignored
  d.DecayKeyLevel(300, 0);  // ignored
  d.RotateMarquee(1, 8);
  EXPECT_EQ(d.effect_byte(253), 1);
  EXPECT_EQ(d.effect_byte(252), 0);  // the run's last byte came to the front
  EXPECT_EQ(d.effect_byte(260), 1);  // beyond the run of 8
  d.ClearEffectBuffers();
  for (int i : {0, 8, 252, 253, 274}) EXPECT_EQ(d.effect_byte(i), 0) << i;
}

// ---- timers ----

TEST(UsbDeviceTimers, ContractArmsAndReArmsAsConnected) {
  SimDevice s("pad");
  OwnerHost host;
  TestDevice d(&s.bus);
  d.SetOwnerControl(host.owner);
  host.owner->device = &d;
  d.StartDeviceTimers();
  EXPECT_TRUE(host.Armed(TIMER_OPTION_START));
  // Not connected, no power row, no driver mode: only the frame timer, once.
  EXPECT_TRUE(d.OnOwnerTimer(TIMER_OPTION_START));
  EXPECT_FALSE(host.Armed(TIMER_OPTION_START));
  EXPECT_TRUE(host.Armed(TIMER_OPTION_FRAME));
  EXPECT_FALSE(host.Armed(TIMER_OPTION_SLOW_POLL));
  EXPECT_FALSE(host.Armed(TIMER_OPTION_FAST_POLL));
  d.OnOwnerTimer(TIMER_OPTION_FRAME);
  EXPECT_FALSE(host.Armed(TIMER_OPTION_FRAME)) << "no re-arming while the channel is closed";
  // Connected with the power row shown and in driver mode.
  ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
  d.SetShowPower(1);
  d.SetDriverMode(1);
  d.OnOwnerTimer(TIMER_OPTION_START);
  EXPECT_TRUE(host.Armed(TIMER_OPTION_FRAME));
  EXPECT_TRUE(host.Armed(TIMER_OPTION_SLOW_POLL));
  EXPECT_TRUE(host.Armed(TIMER_OPTION_FAST_POLL));
  d.OnOwnerTimer(TIMER_OPTION_FRAME);
  EXPECT_TRUE(host.Armed(TIMER_OPTION_FRAME));
  d.OnOwnerTimer(TIMER_OPTION_SLOW_POLL);
  EXPECT_TRUE(host.Armed(TIMER_OPTION_SLOW_POLL));
  d.command_channel().ClosePath();
  d.OnOwnerTimer(TIMER_OPTION_SLOW_POLL);
  d.OnOwnerTimer(TIMER_OPTION_FAST_POLL);
  EXPECT_FALSE(host.Armed(TIMER_OPTION_SLOW_POLL));
  EXPECT_FALSE(host.Armed(TIMER_OPTION_FAST_POLL));
  EXPECT_FALSE(d.OnOwnerTimer(999));
  EXPECT_FALSE(d.OnOwnerTimer(1007));
  d.StopDeviceTimers();
  EXPECT_FALSE(host.Armed(TIMER_OPTION_FRAME));
}

TEST(UsbDeviceTimers, PowerPollIsNeverArmedWithoutThePowerRow) {
  SimDevice s("pad");
  OwnerHost host;
  TestDevice d(&s.bus);
  d.SetOwnerControl(host.owner);
  ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
  d.OnOwnerTimer(TIMER_OPTION_START);
  EXPECT_FALSE(host.Armed(TIMER_OPTION_SLOW_POLL));
  EXPECT_TRUE(host.Armed(TIMER_OPTION_FRAME));
  d.StopDeviceTimers();
}

// ---- threads ----

TEST(UsbDeviceThreads, StoppingWhatNeverRanDoesNothing) {
  TestDevice d;
  d.StopLightThread();
  d.StopSyncThread();
  d.StartLightThread();
  d.StopLightThread();
  d.StopLightThread();
  EXPECT_FALSE(d.IsLightThreadRunning());
}

TEST(UsbDeviceThreads, StopReturnsAtOnceWhileANotificationReadWaits) {
  SimDevice s("pad");
  TestDevice d(&s.bus);
  std::atomic<int> seen{0};
  d.SetThreadBodies("light out", nullptr, "sync out", [&](const DeviceNotification& n) {
    if (n.kind == NotifyKind::kProfileChanged) ++seen;
  });
  ASSERT_TRUE(d.OpenSyncChannel(s.notify_path));
  EXPECT_TRUE(d.IsSyncThreadRunning());
  s.device->RaiseNotification(0x401);
  for (int i = 0; i < 6000 && seen == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(seen, 1);
  // The thread now waits in a read that nothing will answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto start = std::chrono::steady_clock::now();
  d.CloseSyncChannel();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_FALSE(d.IsSyncThreadRunning());
  EXPECT_FALSE(d.sync_channel().IsOpen());
  d.CloseSyncChannel();  // again: nothing to do
}

TEST(UsbDeviceThreads, LightThreadStopsMidFrameAndAFailedOpenStillWaits) {
  SimDevice s("pad");
  TestDevice d(&s.bus);
  std::atomic<int> passes{0};
  d.SetThreadBodies(
      "light out", [&](int&) { ++passes; }, "sync out", nullptr);
  ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
  d.StartLightThread();
  d.StartLightThread();  // a second start replaces the first
  for (int i = 0; i < 15000 && passes < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GE(passes, 3);
  const auto start = std::chrono::steady_clock::now();
  d.StopLightThread();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_FALSE(d.OpenSyncChannel("no such path"));
  EXPECT_TRUE(d.IsSyncThreadRunning());
  d.StopSyncThread();
  EXPECT_FALSE(d.IsSyncThreadRunning());
}

// A sleep counts the ticks its 1 ms passes would have counted: one every 2 ms after the last one.
TEST(LightTicks, SleepCountsAsTheOneMillisecondPasses) {
  for (uint64_t slept : {1u, 2u, 3u, 41u, 42u, 43u, 500u}) {
    LightTickCounter passes{1000, 5}, sleep{1000, 5};
    for (uint64_t t = 1001; t <= 1000 + slept; ++t) passes.Pass(t);
    sleep.Slept(1000 + slept);
    EXPECT_EQ(sleep.ticks, passes.ticks) << slept;
    EXPECT_EQ(sleep.remembered, passes.remembered) << slept;
  }
  // A loop whose pass is a 1 ms wait and a tick sleep counts one tick per pass time.
  for (uint64_t period : {4u, 5u}) {
    for (uint64_t slept : {3u, 4u, 5u, 9u, 10u, 11u, 501u}) {
      LightTickCounter passes{1000, 5, period}, sleep{1000, 5, period};
      for (uint64_t t = 1001; t <= 1000 + slept; ++t) passes.Pass(t);
      sleep.Slept(1000 + slept);
      EXPECT_EQ(sleep.ticks, passes.ticks) << period << " " << slept;
      EXPECT_EQ(sleep.remembered, passes.remembered) << period << " " << slept;
      EXPECT_EQ(sleep.ticks, 5 + static_cast<int>(slept / period)) << period << " " << slept;
    }
    EXPECT_EQ((LightTickCounter{1000, 0, period}.MsUntil(7, 1001)), 7 * period - 1);
  }
  const LightTickCounter c{1000, 0};
  EXPECT_EQ(c.MsUntil(21, 1000), 42u);  // the pad's slowest breathing step
  EXPECT_EQ(c.MsUntil(21, 1030), 12u);
  EXPECT_EQ(c.MsUntil(21, 1050), 0u);
  EXPECT_EQ(c.MsUntil(0, 1000), 0u);  // an entry of 0 steps on every pass
  // A mode that never steps counts up to a bound, not past the int range.
  LightTickCounter idle{0, LightTickCounter::kMaxTicks - 1};
  idle.Slept(uint64_t{1} << 40);
  EXPECT_EQ(idle.ticks, LightTickCounter::kMaxTicks);
  idle.Pass((uint64_t{1} << 40) + 2);
  EXPECT_EQ(idle.ticks, LightTickCounter::kMaxTicks);
}

// A kind whose pass only steps its effect lets the light thread sleep from step to step, and a
// change wakes it at once.
TEST(UsbDeviceThreads, SleepingLightThreadWakesForItsStepsAndOnAChange) {
  SimDevice s("pad");
  TestDevice d(&s.bus);
  d.AppendSpeedRows(LightSpeedTable::Pad());
  std::atomic<int> passes{0}, steps{0}, row{0};
  d.SetThreadBodies(
      "light out",
      [&](int& ticks) {
        ++passes;
        if (d.StepDue(ticks, row, 0)) ++steps;  // 21 ticks: a step every 42 ms
      },
      "sync out", nullptr);
  d.SetLightThreadSleeps(true);
  ASSERT_TRUE(d.command_channel().OpenPath(s.command_path));
  d.StartLightThread();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int p = passes, n = steps;
  EXPECT_GE(n, 3);
  EXPECT_LE(n, 8);
  EXPECT_LE(p, 2 * n + 3) << "passes between the steps";
  row = 3;  // the colour wave: 84 ticks, far away; a wake still runs a pass at once
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int before = passes;
  d.WakeLightThread();
  for (int i = 0; i < 40 && passes == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GT(passes, before);
  d.StopLightThread();
}

}  // namespace
}  // namespace kavulo
