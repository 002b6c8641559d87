#pragma once
// Private data, config and runtime folders for a benchmark process, so it never touches the
// user's own; removed when the process ends.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kavulo::bench {

inline void PrivateFolders() {
  static bool done = false;
  if (done) return;
  done = true;
  static std::string root = (std::filesystem::temp_directory_path() / "kavulo-bench-XXXXXX").string();
  if (!mkdtemp(root.data())) return;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  });
  for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
    auto dir = std::filesystem::path(root) / var;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv(var, dir.c_str(), 1);
  }
}

}  // namespace kavulo::bench
