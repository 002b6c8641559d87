// The models with device pages of their own: their items (power row, page, bar entry) built at
// start-up, and the arrival and removal of their collections.
#include <algorithm>

#include "app/main_wnd.h"
#include "device/device_tables.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "device/mouse_pad_device.h"
#include "platform/core/trace.h"

namespace kavulo {

namespace {

DuiLib::CControlUI* BuildLayout(const char* layout, DuiLib::CPaintManagerUI* pm, DuiLib::IDialogBuilderCallback* cb) {
  DuiLib::CDialogBuilder builder;
  return builder.Create(DuiLib::STRINGorID(layout), DuiLib::STRINGorID(""), cb, pm);
}

constexpr const char* kPowerRowLayout = "XML\\CustomControlXML\\MpDevicePower.xml";

CZolvarisUSBDevice* FindByIdentity(const std::vector<CZolvarisUSBDevice*>& list, const DeviceIdentity& row) {
  for (CZolvarisUSBDevice* d : list)
    if (DeviceIdentityEquals(d->GetIdentity(), row)) return d;
  return nullptr;
}

bool SameDevice(const DeviceIdentity& a, const DeviceIdentity& b) {
  return a.product_id == b.product_id && a.vendor_id == b.vendor_id && a.device_type == b.device_type;
}

// A paired mouse's notification channel moves to the collection of its other link.
void ReopenSync(CZolvarisUSBDevice* device, const std::string& path) {
  if (auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(device)) mouse->ReopenSyncChannel(path);
}

}  // namespace

DuiLib::CDeviceOptionUI* CMainWnd::OptionEntry(size_t option_row) const {
  return option_row < m_OptionEntries.size() ? m_OptionEntries[option_row] : nullptr;
}

int CMainWnd::EntryIndexOf(CZolvarisUSBDevice* device) {
  DuiLib::CContainerUI* bar = DeviceBar();
  for (int i = 0; bar && i < bar->GetCount(); ++i)
    if (DuiLib::CDeviceOptionUI* e = DeviceEntry(i); e && e->GetDevice() == device) return i;
  return -1;
}

int CMainWnd::CreateKeyboardBarItem(int row, int sub_type) { return CreateBarItem(row, sub_type, DeviceTypeKeyboard); }
int CMainWnd::CreateMouseBarItem(int row, int sub_type) { return CreateBarItem(row, sub_type, DeviceTypeMouse); }
int CMainWnd::CreatePadBarItem(int row, int sub_type) { return CreateBarItem(row, sub_type, DeviceTypePad); }

std::vector<std::string> CMainWnd::DeviceBarLayouts() {
  std::vector<std::string> names{kPowerRowLayout};
  auto add = [&names](const char* name) {
    if (name && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (size_t i = 0; i < DeviceOptionTable.size(); ++i) {
    add(DeviceOptionTable[i].option_layout);
    // The fixed kinds' pages are part of the main layout.
    if (i >= kFirstModelOptionRow) add(DeviceKindTable[i].page_layout);
  }
  return names;
}

int CMainWnd::CreateBarItem(int row, int sub_type, int kind, int model_row) {
  if (row < 0 || static_cast<size_t>(row) >= m_DeviceList.size()) return 0;
  DeviceIdentity id = m_DeviceList.Row(static_cast<size_t>(row));
  const DeviceIdentity ids = EffectiveRow(id);
  const int m = model_row >= 0 ? model_row : FindDeviceOptionRow(ids.vendor_id, ids.product_id, kind, sub_type);
  if (m < 0) return 0;
  const DeviceOptionRow& o = DeviceOptionTable[static_cast<size_t>(m)];
  const DeviceKindRow& k = DeviceKindTable[static_cast<size_t>(m)];
  DuiLib::CContainerUI* bar = DeviceBar();
  auto* pages = static_cast<DuiLib::CContainerUI*>(Find("krevo_device_switch"));
  auto* powers = static_cast<DuiLib::CContainerUI*>(Find("krevo_device_power_switch"));
  if (!bar || !pages || !powers) return 0;

  DuiLib::CControlUI* power_c = BuildLayout(kPowerRowLayout, &m_pm, this);
  DuiLib::CControlUI* entry_c = BuildLayout(o.option_layout, &m_pm, this);
  DuiLib::CControlUI* device_c = BuildLayout(k.page_layout, &m_pm, this);
  auto* power = power_c ? static_cast<DuiLib::CMpDevicePowerUI*>(power_c->GetInterface("MpDevicePower")) : nullptr;
  auto* entry = entry_c ? static_cast<DuiLib::CDeviceOptionUI*>(entry_c->GetInterface("DeviceOption")) : nullptr;
  auto* device = dynamic_cast<CZolvarisUSBDevice*>(device_c);
  if (!power || !entry || !device) {
    DebugTrace("device item of model %d not built", m);
    delete power_c;
    delete entry_c;
    delete device_c;
    return 0;
  }
  powers->Add(power);
  power->SetKind(kind, sub_type);
  m_PowerRows.push_back(power);
  if (kind == DeviceTypeKeyboard) device->SetManager(&m_pm, nullptr, false);
  device->SetName(k.page_layout);
  device->SetOwnerWindow(m_hWnd);
  device->SetKeyCount(k.key_count);
  device->SetLedCount(k.led_count);
  device->SetPageIndex(m);
  device->SetShowPower(k.show_power);
  if (auto* mouse = kind == DeviceTypeMouse ? dynamic_cast<CZolvarisMouseDevice*>(device) : nullptr)
    mouse->SetSelectedLed(k.selected_led);
  device->SetHasOnboardProfiles(k.onboard_profiles);
  if (kind == DeviceTypeMouse) device->SetDriverMode(k.onboard_game_modes);
  device->SetProfileName(m_sGmProfileStem);
  device->SetPowerIndicator(power);
  device->SetIdentity(id);
  // Each model keeps its settings in its own section of the profile document.
  if (auto* pad = dynamic_cast<CZolvarisMousePadDevice*>(device)) pad->profile_data().SetDeviceIndex(o.profile_section);
  if (auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(device))
    mouse->profile_data().SetDeviceIndex(o.profile_section);
  if (auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(device))
    keyboard->profile_data().SetDeviceIndex(o.profile_section);
  device->SetConfigName(k.config_name);
  device->BindPageControls();
  pages->Add(device);
  (kind == DeviceTypeKeyboard ? m_Keyboards : kind == DeviceTypeMouse ? m_Mice : m_Pads).push_back(device);

  bar->Add(entry);
  entry->SetSynchroIcons(false);
  entry->SetGroup(o.option_group);
  entry->BindTab("krevo_device_switch", pages->GetCount() - 1);
  entry->SetPageName(o.power_page_name, powers->GetCount() - 1);
  entry->SetDeviceType(o.device_type, o.sub_type);
  entry->SetVisible(false);
  entry->SetDeviceName(o.model_name);
  entry->SetDevice(device);
  m_OptionEntries[static_cast<size_t>(m)] = entry;
  return 1;
}

void CMainWnd::DestroyKeyboardBarItem(int row, int) { DestroyBarItem(m_Keyboards, row); }
void CMainWnd::DestroyMouseBarItem(int row, int) { DestroyBarItem(m_Mice, row); }

void CMainWnd::DestroyBarItem(std::vector<CZolvarisUSBDevice*>& list, int row) {
  if (row < 0) return;
  CZolvarisUSBDevice* device = FindByIdentity(list, m_DeviceList.Row(static_cast<size_t>(row)));
  if (!device) return;
  DuiLib::CControlUI* owner = device->GetOwnerControl();
  auto* entry = owner ? static_cast<DuiLib::CDeviceOptionUI*>(owner->GetInterface("DeviceOption")) : nullptr;
  const int power_index = entry ? entry->GetPageIndex() : -1;
  const int tab_index = entry ? entry->GetBoundTabIndex() : -1;
  device->command_channel().ClosePath();
  for (auto& e : m_OptionEntries)
    if (e == entry) e = nullptr;
  auto* power = static_cast<DuiLib::CMpDevicePowerUI*>(device->GetPowerIndicator());
  std::erase(m_PowerRows, power);
  list.erase(std::find(list.begin(), list.end(), device));
  RemoveBarItem(power_index, tab_index);
}

void CMainWnd::RemoveBarItem(int powerIndex, int tabIndex) {
  DuiLib::CContainerUI* bar = DeviceBar();
  auto* pages = static_cast<DuiLib::CContainerUI*>(Find("krevo_device_switch"));
  auto* powers = static_cast<DuiLib::CContainerUI*>(Find("krevo_device_power_switch"));
  if (!bar || !pages || !powers) return;
  const int entries = bar->GetCount();
  if (tabIndex != -1 && tabIndex < entries) {
    for (int i = 0; i < entries; ++i) {
      DuiLib::CDeviceOptionUI* e = DeviceEntry(i);
      if (!e) continue;
      const int p = e->GetPageIndex();
      if (p != -1 && powerIndex < p && p < powers->GetCount()) e->SetPageName(e->GetPageName().c_str(), p - 1);
      const int t = e->GetBoundTabIndex();
      if (t != -1 && tabIndex < t && t < entries) e->BindTab(e->GetBoundTabName().c_str(), t - 1);
    }
  }
  if (powerIndex != -1 && powerIndex < powers->GetCount()) powers->RemoveAt(powerIndex);
  if (tabIndex != -1 && tabIndex < entries) {
    // The page first: removing the entry first would leave the device without its owner's timers
    // while it goes. The entry lets go of the device before the page deletes it.
    if (DuiLib::CDeviceOptionUI* e = DeviceEntry(tabIndex)) e->SetDevice(nullptr);
    if (tabIndex < pages->GetCount()) pages->RemoveAt(tabIndex);
    bar->RemoveAt(tabIndex);
  }
}

void CMainWnd::ModelCommandAdded(std::vector<CZolvarisUSBDevice*>& list, unsigned row, bool mouse) {
  const DeviceIdentity id = m_DeviceList.Row(row);
  CZolvarisUSBDevice* device = FindByIdentity(list, id);
  if (!device || device->command_channel().IsOpen()) return;
  if (device->command_channel().OpenPath(id.path)) {
    if (mouse) device->command_channel().SetSlowLink(id.device_type == DeviceTypeReceiverMouse);
    device->SetIdentity(id);
    // An opened mouse takes the profile of its mode: the game library's in driver mode.
    if (mouse) device->SetProfileName(device->IsDriverMode() ? m_sLibraryProfileStem : m_sGmProfileStem);
  }
  const int index = EntryIndexOf(device);
  if (index < 0) return;
  int first = 0, count = 0;
  const bool any = CountConnectedDevices(first, count);
  DeviceSelectChanger(index, true, !any);
  if (DuiLib::CDeviceOptionUI* entry = DeviceEntry(index)) entry->StartDeviceTimer();
}

void CMainWnd::ModelCommandRemoved(std::vector<CZolvarisUSBDevice*>& list, unsigned row) {
  CZolvarisUSBDevice* device = FindByIdentity(list, m_DeviceList.Row(row));
  if (!device) return;
  const int index = EntryIndexOf(device);
  device->command_channel().ClosePath();
  if (&list == &m_Keyboards) {
    // Only devices with on-board game modes are left: their game modes are not the pages' ones.
    DuiLib::COptionUI* library = FindOption("Q740_gm_tab_option");
    if (!(library && library->IsSelected()) && AllConnectedHaveHardwareGameModes())
      m_services.game_modes->LeaveGameModeView();
  } else if (auto* mouse = &list == &m_Mice ? dynamic_cast<CZolvarisMouseDevice*>(device) : nullptr) {
    // The shown mouse ran its game mode's buttons and macros in software: they stop with it.
    DuiLib::CDeviceOptionUI* entry = DeviceEntry(index);
    if (HasOnboardGameModes(mouse->GetPageIndex()) && entry && entry->IsSelected()) {
      m_services.game_modes->LeaveGameModeView();
      mouse->StopMacroPlayback();
      mouse->StopButtonActionThread();
    }
  }
  SelectDeviceByIndex(index);
}

void CMainWnd::OnKeyboardModelAdded(unsigned row) {
  const DeviceIdentity id = m_DeviceList.Row(row);
  if (id.sub_type == kSubTypeCommand) ModelCommandAdded(m_Keyboards, row, false);
  if (id.sub_type == kSubTypeNotify) AddDeviceControl(row, id.device_type);
}

void CMainWnd::OnPadModelAdded(unsigned row) {
  const DeviceIdentity id = m_DeviceList.Row(row);
  if (id.sub_type == kSubTypeCommand) ModelCommandAdded(m_Pads, row, false);
  if (id.sub_type == kSubTypeNotify) AddDeviceControl(row, id.device_type);
}

void CMainWnd::OnMouseModelAdded(unsigned row) {
  const DeviceIdentity id = m_DeviceList.Row(row);
  if (id.sub_type == kSubTypeNotify) {
    AddDeviceControl(row, id.device_type);
    return;
  }
  if (id.sub_type != kSubTypeModelCommand) return;
  if (!IsPairPartnerConnected(row))
    ModelCommandAdded(m_Mice, row, true);
  else if (id.device_type == DeviceTypeMouse)
    OnPairedMouseAdded(row);  // the cable arrived while the receiver link is up
}

void CMainWnd::OnKeyboardModelRemoved(unsigned row) {
  const DeviceIdentity id = m_DeviceList.Row(row);
  if (id.sub_type == kSubTypeCommand) ModelCommandRemoved(m_Keyboards, row);
  if (id.sub_type == kSubTypeNotify) RemoveDeviceControl(row, id.device_type);
}

void CMainWnd::OnPadModelRemoved(unsigned row) {
  const DeviceIdentity id = m_DeviceList.Row(row);
  if (id.sub_type == kSubTypeCommand) ModelCommandRemoved(m_Pads, row);
  if (id.sub_type == kSubTypeNotify) RemoveDeviceControl(row, id.device_type);
}

void CMainWnd::OnMouseModelRemoved(unsigned row) {
  const DeviceIdentity id = m_DeviceList.Row(row);
  if (id.sub_type == kSubTypeNotify) {
    RemoveDeviceControl(row, id.device_type);
    return;
  }
  if (id.sub_type != kSubTypeModelCommand) return;
  if (IsPairPartnerConnected(row)) {
    // The cable was pulled while the receiver link is up: the mouse moves to the receiver.
    if (id.device_type == DeviceTypeMouse) OnPairedMouseAdded(row);
    return;
  }
  ModelCommandRemoved(m_Mice, row);
}

bool CMainWnd::IsPairPartnerConnected(unsigned row) const {
  const DeviceIdentity r = m_DeviceList.Row(row);
  if (!r.link_flag) return false;
  const DeviceIdentity p = m_DeviceList.Row(r.linked_row);
  return p.linked_row == row && m_DeviceList.IsConnected(r.linked_row);
}

void CMainWnd::OnPairedMouseAdded(unsigned row) {
  const DeviceIdentity r = m_DeviceList.Row(row);
  if (!r.link_flag) return;
  const DeviceIdentity p = m_DeviceList.Row(r.linked_row);
  CZolvarisUSBDevice* device = FindByIdentity(m_Mice, r);
  if (!device) device = FindByIdentity(m_Mice, p);
  if (!device) return;
  HidCommandChannel& ch = device->command_channel();
  const DeviceIdentity t = ch.IsSlowLink() ? r : p;
  // A failed move keeps the link the mouse had.
  if (!ch.OpenPath(t.path)) return;
  ch.SetSlowLink(!ch.IsSlowLink());
  device->SetIdentity(t);
  for (const DeviceIdentity& n : m_DeviceList.Rows())
    if (SameDevice(n, t) && n.sub_type == kSubTypeNotify && n.present && !n.path.empty()) ReopenSync(device, n.path);
}

void CMainWnd::AddDeviceControl(unsigned row, int type) {
  const DeviceIdentity r = m_DeviceList.Row(row);
  auto open_first = [&](std::vector<CZolvarisUSBDevice*>& list) {
    for (CZolvarisUSBDevice* d : list)
      if (!d->sync_channel().IsOpen() && SameDevice(d->GetIdentity(), r)) {
        d->OpenSyncChannel(r.path);
        return;
      }
  };
  switch (type) {
    case DeviceTypeKeyboard:
      open_first(m_Keyboards);
      break;
    case DeviceTypePad:
      open_first(m_Pads);
      break;
    case DeviceTypeReceiverMouse:
      for (CZolvarisUSBDevice* d : m_Mice)
        if (!d->sync_channel().IsOpen() && SameDevice(d->GetIdentity(), r)) d->OpenSyncChannel(r.path);
      break;
    case DeviceTypeMouse:
      for (CZolvarisUSBDevice* d : m_Mice) {
        const DeviceIdentity id = d->GetIdentity();
        if (d->sync_channel().IsOpen()) {
          if (id.link_flag && SameDevice(m_DeviceList.Row(id.linked_row), r)) ReopenSync(d, r.path);
        } else if (SameDevice(id, r)) {
          d->OpenSyncChannel(r.path);
        }
      }
      break;
    default:
      break;
  }
}

void CMainWnd::RemoveDeviceControl(unsigned row, int type) {
  const DeviceIdentity r = m_DeviceList.Row(row);
  auto close_first = [&](std::vector<CZolvarisUSBDevice*>& list) {
    for (CZolvarisUSBDevice* d : list)
      if (d->sync_channel().IsOpen() && SameDevice(d->GetIdentity(), r)) {
        d->CloseSyncChannel();
        return;
      }
  };
  switch (type) {
    case DeviceTypeKeyboard:
      close_first(m_Keyboards);
      break;
    case DeviceTypePad:
      close_first(m_Pads);
      break;
    case DeviceTypeReceiverMouse:
    case DeviceTypeMouse:
      for (CZolvarisUSBDevice* d : m_Mice) {
        const DeviceIdentity id = d->GetIdentity();
        if (!d->sync_channel().IsOpen() || !SameDevice(id, r)) continue;
        // The receiver's notification collection (the row's partner), never its command
        // collection, which the identity's own link names.
        if (type == DeviceTypeMouse && IsPairPartnerConnected(row))
          ReopenSync(d, m_DeviceList.Row(r.linked_row).path);
        else
          d->CloseSyncChannel();
      }
      break;
    default:
      break;
  }
}

}  // namespace kavulo
