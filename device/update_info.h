#pragma once
// One updatable component: the application or the firmware of one device kind.
#include <string>

namespace kavulo {

// What an update is for.
inline constexpr int kUpdateKindApplication = 0;
inline constexpr int kUpdateKindMouse = 1;
inline constexpr int kUpdateKindKeyboard = 2;
inline constexpr int kUpdateKindPad = 3;
inline constexpr int kUpdateKindHeadset = 4;
inline constexpr int kUpdateKindHub = 5;

struct UpdateInfo {
  int kind = kUpdateKindApplication;
  int sub_id = 0;
  int current_version = 0;  // filled at run time
  std::string brand;
  std::string firmware_id;
  std::string model_code;
  std::string product_name;
  std::string version_text;
};

}  // namespace kavulo
