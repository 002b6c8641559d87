#include "platform/outside/outside_library.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/outside/headset_abi.h"

namespace kavulo::outside {

void* LoadOutsideLibrary(std::string_view file_name, LoadError* error) {
  auto fail = [error](int code, std::string text) -> void* {
    if (error) *error = LoadError{code, std::move(text)};
    return nullptr;
  };
  if (!IsSafeFileName(file_name)) {
    DebugTrace("outside library name refused: %.*s", static_cast<int>(file_name.size()), file_name.data());
    return fail(87, "The library name is not a plain file name.");
  }
  std::string path = GetProgramFolder() + std::string(file_name);
  if (path.empty() || path[0] != '/') {
    DebugTrace("outside library not loaded, program folder is not absolute: %s", path.c_str());
    return fail(87, "The program folder is not known.");
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    std::string text = why ? why : "The library could not be loaded.";
    DebugTrace("outside library not loaded: %s (%s)", path.c_str(), text.c_str());
    std::error_code ec;
    return fail(std::filesystem::exists(path, ec) ? 193 : 126, text);
  }
  return module;
}

void UnloadOutsideLibrary(void* module) {
  if (module) dlclose(module);
}

void* FindEntryPoint(void* module, const char* name) {
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

bool SetHeadsetStandInPresent(bool present) {
  // Kept loaded, so the switch holds for the program's own binding of the same library.
  static void* module = LoadOutsideLibrary(KAVULO_HEADSET_LIBRARY_FILE);
  auto set = reinterpret_cast<HeadsetStandInSetPresentFn>(FindEntryPoint(module, "HeadsetStandInSetPresent"));
  if (!set) return false;
  set(present ? 1 : 0);
  return true;
}

StandInLog::StandInLog(std::string_view file_name, const std::string& prefix) : module_(LoadOutsideLibrary(file_name)) {
  if (!module_) return;
  auto count = reinterpret_cast<int (*)()>(FindEntryPoint(module_, (prefix + "StandInLogCount").c_str()));
  auto read = reinterpret_cast<int (*)(int, char*, int)>(FindEntryPoint(module_, (prefix + "StandInLogRead").c_str()));
  auto clear = reinterpret_cast<void (*)()>(FindEntryPoint(module_, (prefix + "StandInLogClear").c_str()));
  if (count && read && clear) {
    count_ = count;
    read_ = read;
    clear_ = clear;
  }
}

StandInLog::~StandInLog() { UnloadOutsideLibrary(module_); }

std::vector<std::string> StandInLog::Lines() const {
  std::vector<std::string> lines;
  if (!available()) return lines;
  int n = count_();
  for (int i = 0; i < n; ++i) {
    char buffer[256];
    if (read_(i, buffer, sizeof buffer) >= 0) lines.emplace_back(buffer);
  }
  return lines;
}

void StandInLog::Clear() {
  if (clear_) clear_();
}

}  // namespace kavulo::outside
