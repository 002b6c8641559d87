// moufiltr-host: loads the mouse filter under the kernel stand-in and serves its control device
// "\\.\MouFiltr_Zol" to the user's other programs until SIGTERM or SIGINT.
//   moufiltr-host [--mouse HARDWARE_ID]...
// Each --mouse attaches a simulated mouse with that first hardware id (ASCII).
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/moufiltr/moufiltr_standin.h"
#include "platform/core/trace.h"
#include "platform/os/device_control.h"

int main(int argc, char** argv) {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Blocked before any thread starts, so that only the wait below receives them.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::vector<std::u16string> mice;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--mouse" && i + 1 < argc) {
      std::string id = argv[++i];
      mice.emplace_back(id.begin(), id.end());
    } else {
      kavulo::DebugTrace("unknown argument %s", arg.c_str());
      return 2;
    }
  }

  kavulo::kernel::StandInKernel kernel;
  kavulo::MouFiltrDriver driver(kernel);
  if (!driver.DriverEntry()) return 1;
  std::vector<std::unique_ptr<kavulo::kernel::MouseStack>> stacks;
  for (const auto& id : mice) {
    auto stack = std::make_unique<kavulo::kernel::MouseStack>(kernel, std::vector<std::u16string>{id}, &driver);
    if (stack->Add() == 0 && stack->Start() == 0) stack->ConnectClass();
    stacks.push_back(std::move(stack));
  }

  const std::string name = MOUFILTR_USER_DEVICE_NAME;
  int code = 0;
  if (os::RegisterControlDevice(name, driver.control_device()) && os::ServeControlDevice(name)) {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    os::StopServingControlDevice(name);
  } else {
    kavulo::DebugTrace("cannot serve %s", name.c_str());
    code = 1;
  }
  os::UnregisterControlDevice(name);
  for (auto& stack : stacks) {
    if (stack->filter_device() != nullptr) stack->Remove();
  }
  driver.Unload();
  return code;
}
