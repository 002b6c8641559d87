// Every test process gets private data, config and runtime folders, so no test can read or
// change the user's own settings, and parallel test processes never share a lock or socket.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class PrivateFolders : public ::testing::Environment {
 public:
  PrivateFolders() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kavulo-env-XXXXXX").string();
    if (mkdtemp(tmpl.data())) root_ = tmpl;
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
      auto dir = root_ / var;
      std::filesystem::create_directories(dir);
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
      setenv(var, dir.c_str(), 1);
    }
    setenv("HOME", root_.c_str(), 1);
    // Windows stay off screen unless a test asks for a display itself.
    setenv("KAVULO_UI", "headless", 1);
  }

 private:
  static void RemoveRoot() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  static inline std::filesystem::path root_;
  // Also runs when the binary only lists its tests.
  [[maybe_unused]] inline static const int registered_ = std::atexit(RemoveRoot);
};

// Set up before main so that code run from static initialisers sees the private folders too.
PrivateFolders* const g_folders = new PrivateFolders;
[[maybe_unused]] ::testing::Environment* const g_registered = ::testing::AddGlobalTestEnvironment(g_folders);

}  // namespace
