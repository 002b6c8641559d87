#include "device/headset_audio.h"

#include <array>
#include <atomic>
#include <shared_mutex>

#include "platform/core/trace.h"
#include "platform/os/message_box.h"
#include "platform/outside/outside_library.h"

namespace kavulo {

namespace {

// Positions of the entry points the program calls.
enum Position : int {
#define KAVULO_HEADSET_IGNORE(position, name)
#define KAVULO_HEADSET_POSITION(position, name) k_##name = position,
  KAVULO_HEADSET_ENTRY_POINTS(KAVULO_HEADSET_IGNORE, KAVULO_HEADSET_POSITION)
#undef KAVULO_HEADSET_POSITION
};

constexpr std::array<const char*, kHeadsetEntryPointCount + 1> kNames = {
    "",
#define KAVULO_HEADSET_NAME(position, name) #name,
    KAVULO_HEADSET_ENTRY_POINTS(KAVULO_HEADSET_NAME, KAVULO_HEADSET_NAME)
#undef KAVULO_HEADSET_NAME
};

// Loading replaces the library under the writer side; calls hold the reader side, so no call
// runs into a library being released.
std::shared_mutex g_lock;
void* g_module = nullptr;
std::array<void*, kHeadsetEntryPointCount + 1> g_entries{};
outside::LoadError g_last_error;

template <typename Fn, typename... Args>
int Call(int position, Args... args) {
  std::shared_lock<std::shared_mutex> lock(g_lock);
  void* entry = g_entries[static_cast<size_t>(position)];
  if (!entry) return 0;
  return reinterpret_cast<Fn>(entry)(args...);
}

void UnloadLocked() {
  g_entries.fill(nullptr);
  outside::UnloadOutsideLibrary(g_module);
  g_module = nullptr;
}

}  // namespace

int LoadHeadsetAudioLibrary(const std::string& file_name) {
  int result = 0;
  {
    std::unique_lock<std::shared_mutex> lock(g_lock);
    UnloadLocked();
    outside::LoadError error;
    g_module = outside::LoadOutsideLibrary(file_name, &error);
    if (!g_module) {
      g_last_error = error;
      result = 1;
    } else {
      for (int position = 1; position <= kHeadsetEntryPointCount; ++position) {
        void* entry = outside::FindEntryPoint(g_module, kNames[static_cast<size_t>(position)]);
        if (!entry) {
          if (position >= 3) DebugTrace("***** %s *****", kNames[static_cast<size_t>(position)]);
          result = position + 1;
          break;
        }
        g_entries[static_cast<size_t>(position)] = entry;
      }
    }
  }
  // The box waits for the user; the table is not held meanwhile.
  if (result == 1) ShowLoadError();
  return result;
}

void ShowLoadError() {
  outside::LoadError error;
  {
    std::shared_lock<std::shared_mutex> lock(g_lock);
    error = g_last_error;
  }
  // "error %d: %s", whatever the length of the system's text (a long program path stays whole).
  const std::string text = "error " + std::to_string(error.code) + ": " + error.text;
  os::SystemMessageBox(nullptr, text, "Error", os::MB_OK);
}

void UnloadHeadsetAudioLibrary() {
  std::unique_lock<std::shared_mutex> lock(g_lock);
  UnloadLocked();
}

bool IsHeadsetEntryBound(int position) {
  if (position < 1 || position > kHeadsetEntryPointCount) return false;
  std::shared_lock<std::shared_mutex> lock(g_lock);
  return g_entries[static_cast<size_t>(position)] != nullptr;
}

std::string HeadsetEntryName(int position) {
  if (position < 1 || position > kHeadsetEntryPointCount) return {};
  return kNames[static_cast<size_t>(position)];
}

int HSX4Q_Search_Present_Device(HeadsetPresenceRecord* record) {
  return Call<HeadsetPresenceFn>(k_HSX4Q_Search_Present_Device, record);
}
int HSX4Q_SetSpeakerMasterVolume(int volume) { return Call<HeadsetIntFn>(k_HSX4Q_SetSpeakerMasterVolume, volume); }
int HSX4Q_SetSpeakerChannelVolume(int left, int right) {
  return Call<HeadsetInt2Fn>(k_HSX4Q_SetSpeakerChannelVolume, left, right);
}
int HSX4Q_SetMicVolume(int volume) { return Call<HeadsetIntFn>(k_HSX4Q_SetMicVolume, volume); }
int HSX4Q_SetVirtual7ch1(void* settings) { return Call<HeadsetRecordFn>(k_HSX4Q_SetVirtual7ch1, settings); }
int HSX4Q_SetVirtual7ch1_OnOff(int on) { return Call<HeadsetIntFn>(k_HSX4Q_SetVirtual7ch1_OnOff, on); }
int HSX4Q_SetSoundField(int value) { return Call<HeadsetIntFn>(k_HSX4Q_SetSoundField, value); }
int HSX4Q_SetSoundField_OnOff(int on) { return Call<HeadsetIntFn>(k_HSX4Q_SetSoundField_OnOff, on); }
int HSX4Q_Config3D_ById(int id) { return Call<HeadsetIntFn>(k_HSX4Q_Config3D_ById, id); }
int HSX4Q_Set3D_OnOff_ById(int on, int id) { return Call<HeadsetInt2Fn>(k_HSX4Q_Set3D_OnOff_ById, on, id); }
int HSX4Q_SetEncOnOff(int on) { return Call<HeadsetIntFn>(k_HSX4Q_SetEncOnOff, on); }
int HSX4Q_PWM_SetConfig_ById(int value, int id) { return Call<HeadsetInt2Fn>(k_HSX4Q_PWM_SetConfig_ById, value, id); }
int HSX4Q_PWM_SetRGB_ActionMode_ById(int mode, int id) {
  return Call<HeadsetInt2Fn>(k_HSX4Q_PWM_SetRGB_ActionMode_ById, mode, id);
}
int HSX4Q_PWM_SetRGB_ColorMode_ById(int mode, int id) {
  return Call<HeadsetInt2Fn>(k_HSX4Q_PWM_SetRGB_ColorMode_ById, mode, id);
}
int HSX4Q_PWM_SetRGB_Color_ById(int index, int red, int green, int blue, int id) {
  return Call<HeadsetColourFn>(k_HSX4Q_PWM_SetRGB_Color_ById, index, red, green, blue, id);
}
int HSX4Q_PWM_SetRGB_ColorSelect_ById(int select, int id) {
  return Call<HeadsetInt2Fn>(k_HSX4Q_PWM_SetRGB_ColorSelect_ById, select, id);
}
int HSX4Q_PWM_SetRGB_Speed_ById(int speed, int id) {
  return Call<HeadsetInt2Fn>(k_HSX4Q_PWM_SetRGB_Speed_ById, speed, id);
}
int HSX4Q_PWM_SetSpeedUnit_ById(int unit, int id) {
  return Call<HeadsetInt2Fn>(k_HSX4Q_PWM_SetSpeedUnit_ById, unit, id);
}
int HSX4Q_PWM_SetRGB_Brightness_ById(int brightness, int id) {
  return Call<HeadsetInt2Fn>(k_HSX4Q_PWM_SetRGB_Brightness_ById, brightness, id);
}

}  // namespace kavulo
