#pragma once
// A process without a home: HOME and XDG_DATA_HOME unset, TMPDIR in a folder of the test and the
// password database standing in, until the end of the scope.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/files.h"

namespace kavulo::test {

class WithoutHome {
 public:
  // `password_home` "" : the user has no entry in the password database.
  WithoutHome(const std::string& tmp, const std::string& password_home)
      : home_(Get("HOME")), data_(Get("XDG_DATA_HOME")), tmp_(Get("TMPDIR")) {
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("TMPDIR", tmp.c_str(), 1);
    SetPasswordHomeForTest(password_home);
  }
  ~WithoutHome() {
    SetPasswordHomeForTest(std::nullopt);
    Restore("HOME", home_);
    Restore("XDG_DATA_HOME", data_);
    Restore("TMPDIR", tmp_);
  }
  WithoutHome(const WithoutHome&) = delete;
  WithoutHome& operator=(const WithoutHome&) = delete;

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& v) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> home_, data_, tmp_;
};

}  // namespace kavulo::test
