// The suite as installed: the tree `cmake --install` makes in a prefix and the Debian package
// built from it, unpacked as dpkg would; the installed programs find their files from where they
// lie and run on the emulated bus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/testing/screen_user.h"
#include "platform/ui/testing/xvfb.h"
#include "tests/app/child_process.h"
#include "tests/support/temp_dir.h"

// After gtest, whose names X11's macros would take.
#include "tests/app/x11_window.h"

namespace kavulo::test {
namespace {

namespace fs = std::filesystem;
const fs::path kTestDir = KAVULO_INSTALL_TEST_DIR;
const fs::path kPrefix = kTestDir / "prefix";

// What a command prints on stdout, and its exit status.
std::pair<int, std::string> RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, out};
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

fs::path Package() {
  for (const auto& e : fs::directory_iterator(kTestDir / "package"))
    if (e.path().extension() == ".deb") return e.path();
  return {};
}

// The launcher is a shell script, and a shell reading an environment with a name twice may take
// either: the children get their folders through this process's own environment instead.
class UserEnvironment {
 public:
  UserEnvironment(const TempDir& user, const std::string& display) {
    Set("XDG_DATA_HOME", (user / "data").string());
    Set("XDG_CONFIG_HOME", (user / "config").string());
    Set("XDG_RUNTIME_DIR", user.path().string());
    Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    if (display.empty()) {
      saved_.emplace_back("DISPLAY", Get("DISPLAY"));
      unsetenv("DISPLAY");
    } else {
      Set("DISPLAY", display);
    }
  }
  ~UserEnvironment() {
    for (const auto& [name, value] : saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  void Set(const char* name, const std::string& value) {
    saved_.emplace_back(name, Get(name));
    setenv(name, value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

bool WaitFor(const std::function<bool()>& done, int ms) {
  for (int i = 0; i < ms / 20; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Where everything lies below an installed root (the prefix, or /usr of the unpacked package),
// and what the private folder must not carry: the binding tests' crippled libraries.
void ExpectInstalledTree(const fs::path& usr, const fs::path& autostart) {
  const char* files[] = {"bin/kavulo",
                         "lib/kavulo/Kavulo",
                         "lib/kavulo/Zentoria",
                         "lib/kavulo/Pellomar",
                         "lib/kavulo/devcon",
                         "lib/kavulo/libFeedlib.so",
                         "lib/kavulo/libSharelib.so",
                         "lib/kavulo/libLatchlib.so",
                         "lib/kavulo/libHSX4Q_UsbAudio16xx_x32.so",
                         "share/kavulo/skin/res.xml",
                         "share/kavulo/skin/image/program_icon_48.png",
                         "share/kavulo/DefaultData/Language.config",
                         "share/applications/kavulo.desktop",
                         "share/icons/hicolor/16x16/apps/kavulo.png",
                         "share/icons/hicolor/48x48/apps/kavulo.png",
                         "share/icons/hicolor/256x256/apps/kavulo.png",
                         "lib/udev/rules.d/70-dovra-hidraw.rules"};
  for (const char* f : files) EXPECT_TRUE(fs::is_regular_file(usr / f)) << f;
  EXPECT_TRUE(fs::is_directory(usr / "share/kavulo/Font"));
  EXPECT_TRUE(fs::is_regular_file(autostart / "kavulo-tray.desktop"));
  for (const char* program : {"bin/kavulo", "lib/kavulo/Kavulo", "lib/kavulo/Zentoria"}) {
    struct stat st {};
    ASSERT_EQ(stat((usr / program).c_str(), &st), 0) << program;
    EXPECT_NE(st.st_mode & S_IXOTH, 0u) << program;
  }
  for (const auto& e : fs::directory_iterator(usr / "lib/kavulo"))
    EXPECT_EQ(e.path().filename().string().find("_no"), std::string::npos) << e.path();
  EXPECT_FALSE(fs::exists(usr / "lib/kavulo/tests"));
  EXPECT_FALSE(fs::exists(usr / "lib/kavulo/bench"));
}

// The installed command started hidden in a fresh user's folders: its window is built from the
// installed skin, the emulated devices are found, the first start is seeded from the installed
// defaults and the restore daemon comes from the private folder.
void ExpectRunsHeadless(const fs::path& command) {
  TempDir user;
  UserEnvironment env(user, "");
  Child program(command.string(), {"/F"}, (user / "err.txt").string(), {"KAVULO_UI=headless"});
  const std::string daemon = (command.parent_path().parent_path() / "lib/kavulo/Zentoria").lexically_normal().string();
  // The daemon comes a moment after the window.
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string err = program.Stderr();
        return err.find("device row 1 arrived") != std::string::npos && err.find(daemon) != std::string::npos;
      },
      20000))
      << program.Stderr();
  const std::string err = program.Stderr();
  EXPECT_NE(err.find("InitWindow"), std::string::npos) << err;
  EXPECT_EQ(err.find("skin resource map res.xml not read"), std::string::npos) << err;
  EXPECT_NE(err.find("device row 0 arrived"), std::string::npos) << err;
  EXPECT_NE(err.find(daemon), std::string::npos) << err;
  // Its fonts (those the build found) come from the installed data; an unpacked package's links
  // reach their fonts only once it is installed.
  const fs::path fonts = (command.parent_path().parent_path() / "share/kavulo/Font").lexically_normal();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fonts, ec)) {
    if (!fs::exists(e.path())) continue;
    EXPECT_NE(err.find("private font " + e.path().string() + " added"), std::string::npos) << e.path() << err;
  }
  for (const char* seeded : {"Default_Game1.json", "krevo_gm.config"})
    EXPECT_TRUE(WaitFor([&] { return fs::is_regular_file(user / "data/Dovra" / seeded); }, 5000)) << seeded;
  kill(program.pid, SIGTERM);
  EXPECT_NE(program.Wait(10000), -1);
}

TEST(InstalledPrefix, HoldsEveryPieceWhereTheSystemKeepsItAndRunsFromThere) {
  ExpectInstalledTree(kPrefix, kPrefix / "etc/xdg/autostart");
  ExpectRunsHeadless(kPrefix / "bin/kavulo");
}

// The bus and device-event libraries (and the half dozen libsystemd brings) would cost every
// start their loading; the features that use them load them when first needed.
TEST(InstalledPrefix, NoProgramNamesTheBusOrDeviceEventLibraryAsNeeded) {
  for (const char* program : {"Kavulo", "Zentoria", "Pellomar"}) {
    const auto [status, out] = RunCommand("readelf -d " + (kPrefix / "lib/kavulo" / program).string());
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("(NEEDED)"), std::string::npos) << program << ": " << out;
    for (const char* library : {"libsystemd.so", "libudev.so"})
      EXPECT_EQ(out.find(library), std::string::npos) << program << " needs " << library;
  }
}

TEST(InstalledPrefix, TheDesktopEntriesPassTheDesktopsValidator) {
  const auto [status, out] =
      RunCommand("desktop-file-validate " + (kPrefix / "share/applications/kavulo.desktop").string() + " " +
                 (kPrefix / "etc/xdg/autostart/kavulo-tray.desktop").string());
  EXPECT_EQ(status, 0) << out << "(scripts/install-deps.sh installs desktop-file-utils)";
  std::ifstream tray(kPrefix / "etc/xdg/autostart/kavulo-tray.desktop");
  std::string text((std::istreambuf_iterator<char>(tray)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nExec=kavulo /F\n"), std::string::npos) << text;
}

TEST(Package, DeclaresItsLibrariesAndCarriesTheInstall) {
  const fs::path deb = Package();
  ASSERT_FALSE(deb.empty()) << "no package in " << kTestDir / "package";
  const auto [status, depends] = RunCommand("dpkg-deb -f " + deb.string() + " Depends");
  ASSERT_EQ(status, 0) << depends;
  // Taken from the libraries the programs link, and those they load by soname.
  for (const char* lib : {"libc6", "libjsoncpp25", "libcairo2", "libx11-6", "libsystemd0", "libudev1"})
    EXPECT_NE(depends.find(lib), std::string::npos) << lib << " in " << depends;
  const auto [list_status, list] = RunCommand("dpkg-deb -c " + deb.string());
  ASSERT_EQ(list_status, 0) << list;
  for (const char* path :
       {"./usr/bin/kavulo", "./usr/lib/kavulo/Kavulo", "./usr/share/kavulo/skin/res.xml",
        "./usr/share/applications/kavulo.desktop", "./etc/xdg/autostart/kavulo-tray.desktop",
        "./usr/share/icons/hicolor/48x48/apps/kavulo.png", "./usr/lib/udev/rules.d/70-dovra-hidraw.rules"})
    EXPECT_NE(list.find(std::string(path) + "\n"), std::string::npos) << path;
  EXPECT_EQ(list.find("Dovra"), std::string::npos) << "no user data in the package";
  // The fonts are links into the font packages it depends on, not copies.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kPrefix / "share/kavulo/Font", ec)) {
    SCOPED_TRACE(e.path().string());
    ASSERT_TRUE(fs::is_symlink(e.symlink_status()));
    ASSERT_TRUE(fs::exists(e.path()));
    const auto [found, owner] = RunCommand("dpkg-query -S " + fs::canonical(e.path()).string());
    ASSERT_EQ(found, 0) << owner;
    EXPECT_NE(depends.find(owner.substr(0, owner.find(':'))), std::string::npos) << owner << " in " << depends;
    // In the package relative, so that it reaches /usr/share/fonts wherever the root lies.
    EXPECT_NE(list.find("./usr/share/kavulo/Font/" + e.path().filename().string() + " -> ../../fonts/"),
              std::string::npos)
        << list;
  }
}

// Debian's own checker has nothing to say against the package beyond a missing manual page.
TEST(Package, PassesLintian) {
  if (RunCommand("command -v lintian").first != 0) GTEST_SKIP() << "lintian is not installed";
  const auto [status, out] = RunCommand("lintian --tag-display-limit 0 " + Package().string());
  std::string findings;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if ((line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) && line.find("no-manual-page") == std::string::npos)
      findings += line + "\n";
  EXPECT_EQ(findings, "") << out;
}

TEST(Package, ItsScriptsSucceedWhereNoUdevRuns) {
  TempDir dir;
  const auto [status, out] = RunCommand("dpkg-deb -e " + Package().string() + " " + (dir / "control").string());
  ASSERT_EQ(status, 0) << out;
  // The scripts look for udev's runtime folder; here a machine without one is played by a
  // PATH on which no udevadm answers.
  for (const char* call : {"postinst configure", "postrm remove", "postrm purge"}) {
    const std::string script = std::string(call).substr(0, std::string(call).find(' '));
    const auto [rc, text] = RunCommand("env PATH=" + dir.path().string() + " /bin/sh " +
                                       (dir / "control" / script).string() + std::string(call).substr(script.size()));
    EXPECT_EQ(rc, 0) << call << ": " << text;
  }
}

TEST(Package, UnpackedItShowsItsWindowOnTheDisplayAndEndsWithIt) {
  TempDir root;
  const auto [status, out] = RunCommand("dpkg -x " + Package().string() + " " + root.path().string());
  ASSERT_EQ(status, 0) << out;
  ExpectInstalledTree(root / "usr", root / "etc/xdg/autostart");
  ExpectRunsHeadless(root / "usr/bin/kavulo");

  // With a display the command shows the window there (KAVULO_UI empty), and the program
  // ends cleanly when the display goes.
  DuiLib::testing::Xvfb server(1280, 800);
  if (!server.ok()) GTEST_SKIP() << server.error();
  TempDir user;
  UserEnvironment env(user, server.display());
  // An empty KAVULO_UI is an unset one to the command, as on a desktop.
  Child program((root / "usr/bin/kavulo").string(), {}, (user / "err.txt").string(), {"KAVULO_UI="});
  Display* dpy = XOpenDisplay(server.display().c_str());
  ASSERT_NE(dpy, nullptr);
  XWindowAttributes at{};
  Window window = 0;
  EXPECT_TRUE(WaitForWindow(dpy, "Dovra", &at, 20000, &window)) << program.Stderr();
  // Its icon is the installed skin's picture, the smallest size first.
  const std::vector<long> icon = DuiLib::testing::ScreenUser(server.display()).Property(window, "_NET_WM_ICON");
  EXPECT_GE(icon.size(), 2u + 16 * 16);
  EXPECT_EQ(std::vector<long>(icon.begin(), icon.begin() + std::min<size_t>(2, icon.size())),
            (std::vector<long>{16, 16}));
  XCloseDisplay(dpy);
  server.Kill();
  EXPECT_EQ(program.Wait(10000), 0) << program.Stderr();
}

}  // namespace
}  // namespace kavulo::test
