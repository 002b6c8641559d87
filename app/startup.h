#pragma once
// The program's start and end: private fonts, the single instance, the restore daemon, the
// skin resources and control classes, the main window and its message loop.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_wnd.h"
#include "device/program_names.h"
#include "platform/os/instance.h"
#include "platform/os/sleep_watch.h"

namespace kavulo {

inline constexpr const char* kRestoreDaemonName = "Zentoria";
// How long after the screen is chosen the daemon starts, unless the program ends first: after
// the window's first frame on a usable machine, and well before any device is started (the
// devices are started half a second after they are opened).
inline constexpr std::chrono::milliseconds kRestoreDaemonDelay{150};
// About what the window thread allocates until the first frame is shown, with six devices.
inline constexpr size_t kStartHeapBytes = 8 * 1024 * 1024;

// One private font file of the program's "Font" folder.
class PrivateFontLoader {
 public:
  PrivateFontLoader();
  ~PrivateFontLoader() { Unload(); }
  PrivateFontLoader(const PrivateFontLoader&) = delete;
  PrivateFontLoader& operator=(const PrivateFontLoader&) = delete;
  // `file` relative to the program's folder ('\' separators allowed); true when it was added.
  bool Load(const std::string& file);
  void Unload();
  bool loaded() const { return loaded_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool loaded_ = false;
};

// The private fonts, in load order.
inline constexpr const char* kPrivateFonts[4] = {"Font\\Simplified_Chinese.ttf", "Font\\Galdric-Regular.otf",
                                                 "Font\\NotoSansThai-Regular.ttf", "Font\\NotoSansCJKtc-Regular.otf"};

// The control classes registered with the control factory at start-up, in this order.
inline constexpr const char* kStartupControlClasses[15] = {"CCircleProgressUI",
                                                           "CChartViewUI",
                                                           "CWndUI",
                                                           "CSelectPanelUI",
                                                           "CDeviceKeyButtonUI",
                                                           "CCloudShareListItemUI",
                                                           "CUpdateInfoListItemUI",
                                                           "CDeviceOptionUI",
                                                           "CMpDevicePowerUI",
                                                           "CComboEditContainerElementUI",
                                                           "CHandImgButtonUI",
                                                           "CHandImgSelectButtonUI",
                                                           "CRedioMacroButtonUI",
                                                           "CZolvarisUSBDevice",
                                                           "CZolvarisMousePadDevice"};
using ControlCreators = std::vector<std::pair<std::string, DuiLib::CControlFactory::CreateClass>>;

// Starts the restore daemon from the program's folder, hidden; nothing waits for it.
void StartRestoreDaemon();
// The sizes of the program's own icon (the skin's "image/program_icon_<size>.png") that the main
// window and the tray icon offer the desktop.
inline constexpr int kProgramIconSizes[] = {16, 22, 24, 32, 48, 64};

// Skin folder, resource map, the program's icon pictures and the control classes (those with a
// creator, in table order). False when the resource map cannot be read.
bool InitUiResources(const ControlCreators& creators);
// What the program was started with: the whole command line equal to "/F" (any case) starts
// it in the tray.
bool IsStartHiddenSwitch(const std::string& command_line);

// The system's sleep and wake-up as the main window's power messages (suspend, resume). They are
// sent: the window has handed the lights back before the machine sleeps. `bus_address` empty:
// the system bus; without one the program runs on and the watcher says so.
std::unique_ptr<os::SleepWatcher> FollowSystemSleep(os::HWND main, std::string bus_address = {});

// The user data folder; empty, after saying so on stderr, when no private one can be had.
std::string RequireUserDataFolder();

// The single-instance check. Made before anything else (devices, skin, fonts): a second start
// only wakes the running copy and ends.
struct InstanceClaim {
  bool go_on = false;                      // false: the running copy was woken, or the wake-up message cannot be had
  std::unique_ptr<os::InstanceLock> lock;  // null when the lock could not be made
};
InstanceClaim ClaimSingleInstance();

// The program from start to end; returns the exit code: 0, 1 when the skin cannot be built or
// there is no user data folder, 2 when the display asked for cannot be used.
int WinMain(const std::string& command_line, MainWindowServices services = {}, const ControlCreators& creators = {});
// The same once ClaimSingleInstance said to go on.
int WinMain(const std::string& command_line, MainWindowServices services, const ControlCreators& creators,
            InstanceClaim claim);

}  // namespace kavulo
