#include "app/startup.h"

#include <strings.h>

#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include "platform/core/files.h"
#include "platform/core/heap_warmup.h"
#include "platform/core/trace.h"
#include "platform/os/instance.h"
#include "platform/os/process.h"
#include "platform/os/termination.h"
#include "platform/outside/x11_input_settings.h"
#include "platform/ui/icons.h"
#include "platform/ui/private_fonts.h"
#include "platform/ui/screen.h"

namespace kavulo {

PrivateFontLoader::PrivateFontLoader() : path_(GetProgramDataFolder()) {}

bool PrivateFontLoader::Load(const std::string& file) {
  std::string relative = file;
  for (char& c : relative)
    if (c == '\\') c = '/';
  path_ += relative;
  // A font that cannot be read or added is skipped; the program runs with the others. The file
  // is registered where it lies, never read whole first: the CJK faces are 19.5 MB each.
  loaded_ = DuiLib::AddPrivateFontFile(path_);
  if (loaded_) DebugTrace("private font %s added", path_.c_str());
  return loaded_;
}

void PrivateFontLoader::Unload() {
  if (loaded_) DuiLib::RemovePrivateFontFile(path_);
  loaded_ = false;
}

void StartRestoreDaemon() {
  std::string path = GetProgramFolder() + kRestoreDaemonName;
  DebugTrace("%s", path.c_str());
  os::StartOptions options;
  options.hidden = true;
  if (!os::StartProcess(path, {}, options)) DebugTrace("restore daemon not started: %s", path.c_str());
}

bool InitUiResources(const ControlCreators& creators) {
  DuiLib::CPaintManagerUI::SetResourceType(DuiLib::UILIB_FILE);
  std::string skin = GetProgramDataFolder() + "skin/";
  DuiLib::CPaintManagerUI::SetResourcePath(skin.c_str());
  bool ok = DuiLib::CResourceManager::GetInstance().LoadResource("res.xml", nullptr);
  std::vector<DuiLib::UiImage> icon;
  for (int size : kProgramIconSizes) {
    const std::string file = skin + "image/program_icon_" + std::to_string(size) + ".png";
    if (auto picture = DuiLib::UiImage::LoadPng(file))
      icon.push_back(std::move(*picture));
    else
      DebugTrace("program icon %s not read", file.c_str());
  }
  DuiLib::SetIconPictures(CMainWnd::kIconId, std::move(icon));
  auto* factory = DuiLib::CControlFactory::GetInstance();
  for (const char* name : kStartupControlClasses)
    for (const auto& [n, creator] : creators)
      if (n == name && creator) factory->RegistControl(name, creator);
  return ok;
}

std::unique_ptr<os::SleepWatcher> FollowSystemSleep(os::HWND main, std::string bus_address) {
  return std::make_unique<os::SleepWatcher>(
      [main](bool sleeping) {
        os::SendMessage(main, os::WM_POWERBROADCAST, sleeping ? os::PBT_APMSUSPEND : os::PBT_APMRESUMEAUTOMATIC, 0);
      },
      std::move(bus_address));
}

std::string RequireUserDataFolder() {
  std::string folder = GetUserDataFolder();
  if (folder.empty())
    std::fprintf(stderr,
                 "Kavulo: there is no private folder for the user data (no home folder, and the private "
                 "temporary folder is not usable); nothing is written elsewhere, the program ends.\n");
  return folder;
}

bool IsStartHiddenSwitch(const std::string& command_line) { return strcasecmp(command_line.c_str(), "/F") == 0; }

namespace {

struct Fonts {
  std::array<std::unique_ptr<PrivateFontLoader>, 4> loaders;
  Fonts() {
    for (auto& loader : loaders) loader = std::make_unique<PrivateFontLoader>();
    // Added while the display, the daemon and the skin get ready (reading the font settings
    // and files is the slowest step of a start); text is measured and drawn only after.
    DuiLib::AddFontsAside([this] {
      for (size_t i = 0; i < 4; ++i) loaders[i]->Load(kPrivateFonts[i]);
    });
  }
  // Removed last to first; then nothing draws text any more.
  ~Fonts() {
    DuiLib::AwaitFontsAside();
    for (size_t i = 4; i-- > 0;) loaders[i].reset();
    DuiLib::ReleaseFontCaches();
  }
};

}  // namespace

InstanceClaim ClaimSingleInstance() {
  InstanceClaim claim;
  // Listening before the lock is taken: a copy that finds the lock can always reach this one.
  if (!RegisterShellMessage()) return claim;
  bool already = false;
  claim.lock = os::InstanceLock::Create(kProgramInstanceLockName, &already);
  if (claim.lock && already) {
    os::BroadcastRegisteredMessage(ProgramMessages().shell.load(), 0, 1);
    claim.lock.reset();
    return claim;
  }
  claim.go_on = true;
  return claim;
}

int WinMain(const std::string& command_line, MainWindowServices services, const ControlCreators& creators) {
  InstanceClaim claim = ClaimSingleInstance();
  if (!claim.go_on) return 0;
  return WinMain(command_line, std::move(services), creators, std::move(claim));
}

int WinMain(const std::string& command_line, MainWindowServices services, const ControlCreators& creators,
            InstanceClaim claim) {
  std::unique_ptr<os::InstanceLock> lock = std::move(claim.lock);
  if (RequireUserDataFolder().empty()) return 1;
  // The display is opened while the fonts are added and the skin's resources are read: none
  // needs another. The daemon is started after that, on the same thread: the window need not
  // wait for it. The window waits only for the screen.
  std::string screen_error;
  bool screen_ok = false;
  std::promise<void> screen_chosen, daemon_now;
  std::future<void> daemon_asked = daemon_now.get_future();
  std::jthread display([&screen_error, &screen_ok, &screen_chosen, &daemon_asked, held = lock != nullptr] {
    // A program nobody can see must not run on: a display asked for and not there ends it below.
    screen_ok = DuiLib::SelectScreenFromEnvironment(&screen_error);
    screen_chosen.set_value();
    if (!screen_ok) return;
    // Its start (another program loading its libraries) would take a core from the window's
    // first frame; it comes a moment later, or at once when the program ends before.
    daemon_asked.wait_for(kRestoreDaemonDelay);
    // Without a lock the daemon would restore the hardware at once: it is not started then.
    if (held)
      StartRestoreDaemon();
    else
      DebugTrace("the single-instance lock could not be made; the restore daemon is not started");
  });
  // Started after the display's thread: the window waits for the display first, and for the
  // fonts only when it measures text.
  Fonts fonts;
  // Written aside while the window is built: the building then finds its pages mapped. Made once
  // the display's and the fonts' threads are under way: they need none of it.
  HeapWarmup heap(kStartHeapBytes);
  DuiLib::CPaintManagerUI::SetInstance(nullptr);
  const bool resources_read = InitUiResources(creators);
  RegisterGuidMessages();
  std::future<void> screen = screen_chosen.get_future();
  // While the display is being opened, the layouts the window is built from are parsed here;
  // those left when it is ready are parsed where they are built.
  DuiLib::CDialogBuilder::ReadAhead(CMainWnd::StartLayouts(), [&screen] {
    return screen.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  screen.wait();
  if (!screen_ok) {
    daemon_now.set_value();
    display.join();
    std::fprintf(stderr, "Kavulo: %s; the program ends.\n", screen_error.c_str());
    DuiLib::CResourceManager::GetInstance().Release();
    return 2;
  }
  if (!resources_read) DebugTrace("skin resource map res.xml not read");
  // The pages apply the user's keyboard and pointer settings to the desktop the windows show on.
  if (DuiLib::GetScreen()) UseDesktopInputSettings(nullptr);

  auto main = std::make_unique<CMainWnd>(std::move(services));
  // The switch is read before the window exists, so the first scan already sees it.
  if (IsStartHiddenSwitch(command_line)) {
    main->SetStartHidden(true);
    DebugTrace("555555555555555555555");
  }
  DebugTrace("参数是%s", command_line.c_str());
  main->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572);
  if (!main->GetHWND() || !main->skin_error().empty()) {
    std::string what = main->skin_error().empty() ? "XML_MAIN" : main->skin_error();
    std::fprintf(stderr, "Kavulo: the skin could not be built (%s under %s); the program ends.\n", what.c_str(),
                 DuiLib::CPaintManagerUI::GetResourcePath().GetData());
    main.reset();
    DuiLib::CResourceManager::GetInstance().Release();
    daemon_now.set_value();
    return 1;
  }
  main->SetIcon(CMainWnd::kIconId);
  main->CenterWindow();
  // It shows once the first device scan is done; its frame's memory is set up with the display
  // meanwhile.
  if (!main->start_hidden()) DuiLib::ScreenPrepare(main->GetHWND(), main->GetPaintManager().GetClientSize());
  std::unique_ptr<os::SleepWatcher> sleep = FollowSystemSleep(main->GetHWND());
  // A termination signal (a logout, kill, Ctrl+C) takes the tray menu's way out.
  auto ending = std::make_unique<os::TerminationWatch>(
      [hwnd = main->GetHWND()](int) { os::PostMessage(hwnd, WM_MAIN_EXIT_REQUEST_MSG, 0, 0); });
  DuiLib::CPaintManagerUI::MessageLoop();
  daemon_now.set_value();
  display.join();
  ending.reset();
  sleep.reset();
  main.reset();
  DuiLib::CResourceManager::GetInstance().Release();
  // From here the daemon finds no lock and restores the hardware.
  lock.reset();
  os::ReapExitedProcesses();
  return 0;
}

}  // namespace kavulo
