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
#include "device/json_access.h"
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
    FindMouse();
  }
  void FindMouse() {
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
  DuiLib::CWPButton* Card(int n) {
    wnd_->GetPaintManager().UpdateLayout();
    DuiLib::CControlUI* c = wnd_->FindControl(("krevo_gm_button_" + std::to_string(n)).c_str());
    return c ? static_cast<DuiLib::CWPButton*>(c->GetInterface("WPButton")) : nullptr;
  }
  bool Selected(const char* name) {
    auto* c = wnd_->GetPaintManager().FindSubControlByName(mouse_, name);
    auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface("Option")) : nullptr;
    return option && option->IsSelected();
  }
  // The twin closed and opened again, as the program was, on the program's profile `file`.
  void ReopenTwinOn(const std::string& file) {
    const std::string own = mouse_->profile_data().GetProfilePath();
    Destroy();
    fs::copy_file(file, own + ".new", fs::copy_options::overwrite_existing);
    fs::rename(own + ".new", own);
    entry_ = nullptr;
    mouse_ = nullptr;
    Open();
    FindMouse();
  }
  // The client window (a window manager frames it) of the process `pid`.
  Window ClientOf(pid_t pid) {
    Display* dpy = user_->display();
    for (long w : user_->Property(DefaultRootWindow(dpy), "_NET_CLIENT_LIST")) {
      const std::vector<long> owner = user_->Property(static_cast<Window>(w), "_NET_WM_PID");
      if (!owner.empty() && owner[0] == pid) return static_cast<Window>(w);
    }
    return 0;
  }
  // Asks the window manager to bring `w` to the front, as a task bar does, and waits until it has.
  void Activate(Window w) {
    Display* dpy = user_->display();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
    EXPECT_TRUE(WaitFor(
        [&] {
          const auto active = user_->Property(DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW");
          return !active.empty() && static_cast<Window>(active[0]) == w;
        },
        kLong));
  }
  // Whether the keyboard goes to `top` or a window inside it.
  bool HasFocus(Window top) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(user_->display(), &focus, &revert);
    for (Window w = focus; w && top;) {
      if (w == top) return true;
      Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(user_->display(), w, &root, &parent, &children, &n)) return false;
      if (children) XFree(children);
      if (parent == root) return false;
      w = parent;
    }
    return false;
  }
  // The last on-board profile the mouse model was told to use from line `from` on; -1 for none.
  int LastSlotWritten(size_t from) {
    int slot = -1;
    size_t n = 0;
    for (const RecordedRequestLine& line : RecordedLines(record_)) {
      const std::vector<uint8_t>& r = line.bytes;
      if (n++ >= from && line.model == kModel && r[3] == kWriteMemory && r[4] == 1 && r[5] == 0 && r[6] == 0)
        slot = r[8];
    }
    return slot;
  }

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

TEST_F(StoryOnDisplayTest, SettingsClickedOnAPageOutliveARestartAndALinkedGameInFrontSwitchesTheDevices) {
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
  std::vector<size_t> disabled;
  EXPECT_TRUE(WaitFor(
      [&] {
        return !(disabled = NewTriples(before_key, Wire(), {0xA0, 0x00, 0x00})).empty();
      },
      kLong))
      << Trace();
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

  // Ended as the system ends programs and started again on the same folders: the mouse model,
  // fresh as after a power cycle, gets all four again.
  ASSERT_NO_FATAL_FAILURE(StopProgram());
  const size_t restart = Wire().lines;
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  auto resent = [&] {
    const WireImage w = Wire(restart);
    const auto block = Block(w);
    const bool keys = std::all_of(disabled.begin(), disabled.end(), [&](size_t at) {
      return w.keys[at] == 0xA0 && w.keys[at + 1] == 0 && w.keys[at + 2] == 0;
    });
    return block[MouseProfileBlock::kPollingRateByte] == polling &&
           (block[dpi_byte] | block[dpi_byte + 1] << 8) == dpi && block[ProfileHeadByte::kRed] == 255 &&
           block[ProfileHeadByte::kGreen] == 114 && block[ProfileHeadByte::kBlue] == 0 && keys && w.sealed;
  };
  EXPECT_TRUE(WaitFor(resent, kLong)) << Trace();

  // And shows them: its mouse page as the twin, opened anew on the same file, shows it.
  ReopenTwinOn(ProfilePath());
  ClickBoth(SettingsZoneOfTheCardInForce());
  ClickBoth(Centre(entry_->GetPos()));
  ClickBoth(OnPage("mouse_device_seting_option_1"));
  EXPECT_EQ(wnd_->GetPaintManager().FindSubControlByName(mouse_, "DPI_edit_2")->GetText().str(), std::to_string(dpi));
  EXPECT_TRUE(ScreenShows(page));
  ClickBoth(OnPage("mouse_device_seting_option_2"));
  EXPECT_TRUE(Selected(option.c_str()));
  EXPECT_TRUE(ScreenShows(page));
  ClickBoth(Centre(Pos("gamemodebtn")));

  // The second game mode linked to the stand-in game in its editor: the card's edit zone, the
  // program's browse button, the path typed into the open-file dialog, OK.
  const std::string game = fs::canonical(KAVULO_TEST_BIN_DIR "tests/foreground_window").string();
  constexpr int kLinked = 1;
  ASSERT_NE(Slot(), kLinked);
  const DuiLib::POINT edit = Centre(Card(kLinked)->EditZone());
  auto editor_at = TwinDialog(edit, "GMEditWnd", {"linkfile_edit", "ok_btn1"});
  ASSERT_EQ(editor_at.size(), 2u);
  user_->Click(at_.x + edit.x, at_.y + edit.y);
  ASSERT_TRUE(WaitForWindow("GmEditWnd", &origin)) << Trace();
  ClickIn(origin, editor_at["linkfile_edit"]);
  DuiLib::POINT files{};
  ASSERT_TRUE(WaitForWindow("OpenFileWnd", &files)) << Trace();
  // The path field has the keyboard and its text selected: typing replaces it.
  ASSERT_TRUE(WaitFor([&] { return HasFocus(user_->FindViewable("OpenFileWnd")); }, kLong));
  ASSERT_TRUE(user_->Type(game));
  user_->Key(XK_Return);
  ASSERT_TRUE(Gone("OpenFileWnd")) << Trace();
  ClickIn(origin, editor_at["ok_btn1"]);
  ASSERT_TRUE(Gone("GmEditWnd")) << Trace();
  const fs::path list = dir_ / "data" / "Dovra" / "krevo_gm.config";
  EXPECT_TRUE(WaitFor(
      [&] { return JsonString(JsonAt(JsonArray(ReadJsonFile(list), "gamemodeinfo"), kLinked), "AppPath") == game; },
      kLong))
      << Trace();

  // The game in front: its slot on the devices within a pass pause and a second (generous here).
  const size_t linked = Wire().lines;
  Child front(game, {}, (dir_ / "game_err.txt").string(), {"DISPLAY=" + server_->display()});
  Window game_window = 0;
  ASSERT_TRUE(WaitFor([&] { return (game_window = ClientOf(front.pid)) != 0; }, kLong));
  Activate(game_window);
  EXPECT_TRUE(WaitFor([&] { return LastSlotWritten(linked) == kLinked; }, kLong)) << Trace();
  // The program's own window in front again: the slot the game replaced.
  const size_t played = Wire().lines;
  Activate(user_->FindViewable("Dovra"));
  EXPECT_TRUE(WaitFor([&] { return LastSlotWritten(played) == 0; }, kLong)) << Trace();
  // It ran on all along and closes cleanly.
  ASSERT_NO_FATAL_FAILURE(StopProgram());
}

}  // namespace
}  // namespace kavulo::test
