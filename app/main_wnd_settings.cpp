// The mouse and keyboard settings controls. Those of the device pages put a change into the
// selected device's record and profile; those of the main window's own pages (named "krevo_...")
// into the main window's blocks and the shown profile file. Either goes to the user's input
// settings when the game mode shown is the one in use, and to the device while a game mode is viewed.
#include <algorithm>
#include <array>

#include "app/main_wnd.h"
#include "device/input_settings.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "device/text_convert.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr int kDpiLowest = kDevicePageDpiRange.lowest;
constexpr int kDeviceDpiHighest = kDevicePageDpiRange.highest;
constexpr int kMainDpiHighest = kMainPageDpiRange.highest;
// The option counts of the pages: five mouse polling rates, four keyboard ones, four repeat delays.
constexpr int kMousePollingRates = 5;
constexpr int kKeyboardPollingRates = 4;
constexpr int kRepeatDelays = 4;
// wParam of the setting-change message for a DPI stage value of the main mouse page.
constexpr WPARAM kMainDpiChangedEvent = 0x10001;

bool InRange(int n, int count) { return n >= 0 && n < count; }

std::string Indexed(const char* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

bool CMainWnd::IsViewedSlotActive() const { return ViewedSlotActive(m_gm); }

CZolvarisMouseDevice* CMainWnd::SelectedMouse() {
  return dynamic_cast<CZolvarisMouseDevice*>(GetSelectedDeviceControl());
}

CZolvarisKeyboardDevice* CMainWnd::SelectedKeyboard() {
  return dynamic_cast<CZolvarisKeyboardDevice*>(GetSelectedDeviceControl());
}

bool CMainWnd::MousePageReachesInput(CZolvarisMouseDevice* mouse) const {
  if (mouse->IsDriverMode()) return mouse->GetCurrentProfile() != 0;
  return IsViewedSlotActive();
}

void CMainWnd::WriteDeviceProfile(CZolvarisUSBDevice* device) {
  const int slot = GetViewedGameModeSlot();
  if (!IsGameModeActive() || slot == -1) return;
  device->WriteProfileSettings(slot, m_gm.active_slot, m_gm.hardware_count, g_ScreenWidth.load(),
                               g_ScreenHeight.load());
}

void CMainWnd::SendKeyboardBlock() {
  const int slot = GetViewedGameModeSlot();
  if (!IsGameModeActive() || slot == -1) return;
  WriteKeyboardSettings(*m_channels[kKeyboard], slot, m_KeyboardBlock);
}

void CMainWnd::StoreMouseValue(CZolvarisMouseDevice* mouse, uint16_t MouseSystemSettings::*field, int value) {
  MouseSystemSettings settings = MouseSystemSettings::FromWords(mouse->GetSystemStages());
  settings.*field = static_cast<uint16_t>(value);
  mouse->SetSystemStages(settings.ToWords());
  mouse->SaveProfile();
}

void CMainWnd::StoreKeyboardValue(CZolvarisKeyboardDevice* keyboard, uint16_t KeyboardKeySettings::*field, int value) {
  KeyboardKeySettings settings = KeyboardKeySettings::FromWords(keyboard->GetKeySettings());
  settings.*field = static_cast<uint16_t>(value);
  const auto w = settings.ToWords();
  keyboard->SetKeySettings(w[0], w[1], w[2]);
  keyboard->SaveProfile();
}

void CMainWnd::StoreDpiStage(CZolvarisMouseDevice* mouse, int n, int value) {
  mouse->SetDpiStage(n, value);
  if (GetViewedGameModeSlot() != -1) {
    // In driver mode the stage goes to the sensor through the mouse filter.
    if (mouse->IsDriverMode())
      m_services.pages->ApplyDpiStageValue(n, value);
    else  // the whole block, rebuilt from the profile data just saved
      WriteDeviceProfile(mouse);
  }
  if (m_gm.m_bSpecialGmSelected) m_services.pages->ShowCoverInfo(Json::Value(), m_gm.special_kind);
}

void CMainWnd::ScheduleMouseStateSend() {
  if (IsGameModeActive()) os::SetTimer(m_hWnd, TIMER_MAIN_SEND_MOUSE_STATE, kSendMouseStateMs);
}

void CMainWnd::SetMainDpiStage(int stage, int dpi) { m_MouseBlock.SetStageDpi(stage, static_cast<uint16_t>(dpi)); }

void CMainWnd::SetKeyboardBlockValue(void (KeyboardSettingsImage::*set)(uint8_t), int value) {
  (m_KeyboardBlock.*set)(static_cast<uint8_t>(value));
  SendKeyboardBlock();
  m_services.pages->SaveKeyboardSettings();
}

// ---- The main window's own mouse page ----

void CMainWnd::OnMainDpiEnable(const ControlEvent& e) {
  const int n = e.index;
  if (!InRange(n, kMouseDpiStageCount)) return;
  const bool selected = IsSelectedOption(e.sender);
  DuiLib::CControlUI* layout = Find(Indexed("krevo_DPI_layout_", n).c_str());
  if (selected) {
    for (int i = 0; i < kMouseDpiStageCount; ++i)
      if (DuiLib::CControlUI* check = Find(Indexed("krevo_DPI_enable_check_", i).c_str()); check && !check->IsEnabled())
        check->SetEnabled(true);
  } else {
    // The last active stage cannot be switched off: its box is disabled.
    int checked = 0;
    DuiLib::CControlUI* last = nullptr;
    for (int i = 0; i < kMouseDpiStageCount; ++i) {
      DuiLib::CControlUI* check = Find(Indexed("krevo_DPI_enable_check_", i).c_str());
      if (IsSelectedOption(check)) {
        ++checked;
        last = check;
      }
    }
    if (checked == 1) last->SetEnabled(false);
  }
  if (layout) layout->SetEnabled(selected);
  m_MouseBlock.SetStageActive(n, selected);
  ScheduleMouseStateSend();
  m_services.pages->SaveMouseSettings();
}

void CMainWnd::OnMainPollingRate(const ControlEvent& e) {
  if (!IsSelectedOption(e.sender) || !InRange(e.index, kMousePollingRates)) return;
  m_MouseBlock.SetPollingRate(static_cast<uint8_t>(e.index));
  ScheduleMouseStateSend();
  m_services.pages->SaveMouseSettings();
}

void CMainWnd::OnMainScrollsPage(const ControlEvent& e) {
  const bool selected = IsSelectedOption(e.sender);
  if (Find("krevo_scroll_speed_slider"))
    m_MousePage.scroll_speed = static_cast<uint8_t>(SliderValue("krevo_scroll_speed_slider"));
  m_MousePage.page_scroll = selected ? 1 : 0;
  if (IsViewedSlotActive()) ApplyWheelLinesThread(selected ? -1 : m_MousePage.scroll_speed + 1);
  m_services.pages->SaveMouseSettings();
}

void CMainWnd::OnMainPointerPrecision(const ControlEvent& e) {
  m_MousePage.pointer_precision = IsSelectedOption(e.sender) ? 1 : 0;
  if (IsViewedSlotActive()) SetPointerPrecision(m_MousePage.pointer_precision);
  m_services.pages->SaveMouseSettings();
}

void CMainWnd::OnMainDpiSlider(const ControlEvent& e) {
  auto* slider = dynamic_cast<DuiLib::CProgressUI*>(e.sender);
  const int n = e.index;
  if (!slider || !InRange(n, kMouseDpiStageCount)) return;
  SetMainDpiStage(n, slider->GetValue());
  ShowValueLabel(Indexed("krevo_DPI_edit_", n).c_str(), slider->GetValue());
  ScheduleMouseStateSend();
  m_services.pages->SaveMouseSettings();
  os::SendMessage(m_hWnd, WM_MAIN_SETTING_EVENT_MSG, kMainDpiChangedEvent, 0);
}

void CMainWnd::OnMainDpiSliderMove(const ControlEvent& e) {
  // While dragging only the box follows; the value is kept when the slider lets go.
  if (auto* slider = dynamic_cast<DuiLib::CProgressUI*>(e.sender); slider && InRange(e.index, kMouseDpiStageCount))
    ShowValueLabel(Indexed("krevo_DPI_edit_", e.index).c_str(), slider->GetValue());
}

void CMainWnd::OnMainDpiEdit(const ControlEvent& e) {
  const int stage = e.index;
  if (!InRange(stage, kMouseDpiStageCount)) return;
  // Within the Part's bounds and what the stage's slider takes (the mouse's own DPI range).
  int lowest = kDpiLowest, highest = kMainDpiHighest;
  if (auto* slider = dynamic_cast<DuiLib::CProgressUI*>(Find(Indexed("krevo_DPI_slider_", stage).c_str()));
      slider && slider->GetMinValue() <= slider->GetMaxValue()) {
    lowest = std::max(lowest, slider->GetMinValue());
    highest = std::max(lowest, std::min(highest, slider->GetMaxValue()));
  }
  const int dpi = std::clamp(ReadDecimal(e.sender->GetText().str()), lowest, highest);
  SetMainDpiStage(stage, dpi);
  e.sender->SetText(std::to_string(dpi).c_str());
  SetSliderValue(Indexed("krevo_DPI_slider_", stage).c_str(), dpi);
  ScheduleMouseStateSend();
  m_services.pages->SaveMouseSettings();
}

void CMainWnd::OnMainPointerSpeed(const ControlEvent& e) {
  auto* slider = dynamic_cast<DuiLib::CProgressUI*>(e.sender);
  if (!slider) return;
  m_MousePage.pointer_speed = static_cast<uint8_t>(slider->GetValue());
  if (IsViewedSlotActive()) ApplyMouseSpeedThread(2 * m_MousePage.pointer_speed + 2);
  m_services.pages->SaveMouseSettings();
}

void CMainWnd::OnMainScrollSpeed(const ControlEvent& e) {
  auto* slider = dynamic_cast<DuiLib::CProgressUI*>(e.sender);
  if (!slider) return;
  const bool active = IsViewedSlotActive();
  m_MousePage.scroll_speed = static_cast<uint8_t>(slider->GetValue());
  // A speed moved means line scrolling: page scrolling goes off, also without its box.
  m_MousePage.page_scroll = 0;
  if (auto* check = dynamic_cast<DuiLib::COptionUI*>(Find("krevo_scrolls_page_check"))) check->Selected(false, true);
  if (active) ApplyWheelLinesThread(m_MousePage.scroll_speed + 1);
  m_services.pages->SaveMouseSettings();
}

void CMainWnd::OnMainDoubleClick(const ControlEvent& e) {
  auto* slider = dynamic_cast<DuiLib::CProgressUI*>(e.sender);
  if (!slider) return;
  m_MousePage.double_click = static_cast<uint8_t>(slider->GetValue());
  if (IsViewedSlotActive()) SetDoubleClickTime((slider->GetMaxValue() - slider->GetValue()) * 70 + 200);
  m_services.pages->SaveMouseSettings();
}

// ---- The main window's own keyboard page ----

void CMainWnd::OnMainKbPollingRate(const ControlEvent& e) {
  if (IsSelectedOption(e.sender) && InRange(e.index, kKeyboardPollingRates))
    SetKeyboardBlockValue(&KeyboardSettingsImage::SetPollingRate, e.index);
}

void CMainWnd::OnMainKbRepeatDelay(const ControlEvent& e) {
  const int n = e.index;
  if (!IsSelectedOption(e.sender) || !InRange(n, kRepeatDelays)) return;
  m_KeyboardBlock.SetRepeatDelay(static_cast<uint8_t>(n));
  if (DuiLib::CControlUI* label = Find("repeat_delay_time_label"))
    label->SetText((TranslateText("Repeat_Delay_Time") + std::to_string((n + 1) * 250) + "ms").c_str());
  m_nRepeatDelayIndex = n;
  if (IsViewedSlotActive()) SetKeyboardRepeatDelay(n);
  m_services.pages->SaveKeyboardSettings();
}

void CMainWnd::OnMainKbFlag(const ControlEvent& e) {
  static constexpr void (KeyboardSettingsImage::*kSetters[])(uint8_t) = {
      &KeyboardSettingsImage::SetWinLock, &KeyboardSettingsImage::SetWFlag, &KeyboardSettingsImage::SetKey6Flag};
  SetKeyboardBlockValue(kSetters[static_cast<size_t>(e.arg)], IsSelectedOption(e.sender) ? 1 : 0);
}

void CMainWnd::OnMainKbRepeatRate(const ControlEvent& e) {
  auto* slider = dynamic_cast<DuiLib::CProgressUI*>(e.sender);
  if (!slider) return;
  m_KeyboardBlock.SetRepeatRate(static_cast<uint8_t>(slider->GetValue()));
  if (IsViewedSlotActive()) {
    m_nRepeatRate = slider->GetValue();
    SetKeyboardRepeatRate(m_nRepeatRate);
  }
  m_services.pages->SaveKeyboardSettings();
}

// ---- The device pages ----

void CMainWnd::OnPollingRateOption(const ControlEvent& e) {
  const int n = e.index;
  if (CZolvarisMouseDevice* mouse = SelectedMouse(); mouse && InRange(n, kMousePollingRates)) {
    mouse->SelectPollingRate(n);
    StoreMouseValue(mouse, &MouseSystemSettings::polling_rate, n);
    if (GetViewedGameModeSlot() != -1) {
      // In driver mode the rate is the filter's factor, and only for a profile of the driver.
      if (!mouse->IsDriverMode())
        WriteDeviceProfile(mouse);
      else if (mouse->GetCurrentProfile() != 0)
        m_services.pages->SetPollingRateScale(n);
    }
  } else if (CZolvarisKeyboardDevice* keyboard = SelectedKeyboard(); keyboard && InRange(n, kKeyboardPollingRates)) {
    keyboard->SelectPollingRate(n);
    StoreKeyboardValue(keyboard, &KeyboardKeySettings::polling_rate, n);
    WriteDeviceProfile(keyboard);
  }
}

void CMainWnd::OnRepeatDelayCheck(const ControlEvent& e) {
  const int n = e.index;
  CZolvarisKeyboardDevice* keyboard = SelectedKeyboard();
  if (!keyboard || !InRange(n, kRepeatDelays)) return;
  keyboard->SelectRepeatDelay(n);
  StoreKeyboardValue(keyboard, &KeyboardKeySettings::repeat_delay, n);
  if (IsViewedSlotActive()) {
    m_nRepeatDelayIndex = n;
    SetKeyboardRepeatDelay(n);
  }
}

void CMainWnd::OnMouseSettingTab(const ControlEvent& e) {
  if (e.index >= 0) m_services.pages->SelectMouseSettingOption(e.index);
}

void CMainWnd::OnPointerPrecisionCheck(const ControlEvent&) {
  CZolvarisMouseDevice* mouse = SelectedMouse();
  if (!mouse) return;
  const int on = mouse->GetPointerPrecision();
  StoreMouseValue(mouse, &MouseSystemSettings::pointer_precision, on);
  m_MousePage.pointer_precision = on;
  if (MousePageReachesInput(mouse)) SetPointerPrecision(on);
}

void CMainWnd::OnScrollsPageCheck(const ControlEvent&) {
  CZolvarisMouseDevice* mouse = SelectedMouse();
  if (!mouse) return;
  const int speed = mouse->GetScrollSpeed();
  const bool page = mouse->GetScrollsPage() != 0;
  mouse->SetScrollSettings(page, speed);
  StoreMouseValue(mouse, &MouseSystemSettings::wheel_lines, speed);
  StoreMouseValue(mouse, &MouseSystemSettings::scroll_page, page);
  m_MousePage.scroll_speed = static_cast<uint8_t>(speed);
  m_MousePage.page_scroll = page ? 1 : 0;
  if (MousePageReachesInput(mouse)) ApplyWheelLinesThread(page ? -1 : speed + 1);
}

void CMainWnd::OnKeyboardFlagOption(const ControlEvent& e) {
  struct Flag {
    uint16_t KeyboardKeySettings::*field;
    int (CZolvarisKeyboardDevice::*read)();
  };
  static constexpr Flag kFlags[] = {{&KeyboardKeySettings::win_lock, &CZolvarisKeyboardDevice::IsWinLockOption},
                                    {&KeyboardKeySettings::w_flag, &CZolvarisKeyboardDevice::IsWFlagOption},
                                    {&KeyboardKeySettings::key6_flag, &CZolvarisKeyboardDevice::Is6FlagOption}};
  const Flag& f = kFlags[static_cast<size_t>(e.arg)];
  if (CZolvarisKeyboardDevice* keyboard = SelectedKeyboard()) {
    StoreKeyboardValue(keyboard, f.field, (keyboard->*f.read)());
    WriteDeviceProfile(keyboard);
  }
}

void CMainWnd::OnDpiSlider(const ControlEvent& e) {
  if (CZolvarisMouseDevice* mouse = SelectedMouse(); mouse && InRange(e.index, kMouseDpiStageCount))
    StoreDpiStage(mouse, e.index, mouse->GetDpiSlider(e.index));
}

void CMainWnd::OnDpiSliderMove(const ControlEvent& e) {
  if (CZolvarisMouseDevice* mouse = SelectedMouse(); mouse && InRange(e.index, kMouseDpiStageCount))
    mouse->ShowDpiStage(e.index, mouse->GetDpiSlider(e.index));
}

void CMainWnd::OnDpiEdit(const ControlEvent& e) {
  const int n = e.index;
  CZolvarisMouseDevice* mouse = SelectedMouse();
  // The index comes from the control's name: only the five stages exist.
  if (!mouse || !InRange(n, kMouseDpiStageCount)) return;
  int v = mouse->GetDpiEdit(n);
  if (mouse->IsDriverMode()) {
    // The stage holds a sensor level: step, highest level and base come from the device.
    if (!LevelForDpi(mouse->GetConfigBlock(), v, &v)) {
      DebugTrace("DPI step of the device is 0: stage %d left as it was", n);
      return;
    }
  } else {
    v = std::clamp(v, kDpiLowest, kDeviceDpiHighest);
  }
  StoreDpiStage(mouse, n, v);
}

void CMainWnd::OnPointerSpeedSlider(const ControlEvent&) {
  CZolvarisMouseDevice* mouse = SelectedMouse();
  if (!mouse) return;
  const int speed = mouse->GetPointerSpeed();
  StoreMouseValue(mouse, &MouseSystemSettings::mouse_speed, speed);
  m_MousePage.pointer_speed = static_cast<uint8_t>(speed);
  if (MousePageReachesInput(mouse)) ApplyMouseSpeedThread(2 * speed + 2);
}

void CMainWnd::OnScrollSpeedSlider(const ControlEvent&) {
  CZolvarisMouseDevice* mouse = SelectedMouse();
  if (!mouse) return;
  const int speed = mouse->GetScrollSpeed();
  mouse->SetScrollSettings(false, speed);
  StoreMouseValue(mouse, &MouseSystemSettings::wheel_lines, speed);
  StoreMouseValue(mouse, &MouseSystemSettings::scroll_page, 0);
  m_MousePage.scroll_speed = static_cast<uint8_t>(speed);
  if (MousePageReachesInput(mouse)) ApplyWheelLinesThread(speed + 1);
}

void CMainWnd::OnDoubleClickSlider(const ControlEvent&) {
  CZolvarisMouseDevice* mouse = SelectedMouse();
  if (!mouse) return;
  const int speed = mouse->GetDoubleClickSpeed();
  StoreMouseValue(mouse, &MouseSystemSettings::double_click_time, speed);
  m_MousePage.double_click = static_cast<uint8_t>(speed);
  if (MousePageReachesInput(mouse)) SetDoubleClickTime((mouse->GetDoubleClickMax() - speed) * 70 + 200);
}

void CMainWnd::OnRepeatRateSlider(const ControlEvent&) {
  CZolvarisKeyboardDevice* keyboard = SelectedKeyboard();
  if (!keyboard) return;
  const int rate = keyboard->GetRepeatRate();
  StoreKeyboardValue(keyboard, &KeyboardKeySettings::repeat_rate, rate);
  if (IsViewedSlotActive()) {
    m_nRepeatRate = rate;
    SetKeyboardRepeatRate(rate);
  }
}

void CMainWnd::OnGameModeTabOption(const ControlEvent& e) {
  if (!IsSelectedOption(e.sender)) return;
  if (auto* tab = static_cast<DuiLib::CTabLayoutUI*>(Find("krevo_gm_page_bar_tab"))) tab->SelectItem(e.arg);
  // Otherwise the bar keeps the devices of the view left: the library's mice would be offered in
  // no view at all.
  ShowHardwareGameModeDevices(e.arg == kGameLibraryView);
}

}  // namespace kavulo
