#pragma once
// A session bus of the test's own: a private dbus-daemon on a socket in a test folder, ended
// with the object.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/ui/testing/service.h"

namespace DuiLib::testing {

// A session bus of the test's own.
class PrivateBus {
 public:
  explicit PrivateBus(const std::string& folder) {
    socket_ = folder + "/bus";
    address_ = "unix:path=" + socket_;
    pid_ = StartService("/usr/bin/dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + address_});
    for (int i = 0; i < 500 && !ok(); ++i) usleep(10000);
  }
  ~PrivateBus() { StopService(pid_); }
  bool ok() const {
    struct stat st {};
    return pid_ > 0 && stat(socket_.c_str(), &st) == 0;
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string socket_, address_;
};

}  // namespace DuiLib::testing
