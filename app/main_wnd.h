#pragma once
// The configuration program's one main window: the hub where control notifications, private
// window messages and timers arrive, the owner of the main window's device channels, the
// worker threads and the game-mode state.
#include <json/value.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/cloud_updates.h"
#include "app/control_routes.h"
#include "app/device_detection.h"
#include "app/device_option.h"
#include "app/device_pages.h"
#include "app/function_editor.h"
#include "app/game_modes.h"
#include "app/headset_settings.h"
#include "app/main_messages.h"
#include "app/skin_frame.h"
#include "device/device_hook.h"
#include "device/device_identity.h"
#include "device/device_tables.h"
#include "device/hid_command_channel.h"
#include "device/profile_records.h"
#include "platform/core/thread.h"
#include "platform/ui/ui.h"

namespace kavulo {

class CMainWnd;
class CZolvarisMouseDevice;
class CZolvarisKeyboardDevice;
struct MouseSystemSettings;
struct KeyboardKeySettings;

// The main window's handle, for every thread that talks to it.
extern std::atomic<os::HWND> g_MainWindowHandle;
// Cleared on power suspend, set on resume: the private dispatch is off in between.
extern std::atomic<uint8_t> g_PowerGate;
// The primary screen's size, taken once at start-up.
extern std::atomic<int> g_ScreenWidth, g_ScreenHeight;
// Set by device arrival and the device-opened timers; the update check looks at it.
Event& UpdateRecheckEvent();

// Places a sub-window right-aligned under the main window's title bar, hidden.
void PlaceRightAligned(os::HWND main, os::HWND sub, const DuiLib::CDPI& dpi);
// The DPI stage a deferred click acts on (set by the DPI stage buttons).
int& PendingDpiStage();
// Per DPI stage 0..5: set once the stage was switched on by a click on its button; a double click
// on a marked stage's button also opens its colour dialog.
std::array<uint8_t, 6>& DpiStageMarks();
// The UI DPI for a monitor of that size.
int ChooseUiDpi(int width, int height);
// The font a language index selects after `previous`; null: the fonts stay.
const char* ChooseLanguageFont(int index, int previous);

// Which key buttons of a panel stand for LEDs: those named `prefix` + LED index (every key
// button when null, at index 0); with `user_data_too` the user data names a second LED.
struct LedButtonNames {
  const char* prefix = "light_";
  bool user_data_too = true;
};

// Handed to every worker thread.
struct WorkerThreadParam {
  CMainWnd* owner = nullptr;
  Event* stop_event = nullptr;
};

// The slots of the worker table.
enum WorkerSlot : int {
  kSlotDeviceCapture = 0,
  kSlotUpdateCheck = 1,
  kSlotMouseEvent = 2,
  kSlotReceiverEvent = 3,
  kSlotKeyboardEvent = 4,
  kSlotKeyboardLight = 5,
  kSlotMouseLight = 6,
  kSlotPadLight = 7,
  kSlotSynchroLight = 8,
  kSlotHubLight = 9,
  kSlotHeadsetLight = 10,
  kSlotProcessDetection = 12,
  kWorkerSlotCount = 20,
};

struct WorkerThreadTable {
  std::array<std::unique_ptr<Event>, kWorkerSlotCount> stop_events;
  std::array<std::unique_ptr<StoppableThread>, kWorkerSlotCount> threads;
  std::array<std::unique_ptr<WorkerThreadParam>, kWorkerSlotCount> params;
};

// The notify pump of the virtual window "mainpage": its three entries do nothing.
class CMainPage : public DuiLib::CNotifyPump {
 public:
  void SetPaintMgr(DuiLib::CPaintManagerUI* pm) { m_pPaintManager = pm; }
  virtual void OnClick(DuiLib::TNotifyUI&) {}
  virtual void OnSelectChanged(DuiLib::TNotifyUI&) {}
  virtual void OnItemClick(DuiLib::TNotifyUI&) {}
  DUI_DECLARE_MESSAGE_MAP()

 private:
  DuiLib::CPaintManagerUI* m_pPaintManager = nullptr;
};

// The subsystems above the shell, installed before the window is created.
struct MainWindowServices {
  std::unique_ptr<DevicePageServices> pages = std::make_unique<DevicePageServices>();
  std::unique_ptr<FunctionEditorServices> editor = std::make_unique<FunctionEditorServices>();
  std::unique_ptr<GameModeServices> game_modes = std::make_unique<GameModeServices>();
  std::unique_ptr<CloudUpdateServices> cloud = std::make_unique<CloudUpdateServices>();
};

// A device-list row reported by the detection thread: the added and removed rows are queued
// while the power gate is closed and handed over on resume.
struct PendingDeviceEvent {
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

// The main window is the host of every subsystem above the shell: each sees only its own host.
class CMainWnd : public DuiLib::WindowImplBase,
                 public DuiLib::CWebBrowserEventHandler,
                 public ReceiverImpl<int, SkinChangedParam>,
                 public PageHost,
                 public GameModeHost,
                 public CloudHost {
 public:
  // Language fonts.
  static constexpr const char* kSimplifiedChineseFont = "汉仪菱心体简";
  static constexpr const char* kTraditionalChineseFont = "Noto Sans CJK TC Regular";
  static constexpr const char* kThaiFont = "Noto Sans Thai";
  static constexpr const char* kLatinFont = "Verdana";
  static constexpr const char* kTrayTip = "Dovra";
  static constexpr const char* kTrayMenuLayout = "menu.xml";
  static constexpr UINT kIconId = 107;

  CMainWnd();
  explicit CMainWnd(MainWindowServices services);
  ~CMainWnd() override;

  // Window base overrides.
  const char* WindowClass() const override { return "MainWnd"; }
  UINT GetClassStyle() const override { return DuiLib::CS_DBLCLKS; }
  void OnFinalMessage(HWND hWnd) override;
  void InitWindow() override;
  DuiLib::CDuiString SkinFileName() override { return "XML_MAIN"; }
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  virtual LRESULT OnTimerEvent(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  DUI_DECLARE_MESSAGE_MAP()
  void Notify(DuiLib::TNotifyUI& msg) override;
  DuiLib::CControlUI* CreateControl(const char* pstrClass) override;
  const char* QueryControlText(const char* lpstrId, const char* lpstrType) override;
  // Browser events.
  LRESULT GetHostInfo(DOCHOSTUIINFO* info) override { return HostUiFlags(info); }
  LRESULT HostUiFlags(DOCHOSTUIINFO* info);
  LRESULT ReturnNotImplemented() { return E_NOTIMPL; }
  // The skin-change broadcast: a colour or an image for "root".
  int OnSkinChanged(SkinChangedParam param);
  int Receive(SkinChangedParam param) override { return OnSkinChanged(std::move(param)); }

  // Start-up and shut-down.
  void OnWindowInit();
  void CloseChildWindows() override;
  void StartWorkerThreads();
  void StopWorkerThreads();
  // The worker loops that wait for a channel, a mark or the lighting flag wake up.
  void WakeWorkerLoops();
  // From a light loop after an effect step: the kind's frame goes to the page's previews by its
  // follow-up timer (synchronised lighting: every kind's).
  void RequestLightFrame(LightKind kind);
  // From a light loop: the kind's frame to its device (synchronised lighting: every kind's). The
  // milliseconds until the wire takes a frame that had to wait, or -1 when none waits.
  int SendLightFrames(LightKind kind);
  // Whether the window is on screen, so that its previews are worth a pass of its thread.
  bool PreviewsShown() const;
  // Whether the program drives the lighting (1) or leaves it to the devices and other programs.
  void SetLightingControl(int on);
  // The device bar's entries of the fixed kinds (hidden until a device of the kind arrives).
  void BuildDeviceBar();
  void ShowKnownDevices();
  // The layouts the window is built from at start-up, in the order it builds them.
  static std::vector<std::string> StartLayouts();
  static std::vector<std::string> DeviceBarLayouts();
  int FindModelInterfaceRow(size_t option_row) const;
  void RemoveKnownDevices();
  void LoadMacroNames() override;

  // Timers, tray, language, placement.
  void WakeMainWindow(int flag);
  void ShowTrayMenu();
  // The tray menu's "exit": the child windows close, then the main window (the program ends).
  void ExitProgram();
  void PlaceOnMonitor() override;
  int LoadLanguageSetting();
  void ApplyLanguage(int index);
  void SaveLanguageSetting(int id);
  void SelectLanguageFont(const char* font);
  void AdjustLanguageLabels();

  // Sub-window launches.
  void OpenCloudWindow();
  void OpenSceneWindow();
  void OpenCalibrationWindow();
  void OnLightKeyClick(DuiLib::CControlUI* panel);
  // False only when key `k` of the section's "KeyList" holds the left-button function and no
  // other key does: that key must keep it.
  static bool HasOtherLeftButtonKey(const Json::Value& section, int k);

  // Game-mode state views.
  int GetViewedGameModeSlot() const override { return ViewedGameModeSlot(m_gm); }
  bool IsGameModeActive() const override { return m_gm.game_mode_view; }
  // The game mode shown in the pages is the one in use on the device.
  bool IsViewedSlotActive() const override;
  void SaveHeadsetSettings();
  HeadsetSettings& headset_settings() override { return m_Headset; }
  Virtual71Record& headset_surround() override { return m_Virtual71; }
  int& current_repeat_rate() override { return m_nRepeatRate; }
  int& current_repeat_delay() override { return m_nRepeatDelayIndex; }
  const DeviceConfigBlock& mouse_config() const override { return m_MouseConfig; }
  const DeviceConfigBlock& pad_config() const override { return m_PadConfig; }
  const std::array<uint8_t, 512>& mouse_key_map() const override { return m_MouseKeyMap; }
  const std::array<uint8_t, 128>& profile_entry(size_t i) const override { return m_ProfileTable[i]; }
  std::span<std::array<uint8_t, 128>> mouse_profile_places() override {
    return std::span<std::array<uint8_t, 128>>(m_ProfileTable).first(10);
  }
  bool IsSpecialGameModeKind() const override {
    return m_gm.m_bSpecialGm && m_gm.special_kind >= 1 && m_gm.special_kind <= 3;
  }

  // Handlers of the device Parts (device list, arrival and removal, configuration reads, main
  // window clicks and settings controls); the shell routes to them.
  void OnDeviceAdded(WPARAM wParam, LPARAM lParam);
  void OnDeviceRemoved(WPARAM wParam, LPARAM lParam);
  // The connected entries of the device bar.
  int CountConnectedDevices();
  bool CountConnectedDevices(int& first, int& count);
  // The device list.
  bool IsDeviceListComplete() const { return m_DeviceList.IsDeviceListComplete(); }
  bool FindSupportedInterface(const DeviceIdentity& probe) const { return m_DeviceList.FindSupportedInterface(probe); }
  bool StoreOpenedInterface(DeviceIdentity& probe, unsigned& row) {
    return m_DeviceList.StoreOpenedInterface(probe, row);
  }
  // The device bar: shows or hides entry n and, with `select`, selects it and its pages.
  void DeviceSelectChanger(int n_nSelectItem, bool n_bControlEnble, bool n_bControlSelectChanger);
  // Hides entry e; when it was the selected connected entry the next connected one is selected.
  void SelectDeviceByIndex(int entry);
  void OnDeviceSelect();
  DuiLib::CDeviceOptionUI* DeviceEntry(int index) override;
  CZolvarisUSBDevice* GetSelectedDeviceControl() override;
  static int FindDeviceOptionRow(int vid, int pid, int type, int sub_type);
  int selected_entry() const { return m_nSelectedEntry; }
  // The models of the connected device-list rows: those with on-board profiles take software
  // game modes, those with on-board game modes the game library.
  // At least one connected model, and every connected model has on-board game modes.
  bool AllConnectedHaveHardwareGameModes() const override;
  // The model of the first connected row with on-board game modes; else the model (-1: none) of
  // the last connected row, 0 when no row is connected.
  int FindHardwareGameModeModel() const override;
  bool FindSoftwareModeModel() const override;
  bool FindNonSoftwareModeModel() const override;
  bool HasHardwareGameModeDevice() const override;
  // Bar filters of the game-mode views: `all` false keeps only the models with on-board profiles
  // in the bar; `only` keeps only the first model with on-board game modes.
  void ShowSoftwareModeDevices(bool all) override;
  void ShowHardwareGameModeDevices(bool only) override;
  void UpdateGameModeTabs(bool synchro_window) override;
  // Held around every call into the headset audio library.
  std::mutex& headset_library_lock() override { return m_HeadsetLibraryLock; }
  void ReadMouseConfig() override;
  void ReadMouseProfile() override;
  void ReadPadConfigA();
  void ReadPadConfigB();
  // The mouse key list and key tooltips from the key map of on-board profile `profile`.
  void RefreshKeyInfoList(int profile) override;
  // `text`: a language key, or plain text for a macro or key combination.
  void ShowKeyInfoTitles(int key, const std::string& text);
  void ShowMouseKeyInfo();
  // Clicks, routed by the control routes as every other control event.
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnDeferredClick(int stage);
  // The language texts the device controls build themselves (key information, tips).
  void RefreshDeviceLanguageTexts();
  // The device-list row with these ids, type and sub type; -1 when none.
  int FindHidInterfaceRow(int vendor_id, int product_id, int device_type, int sub_type) const;
  // Device-bar items and pages of the models with pages of their own.
  // 1 when the item was built.
  int CreateKeyboardBarItem(int row, int sub_type);
  int CreateMouseBarItem(int row, int sub_type);
  int CreatePadBarItem(int row, int sub_type);
  void DestroyKeyboardBarItem(int row, int sub_type);
  void DestroyMouseBarItem(int row, int sub_type);
  void RemoveBarItem(int powerIndex, int tabIndex);
  // Arrival and removal of the model rows (served by device objects).
  void OnKeyboardModelAdded(unsigned row);
  void OnKeyboardModelRemoved(unsigned row);
  void OnMouseModelAdded(unsigned row);
  void OnMouseModelRemoved(unsigned row);
  void OnPadModelAdded(unsigned row);
  void OnPadModelRemoved(unsigned row);
  bool IsPairPartnerConnected(unsigned row) const;
  void OnPairedMouseAdded(unsigned row);
  void AddDeviceControl(unsigned row, int device_type);
  void RemoveDeviceControl(unsigned row, int device_type);
  // The bar entry of an option-table row; null when its item was not built.
  DuiLib::CDeviceOptionUI* OptionEntry(size_t option_row) const;
  const std::vector<CZolvarisUSBDevice*>& mice() const override { return m_Mice; }
  const std::vector<CZolvarisUSBDevice*>& keyboards() const override { return m_Keyboards; }
  const std::vector<CZolvarisUSBDevice*>& pads() const override { return m_Pads; }
  // One pass of the device detection (a full scan of the HID collections); the detection
  // thread calls it whenever collections came or went. True when the pass could not look at
  // everything, so the next one must not wait for such a notice.
  bool DeviceScanPass(Event& stop);

  // The sub-layout that could not be built, empty when the whole skin was.
  const std::string& skin_error() const { return m_sSkinError; }
  // Every control event of the window, by type and control name (main_wnd_routes.cpp).
  using Route = ControlRoute<CMainWnd>;
  static std::span<const Route> Routes();

  // Accessors for the subsystems and tests.
  MainWindowServices& services() { return m_services; }
  HWND main_window() const override { return m_hWnd; }
  DuiLib::CPaintManagerUI& paint_manager() override { return m_pm; }
  DuiLib::CControlUI* FindControl(const char* name) override { return m_pm.FindControl(name); }
  // A language key's text, as the hidden label "str_test" shows it.
  std::string TranslateText(const std::string& key) override;
  DevicePageServices& pages() override { return *m_services.pages; }
  GameModeServices& game_modes() override { return *m_services.game_modes; }
  FunctionEditorServices& editor() override { return *m_services.editor; }
  int RunModalChild(DuiLib::WindowImplBase& wnd, const char* title, const std::function<void()>& give_input,
                    const std::function<void()>& place) override {
    return RunModalChild(wnd, title, m_hModalChild, give_input, place);
  }
  std::span<LedEffectEntry> led_effects(LightKind kind) override;
  std::span<DuiLib::CControlUI* const> led_buttons(LightKind kind) const override;
  std::span<DuiLib::CControlUI* const> mouse_second_row_buttons() const override { return m_MouseKeys2; }
  std::span<DuiLib::CControlUI* const> pad_grid_buttons() const override { return m_PadGrid; }
  HidCommandChannel& channel(Channel c) override { return *m_channels[c]; }
  GameModeSlotState& game_mode_state() override { return m_gm; }
  DeviceList& device_rows() { return m_DeviceList; }
  UsageAdvisor& usage_advisor() override { return m_UsageAdvisor; }
  SoftLightState& light_state(LightKind k) override { return m_softLight[static_cast<int>(k)]; }
  int language_index() const override { return m_nLanguageIndex; }
  int ui_dpi() const override { return m_nUiDpi; }
  int screen_width() const override { return g_ScreenWidth; }
  int screen_height() const override { return g_ScreenHeight; }
  int lighting_control() const override { return m_nLightingControl.load(); }
  bool start_hidden() const { return m_bStartHidden.load(); }
  void SetStartHidden(bool on) { m_bStartHidden = on; }
  bool first_scan_done() const { return m_bFirstScanDone.load(); }
  void MarkFirstScanDone() { m_bFirstScanDone = true; }
  // The channel is open and its start finished: the opened timer of the keyboard, mouse,
  // receiver, pad or hub, the headset's presence timer, ran since it was last armed.
  bool IsChannelStarted(Channel c) const;
  // A channel's start timer (an opened timer or the headset's presence timer): arming it marks
  // its channels' start pending, its firing finished.
  void ArmStartTimer(uintptr_t id, int ms);
  void MarkStartFinished(uintptr_t id);
  bool init_done() const override { return m_bInitDone; }
  bool calibrating() const override { return m_nCalibrating != 0; }
  int window_active() const { return m_nWindowActive; }
  int panel_redraw() const { return m_nPanelRedraw; }
  int display_changed() const { return m_nDisplayChanged; }
  int shown_page_kind() const { return m_nShownPageKind; }
  void SetShownPageKind(int kind) { m_nShownPageKind = kind; }
  bool worker_running(int slot) const;
  HWND settings_window() const override { return m_hSettingsWnd; }
  void SetSettingsWindow(HWND h) override { m_hSettingsWnd = h; }
  void SetGameModeEditor(HWND h) override { m_hGameModeEditor = h; }
  HWND calibration_window() const { return m_hCalibrationWnd; }
  HWND modal_child() const { return m_hModalChild; }
  HWND game_mode_editor() const { return m_hGameModeEditor; }
  void SetChildWindows(HWND modal_child, HWND gm_editor, HWND calibration, HWND settings);
  DuiLib::CTrayIcon& tray() { return m_TrayIcon; }
  DuiLib::CMenuWnd* open_menu() const { return m_hMenu && os::IsWindow(m_hMenu) ? m_pMenu : nullptr; }
  std::vector<DeviceIdentity> device_list() const override;
  const std::vector<std::string>& macro_names() const override { return m_MacroNames; }
  const std::vector<std::string>& light_names(int list) const override {
    return m_LightNames[static_cast<size_t>(list)];
  }
  std::vector<std::string>& mouse_custom_light_names() override { return m_MouseCustomLightNames; }
  const std::string& shown_profile_stem() const override { return m_sGmProfileStem; }
  void SetShownProfileStem(std::string stem) override { m_sGmProfileStem = std::move(stem); }
  const std::string& library_profile_stem() const override { return m_sLibraryProfileStem; }
  void SetLibraryProfileStem(std::string stem) override { m_sLibraryProfileStem = std::move(stem); }
  const std::string& first_card_stem() const override { return m_sFirstCardStem; }
  void SetFirstCardStem(std::string stem) override { m_sFirstCardStem = std::move(stem); }
  // The colour of the indicator of the game mode shown (ARGB).
  uint32_t indicator_colour() const override { return m_dwIndicatorColour.load(); }
  // The mouse's frame carries the colour: its loop steps again.
  void SetIndicatorColour(uint32_t argb) override {
    m_dwIndicatorColour = argb;
    m_softLight[static_cast<int>(LightKind::Mouse)].Changed();
  }
  // The game library is shown instead of a game mode.
  bool library_view() const override { return m_bLibraryView; }
  void SetLibraryView(bool on) override { m_bLibraryView = on; }
  DuiLib::CControlUI* title_button(int i) const { return m_pTitleButtons[static_cast<size_t>(i)]; }
  size_t keyboard_led_count() const { return m_KeyboardLeds.size(); }
  size_t mouse_led_count() const { return m_MouseLeds.size(); }
  size_t pad_led_count() const { return m_PadLeds.size(); }
  size_t hub_led_count() const { return m_HubLeds.size(); }
  size_t headset_led_count() const { return m_HeadsetLeds.size(); }
  // The main window's copy of the mouse's profile block.
  MouseSettingsImage& mouse_block() override { return m_MouseBlock; }
  // The main window's copy of the shown keyboard profile block.
  KeyboardSettingsImage& keyboard_block() override { return m_KeyboardBlock; }
  // In a game-mode view with a viewed slot: the keyboard block written to that slot of the
  // keyboard (its speed byte in the device's sense).
  void SendKeyboardBlock();
  MousePageValues& mouse_page_values() override { return m_MousePage; }
  // The keyboard repeat-delay index (0..3) last given to the user's input settings by a page.
  int repeat_delay_index() const { return m_nRepeatDelayIndex; }
  // The synchronised-lighting window's state as the pages keep it: 3 closed, 1 open.
  int& synchro_window_state() override { return m_nSynchroWindowState; }
  // The device events that waited for the resume.
  size_t pending_device_events() const { return m_PendingDeviceEvents.size(); }
  // The selection of LEDs a panel of LED buttons marks for the editor (one entry per LED; a
  // hidden button counts as marked); the key index of the last LED button read. Empty when the
  // editor must not open: no LED button marked or, unless `any_marked_opens`, not every LED
  // selected. `mark_of` reads a LED button's mark (null: its rubber-band mark).
  static std::vector<uint8_t> CollectLedSelection(DuiLib::CControlUI* panel, int led_count, bool any_marked_opens,
                                                  const std::function<int(DuiLib::CControlUI*)>& mark_of,
                                                  int* key_index, const LedButtonNames& names = {});
  // What the editor launch needs of the device selected in the device bar.
  struct SelectedDevice {
    bool synchro = false;
    uint16_t vendor_id = 0, product_id = 0;
    int device_type = 0, sub_type = 0, led_count = 0, profile_section = 0;
    bool driver_mode = false;
    CZolvarisUSBDevice* control = nullptr;
  };
  bool GetSelectedDevice(SelectedDevice* out);
  // After the lighting editor saved: the device re-reads its profile and, in a game-mode view,
  // is written.
  void ApplyLightEdit(CZolvarisUSBDevice* device);

  // Light-loop tables: the mode rows of a kind and the speed table.
  struct LightModeRow {
    int mode;
    LightEffect effect;
    int row;  // -1: every tick, no threshold
  };
  static const std::vector<LightModeRow>& LightModeTable(LightKind kind);
  static int LightSpeedThreshold(LightKind kind, int row, int speed);

  // Worker thread bodies.
  static void DeviceCaptureThread(WorkerThreadParam* p);
  static void UpdateCheckThread(WorkerThreadParam* p);
  static void KeyboardEventThread(WorkerThreadParam* p);
  static void MouseEventThread(WorkerThreadParam* p);
  static void ReceiverEventThread(WorkerThreadParam* p);
  // The light loops of every kind and the synchronised one, on one thread: one wake-up serves
  // every kind whose step or frame is due (a wake-up costs far more than a step).
  static void LightClockThread(WorkerThreadParam* p);
  static void ProcessDetectionThread(WorkerThreadParam* p);

  // A listener's reaction to one notification code (the scene-advice counter is the thread's).
  enum class ListenerKind { Keyboard, WiredMouse, Receiver };
  void OnListenerCode(ListenerKind kind, uint16_t code, int& scene_counter);

 private:
  void Construct();
  void HandleCalibrationMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // Lifts the calibration flag, the mouse channels' suspension and the time-out.
  void EndCalibration();
  // A calibration the mouse will not report on ends as a failed one; nothing without one.
  void AbortCalibration(const char* why);
  void HandleProfileRead(WPARAM wParam, LPARAM lParam);
  bool HandlePrivateMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  void OnTrayNotify(LPARAM lParam);
  void OnMenuCommand(WPARAM wParam, bool& bHandled);
  void DestroyOpenMenu();
  void OnLightFollowUp(uintptr_t id);
  void SendMouseState();
  void ScheduleClockTick();
  void OnLanguageChanged(WPARAM index);
  void SetNoDeviceLinkVisible();
  // The no-device notice and its button, shown and hidden together.
  void ShowNoDeviceNotice(bool shown);
  // A click on the special game mode's card: its profile and colour shown in the game-mode view.
  bool AnyMouseChannelOpen() const;
  void RunLightClock(Event& stop);
  // One kind's turn on the light clock at `now`: the steps due since its last turn, then its
  // frame where it changed.
  struct LightKindTurn;
  void LightTurn(LightKind kind, LightKindTurn& turn, uint64_t now);
  bool LightKindActive(LightKind kind) const;
  void RunListener(ListenerKind kind, Event& stop);
  void RunWindowInitSeeding();
  void LoadUsageSettings(const Json::Value& special);
  void LoadLightNames();
  DuiLib::CControlUI* Find(const char* name) { return m_pm.FindControl(name); }
  // The LED effect list and the LED buttons of a kind; null for synchronised lighting.
  struct KindLeds {
    LightKind kind;
    std::vector<LedEffectEntry> CMainWnd::*effects;
    std::vector<DuiLib::CControlUI*> CMainWnd::*buttons;
  };
  static const KindLeds* LedsOf(LightKind kind);
  // The function editor's launches over the shown profile.
  struct DeviceEditorRun {
    bool opened = false;
    int result = 0;
    bool files_changed = false;
    Json::Value profile;  // as read before the editor opened
    std::string path;
  };
  // "<user data folder><stem>.json"; empty for a stem that is no plain file name.
  std::string UserProfilePath(const std::string& stem);
  // Creates the sub-window over the main window, hands it its input, centres it (unless `place`
  // puts it) and runs it modally while `handle` holds it; -1 when its window could not be made.
  int RunModalChild(DuiLib::WindowImplBase& wnd, const char* title, HWND& handle,
                    const std::function<void()>& give_input, const std::function<void()>& place = {});
  // The editor for `selection` (one entry per LED) on the shown profile; `admit` may refuse it
  // once the profile is read.
  DeviceEditorRun LaunchDeviceEditor(const std::vector<uint8_t>& selection, int feature_mask, int key_index, int kind,
                                     const std::function<bool(const Json::Value&)>& admit = {});
  void AfterKeyboardKeyEdit(const DeviceEditorRun& run);
  void AfterMouseKeyEdit(const DeviceEditorRun& run);
  void AfterMouseLightEdit();
  void AfterKeyboardLightEdit(const DeviceEditorRun& run);
  // 0: none.
  void SendSettingEvent(WPARAM code);
  // The device index of the selected device's profile data; -1 without a device.
  int SelectedProfileDeviceIndex();
  // nullptr: the window does not hold that profile's key map.
  const std::array<uint8_t, 512>* MouseProfileKeyMap(int profile) const;

  // The handlers of the control routes (see Routes).
  // What the routes hand to handlers that serve several of them.
  enum TitleButton {
    kCloseButton,
    kMaxButton,
    kRestoreButton,
    kMinButton,
    kSkinButton,
    kGameModeButton,
    kCloudButton,
    kAdvisorButton,
    kSettingsButton
  };
  enum UiDpiSource { kDpiInName, kDpiInUserData };
  enum CardEvent { kRemoveCard, kAddCard, kEditCard, kSelectCard };
  enum Defaults { kMouseDefaults, kKeyboardDefaults, kHeadsetDefaults, kDeviceDefaults };
  enum KeyboardFlag { kWinLockFlag, kWFlag, kKey6Flag };
  enum HeadsetVolume { kMasterVolume, kMicVolume };
  enum HeadsetSide { kLeftChannel, kRightChannel };
  enum SpeakerPlace { kSpeakerAngle, kSpeakerDistance };
  enum PanelModels { kAnyModel, kSectionSixOrSeven };
  // The function editor's device kinds.
  enum EditorKind { kKindKeyboard = 1, kKindMouse = 2, kKindPad = 3, kKindHeadset = 4, kKindHub = 5 };
  // Window and title bar.
  void OnCloseButton(const ControlEvent& e);
  void OnNoDeviceOk(const ControlEvent& e);
  void OnTitleButton(const ControlEvent& e);
  void OnUiDpiButton(const ControlEvent& e);
  void OnRootSize(const ControlEvent& e);
  // Device bar, device tabs, lighting switch.
  void OnDeviceSelectChanged(const ControlEvent& e);
  void OnDeviceTab(const ControlEvent& e);
  void OnLightingSwitch(const ControlEvent& e);
  void OnSynchroButton(const ControlEvent& e);
  // Game modes.
  void OnGameModeCard(const ControlEvent& e);
  void OnGameLibraryCard(const ControlEvent& e);
  void OnGameModeCardEvent(const ControlEvent& e);
  // The page of "krevo_gm_page_bar_tab" that holds the game library.
  static constexpr int kGameLibraryView = 2;
  void OnGameModeTabOption(const ControlEvent& e);
  // A click on the special game mode's card: its profile and colour shown in the game-mode view.
  void ShowSpecialGameMode(const ControlEvent& e);
  // The device pictures and the function editor.
  void OnKeyboardKeyClick(const ControlEvent& e);
  void OnMouseKeyClick(const ControlEvent& e);
  void OnMouseLedClick(const ControlEvent& e);
  void OnHubLedClick(const ControlEvent& e);
  void OnKeyButton(const ControlEvent& e);
  void OnLightButton(const ControlEvent& e);
  void OnLightPanelBand(const ControlEvent& e);
  void OnPictureBand(const ControlEvent& e);
  bool AnyMouseSynchro();
  // Buttons of the pages.
  void OnDpiStageButton(const ControlEvent& e);
  void OnDpiStageDoubleClick(const ControlEvent& e);
  void OnCalibrationButton(const ControlEvent& e);
  void OnDefaultsButton(const ControlEvent& e);
  void OnMainRepeatReset(const ControlEvent& e);
  void OnRepeatReset(const ControlEvent& e);
  // The main window's own mouse page.
  void OnMainDpiEnable(const ControlEvent& e);
  void OnMainPollingRate(const ControlEvent& e);
  void OnMainScrollsPage(const ControlEvent& e);
  void OnMainPointerPrecision(const ControlEvent& e);
  void OnMainDpiSlider(const ControlEvent& e);
  void OnMainDpiSliderMove(const ControlEvent& e);
  void OnMainDpiEdit(const ControlEvent& e);
  void OnMainPointerSpeed(const ControlEvent& e);
  void OnMainScrollSpeed(const ControlEvent& e);
  void OnMainDoubleClick(const ControlEvent& e);
  // The main window's own keyboard page.
  void OnMainKbPollingRate(const ControlEvent& e);
  void OnMainKbRepeatDelay(const ControlEvent& e);
  void OnMainKbFlag(const ControlEvent& e);
  void OnMainKbRepeatRate(const ControlEvent& e);
  // The device pages.
  void OnPollingRateOption(const ControlEvent& e);
  void OnRepeatDelayCheck(const ControlEvent& e);
  void OnMouseSettingTab(const ControlEvent& e);
  void OnPointerPrecisionCheck(const ControlEvent& e);
  void OnScrollsPageCheck(const ControlEvent& e);
  void OnKeyboardFlagOption(const ControlEvent& e);
  void OnDpiSlider(const ControlEvent& e);
  void OnDpiSliderMove(const ControlEvent& e);
  void OnDpiEdit(const ControlEvent& e);
  void OnPointerSpeedSlider(const ControlEvent& e);
  void OnScrollSpeedSlider(const ControlEvent& e);
  void OnDoubleClickSlider(const ControlEvent& e);
  void OnRepeatRateSlider(const ControlEvent& e);
  // The headset page.
  void OnHeadsetScene(const ControlEvent& e);
  void OnHeadsetSpeaker(const ControlEvent& e);
  void OnHeadsetSpeakerCheck(const ControlEvent& e);
  void OnHeadsetEnc(const ControlEvent& e);
  void OnHeadsetVirtual(const ControlEvent& e);
  void OnHeadsetVolume(const ControlEvent& e);
  void OnHeadsetChannelVolume(const ControlEvent& e);
  void OnHeadsetSpeakerPlace(const ControlEvent& e);

  // Members, in the order the window keeps them.
  int m_nLanguageIndex = -1;
  WorkerThreadTable m_Workers;
  std::vector<std::string> m_MacroNames;
  std::vector<std::string> m_GameProcessPaths;
  std::map<std::string, int> m_GameProcessSlots;
  int m_nReserved0 = 0;
  std::atomic<int> m_nLightingControl{1};
  std::vector<DuiLib::CControlUI*> m_MouseKeys, m_MouseKeys2;
  std::vector<LedEffectEntry> m_MouseLeds;
  std::vector<DuiLib::CControlUI*> m_PadKeys, m_PadGrid;
  std::vector<LedEffectEntry> m_PadLeds;
  std::vector<DuiLib::CControlUI*> m_HeadsetKeys;
  std::vector<LedEffectEntry> m_HeadsetLeds;
  std::vector<DuiLib::CControlUI*> m_KeyboardKeys;
  std::vector<LedEffectEntry> m_KeyboardLeds;
  std::vector<DuiLib::CControlUI*> m_HubKeys;
  std::vector<LedEffectEntry> m_HubLeds;
  std::array<SoftLightState, kLightKindCount> m_softLight;
  std::atomic<bool> m_bStartHidden{false};
  std::atomic<bool> m_bFirstScanDone{false};
  // Set by every device arrival: the foreground detection rests on it while nothing can switch.
  Event m_DevicesChanged{Event::Reset::Auto};
  std::array<DuiLib::CControlUI*, 9> m_pTitleButtons{};
  DuiLib::CMenuWnd* m_pMenu = nullptr;
  // The open menu's window: a menu deletes itself with its window, so the pointer is good only
  // while this handle is a window.
  HWND m_hMenu = nullptr;
  DuiLib::CTrayIcon m_TrayIcon;
  CMainPage m_MainPage;
  std::array<std::unique_ptr<HidCommandChannel>, kChannelCount> m_channels;
  // Per light loop (by kind) and per listener: set when what it waits for may have changed.
  LightWake m_LightWake;
  std::array<std::unique_ptr<Event>, 3> m_ListenerWake;
  // Per kind: previews asked for by a light step and not yet shown by the follow-up timer.
  std::array<std::atomic<bool>, kLightKindCount> m_FramePending{};
  // The device-list row each channel was opened on (-1: none): rows 0, 4 and 5 share the
  // keyboard's channel, and only the row that holds its path may close it.
  std::array<int, kChannelCount> m_ChannelRows;
  // Per channel: no start timer is armed and unfired (IsChannelStarted).
  std::array<std::atomic<bool>, kChannelCount> m_ChannelStarted;
  // The device list (rows of the HID interface table), shared with the detection thread, which
  // keeps its pass (and the pass its probe) for the life of the window.
  DeviceList m_DeviceList;
  std::unique_ptr<DeviceCapturePass> m_pCapturePass;
  std::unique_ptr<DeviceCaptureSink> m_pCaptureSink;
  std::mutex m_HeadsetLibraryLock;
  int m_nSelectedEntry = -1, m_nSelectedType = 0, m_nSelectedSubType = 0;
  // Device objects of the model rows in creation order (owned by "krevo_device_switch"), their
  // power rows, and the bar entry of each option-table row: a model whose item failed to build
  // has none, and no later entry is taken for it.
  std::vector<CZolvarisUSBDevice*> m_Mice, m_Keyboards, m_Pads;
  std::vector<DuiLib::CMpDevicePowerUI*> m_PowerRows;
  std::array<DuiLib::CDeviceOptionUI*, kDeviceOptionCount> m_OptionEntries{};
  // `model_row` is the option row being built; -1 looks it up from the device-list row.
  int CreateBarItem(int row, int sub_type, int kind, int model_row = -1);
  void DestroyBarItem(std::vector<CZolvarisUSBDevice*>& list, int row);
  void ModelCommandAdded(std::vector<CZolvarisUSBDevice*>& list, unsigned row, bool mouse);
  void ModelCommandRemoved(std::vector<CZolvarisUSBDevice*>& list, unsigned row);
  int EntryIndexOf(CZolvarisUSBDevice* device);
  // The device bar as the game-mode views see it.
  struct ConnectedModel {
    size_t row;
    int sub_type;
    int model;  // -1: none
  };
  // The flags of a model's kind row (false for -1).
  static bool HasOnboardProfiles(int model);
  static bool HasOnboardGameModes(int model);
  // A receiver row linked to its wired row stands for that row, as a mouse.
  DeviceIdentity EffectiveRow(const DeviceIdentity& row) const;
  // The connected device-list rows in row order, each with its model.
  std::vector<ConnectedModel> ConnectedModels() const;
  // The bar entries of the connected models (notification rows left out), each entry once.
  std::vector<std::pair<int, DuiLib::CDeviceOptionUI*>> ConnectedModelEntries() const;
  int ModelRowOfEntry(const DuiLib::CDeviceOptionUI* entry) const;
  int EntryIndex(DuiLib::CDeviceOptionUI* entry);
  // The device bar ("device_select_layout"); null without it.
  DuiLib::CContainerUI* DeviceBar();
  // Shows the entry's power-row container at the entry's page (hidden for a negative page);
  // false when the entry names no container that exists.
  bool ShowEntryPage(DuiLib::CDeviceOptionUI* entry);
  DuiLib::COptionUI* FindOption(const char* name);
  void UpdateGameModeCards(int connected);
  void ResetGameModeSlots();
  void ResetSynchroChecks();
  void HideSynchroButton();
  // The wired mouse's channel when open, else the receiver's while its mouse is linked; null
  // without either.
  HidCommandChannel* MouseReadChannel();
  bool SaveLightStateToTable(LightKind kind, size_t first_entry);
  void LoadLightStateFromTable(LightKind kind, size_t entry_index, uint8_t profile);
  DeviceConfigBlock m_MouseConfig, m_PadConfig;
  std::array<uint8_t, 512> m_MouseKeyMap{};
  // 128-byte entries: the mouse's profiles 0..9, then the pad's.
  std::array<std::array<uint8_t, 128>, 20> m_ProfileTable{};
  // The headset page.
  int SliderValue(const char* name);
  void SetSliderValue(const char* name, int value);
  void ShowValueLabel(const char* name, int value);
  void SendVirtual71();
  HeadsetSettings m_Headset;
  Virtual71Record m_Virtual71;
  // The device pages' settings controls.
  CZolvarisMouseDevice* SelectedMouse();
  CZolvarisKeyboardDevice* SelectedKeyboard();
  bool MousePageReachesInput(CZolvarisMouseDevice* mouse) const;
  void WriteDeviceProfile(CZolvarisUSBDevice* device);
  // One value of the device's settings record replaced, the record stored and the profile saved.
  void StoreMouseValue(CZolvarisMouseDevice* mouse, uint16_t MouseSystemSettings::*field, int value);
  void StoreKeyboardValue(CZolvarisKeyboardDevice* keyboard, uint16_t KeyboardKeySettings::*field, int value);
  // A stage's new value shown and kept by the mouse and, in a game-mode view, sent to it.
  void StoreDpiStage(CZolvarisMouseDevice* mouse, int n, int value);
  // The main window's own mouse and keyboard pages.
  void SetMainDpiStage(int stage, int dpi);
  // In a game-mode view the mouse block goes to the mouse shortly after (several changes, one write).
  void ScheduleMouseStateSend();
  // One value of the keyboard block set, sent and saved.
  void SetKeyboardBlockValue(void (KeyboardSettingsImage::*set)(uint8_t), int value);
  std::atomic<int> m_nShownPageKind{0};
  CDeviceHook m_DeviceHook;
  std::atomic<int> m_nCalibrating{0};
  bool m_bLibraryView = false;
  std::atomic<uint32_t> m_dwIndicatorColour{0};
  std::string m_sGmProfileStem, m_sLibraryProfileStem, m_sFirstCardStem, m_sSpareStem;
  GameModeSlotState m_gm;
  HWND m_hModalChild = nullptr, m_hGameModeEditor = nullptr, m_hCalibrationWnd = nullptr, m_hSettingsWnd = nullptr;
  UsageAdvisor m_UsageAdvisor;
  std::array<std::vector<std::string>, 4> m_LightNames;
  std::vector<std::string> m_MouseCustomLightNames;
  std::atomic<int> m_nUiDpi{96};
  int m_nDisplayChanged = 0;
  int m_nWindowActive = 0;
  std::atomic<int> m_nPanelRedraw{0};
  bool SuppressDeferredClick = false;
  bool m_bInitDone = false;
  std::deque<PendingDeviceEvent> m_PendingDeviceEvents;
  MouseSettingsImage m_MouseBlock;
  KeyboardSettingsImage m_KeyboardBlock;
  MousePageValues m_MousePage;
  int m_nRepeatDelayIndex = 0;
  int m_nRepeatRate = 0;
  int m_nSynchroWindowState = 3;
  std::string m_sSkinError;
  MainWindowServices m_services;
};

}  // namespace kavulo
