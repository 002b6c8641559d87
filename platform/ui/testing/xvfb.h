#pragma once
// A private X server for tests and benchmarks: Xvfb on a free display number, started by the
// test itself (CI starts no services) and ended with the object.
#include <sys/types.h>

#include <string>
#include <vector>

namespace DuiLib::testing {

class Xvfb {
 public:
  // Starts the server and waits until it accepts clients; ok() tells whether it did. `options`
  // go to the server as they are ("-extension", "NAME" turns one off).
  explicit Xvfb(int width = 1280, int height = 800, const std::vector<std::string>& options = {});
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  // ":N", for XOpenDisplay.
  const std::string& display() const { return display_; }
  // The server's process: its CPU time counts with a program drawing on it; a test may stop it.
  pid_t pid() const { return pid_; }
  // Ends the server now (a display that goes away under the program).
  void Kill();
  // Why it could not start, for the skip message.
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// openbox managing a server's windows, for what a window looks like under a real window
// manager; ended with the object.
class Openbox {
 public:
  // Starts it and waits until it manages the screen; ok() tells whether it does.
  explicit Openbox(const std::string& display);
  ~Openbox();
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace DuiLib::testing
