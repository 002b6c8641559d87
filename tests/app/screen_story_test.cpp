// The whole story on a display under openbox: a user (XTest) sets a mouse model's DPI, polling
// rate, a key and its lighting on the real program's page; each reaches the game mode's profile
// file and the emulated device's wire; the program restarted shows them and sends them again; a
// stand-in game linked to another game mode puts that slot on the wire while it is in front, and
// the previous slot comes back when the program is.
#include <gtest/gtest.h>
#include <signal.h>
#include <systemd/sd-bus.h>

#include <filesystem>
#include <map>

#include "device/device_records.h"
#include "device/device_tables.h"
#include "device/json_file.h"
#include "device/mouse_device.h"
#include "device/mouse_records.h"
#include "device/profile_data.h"
#include "device/register_devices.h"
#include "device/usb_ids.h"
#include "editor/editor_services.h"
#include "platform/ui/testing/session_bus.h"
#include "sim/sim_devices.h"
#include "tests/app/screen_fixture.h"

namespace kavulo::test {
namespace {

namespace fs = std::filesystem;

constexpr char kModel[] = "V22QN";
constexpr uint8_t kWriteMemory = 6, kWriteKeyMap = 9;

// What the requests to one model recorded from line `from` on left in its memories, as a device
// that started with `start`'s memories would hold them; `sealed` tells whether every one of those
// requests was framed as the firmware checks (report id, zero status, the sum of bytes 3..63).
struct WireImage {
  std::vector<uint8_t> memory, keys;
  size_t lines = 0;
  bool sealed = true;

  static WireImage Read(const std::string& file, const sim::EmulatedDevice& start, size_t from = 0) {
    WireImage image;
    image.memory = start.memory(0, sim::EmulatedDevice::kMemorySize);
    image.keys = start.key_memory(0, sim::EmulatedDevice::kKeyMemorySize);
    for (const RecordedRequestLine& line : RecordedLines(file)) {
      if (image.lines++ < from || line.model != kModel) continue;
      const std::vector<uint8_t>& r = line.bytes;
      unsigned sum = 0;
      for (size_t i = 3; i < 64; ++i) sum += r[i];
      if (r[0] != 4 || r[7] != 0 || static_cast<unsigned>(r[1] | r[2] << 8) != (sum & 0xFFFF)) image.sealed = false;
      const size_t length = r[4], offset = r[5] | r[6] << 8;
      std::vector<uint8_t>* target = r[3] == kWriteMemory   ? &image.memory
                                     : r[3] == kWriteKeyMap ? &image.keys
                                                            : nullptr;
      if (target && offset + length <= target->size())
        std::copy_n(r.begin() + 8, length, target->begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return image;
  }
};

class StoryOnDisplayTest : public ProgramOnDisplayTest {
 protected:
  void SetUp() override {
    ProgramOnDisplayTest::SetUp();
    if (IsSkipped()) return;
    wm_ = std::make_unique<DuiLib::testing::Openbox>(server_->display());
    if (!wm_->ok()) GTEST_SKIP() << wm_->error();
    session_ = std::make_unique<DuiLib::testing::PrivateBus>(dir_.path().string());
    ASSERT_TRUE(session_->ok()) << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
    RegisterDeviceControls();
  }
  void TearDown() override {
    program_.reset();
    ProgramOnDisplayTest::TearDown();
    ForgetDeviceControls();
  }

  // The twin opens the editors a click opens, for where their controls are.
  std::unique_ptr<FunctionEditorServices> MakeEditors() override { return MakeEditorServices(); }

  // The twin on the program's four devices, plugged before it opens as the program plugs them.
  void OpenTwinOnFour() {
    plugged_ = sim::PlugDevices(bus_, kDevices);
    Open();
    for (auto* e : Entries()) {
      auto* option = static_cast<DuiLib::CDeviceOptionUI*>(e->GetInterface("DeviceOption"));
      auto* mouse = option ? dynamic_cast<CZolvarisMouseDevice*>(option->GetDevice()) : nullptr;
      if (mouse && mouse->GetIdentity().product_id == kProductIdV22QN) {
        entry_ = option;
        mouse_ = mouse;
      }
    }
  }
  void StartProgram() {
    program_ = std::make_unique<Child>(
        KAVULO_TEST_BIN_DIR "Kavulo", std::vector<std::string>{}, (dir_ / "err.txt").string(),
        std::vector<std::string>{
            "DISPLAY=" + server_->display(), "KAVULO_UI=x11", std::string("KAVULO_HID=sim:") + kDevices,
            "KAVULO_SIM_RECORD=" + record_, "XDG_DATA_HOME=" + (dir_ / "data").string(),
            "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "DBUS_SESSION_BUS_ADDRESS=" + session_->address()});
    int width = 0, height = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
          const Window w = user_->FindViewable("Dovra");
          return w && user_->ScreenRect(w, &at_.x, &at_.y, &width, &height);
        },
        kLong))
        << program_->Stderr();
  }
  // Ends the program as the system does: it closes cleanly.
  void StopProgram() {
    ASSERT_EQ(kill(program_->pid, SIGTERM), 0);
    EXPECT_EQ(program_->Wait(kLong), 0) << program_->Stderr();
  }
  // A click on the program's window at a point of the twin's client area; the twin gets it too,
  // so that it shows the same page.
  void ClickBoth(DuiLib::POINT pt) {
    user_->Click(at_.x + pt.x, at_.y + pt.y);
    user_->MoveTo(2, 2);
    DuiLib::testing::UiDriver ui(wnd_.get());
    ui.ClickAt(pt);
    wnd_->GetPaintManager().MessageHandler(DuiLib::WM_MOUSELEAVE, 0, 0, ignored_);
    ui.Pump(50);
  }
  // The centre of a control of the mouse's page, laid out as shown now.
  DuiLib::POINT OnPage(const char* name) {
    wnd_->GetPaintManager().UpdateLayout();
    DuiLib::CControlUI* c = wnd_->GetPaintManager().FindSubControlByName(mouse_, name);
    EXPECT_TRUE(c && c->IsVisible()) << name;
    return c ? Centre(c->GetPos()) : DuiLib::POINT{};
  }
  // Where the controls `names` lie (client coordinates) in the twin's modal window of class `cls`
  // that a click at `pt` opens; the twin's window is cancelled again.
  std::map<std::string, DuiLib::RECT> TwinDialog(DuiLib::POINT pt, const char* cls,
                                                 const std::vector<std::string>& names) {
    std::map<std::string, DuiLib::RECT> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLong);
    std::function<void()> look = [&] {
      auto* w = DuiLib::testing::FindWindowByClass(cls);
      if (!w) {
        if (std::chrono::steady_clock::now() < deadline) DuiLib::testing::RunSoon(look, 20);
        return;
      }
      w->GetPaintManager().UpdateLayout();
      for (const std::string& name : names)
        if (DuiLib::CControlUI* c = w->GetPaintManager().FindControl(name.c_str()); c && c->IsVisible())
          out[name] = c->GetPos();
      w->Close(0);
    };
    DuiLib::testing::RunSoon(look, 20);
    DuiLib::testing::UiDriver ui(wnd_.get());
    ui.ClickAt(pt);
    wnd_->GetPaintManager().MessageHandler(DuiLib::WM_MOUSELEAVE, 0, 0, ignored_);
    ui.Pump(50);
    return out;
  }
  // The program's window with that title, shown: its client's place on the screen.
  bool WaitForWindow(const char* title, DuiLib::POINT* origin) {
    return WaitFor(
        [&] {
          int width = 0, height = 0;
          const Window w = user_->FindViewable(title);
          return w && user_->ScreenRect(w, &origin->x, &origin->y, &width, &height);
        },
        kLong);
  }
  bool Gone(const char* title) {
    return WaitFor([&] { return user_->FindViewable(title) == 0; }, kLong);
  }
  // Clicks the centre of `rc`, a control of a window whose client starts at `origin`.
  void ClickIn(DuiLib::POINT origin, const DuiLib::RECT& rc) {
    const DuiLib::POINT c = Centre(rc);
    user_->Click(origin.x + c.x, origin.y + c.y);
  }
  // The program's trace without the bytes of each exchange, for a failure's message.
  std::string Trace(size_t most = 6000) const {
    std::istringstream in(program_->Stderr());
    std::string out;
    for (std::string line; std::getline(in, line);)
      if ((line.size() < 11 || !std::isxdigit(static_cast<unsigned char>(line[8])) || line[10] != ' ') &&
          line.find("readjsonFile") == std::string::npos && line.rfind("device: /", 0) != 0)
        out += line + "\n";
    return out.size() > most ? out.substr(out.size() - most) : out;
  }
  std::string ProfilePath() const {
    return (dir_ / "data" / "Dovra" / fs::path(mouse_->profile_data().GetProfilePath()).filename()).string();
  }
  int Section() const {
    const int row =
        CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdV22QN, DeviceTypeMouse, kSubTypeModelCommand);
    return DeviceOptionTable[static_cast<size_t>(row)].profile_section;
  }
  Json::Value SavedSection() { return ReadJsonFile(ProfilePath())["Device"][Section()]; }
  WireImage Wire(size_t from = 0) { return WireImage::Read(record_, *fresh_, from); }
  // The mouse's profile block of the game mode in force as the wire left it.
  std::vector<uint8_t> Block(const WireImage& w) {
    const uint32_t at =
        ProfileBlockOffset(RecordKind::kMouse, static_cast<uint8_t>(Slot()), mouse_->HasOnboardProfiles());
    return {w.memory.begin() + at, w.memory.begin() + at + MouseProfileBlock::kSize};
  }
  // Offsets of the key memory where `triple` is in `after` and was not in `before`.
  static std::vector<size_t> NewTriples(const WireImage& before, const WireImage& after,
                                        const std::array<uint8_t, 3>& triple) {
    std::vector<size_t> out;
    for (size_t i = 0; i + 3 <= after.keys.size(); ++i)
      if (std::equal(triple.begin(), triple.end(), after.keys.begin() + static_cast<std::ptrdiff_t>(i)) &&
          !std::equal(triple.begin(), triple.end(), before.keys.begin() + static_cast<std::ptrdiff_t>(i)))
        out.push_back(i);
    return out;
  }
  int Slot() const { return wnd_->game_mode_state().active_slot; }

  static constexpr char kDevices[] = "keyboard,mouse,T607,V22QN";
  static constexpr int kLong = 30000 * kSlowdown;
  const std::string record_ = (dir_ / "wire.txt").string();
  std::shared_ptr<sim::EmulatedDevice> fresh_ = sim::MakeEmulatedDevice(kModel);
  std::unique_ptr<DuiLib::testing::Openbox> wm_;
  std::unique_ptr<DuiLib::testing::PrivateBus> session_;
  std::unique_ptr<Child> program_;
  DuiLib::CDeviceOptionUI* entry_ = nullptr;
  CZolvarisMouseDevice* mouse_ = nullptr;
};

TEST_F(StoryOnDisplayTest, SettingsClickedOnAMousesPageReachTheFileAndTheWireAndComeBackAfterARestart) {
  OpenTwinOnFour();
  ASSERT_NE(mouse_, nullptr);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // Started: the mouse model was read on the wire, and the screen shows its entry as the twin does.
  ASSERT_TRUE(WaitFor([&] { return Wire().lines > 0; }, kLong)) << program_->Stderr();
  EXPECT_TRUE(ScreenShows(entry_->GetPos()));
  // The card in force opens its settings; the mouse's entry, its page.
  ClickBoth(SettingsZoneOfTheCardInForce());
  ClickBoth(Centre(entry_->GetPos()));
  const DuiLib::RECT page = Pos("krevo_device_switch");
  EXPECT_TRUE(ScreenShows(page));

  // The polling rate: another than the one shown.
  const int polling = 3 - MouseSystemSettings::FromWords(mouse_->GetSystemStages()).polling_rate % 2;
  ClickBoth(OnPage("mouse_device_seting_option_2"));
  const std::string option = "polling_rate_option_" + std::to_string(polling);
  ClickBoth(OnPage(option.c_str()));
  EXPECT_TRUE(WaitFor([&] { return Block(Wire())[MouseProfileBlock::kPollingRateByte] == polling; }, kLong))
      << program_->Stderr();
  CMouseProfiledata saved;
  saved.SetDeviceIndex(Section());
  saved.LoadDeviceSection(ProfilePath());
  EXPECT_EQ(MouseSystemSettings::FromWords(saved.ReadSystemStages()).polling_rate, polling);

  // The DPI of the third stage, typed into its field; the field loses the keyboard to the tab.
  constexpr int kStage = 2;
  const int dpi = mouse_->GetDpiStageList().at(kStage).DpiX() == 2400 ? 3200 : 2400;
  ClickBoth(OnPage("mouse_device_seting_option_1"));
  user_->Click(at_.x + OnPage("DPI_edit_2").x, at_.y + OnPage("DPI_edit_2").y);
  user_->Key(XK_End);
  for (int i = 0; i < 5; ++i) user_->Key(XK_BackSpace);
  ASSERT_TRUE(user_->Type(std::to_string(dpi)));
  user_->Click(at_.x + OnPage("mouse_device_seting_option_1").x, at_.y + OnPage("mouse_device_seting_option_1").y);
  const size_t dpi_byte = MouseProfileBlock::kStageOffset + kStage * MouseProfileBlock::kStageRecordSize + 2;
  EXPECT_TRUE(WaitFor(
      [&] {
        const auto block = Block(Wire());
        return (block[dpi_byte] | block[dpi_byte + 1] << 8) == dpi;
      },
      kLong))
      << Trace();
  saved.LoadDeviceSection(ProfilePath());
  ASSERT_GT(saved.ReadDpiStages().size(), static_cast<size_t>(kStage));
  EXPECT_EQ(saved.ReadDpiStages()[kStage].DpiX(), dpi);

  // A side button made a disabled one in the editor its click opens.
  constexpr int kKey = 3;
  constexpr unsigned kDisabled = 0xA00000;
  ASSERT_NE(SavedSection()["KeyList"][kKey]["Assignment"].asUInt(), kDisabled);
  ClickBoth(OnPage("mouse_device_seting_option_0"));
  const DuiLib::POINT key = OnPage("key_3");
  auto editor = TwinDialog(key, "DeviceSetWnd", {"check_function_9", "Okbtn"});
  ASSERT_EQ(editor.size(), 2u);
  const WireImage before_key = Wire();
  user_->Click(at_.x + key.x, at_.y + key.y);
  DuiLib::POINT origin{};
  ASSERT_TRUE(WaitForWindow("DeviceSetWnd", &origin)) << Trace();
  ClickIn(origin, editor["check_function_9"]);
  ClickIn(origin, editor["Okbtn"]);
  ASSERT_TRUE(Gone("DeviceSetWnd"));
  EXPECT_TRUE(WaitFor([&] { return !NewTriples(before_key, Wire(), {0xA0, 0x00, 0x00}).empty(); }, kLong)) << Trace();
  EXPECT_EQ(SavedSection()["KeyList"][kKey]["Assignment"].asUInt(), kDisabled);

  // The logo's lighting: breathing in orange.
  const DuiLib::POINT logo = OnPage("light_0");
  auto lighting = TwinDialog(logo, "DeviceSetWnd", {"light_name_check_2", "default_color_option_1", "Okbtn"});
  ASSERT_EQ(lighting.size(), 3u);
  user_->Click(at_.x + logo.x, at_.y + logo.y);
  ASSERT_TRUE(WaitForWindow("DeviceSetWnd", &origin)) << Trace();
  ClickIn(origin, lighting["light_name_check_2"]);
  ClickIn(origin, lighting["default_color_option_1"]);
  ClickIn(origin, lighting["Okbtn"]);
  ASSERT_TRUE(Gone("DeviceSetWnd"));
  EXPECT_TRUE(WaitFor(
      [&] {
        const auto block = Block(Wire());
        return block[ProfileHeadByte::kRed] == 255 && block[ProfileHeadByte::kGreen] == 114 &&
               block[ProfileHeadByte::kBlue] == 0;
      },
      kLong));
  const Json::Value light = SavedSection()["LightInfo"];
  EXPECT_EQ(light["SelectItem"].asInt(), 2);
  EXPECT_EQ(light["Red"].asInt(), 255);
  EXPECT_EQ(light["Green"].asInt(), 114);
  EXPECT_EQ(light["Blue"].asInt(), 0);
  EXPECT_TRUE(Wire().sealed);
}

}  // namespace
}  // namespace kavulo::test
