// The profile document: a device's section read from whatever the file holds, every typed read
// of it, and a save back into the same document. Input: one byte choosing the section index and
// device kind, then the document.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/profile_data.h"
#include "platform/core/files.h"
#include "tests/fuzz/fuzz_support.h"

using namespace kavulo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto dir = fuzz::FreshFolder();
  const std::string path = (dir / "game.json").string();
  const std::string defaults = (dir / "Default_Game1.json").string();
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  AtomicWriteFile(path, text);
  AtomicWriteFile(defaults, R"({"Device": [{"KeyList": [{"Assignment": 1}]}, {"LightInfo": {"SelectItem": 3}}]})");
  const int index = data[0] % 8;
  if (data[0] & 0x80) {
    CMouseProfiledata mouse;
    mouse.SetDeviceIndex(index);
    mouse.SetProfilePath(path);
    mouse.SetDefaultProfilePath(defaults);
    mouse.LoadDeviceSection(path);
    mouse.ReadLightInfo();
    mouse.ReadLightList();
    mouse.ReadKeyList();
    mouse.ReadSystemStages();
    auto stages = mouse.ReadDpiStages();
    mouse.ReadCorrectInfo();
    mouse.WriteDpiStages(stages);
    mouse.WriteSystemStages({0x12345678u, 0xFFFF0000u, 7});
    mouse.Save();
  } else {
    CKeyboardProfiledata keyboard;
    keyboard.SetDeviceIndex(index);
    keyboard.SetProfilePath(path);
    keyboard.SetDefaultProfilePath(defaults);
    keyboard.LoadDeviceSection(path);
    keyboard.SetConfigPath((dir / "game.config").string());
    keyboard.LoadConfigJson((dir / "game.json").string());
    keyboard.ReadCustomEffectSteps();
    auto light = keyboard.ReadLightInfo();
    keyboard.ReadLightList();
    keyboard.ReadKeyList();
    keyboard.WriteSystemStages(keyboard.ReadSystemStages());
    keyboard.WriteLightInfo(light);
    keyboard.Save();
  }
  return 0;
}
