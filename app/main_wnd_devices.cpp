// The main window's side of the devices: the detection pass over the HID collections, and the
// handlers through which the device list, the device bar and the device pages plug into the
// dispatch. The device objects and pages fill these in; until then a device is only listed.
#include "app/main_wnd.h"
#include "device/device_tables.h"
#include "device/helpers.h"
#include "device/hid_device_access.h"
#include "platform/core/trace.h"

namespace kavulo {

int& PendingDpiStage() {
  static int stage = 0;
  return stage;
}

namespace {

// The device-list row a collection path stands for; -1 when none.
int MatchRow(const std::vector<DeviceIdentity>& list, const std::string& path) {
  uint16_t vid = ParseVid(path), pid = ParsePid(path), mi = ParseInterface(path), col = ParseCollection(path);
  for (size_t row = 0; row < list.size(); ++row) {
    const auto& id = list[row];
    if (id.vendor_id == vid && id.product_id == pid && id.interface == mi && id.collection == col)
      return static_cast<int>(row);
  }
  return -1;
}

}  // namespace

void CMainWnd::DeviceScanPass(Event& stop) {
  HidDeviceAccess enumerator;
  if (!enumerator.BeginEnumeration()) return;
  std::vector<bool> present;
  {
    std::lock_guard lock(m_DeviceListLock);
    present.assign(m_DeviceList.size(), false);
    while (const char* path = enumerator.NextPath()) {
      int row = MatchRow(m_DeviceList, path);
      if (row >= 0) present[static_cast<size_t>(row)] = true;
    }
  }
  enumerator.FreePathList();
  for (size_t row = 0; row < present.size() && !stop.IsSet(); ++row) {
    bool was;
    {
      std::lock_guard lock(m_DeviceListLock);
      if (row >= m_DevicePresent.size()) break;
      was = m_DevicePresent[row];
      m_DevicePresent[row] = present[row];
    }
    if (was == present[row]) continue;
    HWND main = g_MainWindowHandle.load();
    if (main) os::SendMessage(main, present[row] ? WM_MAIN_DEVICE_ADDED_MSG : WM_MAIN_DEVICE_REMOVED_MSG, row, 0);
  }
}

int CMainWnd::CountConnectedDevices() {
  std::lock_guard lock(m_DeviceListLock);
  int n = 0;
  for (size_t row = 0; row < m_DevicePresent.size(); ++row)
    if (m_DevicePresent[row] && m_DeviceList[row].sub_type != 255) ++n;
  return n;
}

void CMainWnd::OnDeviceAdded(WPARAM row, LPARAM) {
  DebugTrace("device row %zu arrived", static_cast<size_t>(row));
  UpdateRecheckEvent().Set();
}
void CMainWnd::OnDeviceRemoved(WPARAM row, LPARAM) { DebugTrace("device row %zu removed", static_cast<size_t>(row)); }

bool CMainWnd::GetSelectedDevice(SelectedDevice*) { return false; }
void CMainWnd::BuildDeviceBar() {}
void CMainWnd::ShowKnownDevices() {}
void CMainWnd::RemoveKnownDevices() {}
void CMainWnd::ReadMouseConfig() {}
void CMainWnd::ReadMouseProfile() {}
void CMainWnd::ReadPadConfigA() {}
void CMainWnd::ReadPadConfigB() {}
void CMainWnd::RefreshKeyInfoList(int) {}
void CMainWnd::RefreshDeviceLanguageTexts() {}
void CMainWnd::OnWindowSize(DuiLib::CControlUI*) {}
void CMainWnd::OnItemClick(DuiLib::CControlUI*) {}
void CMainWnd::OnDoubleClick(DuiLib::TNotifyUI&) {}
void CMainWnd::OnSelectChanged(DuiLib::CControlUI*) {}
void CMainWnd::OnValueChanged(DuiLib::CControlUI*) {}
void CMainWnd::OnMoveValueChanged(DuiLib::CControlUI*) {}
void CMainWnd::OnItemSelect(DuiLib::CControlUI*) {}
void CMainWnd::OnKillFocus(DuiLib::CControlUI*) {}
void CMainWnd::OnSelectEnd(DuiLib::TNotifyUI&) {}
void CMainWnd::OnDeferredClick(int) {}

void CMainWnd::OnClick(DuiLib::TNotifyUI& msg) {
  DuiLib::CControlUI* sender = msg.pSender;
  if (!sender) return;
  // The program lives in the tray: closing the window hides it.
  if (sender == m_pTitleButtons[0]) {
    CloseChildWindows();
    ShowWindow(false);
  } else if (sender == m_pTitleButtons[3]) {
    os::SendMessage(m_hWnd, os::WM_SYSCOMMAND, os::SC_MINIMIZE, 0);
  } else if (sender == m_pTitleButtons[6]) {
    OpenCloudWindow();
  } else if (sender == m_pTitleButtons[7]) {
    OpenSceneWindow();
  } else if (sender == m_pTitleButtons[8]) {
    m_services.cloud->OpenUpdateWindow(*this, 0);
  } else if (sender->GetName() == "krevo_mouse_correct_btn") {
    OpenCalibrationWindow();
  }
}

}  // namespace kavulo
