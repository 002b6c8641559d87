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
void CMainWnd::CreateKeyboardBarItem(int, int) {}
void CMainWnd::CreateMouseBarItem(int, int) {}
void CMainWnd::CreatePadBarItem(int, int) {}
void CMainWnd::DestroyKeyboardBarItem(int, int) {}
void CMainWnd::DestroyMouseBarItem(int, int) {}

int CMainWnd::FindHidInterfaceRow(int vendor_id, int product_id, int device_type, int sub_type) const {
  std::lock_guard lock(m_DeviceListLock);
  for (size_t row = 0; row < m_DeviceList.size(); ++row) {
    const auto& id = m_DeviceList[row];
    if (id.vendor_id == vendor_id && id.product_id == product_id && id.device_type == device_type &&
        id.sub_type == sub_type)
      return static_cast<int>(row);
  }
  return -1;
}

void CMainWnd::ShowKnownDevices() {
  for (size_t i = 5; i < DeviceOptionTable.size(); ++i) {
    const DeviceOptionRow& o = DeviceOptionTable[i];
    int row = FindHidInterfaceRow(o.vendor_id, o.product_id, o.device_type, o.sub_type);
    switch (o.device_type) {
      case 1:
        CreateKeyboardBarItem(row, o.sub_type);
        break;
      case 2:
      case 6:
        CreateMouseBarItem(row, o.sub_type);
        break;
      case 3:
        CreatePadBarItem(row, o.sub_type);
        break;
      default:
        break;
    }
  }
}

void CMainWnd::RemoveKnownDevices() {
  // The mouse-pad model's row (5) keeps its item: it goes with the control tree.
  for (size_t i = 6; i < DeviceOptionTable.size(); ++i) {
    const DeviceOptionRow& o = DeviceOptionTable[i];
    int row = FindHidInterfaceRow(o.vendor_id, o.product_id, o.device_type, o.sub_type);
    if (o.device_type == 1)
      DestroyKeyboardBarItem(row, o.sub_type);
    else if (o.device_type == 2 || o.device_type == 6)
      DestroyMouseBarItem(row, o.sub_type);
  }
}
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
  } else if (sender == m_pTitleButtons[4]) {
    CSkinFrame::Open(m_hWnd, sender);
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
