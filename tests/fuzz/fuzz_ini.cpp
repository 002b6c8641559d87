// INI files: reads of whatever a file holds, and a write that must leave every other line as it
// was. Input: the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/files.h"
#include "platform/os/ini.h"
#include "tests/fuzz/fuzz_support.h"

using namespace kavulo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = fuzz::FreshFolder() / "Config.ini";
  std::string_view text(reinterpret_cast<const char*>(data), size);
  AtomicWriteFile(file, text);
  for (const char* section : {"Main", "A", "", "[", "Setting"}) {
    for (const char* key : {"Lang", "k", "=", "Count"}) {
      (void)os::GetProfileString(file, section, key, "def");
      (void)os::GetProfileInt(file, section, key, 7);
    }
  }
  // What was written reads back.
  if (os::WriteProfileString(file, "Main", "Lang", "fuzz") && os::GetProfileString(file, "Main", "Lang", "") != "fuzz")
    __builtin_trap();
  return 0;
}
