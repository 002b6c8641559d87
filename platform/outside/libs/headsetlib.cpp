// Headset audio library stand-in: every entry point exists; the ones the program calls record
// their arguments, the presence search answers by the presence switch.
#include <atomic>
#include <cstring>

#include "platform/outside/headset_abi.h"
#include "platform/outside/standin_log.h"

namespace {
kavulo::outside::StandInLogStore g_log;
std::atomic<int> g_present{0};
}  // namespace

KAVULO_STANDIN_LOG_EXPORTS(Headset, g_log)

#define KAVULO_EXPORT extern "C" __attribute__((visibility("default")))

KAVULO_EXPORT void HeadsetStandInSetPresent(int present) {
  g_present = present ? 1 : 0;
  g_log.Add("present %d", present ? 1 : 0);
}

// The entry points the program binds but never calls.
#define KAVULO_HEADSET_PLAIN(position, name) \
  KAVULO_EXPORT int name(void) {             \
    g_log.Add(#name);                        \
    return 0;                                \
  }
#define KAVULO_HEADSET_SKIP(position, name)
KAVULO_HEADSET_ENTRY_POINTS(KAVULO_HEADSET_PLAIN, KAVULO_HEADSET_SKIP)

// The headset is the one device with both ids 0; another device stands beside it.
KAVULO_EXPORT int HSX4Q_Search_Present_Device(HeadsetPresenceRecord* record) {
  if (!record) return 0;
  std::memset(record, 0, sizeof *record);
  record->count = 1;
  record->a[0] = 0x0101;
  record->b[0] = 0x0012;
  if (g_present) {
    record->count = 2;
    record->a[1] = 0;
    record->b[1] = 0;
  }
  return 1;
}

#define KAVULO_HEADSET_INT(name)      \
  KAVULO_EXPORT int name(int value) { \
    g_log.Add(#name " %d", value);    \
    return 1;                         \
  }
#define KAVULO_HEADSET_INT2(name)        \
  KAVULO_EXPORT int name(int a, int b) { \
    g_log.Add(#name " %d %d", a, b);     \
    return 1;                            \
  }
KAVULO_HEADSET_INT(HSX4Q_SetSpeakerMasterVolume)
KAVULO_HEADSET_INT2(HSX4Q_SetSpeakerChannelVolume)
KAVULO_HEADSET_INT(HSX4Q_SetMicVolume)
KAVULO_HEADSET_INT(HSX4Q_SetVirtual7ch1_OnOff)
KAVULO_HEADSET_INT(HSX4Q_SetSoundField)
KAVULO_HEADSET_INT(HSX4Q_SetSoundField_OnOff)
KAVULO_HEADSET_INT(HSX4Q_Config3D_ById)
KAVULO_HEADSET_INT2(HSX4Q_Set3D_OnOff_ById)
KAVULO_HEADSET_INT(HSX4Q_SetEncOnOff)
KAVULO_HEADSET_INT2(HSX4Q_PWM_SetConfig_ById)
KAVULO_HEADSET_INT2(HSX4Q_PWM_SetRGB_ActionMode_ById)
KAVULO_HEADSET_INT2(HSX4Q_PWM_SetRGB_ColorMode_ById)
KAVULO_HEADSET_INT2(HSX4Q_PWM_SetRGB_ColorSelect_ById)
KAVULO_HEADSET_INT2(HSX4Q_PWM_SetRGB_Speed_ById)
KAVULO_HEADSET_INT2(HSX4Q_PWM_SetSpeedUnit_ById)
KAVULO_HEADSET_INT2(HSX4Q_PWM_SetRGB_Brightness_ById)

KAVULO_EXPORT int HSX4Q_SetVirtual7ch1(void* record) {
  g_log.Add("HSX4Q_SetVirtual7ch1 %s", record ? "record" : "null");
  return record ? 1 : 0;
}

KAVULO_EXPORT int HSX4Q_PWM_SetRGB_Color_ById(int index, int red, int green, int blue, int id) {
  g_log.Add("HSX4Q_PWM_SetRGB_Color_ById %d %d %d %d %d", index, red, green, blue, id);
  return 1;
}
