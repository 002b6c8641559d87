#pragma once
// The values of the main window's headset page, kept in the shown profile document.
#include <array>
#include <cstdint>

namespace kavulo {

struct HeadsetSettings {
  static constexpr int kSceneCount = 6;
  static constexpr int kSpeakerCount = 8;
  // Per scene: [0] 3-D on/off, [1] sound field on/off, [2] sound field, [3..10] the eight bands.
  static constexpr int kSceneValues = 11;
  int master = 0, right = 0, left = 0, mic = 0;
  int eq_select = 0;
  std::array<std::array<int, kSceneValues>, kSceneCount> eq{};
  int enc = 0;
  int virtual71 = 0;
  // 0 centre, 1 left, 2 left surround, 3 left back, 4 right back, 5 right surround, 6 subwoofer,
  // 7 right.
  int speaker = 0;
  std::array<int, kSpeakerCount> distance{}, angle{};
};

// What the headset library takes for its virtual 7.1 sound: distances and angles per speaker.
struct Virtual71Record {
  int32_t reserved = 0;
  std::array<float, HeadsetSettings::kSpeakerCount> distance{};
  std::array<float, HeadsetSettings::kSpeakerCount> angle{};
};
static_assert(sizeof(Virtual71Record) == 68);

}  // namespace kavulo
