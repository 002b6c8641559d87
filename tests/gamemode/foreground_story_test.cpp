// The real program on a private X server with its emulated devices: a stand-in game's window
// comes to the front and the devices get the slot of the game mode linked to it; the program's own
// window in front again brings the previous slot back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "device/json_file.h"
#include "platform/ui/testing/session_bus.h"
#include "platform/ui/testing/xvfb.h"
#include "tests/app/child_process.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

// Xlib's macros come after everything that might use those words.
#include "platform/ui/testing/screen_user.h"

namespace kavulo::test {
namespace {

namespace fs = std::filesystem;

bool WaitFor(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The active-profile writes (memory offset 0, one byte) `model` received, in order, from the
// record file; a line still being written is left for the next look.
std::vector<int> ProfileWrites(const std::string& file, const std::string& model) {
  std::ifstream in(file);
  std::vector<int> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name >> std::hex;
    std::vector<unsigned> bytes;
    for (unsigned byte = 0; words >> byte;) bytes.push_back(byte);
    if (name != model || bytes.size() != 64) continue;
    if (bytes[3] == 6 && bytes[4] == 1 && bytes[5] == 0 && bytes[6] == 0) out.push_back(static_cast<int>(bytes[8]));
  }
  return out;
}

// How many requests `model` received.
int RecordsOf(const std::string& file, const std::string& model) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind(model + " ", 0) == 0;
  return n;
}

class ForegroundStoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<DuiLib::testing::Xvfb>(1280, 800);
    if (!server_->ok()) GTEST_SKIP() << server_->error();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    user_ = std::make_unique<DuiLib::testing::ScreenUser>(server_->display());
    ASSERT_TRUE(user_->ok());
  }
  // Three hardware game modes; the second is linked to `program`.
  void PutGameModes(const std::string& program) {
    const fs::path data = dir_.path() / "data" / "Dovra";
    fs::create_directories(data);
    const Json::Value profile = ReadJsonFile(KAVULO_TEST_BIN_DIR "DefaultData/DefaultGame.json");
    ASSERT_TRUE(profile.isObject());
    Json::Value list(Json::objectValue);
    for (int i = 0; i < 3; ++i) {
      Json::Value& e = list["gamemodeinfo"][i];
      e["game_mode"] = "Mode " + std::to_string(i);
      e["game_uuid"] = "story" + std::to_string(i);
      e["GamePosition"] = 1;
      e["GameImagePath"] = "gamemode/no_image.png";
      e["AppPath"] = i == 1 ? program : "";
      e["AppLink"] = i == 1 ? 1 : 0;
      ASSERT_TRUE(WriteJsonFile(data / ("story" + std::to_string(i) + ".json"), profile));
    }
    list["GmHardwareSelectIndex"] = 0;
    ASSERT_TRUE(WriteJsonFile(data / "krevo_gm.config", list));
    std::ofstream(data / "soft_ver.json") << R"({"soft_ver": "0103.13"})";
  }
  // Makes `w` the window in front, as a window manager does.
  void Activate(Window w) {
    Display* dpy = user_->display();
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&w), 1);
    XSync(dpy, False);
  }

  TempDir dir_;
  std::unique_ptr<DuiLib::testing::Xvfb> server_;
  std::unique_ptr<DuiLib::testing::ScreenUser> user_;
};

TEST_F(ForegroundStoryTest, TheLinkedGameInFrontSwitchesTheDevicesAndLeavingBringsThePreviousSlotBack) {
  const std::string game = KAVULO_TEST_BIN_DIR "tests/foreground_window";
  ASSERT_TRUE(fs::exists(game));
  PutGameModes(fs::canonical(game).string());
  DuiLib::testing::PrivateBus bus(dir_.path().string());
  ASSERT_TRUE(bus.ok()) << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
  const std::string record = (dir_.path() / "wire.txt").string();
  Child program(KAVULO_TEST_BIN_DIR "Kavulo", {}, (dir_.path() / "err.txt").string(),
                {"DISPLAY=" + server_->display(), "KAVULO_UI=x11", "KAVULO_HID=sim:keyboard,T607",
                 "KAVULO_SIM_RECORD=" + record, "XDG_DATA_HOME=" + (dir_.path() / "data").string(),
                 "XDG_CONFIG_HOME=" + (dir_.path() / "config").string(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
  const int wait = 30000 * kSlowdown;
  Window own = 0;
  ASSERT_TRUE(WaitFor([&] { return (own = user_->Find("Dovra")) != 0; }, wait)) << program.Stderr();
  Activate(own);
  // The keyboard model answers on the wire.
  ASSERT_TRUE(WaitFor([&] { return RecordsOf(record, "T607") > 0 || program.Wait(0) >= 0; }, wait)) << program.Stderr();
  auto last_write = [&] {
    const std::vector<int> writes = ProfileWrites(record, "T607");
    return writes.empty() ? -1 : writes.back();
  };

  // The game's window in front: its slot within a pass pause and a second (generous here).
  Child front(game, {}, (dir_.path() / "game_err.txt").string(), {"DISPLAY=" + server_->display()});
  ASSERT_TRUE(WaitFor([&] { return last_write() == 1; }, wait)) << program.Stderr();
  // Back to the program's own window: the slot the game replaced.
  const size_t during = ProfileWrites(record, "T607").size();
  Activate(own);
  ASSERT_TRUE(WaitFor([&] { return ProfileWrites(record, "T607").size() > during; }, wait)) << program.Stderr();
  EXPECT_EQ(last_write(), 0);
  EXPECT_EQ(program.Wait(0), -1) << "the program still runs";
}

}  // namespace
}  // namespace kavulo::test
