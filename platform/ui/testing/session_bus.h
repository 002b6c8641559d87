#pragma once
// A bus of the test's own: a private dbus-daemon on a socket in a test folder, ended with the
// object.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/testing/service.h"

namespace DuiLib::testing {

// A session bus of the test's own; or, with `system`, a system bus of its own, whose
// configuration lets the test's processes own any name (a logind of the test's) and send
// signals, as the real one lets logind.
class PrivateBus {
 public:
  explicit PrivateBus(const std::string& folder, bool system = false) {
    socket_ = folder + (system ? "/system_bus" : "/bus");
    address_ = "unix:path=" + socket_;
    std::vector<std::string> args = {"--nofork", "--nopidfile"};
    if (system) {
      const std::string config = folder + "/system_bus.conf";
      std::ofstream(config) << "<busconfig><type>system</type><listen>" << address_
                            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                               "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                               "<allow receive_sender=\"*\"/>"
                               "</policy></busconfig>\n";
      args.push_back("--config-file=" + config);
    } else {
      args.insert(args.end(), {"--session", "--address=" + address_});
    }
    pid_ = StartService("/usr/bin/dbus-daemon", args);
    for (int i = 0; i < 500 && !ok(); ++i) usleep(10000);
  }
  ~PrivateBus() { StopService(pid_); }
  bool ok() const {
    struct stat st {};
    return pid_ > 0 && stat(socket_.c_str(), &st) == 0;
  }
  const std::string& address() const { return address_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string socket_, address_;
};

}  // namespace DuiLib::testing
