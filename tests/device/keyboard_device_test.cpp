// The keyboard end to end against the emulated keyboards: attach, tables, profile, lighting and
// frames, writes, key notifications on its thread, and its settings page.
#include "device/keyboard_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/light_tables.h"
#include "device/usb_ids.h"
#include "platform/core/clock.h"
#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "platform/ui/controls.h"
#include "platform/ui/resource.h"
#include "sim/sim_devices.h"
#include "tests/device/device_object_fixture.h"
#include "tests/device/sim_fixture.h"

namespace kavulo {
namespace {

using test::OwnerHost;
using test::OwnerMessage;
using test::RecordingWindow;

class Keyboard : public CZolvarisKeyboardDevice {
 public:
  using CZolvarisKeyboardDevice::CZolvarisKeyboardDevice;
  using CZolvarisKeyboardDevice::led_buffer_;
  using CZolvarisKeyboardDevice::led_override_colours_;
  using CZolvarisKeyboardDevice::light_settings_;
  using CZolvarisKeyboardDevice::step_index_;
  // Reads effect state as the device's threads write it: under the lighting lock.
  template <typename F>
  auto Locked(F f) {
    std::lock_guard<std::recursive_mutex> lock(light_lock_);
    return f();
  }
};

// Language keys show as "[key]".
class BracketTexts : public DuiLib::IQueryControlText {
 public:
  const char* QueryControlText(const char* id, const char* /*type*/) override {
    last_ = std::string("[") + id + "]";
    return last_.c_str();
  }

 private:
  std::string last_;
};

template <typename T>
T* Named(const std::string& name) {
  auto* c = new T;
  c->SetName(name.c_str());
  return c;
}

// A keyboard of one emulated model on its own bus, filled as the main window fills a page.
class KeyboardTest : public ::testing::Test {
 protected:
  void Attach(const std::string& model, int key_count, int led_count, bool onboard = true) {
    sim = sim::MakeEmulatedDevice(model);
    ASSERT_TRUE(sim && bus.Plug(sim));
    command_path = sim::FindCollectionPath(bus, *sim, sim->command_collection());
    notify_path = sim::FindCollectionPath(bus, *sim, sim->notification_collection());
    kb = std::make_unique<Keyboard>(&bus);
    kb->SetName("keyboarddevice.xml");
    kb->SetOwnerWindow(window.hwnd);
    kb->SetKeyCount(key_count);
    kb->SetLedCount(led_count);
    kb->SetPageIndex(1);
    kb->SetHasOnboardProfiles(onboard ? 1 : 0);
    kb->SetProfileName("kb_profile");
    kb->SetConfigName("krevo_light");
    DeviceIdentity identity;
    identity.product_id = sim->model().product_id;
    identity.vendor_id = sim->model().vendor_id;
    identity.device_type = DeviceTypeKeyboard;
    kb->SetIdentity(identity);
    kb->profile_data().SetDeviceIndex(0);
  }
  void Open() { ASSERT_TRUE(kb->command_channel().OpenPath(command_path)); }
  // The page: a tab layout of two keyboard pictures with key and light buttons for keys 0..125,
  // the setting controls and the language label.
  void BuildPage() {
    auto* tabs = Named<DuiLib::CTabLayoutUI>("keyboard_device_key_layout");
    for (int variant = 0; variant < 2; ++variant) {
      auto* picture = Named<DuiLib::CSelectPanelUI>("keyboard_device_key_light_" + std::to_string(variant));
      for (int k = 0; k < kLogicalKeyCount; ++k) {
        auto* b = Named<DuiLib::CDeviceKeyButtonUI>("key_" + std::to_string(k));
        b->SetUserData(("light_" + std::to_string(k)).c_str());
        picture->Add(b);
      }
      tabs->Add(picture);
    }
    kb->Add(tabs);
    for (int i = 0; i < 4; ++i) {
      kb->Add(Named<DuiLib::COptionUI>("polling_rate_option_" + std::to_string(i)));
      kb->Add(Named<DuiLib::COptionUI>("repeat_delay_check_" + std::to_string(i)));
    }
    for (const char* name : {"winlockflag_option", "wflag_option", "6flag_option"}) {
      kb->Add(Named<DuiLib::COptionUI>(name));
    }
    auto* slider = Named<DuiLib::CSliderUI>("repeat_rate_slider");
    slider->SetMaxValue(255);
    kb->Add(slider);
    kb->Add(Named<DuiLib::CLabelUI>("repeat_delay_time_label1"));
    kb->Add(Named<DuiLib::CRichEditUI>("repeat_input_richedit"));
    kb->Add(Named<DuiLib::CButtonUI>("reset_repeat_btn"));
    auto* text_test = Named<DuiLib::CLabelUI>("text_test");
    text_test->SetResourceText(true);
    kb->Add(text_test);
    DuiLib::CResourceManager::GetInstance().SetTextQueryInterface(&texts);
    kb->BindPageControls();
  }
  void TearDown() override { DuiLib::CResourceManager::GetInstance().ForgetTextQueryInterface(&texts); }
  // The user profile with the keyboard's section first.
  void WriteProfile(const std::string& section) {
    std::ofstream(GetUserDataFolder() + "kb_profile.json") << "{\"Device\":[" << section << "]}";
  }
  std::vector<uint8_t> Commands() {
    auto c = sim->commands();
    sim->ClearRequests();
    return c;
  }
  // Runs light passes (a tick each) until the mode's effect ran once more.
  void Step(int passes = 30) {
    for (int i = 0; i < passes; ++i) {
      int ticks = 1000;
      kb->LightPass(ticks);
    }
  }
  template <typename F>
  bool WaitFor(F done) {
    for (int i = 0; i < 15000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
  }

  hid::SimBus bus;
  std::shared_ptr<sim::EmulatedDevice> sim;
  RecordingWindow window;
  BracketTexts texts;
  std::unique_ptr<Keyboard> kb;
  std::string command_path, notify_path;
};

TEST_F(KeyboardTest, ConstructedAsAKeyboard) {
  Attach("T607", 126, 126);
  EXPECT_EQ(kb->GetDeviceType(), DeviceTypeKeyboard);
  EXPECT_STREQ(kb->GetClass(), "ZolvarisKeyboardDevice");
  EXPECT_EQ(kb->GetInterface("ZolvarisKeyboardDevice"), kb.get());
  EXPECT_EQ(kb->profile_data().GetDeviceIndex(), 0);
}

// Every keyboard model of the tables attaches, is read, lit and written.
TEST_F(KeyboardTest, EveryModelEndToEnd) {
  // The table's keyboards: the 104-key keyboard, the 126-key keyboard without on-board profiles
  // (on the same emulated keyboard), T607 and V25QN.
  struct Model {
    const char* name;
    int keys, leds;
    bool onboard;
    uint32_t frame_bytes;
  };
  for (const Model m : {Model{"keyboard", 104, 1, true, 312}, Model{"keyboard", 126, 126, false, 312},
                        Model{"T607", 126, 126, true, 378}, Model{"V25QN", 126, 126, true, 3}}) {
    SCOPED_TRACE(testing::Message() << m.name << " " << m.keys);
    Attach(m.name, m.keys, m.leds, m.onboard);
    WriteProfile(R"({"LightInfo": {"SelectItem": 1, "Light": 3, "Speed": 1, "Red": 200, "Green": 100, "Blue": 50},
                     "SystemStages": {"Repeat": 20, "RepeatDelay": 2, "Key6Flag": 1, "PollingRate": 3, "WFlag": 0,
                                      "WinFlag": 1}})");
    BuildPage();
    Open();
    kb->InitialiseDevice();
    const int n = sim->model().key_positions;
    std::vector<uint8_t> expected = {1, 3};
    expected.insert(expected.end(), (3 * n + 55) / 56, 7);
    expected.insert(expected.end(), (n + 55) / 56, 27);
    expected.push_back(2);
    if (std::string(m.name) == "V25QN") expected.push_back(3);  // the picture's variant
    EXPECT_EQ(Commands(), expected);
    EXPECT_TRUE(kb->IsLightThreadRunning());
    EXPECT_EQ(window.messages.back(), (OwnerMessage{WM_DEVICE_READY, 1, 0}));
    kb->StopLightThread();

    // Lit: the static red of the profile reaches every key's LED slot.
    Step();
    kb->SendLightFrame();
    const auto frame = sim->light_frame();
    EXPECT_EQ(sim->commands(), std::vector<uint8_t>(m.frame_bytes > 56 ? (m.frame_bytes + 55) / 56 : 1, 18));
    const int esc_slot = n - 1;  // the emulated keyboards wire LEDs in the opposite order
    if (m.frame_bytes > 3) {
      EXPECT_EQ(frame[3 * esc_slot], ScaleLevel(200, 255));
      EXPECT_EQ(frame[3 * esc_slot + 1], ScaleLevel(100, 255));
      EXPECT_EQ(frame[3 * esc_slot + 2], ScaleLevel(50, 255));
      // Right Win, logical key 125, beyond the smaller model's 104 positions, is lit too.
      const int rwin_slot = n - 1 - 96;
      EXPECT_EQ(frame[3 * rwin_slot], ScaleLevel(200, 255));
    }
    EXPECT_EQ(kb->GetLedButton(0)->GetLightColour(), 200u | 50u << 8 | 100u << 16);
    Commands();

    // Written: the profile block of slot 1 and the key table of profile 1 (both at 0 without
    // on-board profiles).
    const size_t block_at = m.onboard ? 25 : 0, table_at = m.onboard ? 512 : 0;
    ASSERT_EQ(kb->WriteProfileSettings(1, 1, 2, 1920, 1080), 1);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{28, 1, 6, 2}));
    EXPECT_EQ(sim->memory(block_at, 9), (std::vector<uint8_t>{1, 1, 3, 1, 0, 0, 200, 100, 50}));
    EXPECT_EQ(sim->memory(block_at + 19, 4), (std::vector<uint8_t>{0, 1, 1, 3}));
    std::vector<KeyListRecord> list = test::FactoryKeyList();
    list[0] = {0, {0x70, 0, 0}};
    ASSERT_EQ(kb->WriteKeyAssignments(1, list), 1);
    EXPECT_EQ(sim->key_memory(table_at + 3 * kb->protocol().maps().key_position[0], 3),
              (std::vector<uint8_t>{0x70, 0, 0}));
    window.messages.clear();
    kb.reset();
    bus.Unplug(sim.get());
  }
}

TEST_F(KeyboardTest, ProfileReadTakesLightAndFlagsAndReports) {
  Attach("T607", 126, 126);
  WriteProfile(R"({"LightInfo": {"SelectItem": 3}})");
  Open();
  kb->LoadProfile();
  const uint8_t block[25] = {0, 9, 2, 0, 1, 1, 10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 1, 1, 1, 3, 40, 2};
  sim->set_memory(75, block);
  sim->set_memory(0, std::vector<uint8_t>{3});
  int p = -1;
  ASSERT_EQ(kb->ReadProfileBlock(&p), 1);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(kb->GetLightSettings().mode, 9);
  EXPECT_EQ(kb->GetLightSettings().speed, 2);  // stored as 0
  EXPECT_EQ(kb->GetLightSettings().red, 10);
  // Mode 3 → 9: the effect state restarts with the centre ripple seeded.
  for (int m = 0; m < 4; ++m) EXPECT_EQ(kb->lighting().matrix(m, 9), 0x40);
  const KeyboardKeySettings s = kb->key_settings();
  EXPECT_EQ(s.w_flag, 1);
  EXPECT_EQ(s.key6_flag, 1);
  EXPECT_EQ(s.win_lock, 1);
  EXPECT_EQ(s.polling_rate, 0);  // not read from the device
  EXPECT_EQ(kb->protocol().profile_block().bytes[16], 0);
  EXPECT_TRUE(kb->IsProfileRead());
  EXPECT_EQ(window.messages, (std::vector<OwnerMessage>{{WM_DEVICE_PROFILE_READ, 3, 0}}));
  // A refused read changes nothing and reports nothing.
  sim->InjectFault(sim::FaultKind::kStatusFF, 1);
  EXPECT_EQ(kb->ReadProfileBlock(&p), 0);
  EXPECT_EQ(window.messages.size(), 1u);
}

TEST_F(KeyboardTest, KeySettingsGoToTheProfile) {
  Attach("T607", 126, 126);
  WriteProfile(R"({"SystemStages": {"Repeat": 5}})");
  kb->LoadProfile();
  kb->SetKeySettings(31 | 3u << 16, 1 | 2u << 16, 0 | 1u << 16);
  EXPECT_EQ(kb->GetKeySettings(), (std::array<uint32_t, 3>{31 | 3u << 16, 1 | 2u << 16, 1u << 16}));
  ASSERT_TRUE(kb->SaveProfile());
  const Json::Value doc = ReadJsonFile(GetUserDataFolder() + "kb_profile.json");
  EXPECT_EQ(doc["Device"][0]["SystemStages"]["RepeatDelay"].asInt(), 3);
  EXPECT_EQ(doc["Device"][0]["SystemStages"]["WinFlag"].asInt(), 1);
}

TEST_F(KeyboardTest, PerLedEffectsOverrideTheFrameButNotTheEffectBuffer) {
  Attach("T607", 126, 126);
  WriteProfile(R"({"LightInfo": {"SelectItem": 1, "Light": 3, "Red": 100},
                   "LightList": [{"LEDREGMode": 1, "LEDBrightness": 3, "green": 200}]})");
  Open();
  kb->ReadDeviceTables();
  kb->LoadProfile();
  BuildPage();
  Step();
  kb->SendLightFrame();
  EXPECT_EQ(kb->output_colours()[0], (LedColour{0, 200, 0, 255}));
  EXPECT_EQ(kb->led_buffer()[0], (LedColour{100, 0, 0, 255}));
  EXPECT_EQ(sim->light_frame()[3 * 125 + 1], ScaleLevel(200, 255));
  // While synchronised lighting runs the per-LED colours are left out.
  kb->command_channel().SetSynchro(true);
  kb->SendLightFrame();
  EXPECT_EQ(kb->output_colours()[0], (LedColour{100, 0, 0, 255}));
  kb->command_channel().SetSynchro(false);
  // Lights off: no frame.
  sim->ClearRequests();
  kb->SetLightsOn(0);
  kb->SendLightFrame();
  EXPECT_TRUE(sim->commands().empty());
  // Lights on again: Prepare, also with synchronised lighting.
  kb->command_channel().SetSynchro(true);
  kb->SetLightsOn(1);
  EXPECT_EQ(sim->commands(), (std::vector<uint8_t>{28}));
}

TEST_F(KeyboardTest, LightingLoadClearsAndThenSeedsTheMode) {
  Attach("T607", 126, 126);
  WriteProfile(R"({"LightInfo": {"SelectItem": 8, "Light": 3}})");
  kb->LoadProfile();
  EXPECT_EQ(kb->lighting().hue(4), 165);  // the rainbow keeps its spread over the keys
  EXPECT_EQ(kb->lighting().hue(5), 6);
  EXPECT_EQ(kb->led_buffer().size(), 126u);
  WriteProfile(R"({"LightInfo": {"SelectItem": 9, "Light": 9, "Speed": 7}})");
  kb->LoadProfile();
  EXPECT_EQ(kb->lighting().matrix(0, 9), 0x40);
  EXPECT_EQ(kb->lighting().hue(4), 0);
  EXPECT_EQ(kb->GetLightSettings().brightness, 3);  // out of range in the file: kept
  EXPECT_EQ(kb->GetLightSettings().speed, 0);
}

TEST_F(KeyboardTest, ModesElevenAndTwelveLeaveTheBufferAndCustomModesPlay) {
  Attach("T607", 126, 126);
  WriteProfile(R"({"LightInfo": {"SelectItem": 11}})");
  Open();
  kb->LoadProfile();
  BuildPage();
  kb->led_buffer_[5] = {1, 2, 3, 4};
  Step();
  EXPECT_EQ(kb->led_buffer()[5], (LedColour{1, 2, 3, 4}));
  // A mode outside the table plays the custom animation: with no steps the keys go dark.
  kb->light_settings_.mode = 20;
  Step(1);
  EXPECT_EQ(kb->led_buffer()[5], LedColour{});
}

TEST_F(KeyboardTest, CustomModesPlayTheirLibraryEntryStepByStep) {
  Attach("T607", 126, 126);
  const std::string folder = GetUserDataFolder();
  std::ofstream(folder + "krevo_light.config") << R"({"LightInfo": [[{"Guid": "a"}, {"Guid": "b"}]]})";
  std::ofstream(folder + "b.light") << R"({"LEDEffectList": [
      {"LEDREGMode": 1, "LEDBrightness": 3, "red": 9, "Time": 1000},
      {"LEDREGMode": 1, "LEDBrightness": 3, "blue": 9, "Time": 500}]})";
  WriteProfile(R"({"LightInfo": {"SelectItem": 17}})");  // the second entry of the library
  ManualClock clock;
  SetClock(&clock);
  kb->LoadProfile();
  BuildPage();
  std::vector<uint64_t> switches;
  for (int ms = 0; ms <= 3100; ++ms) {
    const int before = kb->step_index_;
    int ticks = 0;
    kb->LightPass(ticks);
    if (kb->step_index_ != before) switches.push_back(clock.NowMs());
    clock.Advance(1);
  }
  SetClock(nullptr);
  // Each step ends just after its time.
  EXPECT_EQ(switches, (std::vector<uint64_t>{1001, 1502, 2503, 3004}));
  EXPECT_EQ(kb->led_buffer()[7], (LedColour{9, 0, 0, 255}));  // back at the first step
}

TEST_F(KeyboardTest, KeyNotificationsFeedTheReactiveEffects) {
  Attach("T607", 126, 126);
  WriteProfile(R"({"LightInfo": {"SelectItem": 14}})");
  Open();
  kb->ReadDeviceTables();
  kb->LoadProfile();
  OwnerHost host;
  host.owner->device = kb.get();
  kb->SetOwnerControl(host.owner);
  ASSERT_TRUE(kb->OpenSyncChannel(notify_path));
  const uint8_t esc_position = kb->protocol().maps().key_position[0];
  sim->PressKey(esc_position);
  ASSERT_TRUE(WaitFor([&] { return kb->Locked([&] { return kb->lighting().hold_state(0) == 1; }); }));
  sim->ReleaseKey(esc_position);
  ASSERT_TRUE(WaitFor([&] { return kb->Locked([&] { return kb->lighting().hold_state(0) == 2; }); }));
  EXPECT_EQ(kb->Locked([&] { return kb->effect_byte(0); }), 255);  // released at full level
  // A code without a key and code 255 do nothing.
  sim->RaiseNotification(0x5FF);
  sim->RaiseNotification(0x6FF);
  // A profile change arms the read timer.
  sim->ChangeProfile(2);
  ASSERT_TRUE(WaitFor([&] { return host.Armed(TIMER_OPTION_TASK_1002); }));
  kb->CloseSyncChannel();
  EXPECT_FALSE(kb->IsSyncThreadRunning());
  kb->StopDeviceTimers();
  kb->SetOwnerControl(nullptr);

  // Decoding by hand: releases do not start ripples; other modes ignore keys.
  kb->light_settings_.mode = KeyboardLightMode::Ripple;
  kb->OnKeyNotification(0x12, 2);
  kb->OnKeyNotification(esc_position, 1);
  EXPECT_EQ(kb->lighting().matrix(0, 0), 0);
  EXPECT_EQ(kb->lighting().matrix(0, 2), 1);  // Esc: column 2, row 0
  kb->light_settings_.mode = KeyboardLightMode::Rainbow;
  kb->OnKeyNotification(esc_position, 3);
  kb->OnKeyNotification(255, 1);
}

TEST_F(KeyboardTest, PageSettersAndGetters) {
  Attach("T607", 126, 126);
  // Without the controls the setters do nothing and the getters answer 0.
  kb->SelectPollingRate(2);
  EXPECT_EQ(kb->IsWinLockOption(), 0);
  EXPECT_EQ(kb->GetRepeatRate(), 0);
  EXPECT_EQ(kb->GetRepeatDelay(), 0);
  EXPECT_EQ(kb->LanguageText("Key_Set"), "");
  BuildPage();
  const auto selected = [&](const std::string& name) {
    return static_cast<DuiLib::COptionUI*>(
               kb->FindControl([](DuiLib::CControlUI* c,
                                  void* n) { return c->GetName() == static_cast<const char*>(n) ? c : nullptr; },
                               const_cast<char*>(name.c_str()), 0))
        ->IsSelected();
  };
  kb->SelectPollingRate(7);
  EXPECT_TRUE(selected("polling_rate_option_0"));
  kb->SelectPollingRate(3);
  EXPECT_TRUE(selected("polling_rate_option_3"));
  EXPECT_FALSE(selected("polling_rate_option_0"));
  kb->SetWinLockOption(0x101);  // the low byte counts
  EXPECT_EQ(kb->IsWinLockOption(), 1);
  kb->SetWinLockOption(0x100);
  EXPECT_EQ(kb->IsWinLockOption(), 0);
  kb->SetWFlagOption(1);
  kb->Set6FlagOption(1);
  EXPECT_EQ(kb->IsWFlagOption() + kb->Is6FlagOption(), 2);
  kb->SetRepeatRate(33);
  EXPECT_EQ(kb->GetRepeatRate(), 33);
  EXPECT_EQ(kb->GetRepeatDelay(), 0);  // none selected
  kb->SelectRepeatDelay(2);
  EXPECT_EQ(kb->GetRepeatDelay(), 2);
  EXPECT_TRUE(selected("repeat_delay_check_2"));
  kb->ShowRepeatDelayTime(2);
  auto* label = static_cast<DuiLib::CLabelUI*>(kb->FindControl(
      [](DuiLib::CControlUI* c, void*) { return c->GetName() == "repeat_delay_time_label1" ? c : nullptr; }, nullptr,
      0));
  EXPECT_EQ(std::string(label->GetText().GetData()), "[Repeat_Delay_Time]750ms");
  kb->ShowRepeatDelayTime(9);
  EXPECT_EQ(std::string(label->GetText().GetData()), "[Repeat_Delay_Time]250ms");
  kb->SetRepeatTestTip();
  auto* edit = static_cast<DuiLib::CRichEditUI*>(kb->FindControl(
      [](DuiLib::CControlUI* c, void*) { return c->GetName() == "repeat_input_richedit" ? c : nullptr; }, nullptr, 0));
  EXPECT_EQ(std::string(edit->GetPromptText().GetData()), "[Repeat_input_text]");
  edit->SetText("aaaa");
  kb->ClearRepeatTest();
  EXPECT_EQ(std::string(edit->GetText().GetData()), "");
  kb->EnableRepeatTest(0);
  EXPECT_FALSE(edit->IsEnabled());
  kb->EnableRepeatTest(1);
  EXPECT_TRUE(edit->IsEnabled());
}

TEST_F(KeyboardTest, KeyTooltipsAndLayoutVariants) {
  Attach("T607", 126, 126);
  std::ofstream(GetUserDataFolder() + "krevo_macro.config")
      << R"({"MacroInfo": [{"MacroName": "m0"}, {"MacroName": "m1"}]})";
  WriteProfile(R"({"KeyList": [{"Assignment": 2097193}, {"Assignment": 2097414}, {"Assignment": 7340800},
                               {"Assignment": 5570560}, {"Assignment": 7340288}]})");  // Esc; Ctrl+C; macro 3; 0x55;
                                                                                       // macro 1
  kb->LoadProfile();
  BuildPage();
  EXPECT_EQ(kb->speed_table().size(), 16u);  // the T607 rows
  EXPECT_EQ(kb->speed_table()[0][0], 5);
  kb->GetKeyButton(2)->SetUserToolText("old");
  kb->RefreshSettingsPage();
  DuiLib::CDeviceKeyButtonUI* esc = kb->GetKeyButton(0);
  EXPECT_EQ(std::string(esc->GetUserToolTitle().GetData()), "[keyboard_key_Esc]");
  EXPECT_EQ(std::string(esc->GetUserToolText().GetData()), "[keyboard_key_Esc][Key_Set][keyboard_key_Esc]");
  EXPECT_EQ(esc->GetDefaultState(), 1);
  DuiLib::CDeviceKeyButtonUI* f1 = kb->GetKeyButton(1);
  EXPECT_EQ(std::string(f1->GetUserToolText().GetData()),
            "[keyboard_key_F1][Key_Set][keyboard_key_LCtrl]+[keyboard_key_C]");
  EXPECT_EQ(f1->GetDefaultState(), 0);
  EXPECT_EQ(std::string(kb->GetKeyButton(2)->GetUserToolText().GetData()), "old");  // macro 3 of two
  EXPECT_EQ(std::string(kb->GetKeyButton(3)->GetUserToolText().GetData()), "[keyboard_key_F3][Key_Set]关闭");
  EXPECT_EQ(std::string(kb->GetKeyButton(4)->GetUserToolText().GetData()), "[keyboard_key_F4][Key_Set]m1");

  // A second layout variant becomes the panel and appends 16 more rows; the effects use 0..15.
  kb->BuildKeyLayout(1);
  EXPECT_EQ(kb->speed_table().size(), 32u);
  EXPECT_EQ(kb->GetSelectPanel()->GetName(), "keyboard_device_key_light_1");
  // A nameless page binds nothing.
  Keyboard bare(&bus);
  bare.SetKeyCount(5);
  bare.BindPageControls();
  EXPECT_EQ(bare.GetKeyCount(), 0);
}

// A device plugged again binds its page again while its light thread runs: the rows it appends
// must not move under a light pass that reads them.
TEST_F(KeyboardTest, LayoutRebuiltWhileTheLightThreadRuns) {
  Attach("keyboard", 126, 126);
  Open();
  BuildPage();
  kb->StartLightThread();
  for (int i = 0; i < 40; ++i) {
    kb->BuildKeyLayout(i % 2);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kb->StopLightThread();
  EXPECT_EQ(kb->speed_table().size(), 16u * 41);
}

TEST_F(KeyboardTest, MacrosAndResendGoThroughTheKeyboard) {
  Attach("T607", 126, 126);
  std::ofstream(GetUserDataFolder() + "krevo_macro.config") << R"({"MacroInfo": [{"Guid": "g1"}]})";
  std::ofstream(GetUserDataFolder() + "g1.mac")
      << R"({"Events": [{"Action": "down", "Button": 4, "Type": 10, "Delay": "50"}]})";
  WriteProfile(R"({"KeyList": [{"Assignment": 7340032}]})");
  Open();
  kb->ReadDeviceTables();
  kb->LoadProfile();
  Commands();
  EXPECT_EQ(kb->MacrosFit({0}), 1);
  EXPECT_EQ(kb->UploadMacros({0}), 0);
  EXPECT_EQ(sim->macro_image().size(), 26u);
  ASSERT_EQ(kb->ResendKeyAssignments(4), 1);
  EXPECT_EQ(sim->key_memory(2048 + 3 * kb->protocol().maps().key_position[0], 3), (std::vector<uint8_t>{0x70, 0, 0}));
  EXPECT_EQ(kb->WriteKeyAssignments(10, kb->key_list()), -201);
  EXPECT_EQ(kb->WriteKeyAssignments(-1, kb->key_list()), -201);
}

}  // namespace
}  // namespace kavulo
