#pragma once
// The main window built from the real skin beside the programs, with recording stand-ins for
// the subsystems above the shell and a private emulated bus.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "app/startup.h"
#include "platform/core/files.h"
#include "platform/hid/hid.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/settings.h"
#include "platform/os/test_driver.h"
#include "platform/ui/private_fonts.h"
#include "platform/ui/testing/ui_driver.h"
#include "sim/sim_devices.h"
#include "tests/support/shell_stand_ins.h"
#include "tests/support/temp_dir.h"

namespace kavulo::test {

// Runs the window's messages until a condition holds.
using os::test::RunUntil;

// Everything the stand-ins were asked, in order, from any thread.
class CallLog {
 public:
  void Add(std::string s) {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(s));
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }
  int Count(const std::string& s) const {
    std::lock_guard lock(mu_);
    int n = 0;
    for (const auto& c : calls_) n += c == s;
    return n;
  }
  void Clear() {
    std::lock_guard lock(mu_);
    calls_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> calls_;
};

class RecordingPages : public DevicePageServices {
 public:
  explicit RecordingPages(CallLog& log) : log_(log) {}
  void SetDevicesRedrawPanel(int f) override { log_.Add("redraw " + std::to_string(f)); }
  void SetDevicesLightsOn(int f) override { log_.Add("lights " + std::to_string(f)); }
  void ReloadDeviceProfiles() override { log_.Add("ReloadDeviceProfiles"); }
  void SaveHeadsetSettings() override { log_.Add("save headset"); }
  int SendLightFrame(LightKind k) override {
    log_.Add("frame " + std::to_string(static_cast<int>(k)));
    return kDeviceOk;
  }
  void ShowLightPreviews(LightKind k) override { log_.Add("previews " + std::to_string(static_cast<int>(k))); }
  void UpdateSpecialGameMode(WPARAM w, LPARAM l) override {
    log_.Add("special " + std::to_string(w) + "," + std::to_string(l));
  }
  void OnKeySyncMessage(WPARAM k, LPARAM s) override { log_.Add("key " + std::to_string(k) + "," + std::to_string(s)); }
  void PollMouseBattery() override { log_.Add("battery"); }
  void LoadProfilePages() override { log_.Add("pages"); }
  void RunEffect(LightEffect e) override { log_.Add("effect " + std::to_string(static_cast<int>(e))); }
  bool HasLedEffects(LightKind k) override {
    log_.Add("leds " + std::to_string(static_cast<int>(k)));
    return led_effects_;
  }
  // Whether the per-LED runners have effects to step (tests may clear it).
  static inline std::atomic<bool> led_effects_{true};
  bool HasCustomAnimation(LightKind) override { return custom_animation_; }
  static inline std::atomic<bool> custom_animation_{true};
  // The keyboard's blink step pauses before it computes, as the lighting's does.
  static constexpr int kBlinkPauseMs = 100;
  int StepPauseMs(LightEffect e) override { return e == LightEffect::KeyboardBlinkEffect ? kBlinkPauseMs : 0; }

  // Each logs its name and decimal arguments, e.g. "ApplyDpiStageValue 2,31".
  void LoadMouseLightSettings() override { log_.Add("LoadMouseLightSettings"); }
  void LoadPadLightSettings() override { log_.Add("LoadPadLightSettings"); }
  void LoadHubLightSettings() override { log_.Add("LoadHubLightSettings"); }
  void LoadKeyboardLightSettings() override { log_.Add("LoadKeyboardLightSettings"); }
  void LoadHeadsetLightSettings() override { log_.Add("LoadHeadsetLightSettings"); }
  void ShowKeyboardKeyMap(int f) override { log_.Add("ShowKeyboardKeyMap " + std::to_string(f)); }
  int WriteKeyboardOnboardProfiles(int slot, int all) override {
    log_.Add("WriteKeyboardOnboardProfiles " + std::to_string(slot) + "," + std::to_string(all));
    return 0;
  }
  int WriteMouseOnboardProfiles(int slot, int all) override {
    log_.Add("WriteMouseOnboardProfiles " + std::to_string(slot) + "," + std::to_string(all));
    return 0;
  }
  void ShowCoverInfo(const Json::Value& v, int kind) override {
    log_.Add("ShowCoverInfo " + std::string(v.isNull() ? "null" : "value") + "," + std::to_string(kind));
  }
  void ReadKeyboardSystemStages(const Json::Value&) override { log_.Add("ReadKeyboardSystemStages"); }
  void ShowKeyboardSettings() override { log_.Add("ShowKeyboardSettings"); }
  void SaveKeyboardSettings() override { log_.Add("SaveKeyboardSettings"); }
  void ReadMouseStages(const Json::Value&) override { log_.Add("ReadMouseStages"); }
  void ShowMouseSettings() override { log_.Add("ShowMouseSettings"); }
  void SaveMouseSettings() override { log_.Add("SaveMouseSettings"); }
  void ApplyDpiStageValue(int s, int v) override {
    log_.Add("ApplyDpiStageValue " + std::to_string(s) + "," + std::to_string(v));
  }
  void SetPollingRateScale(int o) override { log_.Add("SetPollingRateScale " + std::to_string(o)); }
  void SelectSensorDpiStage(int s) override { log_.Add("SelectSensorDpiStage " + std::to_string(s)); }
  void SelectMouseSettingOption(int o) override { log_.Add("SelectMouseSettingOption " + std::to_string(o)); }
  void OpenKeyEditor(int k) override { log_.Add("OpenKeyEditor " + std::to_string(k)); }
  void OpenDeviceEditor(int k) override { log_.Add("OpenDeviceEditor " + std::to_string(k)); }
  void OpenDpiColourDialog(int s) override { log_.Add("OpenDpiColourDialog " + std::to_string(s)); }
  void OpenSynchroLightWindow(int s) override { log_.Add("OpenSynchroLightWindow " + std::to_string(s)); }
  void RestoreDeviceDefaults() override { log_.Add("RestoreDeviceDefaults"); }
  void ResetMouseProfileToDefault() override { log_.Add("ResetMouseProfileToDefault"); }
  void ResetKeyboardProfileToDefault() override { log_.Add("ResetKeyboardProfileToDefault"); }
  void ResetHeadsetProfileToDefault() override { log_.Add("ResetHeadsetProfileToDefault"); }
  void SaveSynchroFlags() override { log_.Add("SaveSynchroFlags"); }
  void LockSynchroDeviceEntry(bool l) override { log_.Add("LockSynchroDeviceEntry " + std::to_string(l ? 1 : 0)); }
  void RepaintSynchroLightWindow() override { log_.Add("RepaintSynchroLightWindow"); }
  void OnSynchroRefresh(WPARAM w, LPARAM l) override {
    log_.Add("OnSynchroRefresh " + std::to_string(w) + "," + std::to_string(l));
  }
  bool HasSynchroLightWindow() override { return synchro_window_; }
  // Whether a synchronised-lighting window stands open (tests may set it).
  static inline std::atomic<bool> synchro_window_{false};

 private:
  CallLog& log_;
};

class RecordingGameModes : public GameModeServices {
 public:
  explicit RecordingGameModes(CallLog& log) : log_(log) {}
  void BuildGameModePage() override { log_.Add("gm page"); }
  void ShowSceneAdvice(WPARAM w, LPARAM) override { log_.Add("scene " + std::to_string(w)); }
  void DeleteGameMode(DuiLib::CControlUI*) override { log_.Add("wpremove"); }
  void AddGameMode(DuiLib::CControlUI*) override { log_.Add("wpadd"); }
  void EditGameMode(DuiLib::CControlUI*) override { log_.Add("wpedit"); }
  void SelectGameMode(DuiLib::CControlUI*) override { log_.Add("wpselect"); }
  void ShowGameModeSettings(const std::string& card, int n) override {
    log_.Add("ShowGameModeSettings " + card + "," + std::to_string(n));
  }
  void ShowGameLibrarySettings(const std::string& card, int n) override {
    log_.Add("ShowGameLibrarySettings " + card + "," + std::to_string(n));
  }
  void LeaveGameModeView() override { log_.Add("LeaveGameModeView"); }
  void RefreshAllPages() override { log_.Add("RefreshAllPages"); }
  void SelectGameModeButton(int slot) override { log_.Add("SelectGameModeButton " + std::to_string(slot)); }
  void WriteActiveProfileToDevices(int slot) override {
    log_.Add("WriteActiveProfileToDevices " + std::to_string(slot));
  }
  void SetCardSwatch(DuiLib::CControlUI* card, bool on) override {
    log_.Add("SetCardSwatch " + (card ? card->GetName().str() : std::string("?")) + "," + std::to_string(on ? 1 : 0));
  }
  uint32_t CardLedColor(DuiLib::CControlUI*) override { return card_color; }
  uint32_t card_color = 0xFF102030;

 private:
  CallLog& log_;
};

// Text drawing loads fonts, whose caches would show as leaks at exit under the sanitizers.
class FontCacheRelease : public ::testing::Environment {
 public:
  void TearDown() override { DuiLib::ReleaseFontCaches(); }
};
inline ::testing::Environment* const kFontCacheRelease = ::testing::AddGlobalTestEnvironment(new FontCacheRelease);

class MainWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    os::SetSettingsFileForTest(dir_ / "settings.json");
    hid::SetHidBackendForTest(&bus_);
    ASSERT_TRUE(InitUiResources(StandInControlCreators()));
    DuiLib::RegisterDeviceBarControls();
    ASSERT_TRUE(RegisterShellMessage());
    RegisterGuidMessages();
    g_PowerGate = 1;
    RecordingPages::led_effects_ = true;
    RecordingPages::custom_animation_ = true;
    RecordingPages::synchro_window_ = false;
  }
  void TearDown() override {
    Destroy();
    hid::SetHidBackendForTest(nullptr);
    os::SetSettingsFileForTest({});
    SetProgramFolderForTest("");
  }
  // Creates the window as the program does and runs its "windowinit".
  CMainWnd& Open(bool start_hidden = false) {
    MainWindowServices s;
    s.pages = MakePages();
    s.game_modes = MakeGameModes();
    s.editor = MakeEditors();
    s.cloud = MakeCloud();
    wnd_ = std::make_unique<CMainWnd>(std::move(s));
    wnd_->SetStartHidden(start_hidden);
    EXPECT_NE(wnd_->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572), nullptr);
    EXPECT_TRUE(wnd_->skin_error().empty()) << wnd_->skin_error();
    os::PumpMessages(200);
    // The first full scan wakes the window (unless it starts in the tray); tests start after it.
    if (!start_hidden) {
      RunUntil([&] { return wnd_->first_scan_done(); });
      os::PumpMessages(50);
    }
    return *wnd_;
  }
  void Destroy() {
    if (!wnd_) return;
    if (os::IsWindow(wnd_->GetHWND())) os::DestroyWindow(wnd_->GetHWND());
    // The quit the window posted is taken, so the next test's loops run.
    if (os::QuitPending()) os::RunMessageLoop();
    wnd_.reset();
  }
  // The page services the window gets; a fixture may give it others.
  virtual std::unique_ptr<DevicePageServices> MakePages() { return std::make_unique<RecordingPages>(log_); }
  virtual std::unique_ptr<GameModeServices> MakeGameModes() { return std::make_unique<RecordingGameModes>(log_); }
  virtual std::unique_ptr<FunctionEditorServices> MakeEditors() { return std::make_unique<FunctionEditorServices>(); }
  virtual std::unique_ptr<CloudUpdateServices> MakeCloud() { return std::make_unique<CloudUpdateServices>(); }
  // Game mode 1 of 3 in view and in use.
  static void ViewGameModeInUse(CMainWnd& w) {
    GameModeSlotState& gm = w.game_mode_state();
    gm.game_mode_view = true;
    gm.hardware_count = 3;
    gm.viewed_slot = 1;
    gm.active_slot = 1;
  }
  // Every open channel with an opened timer has run it (the headset's 5 s presence timer aside).
  // The fixed devices claim their rows by order, whatever they are: a headset may open the mouse's.
  static bool OpenedChannelsStarted(CMainWnd& w) {
    for (CMainWnd::Channel c :
         {CMainWnd::kKeyboard, CMainWnd::kWiredMouse, CMainWnd::kReceiver, CMainWnd::kPad, CMainWnd::kHub})
      if (w.channel(c).IsOpen() && !w.IsChannelStarted(c)) return false;
    return true;
  }
  void PlugAll() { plugged_ = sim::PlugDevices(bus_, "keyboard,mouse,receiver,pad,hub,headset"); }
  // The device pages are a game mode's settings ("krevo_bar" page 1), shown as a click on a game
  // mode's card shows them; the window opens on the game modes.
  static void ShowDevicePages(CMainWnd& w) {
    if (auto* bar = w.GetPaintManager().FindControl("krevo_bar"))
      static_cast<DuiLib::CTabLayoutUI*>(bar->GetInterface("TabLayout"))->SelectItem(1);
  }

  TempDir dir_;
  hid::SimBus bus_;
  std::vector<std::shared_ptr<sim::EmulatedDevice>> plugged_;
  CallLog log_;
  std::unique_ptr<CMainWnd> wnd_;
};

}  // namespace kavulo::test
