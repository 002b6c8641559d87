// moufiltr-host: loads the mouse filter under the kernel stand-in and serves its control device
// "\\.\MouFiltr_Zol" to the user's other programs until SIGTERM or SIGINT.
//   moufiltr-host [--mouse HARDWARE_ID]... [--record FILE]
// Each --mouse attaches a simulated mouse with that first hardware id (ASCII). --record appends
// one line per control request served: "MouFiltr_Zol CODE STATUS INPUT" (hex), so that what other
// programs did to the filter can be read back in order.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/moufiltr/moufiltr_standin.h"
#include "platform/core/trace.h"
#include "platform/os/device_control.h"

namespace {

class RecordingHost : public os::ControlDeviceHost {
 public:
  RecordingHost(std::shared_ptr<os::ControlDeviceHost> inner, int fd) : inner_(std::move(inner)), fd_(fd) {}
  ~RecordingHost() override { close(fd_); }
  uint32_t OnOpen(uint32_t access, uint32_t share) override { return inner_->OnOpen(access, share); }
  void OnClose() override { inner_->OnClose(); }
  os::ControlResult OnControl(os::ControlRequest& request) override {
    os::ControlResult result = inner_->OnControl(request);
    char head[64];
    std::snprintf(head, sizeof head, "MouFiltr_Zol %08X %u ", request.code, result.status);
    std::string line = head;
    for (uint8_t byte : request.input) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", byte);
      line += hex;
    }
    line += '\n';
    // One write per line on an appending descriptor: lines of several writers never mix.
    if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      kavulo::DebugTrace("record write failed");
    return result;
  }

 private:
  std::shared_ptr<os::ControlDeviceHost> inner_;
  int fd_;
};

}  // namespace

int main(int argc, char** argv) {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Blocked before any thread starts, so that only the wait below receives them.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::vector<std::u16string> mice;
  std::string record;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--mouse" && i + 1 < argc) {
      std::string id = argv[++i];
      mice.emplace_back(id.begin(), id.end());
    } else if (arg == "--record" && i + 1 < argc) {
      record = argv[++i];
    } else {
      kavulo::DebugTrace("unknown argument %s", arg.c_str());
      return 2;
    }
  }

  int record_fd = -1;
  if (!record.empty()) {
    record_fd = open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (record_fd < 0) {
      kavulo::DebugTrace("cannot open the record %s", record.c_str());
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
  std::shared_ptr<os::ControlDeviceHost> host = driver.control_device();
  if (record_fd >= 0) host = std::make_shared<RecordingHost>(host, record_fd);
  if (os::RegisterControlDevice(name, host) && os::ServeControlDevice(name)) {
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
