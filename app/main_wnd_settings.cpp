// The settings controls of the device pages: a change goes into the selected device's record and
// profile, to the user's input settings when the game mode shown is the one in use, and to the
// device itself while a game mode is viewed.
#include <strings.h>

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

bool Is(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// One of the six 16-bit values (numbered from 1) of a three-word record replaced.
std::array<uint32_t, 3> WithValue(std::array<uint32_t, 3> words, int number, int value) {
  const size_t word = static_cast<size_t>(number - 1) / 2;
  const unsigned shift = (number - 1) % 2 ? 16u : 0u;
  words[word] = (words[word] & ~(0xFFFFu << shift)) | (static_cast<uint32_t>(value & 0xFFFF) << shift);
  return words;
}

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
  std::array<uint8_t, 25> block = m_KeyboardBlock;
  block[3] = static_cast<uint8_t>(2 - block[3]);
  m_channels[kKeyboard]->WriteMemory(block.data(), static_cast<uint32_t>(block.size()),
                                     static_cast<uint32_t>(slot) * 25u);
}

void CMainWnd::StoreMouseValue(CZolvarisMouseDevice* mouse, int number, int value) {
  mouse->SetSystemStages(WithValue(mouse->GetSystemStages(), number, value));
  mouse->SaveProfile();
}

void CMainWnd::StoreKeyboardValue(CZolvarisKeyboardDevice* keyboard, int number, int value) {
  const auto w = WithValue(keyboard->GetKeySettings(), number, value);
  keyboard->SetKeySettings(w[0], w[1], w[2]);
  keyboard->SaveProfile();
}

void CMainWnd::StoreDpiStage(CZolvarisMouseDevice* mouse, int n, int value) {
  std::vector<DpiStageRecord> stages = mouse->GetDpiStageList();
  if (stages.size() <= static_cast<size_t>(n)) stages.resize(static_cast<size_t>(n) + 1);
  stages[static_cast<size_t>(n)].SetDpiX(static_cast<uint16_t>(value));
  mouse->SetDpiStageList(stages);
  mouse->SaveProfile();
  // In driver mode the stage goes to the sensor through the main window's game-mode code.
  if (GetViewedGameModeSlot() != -1 && !mouse->IsDriverMode()) WriteDeviceProfile(mouse);
}

bool CMainWnd::OnSettingsSelectChanged(DuiLib::CControlUI* sender, const std::string& name) {
  if (OnHeadsetSelectChanged(sender, name)) return true;
  auto* option = static_cast<DuiLib::COptionUI*>(sender->GetInterface("Option"));
  std::string prefix;
  int n = -1;
  if (SplitIndexedName(name, prefix, n)) {
    if (Is(prefix, "polling_rate_option_")) {
      if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
        mouse->SelectPollingRate(n);
        StoreMouseValue(mouse, 6, n);
        if (!mouse->IsDriverMode()) WriteDeviceProfile(mouse);
      } else if (CZolvarisKeyboardDevice* keyboard = SelectedKeyboard()) {
        keyboard->SelectPollingRate(n);
        StoreKeyboardValue(keyboard, 4, n);
        WriteDeviceProfile(keyboard);
      }
      return true;
    }
    if (Is(prefix, "repeat_delay_check_")) {
      if (CZolvarisKeyboardDevice* keyboard = SelectedKeyboard()) {
        keyboard->SelectRepeatDelay(n);
        StoreKeyboardValue(keyboard, 2, n);
        if (IsViewedSlotActive()) SetKeyboardRepeatDelay(n);
      }
      return true;
    }
    if (Is(prefix, "DPI_enable_check_")) return true;
  }
  if (Is(name, "pointer_precision_check")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
      const int on = mouse->GetPointerPrecision();
      StoreMouseValue(mouse, 3, on);
      if (MousePageReachesInput(mouse)) SetPointerPrecision(on);
    }
    return true;
  }
  if (Is(name, "scrolls_page_check")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
      const int speed = mouse->GetScrollSpeed();
      const bool page = mouse->GetScrollsPage() != 0;
      mouse->SetScrollSettings(page, speed);
      StoreMouseValue(mouse, 5, speed);
      StoreMouseValue(mouse, 4, page);
      if (MousePageReachesInput(mouse)) ApplyWheelLinesThread(page ? -1 : speed + 1);
    }
    return true;
  }
  struct Flag {
    const char* name;
    int value;
    int (CZolvarisKeyboardDevice::*read)();
  };
  static constexpr Flag kFlags[] = {{"winlockflag_option", 6, &CZolvarisKeyboardDevice::IsWinLockOption},
                                    {"wflag_option", 5, &CZolvarisKeyboardDevice::IsWFlagOption},
                                    {"6flag_option", 3, &CZolvarisKeyboardDevice::Is6FlagOption}};
  for (const Flag& f : kFlags) {
    if (!Is(name, f.name)) continue;
    if (CZolvarisKeyboardDevice* keyboard = SelectedKeyboard()) {
      StoreKeyboardValue(keyboard, f.value, (keyboard->*f.read)());
      WriteDeviceProfile(keyboard);
    }
    return true;
  }
  if (Is(name, "Hardware_gm_tab_option") || Is(name, "Software_gm_tab_option")) {
    if (option && option->IsSelected())
      if (auto* tab = static_cast<DuiLib::CTabLayoutUI*>(Find("krevo_gm_page_bar_tab")))
        tab->SelectItem(Is(name, "Hardware_gm_tab_option") ? 0 : 1);
    return true;
  }
  return false;
}

void CMainWnd::OnValueChanged(DuiLib::CControlUI* sender) {
  if (!sender) return;
  const std::string name = sender->GetName().str();
  if (OnHeadsetValueChanged(sender, name)) return;
  std::string prefix;
  int n = -1;
  if (SplitIndexedName(name, prefix, n) && Is(prefix, "DPI_slider_")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse(); mouse && n >= 0 && n < kMouseDpiStageCount) {
      const int value = mouse->GetDpiSlider(n);
      mouse->ShowDpiStage(n, value);
      StoreDpiStage(mouse, n, value);
    }
    return;
  }
  if (Is(name, "pointer_speed_slider")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
      const int speed = mouse->GetPointerSpeed();
      StoreMouseValue(mouse, 2, speed);
      if (MousePageReachesInput(mouse)) ApplyMouseSpeedThread(2 * speed + 2);
    }
  } else if (Is(name, "scroll_speed_slider")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
      const int speed = mouse->GetScrollSpeed();
      mouse->SetScrollSettings(false, speed);
      StoreMouseValue(mouse, 5, speed);
      StoreMouseValue(mouse, 4, 0);
      if (MousePageReachesInput(mouse)) ApplyWheelLinesThread(speed + 1);
    }
  } else if (Is(name, "double_click_slider")) {
    if (CZolvarisMouseDevice* mouse = SelectedMouse()) {
      const int speed = mouse->GetDoubleClickSpeed();
      StoreMouseValue(mouse, 1, speed);
      if (MousePageReachesInput(mouse)) SetDoubleClickTime((mouse->GetDoubleClickMax() - speed) * 70 + 200);
    }
  } else if (Is(name, "repeat_rate_slider")) {
    if (CZolvarisKeyboardDevice* keyboard = SelectedKeyboard()) {
      const int rate = keyboard->GetRepeatRate();
      StoreKeyboardValue(keyboard, 1, rate);
      if (IsViewedSlotActive()) SetKeyboardRepeatRate(rate);
    }
  }
}

void CMainWnd::OnMoveValueChanged(DuiLib::CControlUI* sender) {
  if (!sender) return;
  std::string prefix;
  int n = -1;
  if (!SplitIndexedName(sender->GetName().str(), prefix, n) || !Is(prefix, "DPI_slider_")) return;
  if (CZolvarisMouseDevice* mouse = SelectedMouse(); mouse && n >= 0 && n < kMouseDpiStageCount)
    mouse->ShowDpiStage(n, mouse->GetDpiSlider(n));
}

void CMainWnd::OnKillFocus(DuiLib::CControlUI* sender) {
  if (!sender) return;
  std::string prefix;
  int n = -1;
  if (!SplitIndexedName(sender->GetName().str(), prefix, n) || !Is(prefix, "DPI_edit_")) return;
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
