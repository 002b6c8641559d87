// The main window's settings pages on an emulated keyboard and mouse: filling the pages from the
// shown game mode's profile (goal: under 5 ms), and a control changed on a page until its byte is
// in the device (goal: under 20 ms), the mouse's by the window's own send timer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/main_wnd.h"
#include "app/startup.h"
#include "bench/private_folders.h"
#include "controls/register_controls.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/keyboard_records.h"
#include "device/mouse_records.h"
#include "pages/page_services.h"
#include "platform/core/files.h"
#include "platform/hid/hid.h"
#include "platform/hid/sim_bus.h"
#include "platform/os/settings.h"
#include "platform/os/test_driver.h"
#include "platform/outside/system_input_settings.h"
#include "sim/sim_devices.h"

namespace kavulo {
namespace {

constexpr int kViewedSlot = 1;

// Every value of the keyboard and mouse pages, with a full key list.
Json::Value Profile() {
  Json::Value doc;
  Json::Value& kb = doc["Device"][0];
  Json::Value& ks = kb["SystemStages"];
  ks["Key6Flag"] = 1;
  ks["PollingRate"] = 1;
  ks["Repeat"] = 20;
  ks["RepeatDelay"] = 2;
  for (int k = 0; k < kLogicalKeyCount; ++k)
    kb["KeyList"][k]["Assignment"] = PackKeyAssignment(KeyboardKeyCodes[static_cast<size_t>(k)]);
  Json::Value& ms = doc["Device"][1];
  ms["DPIStages"]["StageActive"] = 2;
  for (int s = 0; s < 5; ++s) {
    Json::Value& st = ms["DPIStages"]["StageDPIs"][s];
    st["StageActive"] = 1;
    st["StageDPIX"] = 400 * (s + 1);
    st["StageDPIY"] = 400 * (s + 1);
  }
  ms["SystemStages"]["MouseSpeed"] = 5;
  ms["SystemStages"]["WheelScorlllinse"] = 2;
  ms["SystemStages"]["DoubleClickTime"] = 4;
  return doc;
}

// The window headless with the pages of the program, the emulated keyboard and mouse opened, and
// a game mode in view and in use (so a change goes to the device and the desktop).
struct Window {
  hid::SimBus bus;
  RecordingInputSettings input;
  std::vector<std::shared_ptr<sim::EmulatedDevice>> devices;
  std::unique_ptr<CMainWnd> w;
  Window() {
    bench::PrivateFolders();
    SetProgramFolderForTest(KAVULO_BENCH_BIN_DIR);
    os::SetSettingsFileForTest(std::filesystem::path(getenv("XDG_CONFIG_HOME")) / "settings.json");
    hid::SetHidBackendForTest(&bus);
    SetSystemInputSettingsForTest(&input);
    InitUiResources({});
    DuiLib::RegisterCustomControls();
    DuiLib::RegisterDeviceBarControls();
    RegisterShellMessage();
    RegisterGuidMessages();
    devices = sim::PlugDevices(bus, "keyboard,mouse");
    for (auto& d : devices) d->set_recording(false);
    devices[1]->set_dpi_range(100, 16000);
    MainWindowServices s;
    s.pages = MakePageServices();
    w = std::make_unique<CMainWnd>(std::move(s));
    w->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572);
    os::test::RunUntil([&] { return w->first_scan_done(); }, 5000);
    os::test::RunUntil(
        [&] { return w->channel(CMainWnd::kKeyboard).IsOpen() && w->channel(CMainWnd::kWiredMouse).IsOpen(); }, 5000);
    os::RunMessagesFor(700);  // the opened timers: key map and mouse configuration read
    GameModeSlotState& gm = w->game_mode_state();
    gm.game_mode_view = true;
    gm.hardware_count = 3;
    gm.viewed_slot = gm.active_slot = kViewedSlot;
    WriteJsonFile(GetUserDataFolder() + "bench_gm.json", Profile());
    w->SetShownProfileStem("bench_gm");
    w->services().pages->LoadProfilePages();
  }
  ~Window() {
    if (w) {
      os::DestroyWindow(w->GetHWND());
      if (os::QuitPending()) os::RunMessageLoop();
      w.reset();
    }
    SetSystemInputSettingsForTest(nullptr);
    hid::SetHidBackendForTest(nullptr);
    os::SetSettingsFileForTest({});
  }
  DuiLib::CControlUI* Find(const char* name) { return w->GetPaintManager().FindControl(name); }
};

void BM_LoadProfilePages(benchmark::State& state) {
  Window win;
  DevicePageServices& pages = *win.w->services().pages;
  for (auto _ : state) pages.LoadProfilePages();
  state.SetLabel("goal 5 ms");
}
BENCHMARK(BM_LoadProfilePages)->Unit(benchmark::kMillisecond);

// 0: the keyboard's W-key flag (its block written at once); 1: a mouse DPI stage (its block sent
// by the window's timer). Time from the change on the page to the byte in the device.
void BM_ControlChangeToTheWire(benchmark::State& state) {
  Window win;
  const bool mouse = state.range(0) == 1;
  sim::EmulatedDevice& device = *win.devices[mouse ? 1 : 0];
  auto* flag = dynamic_cast<DuiLib::COptionUI*>(win.Find("krevo_wflag_option"));
  auto* slider = dynamic_cast<DuiLib::CSliderUI*>(win.Find("krevo_DPI_slider_3"));
  if (!flag || !slider) {
    state.SkipWithError("the page controls are not in the skin");
    return;
  }
  const size_t flag_at = kViewedSlot * KeyboardProfileBlock::kSize + KeyboardProfileBlock::kWFlagByte;
  const size_t dpi_at =
      kViewedSlot * 128 + MouseProfileBlock::kStageOffset + 3 * MouseProfileBlock::kStageRecordSize + 2;
  int n = 0;
  double worst_ms = 0;
  for (auto _ : state) {
    ++n;
    const auto t0 = std::chrono::steady_clock::now();
    bool arrived = false;
    if (mouse) {
      const int dpi = 800 + (n % 2) * 400;
      slider->SetValue(dpi);
      win.w->GetPaintManager().SendNotify(slider, DuiLib::DUI_MSGTYPE_VALUECHANGED);
      arrived = os::test::RunUntil(
          [&] {
            const auto b = device.memory(dpi_at, 2);
            return (b[0] | b[1] << 8) == dpi;
          },
          1000);
    } else {
      const bool on = n % 2 == 1;
      flag->Selected(on, true);
      arrived = os::test::RunUntil([&] { return device.memory(flag_at, 1)[0] == (on ? 1 : 0); }, 1000);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    worst_ms = std::max(worst_ms, ms);
    if (!arrived) {
      state.SkipWithError("the change never reached the device");
      break;
    }
  }
  state.counters["worst_ms"] = worst_ms;
  state.SetLabel(std::string(mouse ? "mouse DPI stage" : "keyboard flag") + ", goal 20 ms");
}
BENCHMARK(BM_ControlChangeToTheWire)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kavulo
