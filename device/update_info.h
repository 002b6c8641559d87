#pragma once
// One updatable component: the application or the firmware of one device kind.
#include <string>

namespace kavulo {

struct UpdateInfo {
  int kind = 0;  // 0 the application, 1 mouse, 2 keyboard, 3 mouse pad, 4 headset, 5 hub
  int sub_id = 0;
  int current_version = 0;  // filled at run time
  std::string brand;
  std::string firmware_id;
  std::string model_code;
  std::string product_name;
  std::string version_text;
};

}  // namespace kavulo
