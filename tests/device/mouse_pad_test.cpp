// The mouse pad end to end against the emulated pad: its transactions byte for byte, its
// profile and library files, its light modes and its notification thread.
#include "device/mouse_pad_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "device/light_tables.h"
#include "platform/core/clock.h"
#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "sim/sim_devices.h"
#include "tests/device/device_object_fixture.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using test::OwnerHost;
using test::OwnerMessage;
using test::RecordingWindow;

class Pad : public CZolvarisMousePadDevice {
 public:
  using CZolvarisMousePadDevice::CZolvarisMousePadDevice;
  using CZolvarisMousePadDevice::light_due_at_ms_;
  using CZolvarisMousePadDevice::light_pass_count_;
  using CZolvarisMousePadDevice::light_settings_;
  using CZolvarisMousePadDevice::step_list_;
};

class PadTest : public ::testing::Test {
 protected:
  PadTest() : sim(sim::MakeEmulatedDevice("pad")), pad(&bus) {
    EXPECT_TRUE(bus.Plug(sim));
    command_path = sim::FindCollectionPath(bus, *sim, sim->command_collection());
    notify_path = sim::FindCollectionPath(bus, *sim, sim->notification_collection());
    pad.SetName("mousepad.xml");
    pad.SetOwnerWindow(window.hwnd);
    pad.SetLedCount(15);
    pad.SetPageIndex(11);
    pad.SetProfileName("pad_profile");
    pad.SetConfigName("krevo_light");
    pad.profile_data().SetDeviceIndex(2);
  }
  void Open() { ASSERT_TRUE(pad.command_channel().OpenPath(command_path)); }
  // The page as its layout gives it: the LED picture holds the pad's 15 LED buttons.
  void BuildPage() {
    auto* panel = new DuiLib::CSelectPanelUI;
    panel->SetName("device_key_light");
    for (int i = 0; i < 15; ++i) {
      auto* b = new DuiLib::CDeviceKeyButtonUI;
      b->SetName(("light_" + std::to_string(i)).c_str());
      panel->Add(b);
    }
    auto* wrapper = new DuiLib::CVerticalLayoutUI;
    wrapper->Add(panel);
    pad.Add(wrapper);
    pad.BindPageControls();
  }
  std::vector<uint8_t> Commands() { return sim->commands(); }
  void WriteProfile(const std::string& light_info) {
    const std::string doc = "{\"Device\":[{},{},{\"LightInfo\":" + light_info + "}]}";
    std::ofstream(GetUserDataFolder() + "pad_profile.json") << doc;
  }

  hid::SimBus bus;
  std::shared_ptr<sim::EmulatedDevice> sim;
  RecordingWindow window;
  Pad pad;
  std::string command_path, notify_path;
};

TEST_F(PadTest, ConstructedAsAPad) {
  EXPECT_EQ(pad.GetDeviceType(), 3);
  EXPECT_STREQ(pad.GetClass(), "ZolvarisUSBDevice");
  EXPECT_EQ(pad.effect_byte(252), 1);
  EXPECT_EQ(pad.profile_data().GetFirstCustomItem(), 10);
}

TEST_F(PadTest, BindingTakesTheLedPictureAndThePadRows) {
  BuildPage();
  for (int i = 0; i < 15; ++i) {
    ASSERT_NE(pad.GetLedButton(i), nullptr) << i;
    EXPECT_EQ(pad.GetLedButton(i)->GetLightColour(), 0xFFFFFFu);
  }
  EXPECT_NE(pad.GetSelectPanel(), nullptr);
  ASSERT_EQ(pad.speed_table().size(), 10u);
  EXPECT_EQ(pad.speed_table()[3][2], 56);
  pad.BindPageControls();  // bound again: the rows are not doubled
  EXPECT_EQ(pad.speed_table().size(), 10u);
}

TEST_F(PadTest, ActiveProfileThreeReadsAtOffset192) {
  Open();
  pad.SetHasOnboardProfiles(1);
  const uint8_t active = 3;
  sim->set_memory(0, std::span<const uint8_t>(&active, 1));
  const uint8_t block[21] = {9, 4, 1, 0, 1, 1, 10, 20, 30};
  sim->set_memory(192, block);
  int profile = -1;
  EXPECT_EQ(pad.ReadProfileBlock(&profile), 1);
  EXPECT_EQ(profile, 3);
  auto requests = sim->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].command(), 5);
  EXPECT_EQ(requests[0].length(), 1);
  EXPECT_EQ(requests[0].offset(), 0);
  EXPECT_EQ(requests[1].command(), 5);
  EXPECT_EQ(requests[1].length(), 21);
  EXPECT_EQ(requests[1].offset(), 192);
  const PadProfileBlock image = pad.GetBlockImage();
  EXPECT_EQ(image.bytes[0], 3);
  EXPECT_EQ(image.bytes[1], 4);
  EXPECT_EQ(image.bytes[3], 2) << "stored speed 0 is speed index 2";
  const LightSettings s = pad.GetLightSettings();
  EXPECT_EQ(s.mode, 4);
  EXPECT_EQ(s.brightness, 1);
  EXPECT_EQ(s.speed, 2);
  EXPECT_EQ(s.direction, 0) << "the direction is not taken over";
  EXPECT_EQ(s.colour_cycle, 1);
  EXPECT_EQ(s.blue, 30);
  EXPECT_TRUE(pad.IsProfileRead());
  EXPECT_EQ(window.messages, (std::vector<OwnerMessage>{{WM_DEVICE_PROFILE_READ, 3, 1}}));
}

TEST_F(PadTest, WithoutOnboardProfilesTheBlockIsAtZero) {
  Open();
  const uint8_t block[21] = {0, 1, 3, 2};
  sim->set_memory(0, block);
  int profile = -1;
  EXPECT_EQ(pad.ReadProfileBlock(&profile), 1);
  EXPECT_EQ(profile, 0);
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{5}));
  EXPECT_EQ(pad.GetLightSettings().speed, 0);
  EXPECT_EQ(window.messages, (std::vector<OwnerMessage>{{WM_DEVICE_PROFILE_READ, 0, 0}}));
  // Out-of-range bytes from the device are not taken.
  const uint8_t bad[21] = {0, 2, 9, 7};
  sim->set_memory(0, bad);
  pad.ReadProfileBlock(&profile);
  EXPECT_EQ(pad.GetLightSettings().brightness, 3);
  EXPECT_EQ(pad.GetLightSettings().speed, 0);
  EXPECT_EQ(pad.GetLightSettings().mode, 2);
}

TEST_F(PadTest, ClosedChannelReportsAZeroBlock) {
  int profile = -1;
  EXPECT_EQ(pad.ReadProfileBlock(&profile), 1);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(pad.GetLightSettings().speed, 2);
  EXPECT_EQ(pad.GetLightSettings().mode, 0);
  EXPECT_EQ(window.messages.size(), 1u);
}

TEST(PadOnReceiver, UnlinkedReceiverChangesNothing) {
  hid::SimBus bus;
  auto receiver = sim::MakeEmulatedDevice("receiver");
  ASSERT_TRUE(bus.Plug(receiver));
  CZolvarisMousePadDevice pad(&bus);
  ASSERT_TRUE(pad.command_channel().OpenPath(sim::FindCollectionPath(bus, *receiver, receiver->command_collection())));
  pad.command_channel().SetTimeoutMode(HidCommandChannel::SlowLinkMode);
  receiver->set_linked(false);
  int profile = -1;
  EXPECT_EQ(pad.ReadProfileBlock(&profile), 0);
  EXPECT_EQ(receiver->commands(), (std::vector<uint8_t>{0xAA}));
  EXPECT_FALSE(pad.IsProfileRead());
}

TEST_F(PadTest, ProfileWriteIsFramedAndEncoded) {
  Open();
  pad.SetHasOnboardProfiles(1);
  WriteProfile(
      "{\"SelectItem\":12,\"Light\":2,\"Speed\":2,\"Direction\":1,\"MultiColor\":1,\"Red\":1,\"Green\":2,"
      "\"Blue\":3}");
  pad.LoadProfileFiles();
  pad.profile_data().LoadDeviceSection(pad.profile_data().GetProfilePath());
  EXPECT_EQ(pad.WriteProfileSettings(2, 0x1FF, 3, 1920, 1080), 1);
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{1, 6, 2}));
  auto requests = sim->requests();
  EXPECT_EQ(requests[1].offset(), 128);
  EXPECT_EQ(requests[1].length(), 21);
  EXPECT_EQ(sim->memory(128, 21),
            (std::vector<uint8_t>{0xFF, 0, 2, 0, 1, 1, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Without on-board profiles the block goes to 0; a negative slot writes nothing.
  sim->ClearRequests();
  pad.SetHasOnboardProfiles(0);
  pad.WriteProfileSettings(2, 0, 0, 0, 0);
  EXPECT_EQ(sim->requests()[1].offset(), 0);
  sim->ClearRequests();
  EXPECT_EQ(pad.WriteProfileSettings(-1, 0, 0, 0, 0), kDeviceBadArgument);
  EXPECT_TRUE(Commands().empty());
  // Closed: nothing sent, and no success reported.
  pad.command_channel().ClosePath();
  EXPECT_EQ(pad.WriteProfileSettings(1, 0, 0, 0, 0), kDeviceNoReply);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(PadTest, InitialiseReadsTablesLoadsTheProfileAndReportsReady) {
  Open();
  BuildPage();
  WriteProfile("{\"SelectItem\":1,\"Light\":3,\"Speed\":1,\"Red\":255,\"Green\":0,\"Blue\":10}");
  pad.InitialiseDevice();
  const std::vector<uint8_t> commands = Commands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(commands.begin(), commands.begin() + 3), (std::vector<uint8_t>{1, 3, 2}));
  EXPECT_TRUE(pad.IsLightThreadRunning());
  EXPECT_EQ(window.messages.back(), (OwnerMessage{WM_DEVICE_READY, 11, 0}));
  EXPECT_EQ(pad.GetBlockImage().bytes[1], 1);
  // The static mode reaches the frame: 15 LEDs, 45 bytes, each (255, 0, 10) at level 255.
  for (int i = 0; i < 15000 && pad.GetLedColour(14) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  pad.SendLightFrame();
  std::vector<uint8_t> frame = sim->light_frame();
  ASSERT_GE(frame.size(), 45u);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(frame[3 * i], 254) << i;
    EXPECT_EQ(frame[3 * i + 1], 0) << i;
    EXPECT_EQ(frame[3 * i + 2], 9) << i;
  }
  EXPECT_EQ(pad.GetLedButton(3)->GetLightColour(), 255u | 10u << 8);
  pad.StopLightThread();
  EXPECT_FALSE(pad.IsLightThreadRunning());
}

TEST_F(PadTest, ModeChangeRestartsTheRunAndColourChangeKeepsIt) {
  WriteProfile("{\"SelectItem\":7,\"Light\":3,\"Speed\":0,\"Red\":1}");
  pad.LoadProfile();
  pad.set_effect_byte(253, 1);
  pad.set_effect_byte(3, 99);
  WriteProfile("{\"SelectItem\":7,\"Light\":3,\"Speed\":0,\"Red\":200}");
  pad.LoadProfile();
  EXPECT_EQ(pad.effect_byte(253), 1);
  EXPECT_EQ(pad.effect_byte(3), 99);
  WriteProfile("{\"SelectItem\":6,\"Light\":3,\"Speed\":0,\"Red\":200}");
  pad.LoadProfile();
  EXPECT_EQ(pad.effect_byte(253), 0);
  EXPECT_EQ(pad.effect_byte(3), 0);
  EXPECT_EQ(pad.effect_byte(252), 1);
  // A brightness out of range in the file is not taken.
  WriteProfile("{\"SelectItem\":6,\"Light\":9,\"Speed\":5}");
  pad.LoadProfile();
  EXPECT_EQ(pad.GetLightSettings().brightness, 3);
  EXPECT_EQ(pad.GetLightSettings().speed, 0);
}

TEST_F(PadTest, MarqueeLeavesLedZeroAndLightsPairsAlike) {
  BuildPage();
  pad.light_settings_ = LightSettings{};
  pad.light_settings_.mode = 7;
  pad.light_settings_.brightness = 3;
  pad.light_settings_.red = 100;
  pad.light_settings_.direction = 1;
  pad.SetLedColour(0, LedColour{1, 2, 3, 4}.Packed());
  for (int step = 0; step < 9; ++step) {
    pad.MarqueeEffect();
    EXPECT_EQ(pad.GetLedColour(0), (LedColour{1, 2, 3, 4}.Packed()));
    EXPECT_EQ(pad.GetLedColour(1), pad.GetLedColour(14));
    EXPECT_EQ(pad.GetLedColour(7), pad.GetLedColour(8));
  }
  // Forward direction turns the run backward; it moves on every second step: after 9 steps
  // from byte 252 it went round to 259 and down to 256. The place it left last (5) was lit and
  // has faded one step since.
  EXPECT_EQ(pad.effect_byte(252 + 4), 1);
  EXPECT_EQ(pad.effect_byte(5), 215);
}

TEST_F(PadTest, RunningLightRotatesARunOf23) {
  pad.light_settings_.mode = 6;
  pad.light_settings_.direction = 1;
  for (int step = 0; step < 2 * 23 + 1; ++step) pad.RunningLightEffect();
  // 23 rotations bring the run back to its start.
  EXPECT_EQ(pad.effect_byte(252), 1);
  for (int i = 253; i < 275; ++i) EXPECT_EQ(pad.effect_byte(i), 0) << i;
}

TEST_F(PadTest, ColourWaveFollowsTheCurveWithoutColourCycle) {
  pad.light_settings_.brightness = 3;
  pad.light_settings_.direction = 1;
  pad.light_settings_.green = 255;
  BuildPage();
  pad.ColourWaveEffect();
  EXPECT_EQ(pad.effect_position(), 1);
  for (int i : {0, 1, 14}) {
    const int k = (2 + 7 * i) % 96;
    EXPECT_EQ(LedColour::FromPacked(pad.GetLedColour(i)).level, ScaleLevel(255, LevelWaveCurve()[k])) << i;
  }
  pad.light_settings_.colour_cycle = 1;
  pad.ColourWaveEffect();
  EXPECT_EQ(LedColour::FromPacked(pad.GetLedColour(1)).red, ColourWheel()[(3 + 7) % 192].red);
}

TEST_F(PadTest, CustomModePlaysTheLibraryEntryTheProfileNames) {
  ManualClock clock{LocalTime{}, 50000};
  SetClock(&clock);
  // Mode 12 is library entry 2 of the pad's section (first custom item 10).
  std::ofstream(GetUserDataFolder() + "krevo_light.config")
      << "{\"LightInfo\":[[],[],[{\"Guid\":\"a\"},{\"Guid\":\"b\"},{\"Guid\":\"c\",\"LightName\":\"C\"}]]}";
  std::ofstream(GetUserDataFolder() + "c.light")
      << "{\"LEDEffectList\":[{\"LEDREGMode\":1,\"LEDBrightness\":3,\"red\":7,\"Time\":100},"
         "{\"LEDREGMode\":5,\"LEDBrightness\":3,\"Time\":100}]}";
  BuildPage();
  WriteProfile("{\"SelectItem\":12,\"Light\":3}");
  pad.LoadProfile();
  ASSERT_EQ(pad.step_list_.size(), 2u);
  int ticks = 0;
  for (int i = 0; i < 21; ++i) pad.LightPass(ticks);  // the static step, paced by row 1 (21)
  EXPECT_EQ(pad.GetLedColour(5), (LedColour{7, 0, 0, 255}.Packed()));
  clock.Advance(101);
  pad.LightPass(ticks);  // the step ends
  for (int i = 0; i < 50; ++i) pad.LightPass(ticks);
  EXPECT_EQ(pad.GetLedColour(5), (LedColour{7, 0, 0, 255}.Packed())) << "kind 5 draws nothing on a pad";
  SetClock(nullptr);
}

// After a sleep one pass of the custom animation stands for the passes of the sleep: it draws
// what the single passes drew, and says when it wants the next pass.
TEST_F(PadTest, CustomPassAfterASleepDrawsWhatItsPassesDrew) {
  ManualClock clock{LocalTime{}, 50000};
  SetClock(&clock);
  std::ofstream(GetUserDataFolder() + "krevo_light.config")
      << "{\"LightInfo\":[[],[],[{\"Guid\":\"c\",\"LightName\":\"C\"}]]}";
  std::ofstream(GetUserDataFolder() + "c.light")
      << "{\"LEDEffectList\":[{\"LEDREGMode\":0,\"LEDBrightness\":3,\"red\":9,\"Time\":1000},"
         "{\"LEDREGMode\":2,\"LEDBrightness\":3,\"LEDCircleColor\":1,\"Time\":5000}]}";
  BuildPage();
  WriteProfile("{\"SelectItem\":10,\"Light\":3,\"Speed\":0}");
  Pad single(&bus), slept(&bus);
  for (Pad* p : {&single, &slept}) {
    p->SetName("mousepad.xml");
    p->SetLedCount(15);
    p->SetProfileName("pad_profile");
    p->SetConfigName("krevo_light");
    p->profile_data().SetDeviceIndex(2);
    auto* panel = new DuiLib::CSelectPanelUI;
    panel->SetName("device_key_light");
    p->Add(panel);
    p->BindPageControls();
    p->LoadProfile();
    ASSERT_EQ(p->step_list_.size(), 2u);
  }
  int ticks_single = 0, ticks_slept = 0;
  auto same = [&](const char* when) {
    for (int i = 0; i < 15; ++i) EXPECT_EQ(single.GetLedColour(i), slept.GetLedColour(i)) << when << " LED " << i;
  };
  // Breathing, paced by row 0 at speed index 0 (21 passes): after a first pass, one of 20.
  single.LightPass(ticks_single);
  slept.LightPass(ticks_slept);
  EXPECT_EQ(slept.light_due_at_ms_, 50000u + 20u);
  for (int i = 0; i < 20; ++i) single.LightPass(ticks_single);
  slept.light_pass_count_ = 20;
  slept.LightPass(ticks_slept);
  same("breathing");
  EXPECT_NE(slept.GetLedColour(3), 0u);
  // The step ends after its 1000 ms; the blink step then toggles every 4200 ms, drawing every
  // pass but changing only at its toggle.
  clock.Advance(1001);
  for (Pad* p : {&single, &slept}) {
    p->light_pass_count_ = 1;
    p->LightPass(p == &single ? ticks_single : ticks_slept);
    EXPECT_EQ(p->light_due_at_ms_, 51001u + 1u) << "the next step is taken up at once";
  }
  for (int i = 0; i < 37; ++i) single.LightPass(ticks_single);
  slept.light_pass_count_ = 37;
  slept.LightPass(ticks_slept);
  same("blink");
  EXPECT_EQ(slept.light_due_at_ms_, 51001u + 4200u);
  clock.Advance(4200);
  for (int i = 0; i < 50; ++i) single.LightPass(ticks_single);
  slept.light_pass_count_ = 50;
  slept.LightPass(ticks_slept);
  same("blink toggled");
  // Without steps the LEDs are off and stay so until new steps wake the thread.
  slept.step_list_.clear();
  slept.LightPass(ticks_slept);
  EXPECT_EQ(slept.GetLedColour(3), 0u);
  EXPECT_EQ(slept.light_due_at_ms_, 55201u + 500u);
  SetClock(nullptr);
}

TEST_F(PadTest, LibraryNamesComeFromBothFilesAndMissingKeysKeepThem) {
  test::TempDir program;
  std::filesystem::create_directories(program.path() / "DefaultData");
  program.Write("DefaultData/krevo_default_light.json",
                "{\"DefaultLightName\":[[],[],[{\"LightName\":\"Wave\"},{\"LightName\":\"Rain\"}]]}");
  SetProgramFolderForTest(program.path().string() + "/");
  std::ofstream(GetUserDataFolder() + "krevo_light.config") << "{\"LightInfo\":[[],[],[{\"LightName\":\"Mine\"}]]}";
  pad.RefreshSettingsPage();
  EXPECT_EQ(pad.default_light_names(), (std::vector<std::string>{"Wave", "Rain"}));
  EXPECT_TRUE(pad.area_light_names().empty());
  EXPECT_EQ(pad.user_light_names(), (std::vector<std::string>{"Mine"}));
  std::filesystem::remove(GetUserDataFolder() + "krevo_light.config");
  pad.LoadLibraryNames();
  EXPECT_EQ(pad.user_light_names(), (std::vector<std::string>{"Mine"}));
  SetProgramFolderForTest("");
}

TEST_F(PadTest, ProfileChangeOnThePadArmsTheReadTimer) {
  OwnerHost host;
  pad.SetOwnerControl(host.owner);
  host.owner->device = &pad;
  ASSERT_TRUE(pad.OpenSyncChannel(notify_path));
  sim->RaiseNotification(0x403);
  sim->ChangeProfile(1);
  bool armed = false;
  for (int i = 0; i < 200 && !(armed = host.Armed(TIMER_OPTION_TASK_1002)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(armed);
  pad.CloseSyncChannel();
  EXPECT_FALSE(pad.IsSyncThreadRunning());
  pad.StopDeviceTimers();
}

// Before a game mode names the profile (no game modes built yet), the device has no profile
// document: nothing is read from or written to a file named ".json".
TEST_F(PadTest, WithoutAProfileNameNoDocumentIsWritten) {
  pad.SetProfileName("");
  EXPECT_EQ(pad.UserProfilePath(), "");
  pad.LoadProfile();
  EXPECT_FALSE(pad.SaveProfile());
  EXPECT_FALSE(std::filesystem::exists(GetUserDataFolder() + ".json"));
  pad.SetProfileName("../escape");
  EXPECT_EQ(pad.UserProfilePath(), "");
}

}  // namespace

}  // namespace kavulo
