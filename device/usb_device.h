#pragma once
// One attached device: the model of the device and, at once, the container control of its page.
// The keyboard, mouse and mouse pad classes derive from it; what they share lives here: the two
// channels, the LED buffer and the generic light effects, the timer contract with the owner
// control, the data paths and the start and stop of the device's threads.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "controls/device_key_button.h"
#include "device/device_identity.h"
#include "device/device_records.h"
#include "device/hid_command_channel.h"
#include "device/light_tables.h"
#include "device/light_tick_counter.h"
#include "device/profile_data.h"
#include "platform/core/thread.h"
#include "platform/ui/container.h"

namespace kavulo {

// Lets a worker thread use a device object that the UI thread owns and may destroy at any time:
// every use runs under the gate, and the object's destruction closes the gate first, waiting
// for a use in progress. A use after that is refused. Holders keep the gate by shared pointer,
// so it outlives the object.
class DeviceUseGate {
 public:
  // Runs `use` while the gate is open; false (nothing run) once it is closed.
  template <typename Use>
  bool Run(Use&& use) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return false;
    use();
    return true;
  }
  // Refuses every use from now on, at once; a use in progress goes on.
  void Refuse() { open_ = false; }
  // Refuses, then waits for a use in progress to end.
  void Close() {
    Refuse();
    std::lock_guard<std::mutex> lock(mutex_);
  }
  bool IsOpen() const { return open_; }

 private:
  std::mutex mutex_;
  std::atomic<bool> open_{true};
};

// The device's power row as the device object drives it (the main window's power control
// implements it).
class IDevicePowerIndicator {
 public:
  virtual ~IDevicePowerIndicator() = default;
  virtual void ShowPowerLayout(bool show) = 0;
  virtual void SetPowerStatus(const PowerStatus& status) = 0;
};

// Timers of the owner control (the device's tab), all one-shot and re-armed by their handler.
inline constexpr DuiLib::UINT TIMER_OPTION_FRAME = 1000;
inline constexpr DuiLib::UINT TIMER_OPTION_START = 1001;
inline constexpr DuiLib::UINT TIMER_OPTION_TASK_1002 = 1002;
inline constexpr DuiLib::UINT TIMER_OPTION_TASK_1003 = 1003;
inline constexpr DuiLib::UINT TIMER_OPTION_TASK_1004 = 1004;
inline constexpr DuiLib::UINT TIMER_OPTION_SLOW_POLL = 1005;
inline constexpr DuiLib::UINT TIMER_OPTION_FAST_POLL = 1006;
inline constexpr int kOptionStartDelayMs = 500;
inline constexpr int kOptionFrameMs = 5;
inline constexpr int kOptionSlowPollMs = 5000;
inline constexpr int kOptionFastPollFirstMs = 500;
inline constexpr int kOptionFastPollMs = 180;

class CZolvarisUSBDevice : public DuiLib::CHorizontalLayoutUI {
 public:
  static constexpr int kEffectBytes = 275;
  static constexpr int kKeyLevelCount = 126;
  static constexpr int kMarqueeFirst = 252;
  static constexpr int kMarqueeMaxLength = 23;
  static constexpr int kFrameBytes = 512;
  static constexpr int kSkippedFrameLed = 126;
  static constexpr uint32_t kDefaultIndicatorColour = 0xFF0099FF;
  static constexpr int kThreadStopWaitMs = 1000;
  static constexpr int kFirstFramePauseMs = 200;
  static constexpr int kLongestFramePauseMs = 5000;

  // Channels on `backend` (null: the process's HID backend); `kind` orders the transactions of
  // the device's records.
  explicit CZolvarisUSBDevice(hid::HidBackend* backend = nullptr, RecordKind kind = RecordKind::kKeyboard);
  ~CZolvarisUSBDevice() override;

  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;

  // The device interface, in slot order: the owner control's timers and the main window call
  // through these; what the base does when a kind does not override a slot is said in brackets.
  // 1: binds the page's key and LED buttons under its select panel (each kind adds its own controls).
  virtual void BindPageControls();
  // 2: the profile's lighting into the light settings, custom steps and LED effects [0, nothing read].
  virtual int LoadLightingFromProfile();
  // 3-9: one step of a generic hardware effect into the LED buffer.
  virtual void BreathingEffect();
  virtual void FourColourBreathingEffect();
  virtual void StaticEffect();
  virtual void SpectrumEffect();
  virtual void BlinkEffect();
  virtual void FourColourBlinkEffect();
  virtual void LightsOffEffect();
  // 10: the LED buffer, with the per-LED override colours over it, to the device (every 5 ms).
  virtual void SendLightFrame();
  // 11, 12: one LED of the buffer as a packed LedColour; out of range: ignored, read as 0.
  virtual void SetLedColour(int index, uint32_t colour);
  virtual uint32_t GetLedColour(int index);
  // 13: the start timer's work: attach reads, profile, threads, then WM_DEVICE_READY [nothing].
  virtual void InitialiseDevice();
  // 14: re-reads the device's active profile and reports WM_DEVICE_PROFILE_READ [nothing].
  virtual void ReadActiveProfile();
  // 15, 16: hooks of the owner's timers 1003 and 1004, which nothing arms [nothing].
  virtual void TimerHook1003();
  virtual void TimerHook1004();
  // 17: the slow poll's power read, shown on the power row [nothing].
  virtual void RefreshPowerStatus();
  // 18: the device's section of its profile document into the model [0].
  virtual int LoadProfile();
  // 19: the page's controls from the model, without change notifications [nothing].
  virtual void RefreshSettingsPage();
  // 20: the default profile into the model and the user's document [nothing].
  virtual void LoadDefaultProfile();
  // 21, 22: a key-assignment list to the device for a profile or game mode; 22 sends the one the
  // model holds [0].
  virtual int WriteKeyAssignments(int profile, const std::vector<KeyListRecord>& assignments);
  virtual int ResendKeyAssignments(int profile);
  // 23: the macro image of the listed macros to the device [0].
  virtual int UploadMacros(const std::vector<int>& macros);
  // 24: the model's settings block to a profile slot of the device (the screen size in pixels
  // serves the mouse's pointer settings) [0].
  virtual int WriteProfileSettings(int profile_slot, int active_slot, int game_mode_count, int screen_width,
                                   int screen_height);
  // 25: the light mode of a mouse in driver mode to its sensor [0].
  virtual int SetDriverLightMode(int mode);
  // 26: the light and macro name lists of the page from the library files [nothing].
  virtual void LoadLibraryNames();
  // 27-30: the reactive effects' per-key levels and marquee bytes.
  virtual void DecayKeyLevel(int key, int mode);
  virtual void MarkPressedKeys();
  virtual void RotateMarquee(int direction, int length);
  virtual void ClearEffectBuffers();
  // 31: stores the driver-mode flag, fixed when the page is built.
  virtual void SetDriverMode(int flag);

  // Page filling by the main window.
  void SetName(const char* pstrName) override;
  void SetOwnerWindow(os::HWND window) { owner_window_ = window; }
  os::HWND GetOwnerWindow() const { return owner_window_; }
  void SetProfileName(const std::string& name) { profile_name_ = name; }
  const std::string& GetProfileName() const { return profile_name_; }
  // The user's profile document of this device, or "" while no usable profile name is set (no game
  // mode chosen yet): a document named ".json" is never read or written.
  std::string UserProfilePath() const;
  void SetConfigName(const std::string& name) { config_name_ = name; }
  const std::string& GetConfigName() const { return config_name_; }
  void SetKeyCount(int n);
  int GetKeyCount() const { return key_count_; }
  // Resizes the LED lists when the count changes; clears the LED buffer, the override colours
  // and the LED effect table every time.
  void SetLedCount(int n);
  int GetLedCount() const { return led_count_; }
  void SetPageIndex(int index) { page_index_ = index; }
  int GetPageIndex() const { return page_index_; }
  void SetTypeAndSubType(int type, int sub_type);
  int GetDeviceType() const { return device_type_; }
  void SetSubType(int sub_type);
  int GetSubType() const { return sub_type_; }
  LightSettings GetLightSettings() const { return light_settings_; }
  void SetIndicatorColour(uint32_t argb) { indicator_colour_ = argb; }
  uint32_t GetIndicatorColour() const { return indicator_colour_; }
  bool HasOnboardProfiles() const { return has_onboard_profiles_ != 0; }
  void SetHasOnboardProfiles(int flag);
  bool IsDriverMode() const { return driver_mode_ != 0; }
  bool IsProfileRead() const { return profile_read_ != 0; }
  void SetProfileRead(int flag) { profile_read_ = flag; }
  void SetGameModeTag(int n) { game_mode_tag_ = n; }
  int GetGameModeTag() const { return game_mode_tag_; }
  DuiLib::CSelectPanelUI* GetSelectPanel() const { return select_panel_; }
  // Switching the lights on tells a keyboard to take frames (Prepare), every time.
  void SetLightsOn(int flag);
  bool AreLightsOn() const { return lights_on_ != 0; }
  void SetRedrawPanel(int flag) { redraw_panel_ = flag; }
  bool GetRedrawPanel() const { return redraw_panel_ != 0; }
  void SetOwnerControl(DuiLib::CControlUI* control) { owner_control_ = control; }
  DuiLib::CControlUI* GetOwnerControl() const { return owner_control_; }
  void SetPowerIndicator(IDevicePowerIndicator* indicator);
  IDevicePowerIndicator* GetPowerIndicator() const { return power_indicator_; }
  void SetShowPower(int flag);
  bool GetShowPower() const { return show_power_ != 0; }
  // Also takes over the identity's device type and sub type.
  void SetIdentity(const DeviceIdentity& identity);
  DeviceIdentity GetIdentity() const { return identity_; }
  DeviceConfigBlock GetConfigBlock() const { return records_.config_block(); }

  // Data folders (the same as the main window's).
  static std::string GetDefaultDataFolder();
  static std::string GetDefaultProfilePath();
  static std::string GetDefaultGamePath();
  static std::string GetUserDataFolder();

  // The timer contract with the owner control. The owner forwards its timer events here; the
  // handler kills the one-shot timer, runs the device work and re-arms what the contract says.
  // After TIMER_OPTION_FRAME the owner repaints the select panel itself when it should.
  // False for an id that is not one of the device's.
  bool OnOwnerTimer(DuiLib::UINT id);
  // Arms the start timer (500 ms); the owner calls it when the command channel opens.
  void StartDeviceTimers();
  // The start finished: the start timer's work (InitialiseDevice, WM_DEVICE_READY handled) ran
  // since the timer was last armed, and every profile apply asked for has been delivered. An
  // owner that arms the timer itself marks the start pending first.
  bool IsStarted() const { return initialised_.load() && applies_delivered_.load() >= applies_asked_.load(); }
  void MarkStartPending() { initialised_ = false; }
  // A profile apply of this object was queued: its ticket comes back once its outcome is delivered.
  uint64_t NoteProfileApplyAsked() { return ++applies_asked_; }
  void NoteProfileApplyDelivered(uint64_t ticket);
  // Kills every device timer of the owner control (device removed).
  void StopDeviceTimers();
  bool IsConnected() const { return command_channel_.IsOpen(); }
  // The gate a worker uses this object through (see DeviceUseGate).
  std::shared_ptr<DeviceUseGate> use_gate() const { return use_gate_; }

  // The notification collection: opened by the main window once the page exists; its thread
  // starts even when the open fails (it then only waits).
  bool OpenSyncChannel(const std::string& path);
  void CloseSyncChannel();
  // The light thread and the notification thread, with the kind's step and notification action
  // (SetThreadBodies). Starting stops a running thread first; stopping returns within one wait
  // of the thread and does nothing when none runs. A subclass stops both in its destructor.
  void StartLightThread();
  void StopLightThread();
  void StartSyncThread();
  void StopSyncThread();
  bool IsLightThreadRunning() const { return light_thread_.running(); }
  bool IsSyncThreadRunning() const { return sync_thread_.running(); }

  // The channels, for the main window and the subclasses.
  HidCommandChannel& command_channel() { return command_channel_; }
  HidCommandChannel& sync_channel() { return sync_channel_; }

  // The state the effects work on (read by tests and the frame senders).
  const std::vector<LedColour>& led_buffer() const { return led_buffer_; }
  std::vector<uint32_t>& led_override_colours() { return led_override_colours_; }
  uint8_t effect_byte(int i) const { return i >= 0 && i < kEffectBytes ? effect_bytes_[i] : 0; }
  void set_effect_byte(int i, uint8_t v) {
    if (i >= 0 && i < kEffectBytes) effect_bytes_[i] = v;
  }
  uint8_t effect_position() const { return effect_position_; }
  uint8_t blink_phase() const { return blink_phase_; }
  const std::vector<std::array<int, 15>>& speed_table() const { return speed_table_; }
  DuiLib::CDeviceKeyButtonUI* GetKeyButton(int i) const;
  DuiLib::CDeviceKeyButtonUI* GetLedButton(int i) const;
  const std::vector<std::string>& area_light_names() const { return area_light_names_; }
  const std::vector<std::string>& default_light_names() const { return default_light_names_; }
  const std::vector<std::string>& user_light_names() const { return user_light_names_; }
  const std::vector<std::string>& macro_names() const { return macro_names_; }

 protected:
  // The custom animation player: one play state per device. The kinds differ in which step
  // kind draws with which renderer, paced by which row of the speed table.
  enum class StepRenderer : uint8_t { kNone, kBreathing, kStatic, kBlink, kWave, kSpectrum };
  struct StepKindRule {
    StepRenderer renderer = StepRenderer::kNone;
    int row = 0;
  };
  using StepKindRules = std::array<StepKindRule, 6>;  // by step kind 0..5; other kinds draw nothing
  static const StepKindRules kKeyboardMouseStepRules;
  static const StepKindRules kPadStepRules;
  // One pass of the player (every light-thread pass while the mode is a custom one).
  void PlayCustomAnimation(const StepKindRules& rules);
  // The step renderers: every LED of the buffer from the step and the render position.
  void BreathingStep(const LightEffectStep& step, int position);
  void StaticStep(const LightEffectStep& step);
  void BlinkStep(const LightEffectStep& step, int position);
  void WaveStep(const LightEffectStep& step, int position);
  void SpectrumStep(const LightEffectStep& step, int position);
  // The blink renderer's toggle period (ms).
  uint64_t BlinkStepPeriod() const;
  struct CustomPlayState {
    bool started = false;
    uint64_t step_start = 0;
    LightEffectStep step;
    int passes = 0;
    int render_position = 0;
    // The blink renderer's own state.
    int blink_on = 0;
    uint64_t blink_toggle = 0;
    int blink_wheel = 0;
  };
  CustomPlayState custom_play_;

  // What the kind's threads do. `light_pass` runs once per light-thread pass, under the lighting
  // lock, with the tick counter (the kind's mode table: StepDue, then the effect); `notify` acts
  // on one notification of the device. The exit texts are traced by the threads as they leave.
  using LightPass = std::function<void(int& ticks)>;
  using NotifyAction = std::function<void(const DeviceNotification&)>;
  void SetThreadBodies(const char* light_exit_text, LightPass light_pass, const char* sync_exit_text,
                       NotifyAction notify);
  // True (and the counter back to 0) when the tick counter reached the speed table entry of
  // (row, speed); rows and speeds out of the table never step. Also notes the entry, so a
  // sleeping light thread knows when the next step is due.
  bool StepDue(int& ticks, int row, int speed) const;
  // A kind whose light pass does nothing between the steps of its effect (StepDue, or the custom
  // animation) lets its light thread sleep until the next step is due instead of passing every
  // 1 ms; the ticks and custom-animation passes of a sleep count as its 1 ms passes would have.
  // Whatever changes the mode, the speed or the custom steps then calls WakeLightThread.
  void SetLightThreadSleeps(bool sleeps) { light_sleeps_ = sleeps; }
  void WakeLightThread() { light_wake_.Set(); }
  // The longest sleep of a sleeping light thread (a safety net; changes wake it at once).
  static constexpr int kLongestLightSleepMs = 500;
  // How long a notification read waits before it looks at the stop event again.
  static constexpr int kNotifyReadWaitMs = 100;
  // Arms a timer of the owner control (nothing without one or without its paint manager).
  bool ArmOwnerTimer(DuiLib::UINT id, int ms);
  void KillOwnerTimer(DuiLib::UINT id);
  // Writes every LED of the buffer.
  void FillLeds(uint8_t red, uint8_t green, uint8_t blue, uint8_t level);
  void SetLed(int index, uint8_t red, uint8_t green, uint8_t blue, uint8_t level);
  // The speed table rows of a kind's table, after the rows there were (or in their place).
  void AppendSpeedRows(std::span<const std::array<uint8_t, 15>> rows, bool replace = false);
  // The default and area light names of section `index` from the default data, the user light
  // names from the user's light library; a list that is missing keeps the old names.
  void LoadLightNames(int index);
  // The first control named `name` below the page, depth first; null when there is none. What
  // was found, or found missing, is kept until the page is bound again: the settings refresh asks
  // for the same controls over and over (some of them only on other models' pages), the page's
  // controls live with it, and the rows added to its lists later have no names.
  DuiLib::CControlUI* FindPageControl(const char* name);
  // Whether `name` was looked for since the page was bound; what was found then (maybe null).
  bool KeptPageControl(const std::string& name, DuiLib::CControlUI** control) const;
  void KeepPageControl(const std::string& name, DuiLib::CControlUI* control);
  void ForgetPageControls() { page_controls_.clear(); }
  // Binds the "DeviceKeyButton" children of `parent` by their names and user data.
  void BindKeyButtons(DuiLib::CContainerUI* parent, bool led_names_too);
  void ClearBindings();
  // The power read of the kinds that report power: the 6 bytes go to the power row (when one is
  // set) and WM_DEVICE_POWER_READ to the owner window; a failed read changes nothing.
  int ReadPowerStatusToOwner();
  // Points the profile data at "<user data folder><profile name>.json" and "<config name>.config".
  void SetProfileFilePaths(CBasicProfiledata& data) const;
  // The first thing a destructor does: a worker's use in progress ends (the channel closes, so a
  // transfer in flight returns at once) and no further use starts.
  void EndWorkerUse();
  // Sends `length` bytes of a frame, unless frames are paused after one the device did not take.
  void WriteFrame(const uint8_t* frame, uint32_t length);
  // Sends one of the messages of the device to the owner window.
  void SendOwnerMessage(os::UINT message, os::WPARAM wparam, os::LPARAM lparam);
  // Per-LED reading of the LED effect table: entry i when i is below its size and the LED count.
  bool LedEffectEnabled(int i) const;

  HidCommandChannel command_channel_;
  HidCommandChannel sync_channel_;
  DeviceRecordIo records_;
  std::vector<std::array<int, 15>> speed_table_;
  DuiLib::CSelectPanelUI* select_panel_ = nullptr;
  std::map<std::string, DuiLib::CControlUI*, std::less<>> page_controls_;
  std::atomic<DuiLib::CControlUI*> owner_control_{nullptr};
  std::atomic<bool> initialised_{false};
  std::atomic<uint64_t> applies_asked_{0}, applies_delivered_{0};
  IDevicePowerIndicator* power_indicator_ = nullptr;
  os::HWND owner_window_ = nullptr;
  std::string profile_name_;
  std::string config_name_;
  std::atomic<int> device_type_{DeviceTypeNone};  // read by the light thread
  int sub_type_ = 0;
  int key_count_ = 0;
  int led_count_ = 0;
  int page_index_ = -1;
  int has_onboard_profiles_ = 0;
  std::atomic<int> driver_mode_{0};
  int profile_read_ = 0;
  int game_mode_tag_ = 0;
  std::vector<DuiLib::CDeviceKeyButtonUI*> key_buttons_;
  std::vector<DuiLib::CDeviceKeyButtonUI*> led_buttons_;
  std::map<int, int> key_to_led_;
  std::map<int, int> led_to_key_;
  // Shared with the light thread byte by byte, as the lighting always was; a frame may mix two
  // steps. The vectors are resized only on the UI thread while the light thread is stopped.
  std::vector<LedColour> led_buffer_;
  std::vector<uint32_t> led_override_colours_;
  std::vector<uint32_t> led_second_colours_;
  LightSettings light_settings_;
  std::mutex step_list_lock_;
  std::mutex led_effect_lock_;
  std::vector<LightEffectStep> step_list_;
  std::vector<LedEffectEntry> led_effects_;
  int step_index_ = 0;
  int step_count_ = 0;
  std::atomic<int> lights_on_{1};
  int redraw_panel_ = 1;
  uint8_t effect_position_ = 0;
  uint8_t blink_phase_ = 0;
  uint64_t blink_time_ = 0;
  uint32_t indicator_colour_ = kDefaultIndicatorColour;
  std::array<uint8_t, kEffectBytes> effect_bytes_{};
  std::vector<std::string> area_light_names_;
  std::vector<std::string> default_light_names_;
  std::vector<std::string> user_light_names_;
  std::vector<std::string> macro_names_;
  int show_power_ = 0;
  // After a frame the device did not take, frames are dropped for a while (doubling up to 5 s)
  // instead of stalling the UI thread on a device that stopped answering.
  uint64_t frame_pause_until_ = 0;
  int frame_pause_ms_ = 0;
  DeviceIdentity identity_;
  // Guards what the light thread and the UI thread share: the LED buffer and its companion
  // lists, `LightSettings`, the effect bytes, position and blink state and the kind's block image.
  // Held for one effect step or one frame copy, never across device I/O.
  mutable std::recursive_mutex light_lock_;
  // Of the light pass that runs now: how many 1 ms passes it stands for (more than one after a
  // sleep), and when the pass wants the next one (a tick count for StepDue, a time for the
  // custom animation; -1 / 0 when it did not say).
  int light_pass_count_ = 1;
  mutable int light_due_ticks_ = -1;
  uint64_t light_due_at_ms_ = 0;

 private:
  std::shared_ptr<DeviceUseGate> use_gate_ = std::make_shared<DeviceUseGate>();
  void StartDeviceThread(StoppableThread& thread, const char* name, StoppableThread::Body body);
  void StopDeviceThread(StoppableThread& thread);
  // The thread procedures: the light thread's passes and the notification thread's reads.
  void LightThread(kavulo::Event& stop);
  void DeviceSyncThread(kavulo::Event& stop);

  bool light_sleeps_ = false;
  kavulo::Event light_wake_{kavulo::Event::Reset::Auto};

  const char* light_exit_text_ = "";
  const char* sync_exit_text_ = "";
  LightPass light_pass_;
  NotifyAction notify_action_;
  StoppableThread light_thread_;
  StoppableThread sync_thread_;
};

}  // namespace kavulo
