#include "platform/outside/outside_library.h"

#include <dlfcn.h>

#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo::outside {

void* LoadOutsideLibrary(std::string_view file_name) {
  if (!IsSafeFileName(file_name)) {
    DebugTrace("outside library name refused: %.*s", static_cast<int>(file_name.size()), file_name.data());
    return nullptr;
  }
  std::string path = GetProgramFolder() + std::string(file_name);
  if (path.empty() || path[0] != '/') {
    DebugTrace("outside library not loaded, program folder is not absolute: %s", path.c_str());
    return nullptr;
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    DebugTrace("outside library not loaded: %s (%s)", path.c_str(), why ? why : "?");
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
