#include "daemon/restore_daemon.h"

#include <mutex>

#include "device/hid_filter_control.h"
#include "device/input_filter_control.h"
#include "device/program_names.h"
#include "platform/core/trace.h"
#include "platform/os/instance.h"

namespace kavulo {
namespace {

constexpr int kPollMs = 1000;

// Results are not acted on: every step runs whatever the one before it did.
void Step(const char* what, int result) {
  if (result != 1) DebugTrace("%s gave %d", what, result);
}

}  // namespace

TemplateResources ZentoriaResources() { return {"Zentoria", "Hello World!", "ZENTORIA", "Zentoria Version 1.0", true}; }

bool RestoreDeviceDefaults(Event& stop) {
  using D = DaemonRegisterDefaults;
  InputFilterControl input;
  HidFilterControl hid;
  // Whether the injection binding works changes nothing below.
  input.BindInjectionLibrary();
  // A filter that is there but takes no one now (busy, its places held) leaves the mouse as the
  // program left it until it opens, so the daemon keeps trying. Where no filter is served at all
  // there is nothing to put back.
  for (;;) {
    if (!hid.IsOpen()) hid.OpenDevice();
    uint32_t error = os::ERROR_SUCCESS;
    if (input.OpenMouseFilter(&error)) break;
    if (error == os::ERROR_FILE_NOT_FOUND) {
      DebugTrace("no mouse filter, nothing restored");
      return true;
    }
    DebugTrace("mouse filter not reachable (%u), nothing restored yet", error);
    if (stop.Wait(kPollMs)) return false;
  }
  for (int stage = 0; stage < static_cast<int>(D::kStages.size()); ++stage) {
    Step("stage colour", hid.SetStageColor(stage, D::kStages[stage].colour));
    Step("stage DPI", hid.SetStageDpi(stage, D::kStages[stage].dpi_level));
  }
  {
    std::lock_guard<std::mutex> lock(input.MouseRecordLock());
    for (int button = 0; button < 5; ++button)
      input.MouseButtonRecord(button).code = static_cast<uint16_t>(D::kButtonFunction);
  }
  input.BuildButtonMapTable();
  Step("button map", input.SendButtonMapTable());
  input.SetSpeedFactor(D::kSpeedFactor);
  Step("key table 9", hid.SetKeyTable9(D::kKeyTable9));
  Step("key table A", hid.SetKeyTableA(D::kKeyTableA));
  Step("key table B", hid.SetKeyTableB(D::kKeyTableB));
  Step("key table C", hid.SetKeyTableC(D::kKeyTableC));
  Step("light mode", hid.SetLightMode(D::kLightMode));
  Step("finish", hid.FinishRegisters());
  return true;
}

void DaemonWatchdog(Event& stop, os::HWND main_window) {
  DebugTrace("守护进程");
  DebugTrace("守护进程开启完毕");
  // The lock is the program's own per-user lock: it goes with the program, however it ends,
  // and no other user can hold it in its place.
  for (;;) {
    if (stop.Wait(kPollMs)) return;
    if (!os::IsInstanceLockHeld(kProgramInstanceLockName)) break;
  }
  if (!RestoreDeviceDefaults(stop)) return;
  DebugTrace("还原硬件的相关状态");
  EndTemplateProgram(main_window);
}

int RunRestoreDaemon() { return RunTemplateProgram(ZentoriaResources(), "DaemonWatchdog", DaemonWatchdog); }

}  // namespace kavulo
