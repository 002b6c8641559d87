#pragma once
// What the file-based fuzz targets share: one private folder per process, emptied for each input.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kavulo::fuzz {

inline const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    // In memory where there is such a folder: every write is flushed to disk, and that would
    // leave few inputs per second.
    std::error_code ec;
    const auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                    : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "kavulo-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) abort();
    // The data and settings folders of the code under test stay inside it too.
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
      auto dir = std::filesystem::path(tmpl) / var;
      std::filesystem::create_directories(dir);
      setenv(var, dir.c_str(), 1);
    }
    static std::filesystem::path made;
    made = tmpl;
    // Gone again when the fuzzer ends its run.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return std::filesystem::path(tmpl);
  }();
  return folder;
}

// A folder for this input alone.
inline std::filesystem::path FreshFolder() {
  auto dir = Folder() / "run";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace kavulo::fuzz
