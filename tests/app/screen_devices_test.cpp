// The program on a display with its emulated devices: what the screen shows of the device bar
// against the headless rendering of the same window on the same devices, and real pointer input
// (XTest) on the entries, the lighting switch, the tray's popup menu and the caption; the tray's
// menu as a panel reads it.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <filesystem>

#include "device/json_file.h"
#include "device/keyboard_device.h"
#include "device/register_devices.h"
#include "platform/ui/testing/panel.h"
#include "platform/ui/testing/session_bus.h"
#include "sim/hot_plug.h"
#include "tests/app/screen_fixture.h"

namespace kavulo::test {
namespace {

TEST_F(ProgramOnDisplayTest, TheDeviceEntriesShowWhereTheLayoutPutsThemAndAnswerRealInput) {
  DuiLib::testing::PrivateBus bus(dir_.path().string());
  ASSERT_TRUE(bus.ok()) << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
  OpenTwin();
  const auto entry_controls = Entries();
  ASSERT_EQ(entry_controls.size(), 2u);
  std::vector<DuiLib::RECT> entries;
  for (auto* e : entry_controls) entries.push_back(e->GetPos());
  // The mouse's entry comes first, the keyboard's (selected) second; an entry's picture is what
  // takes the click.
  DuiLib::CControlUI* mouse = wnd_->GetPaintManager().FindSubControlByName(entry_controls[0], "device_select");
  DuiLib::CControlUI* keyboard = wnd_->GetPaintManager().FindSubControlByName(entry_controls[1], "device_select");
  ASSERT_TRUE(keyboard && mouse);

  Child program(KAVULO_TEST_BIN_DIR "Kavulo", {}, (dir_ / "err.txt").string(),
                {"DISPLAY=" + server_->display(), "KAVULO_UI=x11", "KAVULO_HID=sim:keyboard,mouse",
                 "XDG_DATA_HOME=" + (dir_ / "data").string(), "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                 "DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
  ASSERT_TRUE(WaitForProgramWindow(15000 * kSlowdown)) << program.Stderr();
  for (const auto& rc : entries) EXPECT_TRUE(ScreenShows(rc)) << "entry at " << rc.left << "," << rc.top;
  EXPECT_TRUE(ScreenShows(Pos("status_row")));

  // The game mode's card opens its settings: the device pages.
  ClickBoth(SettingsZoneOfTheCardInForce(), Pos("krevo_bar"));
  // The entries clicked through the server: the selection moves, and with it the device page.
  const DuiLib::RECT bar = Pos("device_select_layout"), page = Pos("krevo_device_switch");
  ClickBoth(Centre(mouse->GetPos()), page);
  EXPECT_TRUE(ScreenShows(bar));
  EXPECT_TRUE(ScreenShows(page));
  ClickBoth(Centre(keyboard->GetPos()), page);
  EXPECT_TRUE(ScreenShows(bar));
  EXPECT_TRUE(ScreenShows(page));
  // The lighting switch hands the lights over and back.
  const DuiLib::RECT light = Pos("control_light_status");
  ClickBoth(Centre(light), light);
  EXPECT_TRUE(ScreenShows(light));
  ClickBoth(Centre(light), light);
  EXPECT_TRUE(ScreenShows(light));

  // The tray's menu, asked for as a panel asks (no watcher needed: the item is on the bus under
  // the program's process id), opens on the screen; a click elsewhere closes it.
  sd_bus* client = nullptr;
  ASSERT_GE(sd_bus_new(&client), 0);
  sd_bus_set_address(client, bus.address().c_str());
  sd_bus_set_bus_client(client, 1);
  ASSERT_GE(sd_bus_start(client), 0);
  const std::string item = "org.kde.StatusNotifierItem-" + std::to_string(program.pid) + "-1";
  const size_t before = ViewableWindows(user_->display()).size();
  user_->MoveTo(at_.x + 400, at_.y + 300);
  bool called = WaitFor([&] {
    return sd_bus_call_method(client, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu",
                              nullptr, nullptr, "ii", at_.x + 400, at_.y + 300) >= 0;
  });
  ASSERT_TRUE(called) << program.Stderr();
  ASSERT_TRUE(WaitFor([&] { return ViewableWindows(user_->display()).size() == before + 1; }));
  user_->Click(at_.x + 700, at_.y + 520);
  ASSERT_TRUE(WaitFor([&] { return ViewableWindows(user_->display()).size() == before; }));

  // The window follows the pointer held on its caption.
  const int x0 = at_.x, y0 = at_.y;
  user_->MoveTo(x0 + 300, y0 + 20);
  user_->Button(1, true);
  for (int i = 1; i <= 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    user_->MoveTo(x0 + 300 - 10 * i, y0 + 20 + 8 * i);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  user_->Button(1, false);
  ASSERT_TRUE(WaitFor([&] { return WaitForProgramWindow(100) && at_.x == x0 - 50 && at_.y == y0 + 40; }))
      << at_.x << "," << at_.y;
  // A flick, pressed, moved and let go before the program takes the press: the window still ends
  // where the pointer let go (it stayed put when the button was up before the move began).
  const int x1 = at_.x, y1 = at_.y;
  user_->MoveTo(x1 + 300, y1 + 20);
  user_->Button(1, true);
  user_->MoveTo(x1 + 330, y1 + 45);
  user_->Button(1, false);
  ASSERT_TRUE(WaitFor([&] { return WaitForProgramWindow(100) && at_.x == x1 + 30 && at_.y == y1 + 25; }))
      << at_.x << "," << at_.y;
  // And shows the same there.
  EXPECT_TRUE(ScreenShows(entries[0]));

  // A panel that draws the menu itself reads it over the bus; its "exit" ends the program.
  const auto menu = DuiLib::testing::ReadMenuLayout(client, item);
  ASSERT_TRUE(menu.ok) << program.Stderr();
  ASSERT_EQ(menu.items.size(), 1u);
  EXPECT_EQ(menu.items[0].props.at("label"), "Exit");
  EXPECT_EQ(DuiLib::testing::SendMenuEvent(client, item, menu.items[0].id), "");
  sd_bus_flush_close_unref(client);
  EXPECT_EQ(program.Wait(10000 * kSlowdown), 0) << program.Stderr();
}

// Under openbox, with six emulated devices whose lights run, the window has the skin's size and
// every click on another device entry is answered: that entry shows itself selected, and the
// one selected before no longer does. The selection is read from the icon's background with the
// pointer away (hovering looks the same), so a selection the program moved by itself is seen.
TEST_F(ProgramOnDisplayTest, UnderOpenboxEveryClickOnADeviceEntryIsAnswered) {
  DuiLib::testing::Openbox wm(server_->display());
  if (!wm.ok()) GTEST_SKIP() << wm.error();
  DuiLib::testing::PrivateBus bus(dir_.path().string());
  ASSERT_TRUE(bus.ok()) << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
  OpenTwin();
  const auto entry_controls = Entries();
  ASSERT_EQ(entry_controls.size(), 2u);
  // The mouse's and the keyboard's entries come first with six devices too.
  DuiLib::RECT entries[2], icons[2];
  for (int i = 0; i < 2; ++i) {
    entries[i] = entry_controls[i]->GetPos();
    icons[i] = wnd_->GetPaintManager().FindSubControlByName(entry_controls[i], "device_select")->GetPos();
  }
  Child program(KAVULO_TEST_BIN_DIR "Kavulo", {}, (dir_ / "err.txt").string(),
                {"DISPLAY=" + server_->display(), "KAVULO_UI=x11",
                 "KAVULO_HID=sim:keyboard,mouse,receiver,pad,hub,headset", "XDG_DATA_HOME=" + (dir_ / "data").string(),
                 "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        Window w = user_->FindViewable("Dovra");
        return w && user_->ScreenRect(w, &x, &y, &width, &height);
      },
      15000 * kSlowdown))
      << program.Stderr();
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 572);
  constexpr uint32_t kSelectedBackground = 0x272B34;
  auto selected = [&](int i) {
    return user_->Pixel(x + icons[i].left + 3, y + icons[i].top + 20) == kSelectedBackground;
  };
  for (int click = 0; click < 20; ++click) {
    SCOPED_TRACE(click);
    int now = -1;
    ASSERT_TRUE(WaitFor([&] {
      now = selected(0) == selected(1) ? -1 : selected(0) ? 0 : 1;
      return now >= 0;
    })) << "no one entry is shown selected";
    const int other = 1 - now;
    user_->Click(x + Centre(entries[other]).x, y + Centre(entries[other]).y);
    // The pointer leaves once the entry shows it (hovered or selected), as a hand would.
    ASSERT_TRUE(WaitFor([&] { return selected(other); })) << "the click is not seen\n"
                                                          << program.Stderr().substr(0, 4000);
    user_->MoveTo(2, 2);
    ASSERT_TRUE(WaitFor([&] { return selected(other) && !selected(now); })) << program.Stderr().substr(0, 2000);
  }
}

constexpr uint8_t kLightFrame = 0x12, kPrepare = 0x1c;

// The models' pages are built only with the device classes known to the control factory; the
// other tests of the program build none.
class ModelOnDisplayTest : public ProgramOnDisplayTest {
 protected:
  void SetUp() override {
#ifdef KAVULO_UNDER_SANITIZER
    // The sanitized program, tracing every light frame, answers a click on a model's page later
    // than the screen is watched for.
    GTEST_SKIP() << "the program built with sanitizers is too slow for this test's waits";
#endif
    ProgramOnDisplayTest::SetUp();
    DuiLib::RegisterCustomControls();
    RegisterDeviceControls();
  }
  void TearDown() override {
    program_.reset();
    session_.reset();
    plug_.reset();
    ProgramOnDisplayTest::TearDown();
    ForgetDeviceControls();
  }
  // The twin with a T607 plugged after it opened, as a plugged device comes, and the program on a
  // T607 of its own from the start, its requests recorded in `record_`: shown, and its device
  // started (the twin's device object says so; the program's first light frame tells it).
  void StartOnKeyboardModel() {
    session_ = std::make_unique<DuiLib::testing::PrivateBus>(dir_.path().string());
    ASSERT_TRUE(session_->ok()) << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
    Open();
    plug_ = std::make_unique<sim::HotPlug>(bus_);
    ASSERT_TRUE(plug_->Plug("T607"));
    ASSERT_TRUE(WaitFor([&] {
      os::RunMessagesFor(5);
      return Entries().size() == 1;
    }));
    entry_ = static_cast<DuiLib::CDeviceOptionUI*>(Entries()[0]->GetInterface("DeviceOption"));
    keyboard_ = entry_ ? dynamic_cast<CZolvarisKeyboardDevice*>(entry_->GetDevice()) : nullptr;
    ASSERT_NE(keyboard_, nullptr);
    ASSERT_TRUE(WaitFor([&] {
      os::RunMessagesFor(5);
      return keyboard_->IsStarted();
    }));
    wnd_->GetPaintManager().UpdateLayout();
    program_ = std::make_unique<Child>(
        KAVULO_TEST_BIN_DIR "Kavulo", std::vector<std::string>{}, (dir_ / "err.txt").string(),
        std::vector<std::string>{"DISPLAY=" + server_->display(), "KAVULO_UI=x11", "KAVULO_HID=sim:T607",
                                 "KAVULO_SIM_RECORD=" + record_, "XDG_DATA_HOME=" + (dir_ / "data").string(),
                                 "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                 "DBUS_SESSION_BUS_ADDRESS=" + session_->address()});
    ASSERT_TRUE(WaitForProgramWindow(15000 * kSlowdown)) << program_->Stderr();
    EXPECT_TRUE(ScreenShows(entry_->GetPos()));
    ASSERT_TRUE(WaitFor([&] { return Sent(record_, kLightFrame) > 0; })) << program_->Stderr();
    // The game mode's card opens its settings: the keyboard's page.
    ClickBoth(SettingsZoneOfTheCardInForce(), Pos("krevo_bar"));
  }

  const std::string record_ = (dir_ / "sent.txt").string();
  std::unique_ptr<DuiLib::testing::PrivateBus> session_;
  std::unique_ptr<sim::HotPlug> plug_;
  std::unique_ptr<Child> program_;
  DuiLib::CDeviceOptionUI* entry_ = nullptr;
  CZolvarisKeyboardDevice* keyboard_ = nullptr;
};

TEST_F(ModelOnDisplayTest, ASettingOfAKeyboardModelClickedOnTheScreenIsShownAndStoredAsHeadless) {
  ASSERT_NO_FATAL_FAILURE(StartOnKeyboardModel());
  DuiLib::CControlUI* option = wnd_->GetPaintManager().FindSubControlByName(keyboard_, "polling_rate_option_2");
  ASSERT_NE(option, nullptr);
  // Laid out now that the page is shown.
  wnd_->GetPaintManager().UpdateLayout();
  const DuiLib::RECT option_pos = option->GetPos();
  ASSERT_TRUE(ScreenShows(option_pos));
  // The entry taken by a click (it is the only one, and stays selected), then the polling rate.
  user_->Click(at_.x + Centre(entry_->GetPos()).x, at_.y + Centre(entry_->GetPos()).y);
  user_->MoveTo(2, 2);
  EXPECT_TRUE(ScreenShows(entry_->GetPos()));
  ClickBoth(Centre(option_pos), option_pos);
  EXPECT_TRUE(ScreenShows(option_pos));
  // The fourth of the keyboard's stored values is the polling rate.
  EXPECT_EQ(keyboard_->GetKeySettings()[1] >> 16, 2u);
  // Until a game mode names the profile document there is none to store the value in (never a
  // file named ".json"), and the device itself gets the change only in a game-mode view: the
  // program shows both once it has game modes.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "Dovra" / ".json"));
}

TEST_F(ModelOnDisplayTest, TheLightingSwitchClickedOnTheScreenStopsTheKeyboardsFramesAndPreparesItWhenBack) {
  ASSERT_NO_FATAL_FAILURE(StartOnKeyboardModel());
  const DuiLib::RECT light = Pos("control_light_status");
  ASSERT_TRUE(ScreenShows(light));

  // Off: once the screen shows the switch as the twin does, the program has handled the click,
  // and no frame follows the ones recorded by then.
  ClickBoth(Centre(light), light);
  ASSERT_TRUE(ScreenShows(light));
  const int frames = Sent(record_, kLightFrame);
  EXPECT_FALSE(WaitFor([&] { return Sent(record_, kLightFrame) > frames; }, 500)) << "frames still arrive";

  // On: the keyboard is told to take frames, byte for byte, and they come after that.
  const size_t before = Recorded(record_).size();
  ClickBoth(Centre(light), light);
  EXPECT_TRUE(ScreenShows(light));
  std::vector<std::vector<uint8_t>> after;
  ASSERT_TRUE(WaitFor([&] {
    const auto all = Recorded(record_);
    after.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
    return std::any_of(after.begin(), after.end(), [](const auto& r) { return IsCommand(r, kLightFrame); });
  })) << program_->Stderr();
  const auto prepare = std::find_if(after.begin(), after.end(), [](const auto& r) { return IsCommand(r, kPrepare); });
  ASSERT_TRUE(prepare != after.end()) << "no Prepare after the switch was turned on";
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const auto& r) { return IsCommand(r, kPrepare); }), 1);
  EXPECT_TRUE(std::none_of(after.begin(), prepare, [](const auto& r) { return IsCommand(r, kLightFrame); }));
  std::vector<uint8_t> expected(64, 0);
  expected[0] = 4;         // report id
  expected[1] = kPrepare;  // the sum of bytes 3..63, low byte first
  expected[3] = kPrepare;
  EXPECT_EQ(*prepare, expected);
}

using ProgramPictureTest = HeadlessTwinTest;

TEST_F(ProgramPictureTest, KavuloSnapshotWritesTheMainWindowWithItsDevicesAndTheProgramRunsOn) {
  OpenTwin();
  const std::string shot = (dir_ / "shot.png").string();
  Child program(
      KAVULO_TEST_BIN_DIR "Kavulo", {}, (dir_ / "err.txt").string(),
      {"KAVULO_SNAPSHOT=" + shot, "KAVULO_HID=sim:keyboard,mouse", "XDG_DATA_HOME=" + (dir_ / "data").string(),
       "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
  ASSERT_TRUE(WaitFor([&] { return program.Stderr().find("snapshot of the window written") != std::string::npos; }))
      << program.Stderr();
  auto picture = DuiLib::UiImage::LoadPng(shot);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 800);
  EXPECT_EQ(picture->height, 572);
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  for (auto* e : entries) EXPECT_EQ(Differences(e->GetPos(), [&](int x, int y) { return picture->Pixel(x, y); }), 0);
  EXPECT_EQ(program.Wait(300), -1) << "the program ended after its picture";
}

}  // namespace
}  // namespace kavulo::test
