// The modal sub-windows the main window opens itself: cloud, usage advisor, sensor calibration
// and the device function editor for a selection of LEDs.
#include "app/bootstrap.h"
#include "app/data_folders.h"
#include "app/main_wnd.h"
#include "controls/device_key_button.h"
#include "device/device_identity.h"
#include "device/json_file.h"
#include "device/mouse_device.h"
#include "device/page_controls.h"
#include "device/usb_ids.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr DWORD kLaunchStyle = 0x90000000;  // popup, visible

void CreateSubWindow(DuiLib::WindowImplBase& w, HWND owner, const char* title) {
  w.Create(owner, title, kLaunchStyle, DuiLib::WS_EX_TOOLWINDOW, 0, 0, 800, 572);
}

}  // namespace

// Right-aligned under the main window's title bar, hidden until the modal run shows it.
void PlaceRightAligned(HWND main, HWND sub, const DuiLib::CDPI& dpi) {
  os::Rect rc_main, rc_sub;
  if (!os::GetWindowRect(main, &rc_main) || !os::GetWindowRect(sub, &rc_sub)) return;
  int x = rc_main.right - rc_sub.width() - dpi.Scale(30);
  int y = rc_main.top + dpi.Scale(60);
  os::SetWindowPos(sub, nullptr, x, y, rc_sub.width(), rc_sub.height(), os::SWP_HIDEWINDOW);
}

void CMainWnd::OpenCloudWindow() {
  auto wnd = m_services.cloud->MakeCloudWindow();
  if (!wnd) return;
  CreateSubWindow(*wnd, m_hWnd, "CloudWnd");
  if (!wnd->GetHWND()) return;
  PlaceRightAligned(m_hWnd, wnd->GetHWND(), *m_pm.GetDPIObj());
  wnd->ShowModal();
}

void CMainWnd::OpenSceneWindow() {
  auto wnd = m_services.game_modes->MakeUsageAdvisorWindow();
  if (!wnd) return;
  CreateSubWindow(*wnd, m_hWnd, "VigilOxasWnd");
  if (!wnd->GetHWND()) return;
  PlaceRightAligned(m_hWnd, wnd->GetHWND(), *m_pm.GetDPIObj());
  wnd->SetPromptMode(0, m_nUiDpi, 0);
  if (wnd->ShowModal() != 1) return;
  Json::Value special = ReadJsonFile(GetUserDataFolder(m_hWnd) + "krevo_special_gm.config");
  if (special.isNull() || !special.isObject()) return;
  const Json::Value& info = special["VigilOxasInfo"];
  if (!info.isObject()) return;
  ReadUsageAdvisorFlags(info, m_UsageAdvisor);
  if (m_UsageAdvisor.IsActivated()) m_gm.m_bSpecialGm = true;
  if (!IsSpecialGameModeKind()) m_services.pages->UpdateSpecialGameMode(2, 0);
}

std::string CMainWnd::UserProfilePath(const std::string& stem) {
  // The stem comes from data: only a plain file name is read.
  if (!IsSafeFileName(stem + ".json")) return {};
  return GetUserDataFolder(m_hWnd) + stem + ".json";
}

int CMainWnd::RunModalChild(DuiLib::WindowImplBase& wnd, const char* title, HWND& handle,
                            const std::function<void()>& give_input, const std::function<void()>& place) {
  CreateSubWindow(wnd, m_hWnd, title);
  if (!wnd.GetHWND()) return -1;
  handle = wnd.GetHWND();
  give_input();
  if (place)
    place();
  else
    wnd.CenterWindow();
  const int result = wnd.ShowModal();
  handle = nullptr;
  return result;
}

void CMainWnd::OpenCalibrationWindow() {
  std::string path = UserProfilePath(m_sGmProfileStem);
  if (path.empty()) return;
  Json::Value profile = ReadJsonFile(path);
  if (profile.isNull()) return;
  auto wnd = m_services.editor->MakeCalibrationWindow();
  if (!wnd) return;
  RunModalChild(*wnd, "CorrectWnd", m_hCalibrationWnd, [&] { wnd->SetProfile(profile, path, m_nUiDpi); });
  AbortCalibration("its window closed");
}

std::vector<uint8_t> CMainWnd::CollectLedSelection(DuiLib::CControlUI* panel, int led_count, bool any_marked_opens,
                                                   const std::function<int(DuiLib::CControlUI*)>& mark_of,
                                                   int* key_index, const LedButtonNames& names) {
  std::vector<uint8_t> selection(static_cast<size_t>(std::max(led_count, 0)), 0);
  auto* box = panel ? static_cast<DuiLib::CContainerUI*>(panel->GetInterface("Container")) : nullptr;
  if (!box) return {};
  auto mark = [&mark_of](DuiLib::CControlUI* button) {
    if (mark_of) return mark_of(button);
    auto* key = static_cast<DuiLib::CDeviceKeyButtonUI*>(button->GetInterface("DeviceKeyButton"));
    return key ? key->GetFade() : 0;
  };
  bool marked = false;
  for (int i = 0; i < box->GetCount(); ++i) {
    DuiLib::CControlUI* button = box->GetItemAt(i);
    if (!button || !ControlNameIs(button->GetClass(), "DeviceKeyButton")) continue;
    std::vector<std::string> led_names{button->GetName().str()};
    if (names.user_data_too) led_names.push_back(button->GetUserData().str());
    for (const std::string& name : led_names) {
      std::string prefix;
      int k = 0;
      if (names.prefix && (!SplitIndexedName(name, prefix, k) || !ControlNameIs(prefix, names.prefix))) continue;
      // A name beyond the device's LEDs stands for none of them.
      if (k < 0 || k >= led_count) continue;
      int value = mark(button);
      if (value != 0) marked = true;
      if (!button->IsVisible()) value = 1;
      selection[static_cast<size_t>(k)] = static_cast<uint8_t>(value);
      if (key_index) *key_index = k;
    }
  }
  if (!any_marked_opens)
    for (uint8_t v : selection)
      if (v != 1) marked = false;
  if (!marked) return {};
  return selection;
}

bool CMainWnd::GetSelectedDevice(SelectedDevice* out) {
  CZolvarisUSBDevice* device = GetSelectedDeviceControl();
  if (!device || !out) return false;
  HidCommandChannel& channel = device->command_channel();
  out->synchro = channel.IsOpen() && channel.IsSynchro();
  const DeviceIdentity id = device->GetIdentity();
  out->vendor_id = id.vendor_id;
  out->product_id = id.product_id;
  out->device_type = device->GetDeviceType();
  out->sub_type = device->GetSubType();
  const int row = FindDeviceOptionRow(id.vendor_id, id.product_id, out->device_type, out->sub_type);
  out->profile_section = row < 0 ? 0 : DeviceOptionTable[static_cast<size_t>(row)].profile_section;
  out->led_count = device->GetLedCount();
  out->driver_mode = device->IsDriverMode();
  out->control = device;
  return true;
}

void CMainWnd::ApplyLightEdit(CZolvarisUSBDevice* device) {
  device->LoadProfile();
  device->RefreshSettingsPage();
  if (IsGameModeActive() && GetViewedGameModeSlot() != -1) {
    if (device->IsDriverMode()) {
      auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(device);
      if (mouse && mouse->GetCurrentProfile() != 0) mouse->hid_filter().SetLightMode(mouse->GetLightSettings().mode);
    } else {
      WriteDeviceProfile(device);
    }
  }
  device->LoadLightingFromProfile();
}

void CMainWnd::OnLightPanelBand(const ControlEvent& e) {
  if (m_nLightingControl.load() == 0) return;
  // The mouse page's panel serves only the models of profile sections 6 and 7.
  if (e.arg == kSectionSixOrSeven && SelectedProfileDeviceIndex() != 6 && SelectedProfileDeviceIndex() != 7) return;
  OnLightKeyClick(e.sender);
}

void CMainWnd::OnLightKeyClick(DuiLib::CControlUI* panel) {
  SelectedDevice device;
  if (!GetSelectedDevice(&device)) return;
  if (device.synchro) return;
  bool t607 = device.device_type == DeviceTypeKeyboard && device.product_id == kProductIdT607;
  int key_index = 0;
  std::vector<uint8_t> selection = CollectLedSelection(panel, device.led_count, t607, nullptr, &key_index);
  if (selection.empty()) return;
  std::string path = UserProfilePath(device.driver_mode ? m_sLibraryProfileStem : m_sGmProfileStem);
  if (path.empty()) return;
  Json::Value profile = ReadJsonFile(path);
  if (profile.isNull()) return;
  auto editor = m_services.editor->MakeDeviceFunctionEditor();
  if (!editor) return;
  int result = RunModalChild(*editor, "DeviceSetWnd", m_hModalChild, [&] {
    editor->SetDeviceInfoIndexed(selection, 2, profile, path, static_cast<uint16_t>(key_index), device.device_type,
                                 device.profile_section, m_nUiDpi);
    editor->SetDriverModeFlag(device.driver_mode);
  });
  if (result == 1) ApplyLightEdit(device.control);
}

}  // namespace kavulo
