#pragma once
// The one table of the program's window messages and main-window timers. Registered messages
// are told by name; their ids are written once at start-up and read by every thread.
#include <atomic>
#include <cstdint>

#include "device/device_records.h"
#include "platform/os/window.h"

namespace kavulo {

using os::HWND;
using os::LPARAM;
using os::LRESULT;
using os::UINT;
using os::WPARAM;
using DWORD = uint32_t;

// Names of the registered messages.
inline constexpr const char* kShellMessageName = "QUORV_Vell_Tarrow_001";
inline constexpr const char* kUpdaterMessageName = "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";
inline constexpr const char* kLightingOwnerMessageName = "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
inline constexpr const char* kLightingHandOverMessageName = "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}";

// Their ids in this process (0 until registered).
struct ProgramMessageIds {
  std::atomic<UINT> shell{0};              // a second start, or the first full device scan: wake up
  std::atomic<UINT> updater{0};            // progress of the outside updater
  std::atomic<UINT> lighting_owner{0};     // this program announces that it drives the lighting
  std::atomic<UINT> lighting_handover{0};  // another program takes or gives back the lighting
};
ProgramMessageIds& ProgramMessages();

// The single-instance message only (the first registration of start-up); false when it failed.
bool RegisterShellMessage();
// The three GUID messages, in the order EBF15, EBF16, EBF17.
void RegisterGuidMessages();

// Private messages of the main window.
enum : UINT {
  WM_MAIN_TRAY_NOTIFY_MSG = 0x401,
  WM_MAIN_MENU_COMMAND_MSG = 0x479,
  WM_MAIN_READ_MOUSE_CONFIG_MSG = 0x901,
  WM_MAIN_READ_MOUSE_PROFILE_MSG = 0x902,
  WM_MAIN_READ_PAD_CONFIG_A_MSG = 0xA01,
  WM_MAIN_READ_PAD_CONFIG_B_MSG = 0xA02,
  WM_MAIN_SET_CHANGER_COLOR_MSG = 0xA03,
  WM_MAIN_SET_CHANGER_ALPHA_MSG = 0xA04,
  WM_MAIN_READ_KEYBOARD_KEYMAP_MSG = 0xB01,
  WM_MAIN_KEYBOARD_PROFILE_CHANGED_MSG = 0xB02,
  WM_MAIN_SHOW_PROGRESS_MSG = 0xC00,
  WM_CORRECT_START_MSG = 0xC07,
  WM_CORRECT_DONE_MSG = 0xC08,
  WM_CORRECT_APPLY_MSG = 0xC09,
  WM_MAIN_REFRESH_BATTERY_MSG = 0xC0A,
  WM_MAIN_SPECIAL_GAME_MODE_MSG = 0xC0B,
  WM_MAIN_SCENE_ADVICE_MSG = 0xC0C,
  WM_MAIN_KEY_SYNC_MSG = 0xC0D,
  WM_CORRECT_FAIL_MSG = 0xC0E,
  WM_MAIN_SETTING_EVENT_MSG = 0xC0F,
  WM_MAIN_SYNCHRO_REFRESH_MSG = 0xC10,
  WM_MAIN_LANGUAGE_CHANGED_MSG = 0xC11,
  WM_MAIN_DEVICE_ADDED_MSG = 0xC12,
  WM_MAIN_DEVICE_REMOVED_MSG = 0xC13,
  WM_MAIN_SHOW_UPDATE_MSG = 0xC15,
  WM_MAIN_CLEAR_UPDATE_BADGE_MSG = 0xC16,
  WM_MAIN_CLOUD_LOGGED_OUT_MSG = 0xC1E,
  WM_MAIN_CLOUD_LOGGED_IN_MSG = 0xC1F,
  // The system asks the program to end (a termination signal): the tray menu's "exit".
  WM_MAIN_EXIT_REQUEST_MSG = 0xC20,
};
// The device objects' messages to the window (WM_DEVICE_PROFILE_READ, WM_DEVICE_POWER_READ,
// WM_DEVICE_READY) are those of the device layer.

// Timers of the main window (window-timer ids; the controls' own timers use ids of the UI
// layer's range, far from these).
enum : uintptr_t {
  TIMER_MAIN_KEYBOARD_OPENED = 1006,
  TIMER_MAIN_MOUSE_OPENED = 1007,
  TIMER_MAIN_PAD_OPENED = 1008,
  TIMER_MAIN_HEADSET_PRESENT = 1009,
  TIMER_MAIN_HUB_OPENED = 1010,
  TIMER_MAIN_PLACE_WINDOW = 1011,
  TIMER_MAIN_MOUSE_PROFILE_CHANGED = 1012,
  TIMER_MAIN_BATTERY_POLL = 1013,
  TIMER_MAIN_KEYBOARD_PROFILE_CHANGED = 1014,
  TIMER_MAIN_KEYBOARD_LIGHT_FOLLOWUP = 1016,
  TIMER_MAIN_MOUSE_LIGHT_FOLLOWUP = 1017,
  TIMER_MAIN_PAD_LIGHT_FOLLOWUP = 1018,
  TIMER_MAIN_HEADSET_LIGHT_FOLLOWUP = 1019,
  TIMER_MAIN_HUB_LIGHT_FOLLOWUP = 1020,
  TIMER_MAIN_SEND_MOUSE_STATE = 1021,
  TIMER_MAIN_SPECIAL_GM_ANIMATION = 1027,
  TIMER_MAIN_SCHEDULE_CLOCK = 1031,
  TIMER_MAIN_TRAY_MENU = 1032,
  TIMER_MAIN_DEFERRED_CLICK = 1033,
  // Ends a sensor calibration that the mouse never reports on.
  TIMER_MAIN_CALIBRATION_TIMEOUT = 1034,
  // Ends the short stay on top that brings a woken window to the front.
  TIMER_MAIN_FRONT_STAY_OVER = 1035,
};

// Periods of the timers, in milliseconds, where the table fixes one.
inline constexpr int kDeviceOpenedDelayMs = 500;
inline constexpr int kHeadsetPresentDelayMs = 5000;
inline constexpr int kPlaceWindowDelayMs = 100;
inline constexpr int kFrontStayMs = 10;
inline constexpr int kCoverPlaceWindowDelayMs = 5000;
inline constexpr int kWiredMouseProfileDelayMs = 50;
inline constexpr int kReceiverProfileDelayMs = 100;
inline constexpr int kKeyboardProfileDelayMs = 50;
inline constexpr int kBatteryPollMs = 5000;
inline constexpr int kKeyboardLightFirstMs = 10;
inline constexpr int kLightFollowUpMs = 5;
// A light step's previews wait this long, so that the steps of that time show in one pass (at most
// 60 a second, the display's rate).
inline constexpr int kLightPreviewMs = 16;
// A frame that did not change goes to its device again after this long (a keep-alive).
inline constexpr int kLightKeepAliveMs = 1000;
// The light loop wakes at most this often for frames (50 a second; each wake-up costs more than
// all the steps it serves); a key or a settings change wakes it at once.
inline constexpr int kLightFramePeriodMs = 20;
inline constexpr int kSendMouseStateMs = 10;
inline constexpr int kSpecialGmAnimationMs = 2;
inline constexpr int kScheduleClockMs = 5000;
inline constexpr int kTrayMenuDelayMs = 10;
// The longest calibration run plus a margin: the start exchange takes up to 2 s (write and read,
// 1000 ms each), the sensor's run, while the user moves the mouse, up to 20 s; 8 s more.
inline constexpr int kCalibrationTimeoutMs = 30000;

// Tray mouse messages arrive in lParam.
inline constexpr LPARAM kTrayLButtonUp = os::WM_LBUTTONUP;
inline constexpr LPARAM kTrayRButtonUp = os::WM_RBUTTONUP;

}  // namespace kavulo
