// The mouse and keyboard settings controls. Those of the device pages put a change into the
// selected device's record and profile; those of the main window's own pages (named "krevo_...")
// into the main window's blocks and the shown profile file. Either goes to the user's input
// settings when the game mode shown is the one in use, and to the device while a game mode is viewed.
#include <algorithm>
#include <array>

#include "app/main_wnd.h"
#include "device/helpers.h"
#include "device/input_settings.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr int kDpiLowest = 200;
constexpr int kDeviceDpiHighest = 12800;
constexpr int kMainDpiHighest = 6500;
// The option counts of the pages: five mouse polling rates, four keyboard ones, four repeat delays.
constexpr int kMousePollingRates = 5;
constexpr int kKeyboardPollingRates = 4;
constexpr int kRepeatDelays = 4;
// Bytes of the keyboard block the main keyboard page writes.
constexpr size_t kKbWFlag = 19, kKbKey6Flag = 20, kKbWinLock = 21, kKbPollingRate = 22, kKbRepeatRate = 23,
                 kKbRepeatDelay = 24;
constexpr size_t kMouseBlockPollingRate = 11;
// wParam of the setting-change message for a DPI stage value of the main mouse page.
constexpr WPARAM kMainDpiChangedEvent = 0x10001;

bool InRange(int n, int count) { return n >= 0 && n < count; }

bool IsSelected(DuiLib::CControlUI* c) {
  auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface("Option")) : nullptr;
  return option && option->IsSelected();
}

std::string Indexed(const char* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

bool CMainWnd::IsViewedSlotActive() const {
  if (m_gm.m_bSpecialGmSelected && m_gm.special_kind >= 0 && m_gm.special_kind <= 3)
    return m_gm.active_slot == 5 + m_gm.special_kind;
  return m_gm.viewed_slot == m_gm.active_slot && m_gm.viewed_slot < m_gm.hardware_count;
}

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
  std::array<uint8_t, 25> block = m_KeyboardBlock.bytes;
  block[3] = static_cast<uint8_t>(2 - block[3]);
  m_channels[kKeyboard]->WriteMemory(block.data(), static_cast<uint32_t>(block.size()),
                                     static_cast<uint32_t>(slot) * 25u);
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
  std::vector<DpiStageRecord> stages = mouse->GetDpiStageList();
  if (stages.size() <= static_cast<size_t>(n)) stages.resize(static_cast<size_t>(n) + 1);
  stages[static_cast<size_t>(n)].SetDpiX(static_cast<uint16_t>(value));
  mouse->SetDpiStageList(stages);
  mouse->SaveProfile();
  if (GetViewedGameModeSlot() != -1) {
    // In driver mode the stage goes to the sensor through the mouse filter.
    if (mouse->IsDriverMode())
      m_services.pages->ApplyDpiStageValue(n, value);
    else
      WriteDeviceProfile(mouse);
  }
  if (m_gm.m_bSpecialGmSelected) m_services.pages->ShowCoverInfo(Json::Value(), m_gm.special_kind);
}

void CMainWnd::ScheduleMouseStateSend() {
  if (IsGameModeActive()) os::SetTimer(m_hWnd, TIMER_MAIN_SEND_MOUSE_STATE, kSendMouseStateMs);
}

void CMainWnd::SetMainDpiStage(int stage, int dpi) {
  const size_t at = MouseProfileBlock::kStageOffset + static_cast<size_t>(stage) * MouseProfileBlock::kStageRecordSize;
  m_MouseBlock.bytes[at + 2] = static_cast<uint8_t>(dpi & 0xFF);
  m_MouseBlock.bytes[at + 3] = static_cast<uint8_t>((dpi >> 8) & 0xFF);
}

void CMainWnd::SetKeyboardBlockByte(size_t at, int value) {
  m_KeyboardBlock.bytes[at] = static_cast<uint8_t>(value);
  SendKeyboardBlock();
  m_services.pages->SaveKeyboardSettings();
}

bool CMainWnd::OnMainPageSelectChanged(DuiLib::CControlUI* sender, const std::string& name) {
  DevicePageServices& pages = *m_services.pages;
  const bool selected = IsSelected(sender);
  std::string prefix;
  int n = -1;
  if (SplitIndexedName(name, prefix, n)) {
    if (ControlNameIs(prefix, "krevo_DPI_enable_check_")) {
      if (!InRange(n, kMouseDpiStageCount)) return true;
      DuiLib::CControlUI* layout = Find(Indexed("krevo_DPI_layout_", n).c_str());
      if (selected) {
        for (int i = 0; i < kMouseDpiStageCount; ++i)
          if (DuiLib::CControlUI* check = Find(Indexed("krevo_DPI_enable_check_", i).c_str());
              check && !check->IsEnabled())
            check->SetEnabled(true);
      } else {
        // The last active stage cannot be switched off: its box is disabled.
        int checked = 0;
        DuiLib::CControlUI* last = nullptr;
        for (int i = 0; i < kMouseDpiStageCount; ++i) {
          DuiLib::CControlUI* check = Find(Indexed("krevo_DPI_enable_check_", i).c_str());
          if (IsSelected(check)) {
            ++checked;
            last = check;
          }
        }
        if (checked == 1) last->SetEnabled(false);
      }
      if (layout) layout->SetEnabled(selected);
      m_MouseBlock
          .bytes[MouseProfileBlock::kStageOffset + static_cast<size_t>(n) * MouseProfileBlock::kStageRecordSize] =
          selected ? 1 : 0;
      ScheduleMouseStateSend();
      pages.SaveMouseSettings();
      return true;
    }
    if (ControlNameIs(prefix, "krevo_polling_rate_option_")) {
      if (selected && InRange(n, kMousePollingRates)) {
        m_MouseBlock.bytes[kMouseBlockPollingRate] = static_cast<uint8_t>(n);
        ScheduleMouseStateSend();
        pages.SaveMouseSettings();
      }
      return true;
    }
    if (ControlNameIs(prefix, "krevo_kb_polling_rate_option_")) {
      if (selected && InRange(n, kKeyboardPollingRates)) SetKeyboardBlockByte(kKbPollingRate, n);
      return true;
    }
    if (ControlNameIs(prefix, "krevo_kb_repeat_delay_option_")) {
      if (selected && InRange(n, kRepeatDelays)) {
        m_KeyboardBlock.bytes[kKbRepeatDelay] = static_cast<uint8_t>(n);
        if (DuiLib::CControlUI* label = Find("repeat_delay_time_label"))
          label->SetText((TranslateText("Repeat_Delay_Time") + std::to_string((n + 1) * 250) + "ms").c_str());
        m_nRepeatDelayIndex = n;
        if (IsViewedSlotActive()) SetKeyboardRepeatDelay(n);
        pages.SaveKeyboardSettings();
      }
      return true;
    }
  }
  if (ControlNameIs(name, "krevo_scrolls_page_check")) {
    if (Find("krevo_scroll_speed_slider"))
      m_MousePage.scroll_speed = static_cast<uint8_t>(SliderValue("krevo_scroll_speed_slider"));
    m_MousePage.page_scroll = selected ? 1 : 0;
    if (IsViewedSlotActive()) ApplyWheelLinesThread(selected ? -1 : m_MousePage.scroll_speed + 1);
    pages.SaveMouseSettings();
    return true;
  }
  if (ControlNameIs(name, "krevo_pointer_precision_check")) {
    m_MousePage.pointer_precision = selected ? 1 : 0;
    if (IsViewedSlotActive()) SetPointerPrecision(m_MousePage.pointer_precision);
    pages.SaveMouseSettings();
    return true;
  }
  struct Flag {
    const char* name;
    size_t at;
  };
  static constexpr Flag kFlags[] = {
      {"krevo_winflag_option", kKbWinLock}, {"krevo_wflag_option", kKbWFlag}, {"krevo_key6flag_option", kKbKey6Flag}};
  for (const Flag& f : kFlags) {
    if (!ControlNameIs(name, f.name)) continue;
    SetKeyboardBlockByte(f.at, selected ? 1 : 0);
    return true;
  }
  return false;
}

bool CMainWnd::OnMainPageValueChanged(DuiLib::CControlUI* sender, const std::string& name) {
  auto* slider = dynamic_cast<DuiLib::CProgressUI*>(sender);
  DevicePageServices& pages = *m_services.pages;
  std::string prefix;
  int n = -1;
  if (SplitIndexedName(name, prefix, n) && ControlNameIs(prefix, "krevo_DPI_slider_")) {
    if (slider && InRange(n, kMouseDpiStageCount)) {
      SetMainDpiStage(n, slider->GetValue());
      ShowValueLabel(Indexed("krevo_DPI_edit_", n).c_str(), slider->GetValue());
      ScheduleMouseStateSend();
      pages.SaveMouseSettings();
      os::SendMessage(m_hWnd, WM_MAIN_SETTING_EVENT_MSG, kMainDpiChangedEvent, 0);
    }
    return true;
  }
  const bool active = IsViewedSlotActive();
  if (ControlNameIs(name, "krevo_pointer_speed_slider")) {
    if (!slider) return true;
    m_MousePage.pointer_speed = static_cast<uint8_t>(slider->GetValue());
    if (active) ApplyMouseSpeedThread(2 * m_MousePage.pointer_speed + 2);
    pages.SaveMouseSettings();
  } else if (ControlNameIs(name, "krevo_scroll_speed_slider")) {
    if (!slider) return true;
    m_MousePage.scroll_speed = static_cast<uint8_t>(slider->GetValue());
    // A speed moved means line scrolling: page scrolling goes off, also without its box.
    m_MousePage.page_scroll = 0;
    if (auto* check = dynamic_cast<DuiLib::COptionUI*>(Find("krevo_scrolls_page_check"))) check->Selected(false, true);
    if (active) ApplyWheelLinesThread(m_MousePage.scroll_speed + 1);
    pages.SaveMouseSettings();
  } else if (ControlNameIs(name, "krevo_double_click_slider")) {
    if (!slider) return true;
    m_MousePage.double_click = static_cast<uint8_t>(slider->GetValue());
    if (active) SetDoubleClickTime((slider->GetMaxValue() - slider->GetValue()) * 70 + 200);
    pages.SaveMouseSettings();
  } else if (ControlNameIs(name, "krevo_kb_repeat_slider")) {
    if (!slider) return true;
    m_KeyboardBlock.bytes[kKbRepeatRate] = static_cast<uint8_t>(slider->GetValue());
    if (active) SetKeyboardRepeatRate(slider->GetValue());
    pages.SaveKeyboardSettings();
  } else {
    return false;
  }
  return true;
}

void CMainWnd::OnMainDpiEditDone(DuiLib::CControlUI* edit, int stage) {
  const int dpi = std::clamp(ReadDecimal(edit->GetText().str()), kDpiLowest, kMainDpiHighest);
  SetMainDpiStage(stage, dpi);
  edit->SetText(std::to_string(dpi).c_str());
  SetSliderValue(Indexed("krevo_DPI_slider_", stage).c_str(), dpi);
  ScheduleMouseStateSend();
  m_services.pages->SaveMouseSettings();
}

bool CMainWnd::OnSettingsSelectChanged(DuiLib::CControlUI* sender, const std::string& name) {
  if (OnHeadsetSelectChanged(sender, name)) return true;
  if (OnMainPageSelectChanged(sender, name)) return true;
  auto* option = static_cast<DuiLib::COptionUI*>(sender->GetInterface("Option"));
  std::string prefix;
  int n = -1;
  if (SplitIndexedName(name, prefix, n)) {
    if (ControlNameIs(prefix, "polling_rate_option_")) {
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
      } else if (CZolvarisKeyboardDevice* keyboard = SelectedKeyboard();
                 keyboard && InRange(n, kKeyboardPollingRates)) {
        keyboard->SelectPollingRate(n);
        StoreKeyboardValue(keyboard, &KeyboardKeySettings::polling_rate, n);
        WriteDeviceProfile(keyboard);
      }
      return true;
    }
    if (ControlNameIs(prefix, "repeat_delay_check_")) {
      if (CZolvarisKeyboardDevice* keyboard = SelectedKeyboard(); keyboard && InRange(n, kRepeatDelays)) {
        keyboard->SelectRepeatDelay(n);
        StoreKeyboardValue(keyboard, &KeyboardKeySettings::repeat_delay, n);
        if (IsViewedSlotActive()) {
          m_nRepeatDelayIndex = n;
          SetKeyboardRepeatDelay(n);
        }
      }
      return true;
    }
    if (ControlNameIs(prefix, "mouse_device_seting_option_")) {
      if (n >= 0) m_services.pages->SelectMouseSettingOption(n);
      return true;
    }
    if (ControlNameIs(prefix, "DPI_enable_check_")) return true;
  }
  if (ControlNameIs(name, "pointer_precision_check")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
      const int on = mouse->GetPointerPrecision();
      StoreMouseValue(mouse, &MouseSystemSettings::pointer_precision, on);
      m_MousePage.pointer_precision = on;
      if (MousePageReachesInput(mouse)) SetPointerPrecision(on);
    }
    return true;
  }
  if (ControlNameIs(name, "scrolls_page_check")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
      const int speed = mouse->GetScrollSpeed();
      const bool page = mouse->GetScrollsPage() != 0;
      mouse->SetScrollSettings(page, speed);
      StoreMouseValue(mouse, &MouseSystemSettings::wheel_lines, speed);
      StoreMouseValue(mouse, &MouseSystemSettings::scroll_page, page);
      m_MousePage.scroll_speed = static_cast<uint8_t>(speed);
      m_MousePage.page_scroll = page ? 1 : 0;
      if (MousePageReachesInput(mouse)) ApplyWheelLinesThread(page ? -1 : speed + 1);
    }
    return true;
  }
  struct Flag {
    const char* name;
    uint16_t KeyboardKeySettings::*field;
    int (CZolvarisKeyboardDevice::*read)();
  };
  static constexpr Flag kFlags[] = {
      {"winlockflag_option", &KeyboardKeySettings::win_lock, &CZolvarisKeyboardDevice::IsWinLockOption},
      {"wflag_option", &KeyboardKeySettings::w_flag, &CZolvarisKeyboardDevice::IsWFlagOption},
      {"6flag_option", &KeyboardKeySettings::key6_flag, &CZolvarisKeyboardDevice::Is6FlagOption}};
  for (const Flag& f : kFlags) {
    if (!ControlNameIs(name, f.name)) continue;
    if (CZolvarisKeyboardDevice* keyboard = SelectedKeyboard()) {
      StoreKeyboardValue(keyboard, f.field, (keyboard->*f.read)());
      WriteDeviceProfile(keyboard);
    }
    return true;
  }
  if (ControlNameIs(name, "Hardware_gm_tab_option") || ControlNameIs(name, "Software_gm_tab_option")) {
    if (option && option->IsSelected())
      if (auto* tab = static_cast<DuiLib::CTabLayoutUI*>(Find("krevo_gm_page_bar_tab")))
        tab->SelectItem(ControlNameIs(name, "Hardware_gm_tab_option") ? 0 : 1);
    return true;
  }
  return false;
}

void CMainWnd::OnValueChanged(DuiLib::CControlUI* sender) {
  if (!sender) return;
  const std::string name = sender->GetName().str();
  if (OnHeadsetValueChanged(sender, name)) return;
  if (OnMainPageValueChanged(sender, name)) return;
  std::string prefix;
  int n = -1;
  if (SplitIndexedName(name, prefix, n) && ControlNameIs(prefix, "DPI_slider_")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse(); mouse && n >= 0 && n < kMouseDpiStageCount) {
      const int value = mouse->GetDpiSlider(n);
      mouse->ShowDpiStage(n, value);
      StoreDpiStage(mouse, n, value);
    }
    return;
  }
  if (ControlNameIs(name, "pointer_speed_slider")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
      const int speed = mouse->GetPointerSpeed();
      StoreMouseValue(mouse, &MouseSystemSettings::mouse_speed, speed);
      m_MousePage.pointer_speed = static_cast<uint8_t>(speed);
      if (MousePageReachesInput(mouse)) ApplyMouseSpeedThread(2 * speed + 2);
    }
  } else if (ControlNameIs(name, "scroll_speed_slider")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
      const int speed = mouse->GetScrollSpeed();
      mouse->SetScrollSettings(false, speed);
      StoreMouseValue(mouse, &MouseSystemSettings::wheel_lines, speed);
      StoreMouseValue(mouse, &MouseSystemSettings::scroll_page, 0);
      m_MousePage.scroll_speed = static_cast<uint8_t>(speed);
      if (MousePageReachesInput(mouse)) ApplyWheelLinesThread(speed + 1);
    }
  } else if (ControlNameIs(name, "double_click_slider")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
      const int speed = mouse->GetDoubleClickSpeed();
      StoreMouseValue(mouse, &MouseSystemSettings::double_click_time, speed);
      m_MousePage.double_click = static_cast<uint8_t>(speed);
      if (MousePageReachesInput(mouse)) SetDoubleClickTime((mouse->GetDoubleClickMax() - speed) * 70 + 200);
    }
  } else if (ControlNameIs(name, "repeat_rate_slider")) {
    if (CZolvarisKeyboardDevice* keyboard = SelectedKeyboard()) {
      const int rate = keyboard->GetRepeatRate();
      StoreKeyboardValue(keyboard, &KeyboardKeySettings::repeat_rate, rate);
      if (IsViewedSlotActive()) SetKeyboardRepeatRate(rate);
    }
  }
}

void CMainWnd::OnMoveValueChanged(DuiLib::CControlUI* sender) {
  if (!sender) return;
  std::string prefix;
  int n = -1;
  if (!SplitIndexedName(sender->GetName().str(), prefix, n)) return;
  if (ControlNameIs(prefix, "krevo_DPI_slider_")) {
    // While dragging only the box follows; the value is kept when the slider lets go.
    if (auto* slider = dynamic_cast<DuiLib::CProgressUI*>(sender); slider && InRange(n, kMouseDpiStageCount))
      ShowValueLabel(Indexed("krevo_DPI_edit_", n).c_str(), slider->GetValue());
    return;
  }
  if (!ControlNameIs(prefix, "DPI_slider_")) return;
  if (CZolvarisMouseDevice* mouse = SelectedMouse(); mouse && n >= 0 && n < kMouseDpiStageCount)
    mouse->ShowDpiStage(n, mouse->GetDpiSlider(n));
}

void CMainWnd::OnKillFocus(DuiLib::CControlUI* sender) {
  if (!sender) return;
  std::string prefix;
  int n = -1;
  if (!SplitIndexedName(sender->GetName().str(), prefix, n)) return;
  if (ControlNameIs(prefix, "krevo_DPI_edit_")) {
    if (InRange(n, kMouseDpiStageCount)) OnMainDpiEditDone(sender, n);
    return;
  }
  if (!ControlNameIs(prefix, "DPI_edit_")) return;
  CZolvarisMouseDevice* mouse = SelectedMouse();
  // The index comes from the control's name: only the five stages exist.
  if (!mouse || n < 0 || n >= kMouseDpiStageCount) return;
  int v = mouse->GetDpiEdit(n);
  if (mouse->IsDriverMode()) {
    // The stage holds a sensor level: step, highest level and base come from the device.
    const DeviceConfigBlock block = mouse->GetConfigBlock();
    const int step = block.bytes[11];
    const int highest = block.bytes[12] | block.bytes[13] << 8;
    const int base = block.bytes[14] | block.bytes[15] << 8;
    if (step <= 0) {
      DebugTrace("DPI step of the device is 0: stage %d left as it was", n);
      return;
    }
    v = std::clamp(v, base, highest * step + base);
    v = (v - base) / step;
  } else {
    v = std::clamp(v, kDpiLowest, kDeviceDpiHighest);
  }
  mouse->ShowDpiStage(n, v);
  StoreDpiStage(mouse, n, v);
}

}  // namespace kavulo
