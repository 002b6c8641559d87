#pragma once
// Loading the outside libraries: only from the program's own folder, by absolute path, never
// through a search path.
#include <string>
#include <string_view>
#include <vector>

namespace kavulo::outside {

// dlopen of "<program folder><file_name>"; nullptr (traced) when the name is not a plain file
// name or the library is missing or does not load. `error` then gets a code (126: no such file,
// 193: the file is no loadable library, 87: the name was refused) and the loader's text.
struct LoadError {
  int code = 0;
  std::string text;
};
void* LoadOutsideLibrary(std::string_view file_name, LoadError* error = nullptr);
void UnloadOutsideLibrary(void* module);
// The entry point, or nullptr.
void* FindEntryPoint(void* module, const char* name);

// The headset library stand-in's presence switch: the emulated headset plugs and unplugs the
// headset the library reports. False when the stand-in is not beside the program.
bool SetHeadsetStandInPresent(bool present);

// The call log of a stand-in library ("Feedlib", "Sharelib", "Latchlib"): what it was asked to
// do, one line per call or effect. Empty when the library is not there.
class StandInLog {
 public:
  StandInLog(std::string_view file_name, const std::string& prefix);
  ~StandInLog();
  StandInLog(const StandInLog&) = delete;
  StandInLog& operator=(const StandInLog&) = delete;
  bool available() const { return count_ != nullptr; }
  std::vector<std::string> Lines() const;
  void Clear();

 private:
  void* module_ = nullptr;
  int (*count_)() = nullptr;
  int (*read_)(int, char*, int) = nullptr;
  void (*clear_)() = nullptr;
};

}  // namespace kavulo::outside
