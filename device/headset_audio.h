#pragma once
// The headset audio library, loaded by file name from the program's folder, its entry points
// bound into one process-wide table. An entry point that is not bound is never called: its
// wrapper does nothing and returns 0.
#include <string>

#include "platform/outside/headset_abi.h"

namespace kavulo {

inline constexpr const char kHeadsetAudioLibraryFile[] = KAVULO_HEADSET_LIBRARY_FILE;
inline constexpr int kHeadsetEntryPointCount = 238;

// 0: loaded and every entry point bound. 1: the library did not load (after the error box).
// 2..239: the entry point at position result − 1 is missing; those before it stay bound, the
// rest stay unbound. A second call releases the first library and unbinds everything first.
int LoadHeadsetAudioLibrary(const std::string& file_name);
// The last load error in the system's message box: "error %d: %s", caption "Error".
void ShowLoadError();
// Releases the library and unbinds every entry point (shut-down and tests).
void UnloadHeadsetAudioLibrary();
bool IsHeadsetEntryBound(int position);
// The entry point's name by position 1..238 (empty outside).
std::string HeadsetEntryName(int position);

// The entry points the program calls.
int HSX4Q_Search_Present_Device(HeadsetPresenceRecord* record);
int HSX4Q_SetSpeakerMasterVolume(int volume);
int HSX4Q_SetSpeakerChannelVolume(int left, int right);
int HSX4Q_SetMicVolume(int volume);
int HSX4Q_SetVirtual7ch1(void* settings);
int HSX4Q_SetVirtual7ch1_OnOff(int on);
int HSX4Q_SetSoundField(int value);
int HSX4Q_SetSoundField_OnOff(int on);
int HSX4Q_Config3D_ById(int id);
int HSX4Q_Set3D_OnOff_ById(int on, int id);
int HSX4Q_SetEncOnOff(int on);
int HSX4Q_PWM_SetConfig_ById(int value, int id);
int HSX4Q_PWM_SetRGB_ActionMode_ById(int mode, int id);
int HSX4Q_PWM_SetRGB_ColorMode_ById(int mode, int id);
int HSX4Q_PWM_SetRGB_Color_ById(int index, int red, int green, int blue, int id);
int HSX4Q_PWM_SetRGB_ColorSelect_ById(int select, int id);
int HSX4Q_PWM_SetRGB_Speed_ById(int speed, int id);
int HSX4Q_PWM_SetSpeedUnit_ById(int unit, int id);
int HSX4Q_PWM_SetRGB_Brightness_ById(int brightness, int id);

}  // namespace kavulo
