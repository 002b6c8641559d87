// The main window's side of the devices: the detection pass over the HID collections, and the
// handlers through which the device list, the device bar and the device pages plug into the
// dispatch. The device objects and pages fill these in; until then a device is only listed.
#include <algorithm>

#include "app/main_wnd.h"
#include "controls/translator_label.h"
#include "device/device_identity.h"
#include "device/device_tables.h"
#include "device/headset_audio.h"
#include "device/hid_device_access.h"
#include "device/key_tables.h"
#include "device/page_controls.h"
#include "platform/core/trace.h"

namespace kavulo {

int& PendingDpiStage() {
  static int stage = 0;
  return stage;
}

namespace {

// What a fixed row of the device list is served by.
struct FixedRow {
  int type, sub_type;
  CMainWnd::Channel channel;
  uintptr_t timer;  // 0: none
  int entry;        // -1: none
};
constexpr FixedRow kFixedRows[] = {
    {1, 0, CMainWnd::kKeyboard, TIMER_MAIN_KEYBOARD_OPENED, 1}, {1, 255, CMainWnd::kKeyboardNotify, 0, -1},
    {2, 0, CMainWnd::kWiredMouse, TIMER_MAIN_MOUSE_OPENED, 0},  {2, 255, CMainWnd::kWiredMouseNotify, 0, -1},
    {3, 1, CMainWnd::kPad, TIMER_MAIN_PAD_OPENED, 2},           {5, 0, CMainWnd::kHub, TIMER_MAIN_HUB_OPENED, 4},
    {6, 0, CMainWnd::kReceiver, TIMER_MAIN_MOUSE_OPENED, 0},    {6, 255, CMainWnd::kReceiverNotify, 0, -1},
};

const FixedRow* FixedRowOf(const DeviceIdentity& id) {
  for (const FixedRow& f : kFixedRows)
    if (f.type == id.device_type && f.sub_type == id.sub_type) return &f;
  return nullptr;
}

// The capture thread's side of the main window: arrivals and removals are sent, so the window
// has handled each before the pass goes on; the bar updates of the headset run on the window's
// thread while the pass waits.
class MainWndCaptureSink : public DeviceCaptureSink {
 public:
  explicit MainWndCaptureSink(CMainWnd& w) : w_(w) {}
  void DeviceAdded(unsigned row) override { Send(WM_MAIN_DEVICE_ADDED_MSG, row); }
  void DeviceRemoved(unsigned row) override { Send(WM_MAIN_DEVICE_REMOVED_MSG, row); }
  void FirstScanDone() override {
    // The devices are known: the window may show itself now, unless it starts in the tray.
    if (!w_.start_hidden())
      if (HWND main = g_MainWindowHandle.load()) os::PostMessage(main, ProgramMessages().shell.load(), 0, 0);
    w_.MarkFirstScanDone();
  }
  bool SearchHeadset(HeadsetPresenceRecord* presence) override {
    std::lock_guard lock(w_.headset_library_lock());
    *presence = HeadsetPresenceRecord{};
    HSX4Q_Search_Present_Device(presence);
    return true;
  }
  bool IsHeadsetOpen() override { return w_.channel(CMainWnd::kHeadsetLight).IsOpen(); }
  void HeadsetArrived() override {
    w_.channel(CMainWnd::kHeadsetLight).MarkOpen(true);
    OnWindow([this] {
      int first = 0, count = 0;
      const bool found = w_.CountConnectedDevices(first, count);
      w_.DeviceSelectChanger(3, true, !found);
      w_.ArmStartTimer(TIMER_MAIN_HEADSET_PRESENT, kHeadsetPresentDelayMs);
      w_.WakeMainWindow(0);
    });
  }
  void HeadsetLeft() override {
    w_.channel(CMainWnd::kHeadsetLight).MarkOpen(false);
    OnWindow([this] { w_.SelectDeviceByIndex(3); });
  }

 private:
  static void Send(UINT msg, unsigned row) {
    if (HWND main = g_MainWindowHandle.load()) os::SendMessage(main, msg, row, 0);
  }
  void OnWindow(std::function<void()> task) {
    if (HWND main = g_MainWindowHandle.load()) os::RunOnWindowThread(main, std::move(task));
  }
  CMainWnd& w_;
};

}  // namespace

bool CMainWnd::DeviceScanPass(Event&) {
  if (!m_pCapturePass) {
    m_pCaptureSink = std::make_unique<MainWndCaptureSink>(*this);
    m_pCapturePass = std::make_unique<DeviceCapturePass>(m_DeviceList, *m_pCaptureSink);
  }
  m_pCapturePass->Run();
  return m_pCapturePass->wants_another_look();
}

DuiLib::CContainerUI* CMainWnd::DeviceBar() {
  DuiLib::CControlUI* c = Find("device_select_layout");
  return c ? static_cast<DuiLib::CContainerUI*>(c->GetInterface("Container")) : nullptr;
}

DuiLib::CDeviceOptionUI* CMainWnd::DeviceEntry(int index) {
  DuiLib::CContainerUI* bar = DeviceBar();
  if (!bar || index < 0) return nullptr;
  DuiLib::CControlUI* c = bar->GetItemAt(index);
  return c ? static_cast<DuiLib::CDeviceOptionUI*>(c->GetInterface("DeviceOption")) : nullptr;
}

bool CMainWnd::CountConnectedDevices(int& first, int& count) {
  first = -1;
  count = 0;
  DuiLib::CContainerUI* bar = DeviceBar();
  for (int i = 0; bar && i < bar->GetCount(); ++i) {
    DuiLib::CDeviceOptionUI* e = DeviceEntry(i);
    if (!e || !e->IsConnected()) continue;
    if (count++ == 0) first = i;
  }
  return count > 0;
}

int CMainWnd::CountConnectedDevices() {
  int first = 0, count = 0;
  CountConnectedDevices(first, count);
  return count;
}

int CMainWnd::FindDeviceOptionRow(int vid, int pid, int type, int sub_type) {
  return FindOptionRow(vid, pid, type, sub_type);
}

CZolvarisUSBDevice* CMainWnd::GetSelectedDeviceControl() {
  DuiLib::CContainerUI* bar = DeviceBar();
  for (int i = 0; bar && i < bar->GetCount(); ++i) {
    DuiLib::CDeviceOptionUI* e = DeviceEntry(i);
    if (e && e->IsConnected() && e->IsSelected()) return e->GetDevice();
  }
  return nullptr;
}

void CMainWnd::BuildDeviceBar() {
  DuiLib::CContainerUI* bar = DeviceBar();
  if (!bar) return;
  // The fixed kinds: mouse, keyboard, software-lit pad, headset and hub, hidden until they come.
  for (size_t row = 0; row < kFirstModelOptionRow; ++row) {
    const DeviceOptionRow& o = DeviceOptionTable[row];
    DuiLib::CDialogBuilder builder;
    DuiLib::CControlUI* c = builder.Create(DuiLib::STRINGorID(o.option_layout), DuiLib::STRINGorID(""), this, &m_pm);
    auto* entry = c ? static_cast<DuiLib::CDeviceOptionUI*>(c->GetInterface("DeviceOption")) : nullptr;
    if (!entry) {
      DebugTrace("device bar entry %zu not built", row);
      delete c;
      // A missing entry would shift every later one: the bar keeps its positions with a hidden stand-in.
      auto* hole = new DuiLib::CDeviceOptionUI;
      bar->Add(hole);
      hole->SetVisible(false);
      continue;
    }
    bar->Add(entry);
    entry->SetSynchroIcons(false);
    entry->SetGroup(o.option_group);
    entry->BindTab("krevo_device_switch", o.tab_page);
    entry->SetPageName(o.power_page_name, o.power_page);
    entry->SetDeviceType(o.device_type, o.sub_type);
    entry->SetVisible(false);
    entry->SetDeviceName(o.model_name);
    m_OptionEntries[row] = entry;
  }
}

namespace {

// The language key of the game-library tab for the model whose game modes it shows; null keeps
// the tab's text.
const char* GameLibraryTabText(int model) {
  switch (model) {
    case 6:
      return "gm_Q740library_text";
    case 12:
      return "gm_Q740library_RLN_text";
    case 13:
      return "gm_Q740library_RLS_text";
    default:
      return nullptr;
  }
}

// The game-mode page holds at most this many hardware game-mode cards.
constexpr int kMaxHardwareGameModes = 5;

void SetVisibleIfAny(DuiLib::CControlUI* c, bool visible) {
  if (c) c->SetVisible(visible);
}

void SetEnabledIfAny(DuiLib::CControlUI* c, bool enabled) {
  if (c) c->SetEnabled(enabled);
}

// Selects the option and acts on it as a click would.
void SelectAndActivate(DuiLib::COptionUI* option) {
  if (!option) return;
  option->Selected(true);
  option->Activate();
}

void SelectPage(DuiLib::CControlUI* c, int page) {
  if (auto* t = c ? static_cast<DuiLib::CTabLayoutUI*>(c->GetInterface("TabLayout")) : nullptr) t->SelectItem(page);
}

// Shows page `page` of the power rows, or nothing (`page` < 0). A row without a power reading
// would stand as an empty band above the device page: the power rows take no room then.
void ShowPowerPage(DuiLib::CControlUI* rows, int page) {
  if (!rows) return;
  auto* tabs = static_cast<DuiLib::CTabLayoutUI*>(rows->GetInterface("TabLayout"));
  DuiLib::CControlUI* row = tabs && page >= 0 ? tabs->GetItemAt(page) : nullptr;
  auto* power = row ? static_cast<DuiLib::CMpDevicePowerUI*>(row->GetInterface("MpDevicePower")) : nullptr;
  if (page >= 0) SelectPage(rows, page);
  rows->SetVisible(page >= 0 && (!power || power->IsPowerLayoutShown()));
}

}  // namespace

bool CMainWnd::HasOnboardProfiles(int model) {
  return model >= 0 && static_cast<size_t>(model) < DeviceKindTable.size() &&
         DeviceKindTable[static_cast<size_t>(model)].onboard_profiles != 0;
}

bool CMainWnd::HasOnboardGameModes(int model) {
  // The game library is the mouse family's: the generic keyboard's kind row has the flag too, but a
  // keyboard takes no library entry, and counting it would hide every other device from the bar.
  return model >= 0 && static_cast<size_t>(model) < DeviceKindTable.size() &&
         DeviceKindTable[static_cast<size_t>(model)].onboard_game_modes != 0 &&
         DeviceOptionTable[static_cast<size_t>(model)].device_type == DeviceTypeMouse;
}

DeviceIdentity CMainWnd::EffectiveRow(const DeviceIdentity& row) const {
  if (row.device_type != DeviceTypeReceiverMouse || !row.link_flag) return row;
  DeviceIdentity linked = m_DeviceList.Row(row.linked_row);
  linked.device_type = DeviceTypeMouse;
  return linked;
}

std::vector<CMainWnd::ConnectedModel> CMainWnd::ConnectedModels() const {
  std::vector<ConnectedModel> out;
  const std::vector<DeviceIdentity> rows = m_DeviceList.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const DeviceIdentity& r = rows[i];
    if (!r.present || r.path.empty()) continue;
    const DeviceIdentity e = EffectiveRow(r);
    out.push_back({i, r.sub_type, FindDeviceOptionRow(e.vendor_id, e.product_id, e.device_type, e.sub_type)});
  }
  return out;
}

std::vector<std::pair<int, DuiLib::CDeviceOptionUI*>> CMainWnd::ConnectedModelEntries() const {
  std::vector<std::pair<int, DuiLib::CDeviceOptionUI*>> out;
  for (const ConnectedModel& c : ConnectedModels()) {
    if (c.sub_type == kSubTypeNotify || c.model < 0) continue;
    DuiLib::CDeviceOptionUI* e = OptionEntry(static_cast<size_t>(c.model));
    // The two links of a paired mouse are one device: its entry counts once.
    if (e && std::none_of(out.begin(), out.end(), [e](const auto& p) { return p.second == e; }))
      out.emplace_back(c.model, e);
  }
  return out;
}

bool CMainWnd::AllConnectedHaveHardwareGameModes() const {
  bool any = false;
  for (const ConnectedModel& c : ConnectedModels()) {
    if (c.model < 0) continue;
    if (!HasOnboardGameModes(c.model)) return false;
    any = true;
  }
  return any;
}

int CMainWnd::FindHardwareGameModeModel() const {
  int last = 0;
  for (const ConnectedModel& c : ConnectedModels()) {
    if (HasOnboardGameModes(c.model)) return c.model;
    last = c.model;
  }
  return last;
}

bool CMainWnd::FindSoftwareModeModel() const {
  const std::vector<ConnectedModel> rows = ConnectedModels();
  return std::any_of(rows.begin(), rows.end(), [](const ConnectedModel& c) { return HasOnboardProfiles(c.model); });
}

bool CMainWnd::FindNonSoftwareModeModel() const {
  const std::vector<ConnectedModel> rows = ConnectedModels();
  return std::any_of(rows.begin(), rows.end(),
                     [](const ConnectedModel& c) { return c.model >= 0 && !HasOnboardProfiles(c.model); });
}

bool CMainWnd::HasHardwareGameModeDevice() const {
  const std::vector<ConnectedModel> rows = ConnectedModels();
  return std::any_of(rows.begin(), rows.end(), [](const ConnectedModel& c) { return HasOnboardGameModes(c.model); });
}

int CMainWnd::ModelRowOfEntry(const DuiLib::CDeviceOptionUI* entry) const {
  if (!entry) return -1;
  for (size_t m = 0; m < m_OptionEntries.size(); ++m)
    if (m_OptionEntries[m] == entry) return static_cast<int>(m);
  return -1;
}

int CMainWnd::EntryIndex(DuiLib::CDeviceOptionUI* entry) {
  DuiLib::CContainerUI* bar = DeviceBar();
  return bar && entry ? bar->GetItemIndex(entry) : -1;
}

DuiLib::COptionUI* CMainWnd::FindOption(const char* name) {
  DuiLib::CControlUI* c = Find(name);
  return c ? static_cast<DuiLib::COptionUI*>(c->GetInterface("Option")) : nullptr;
}

void CMainWnd::HideSynchroButton() {
  SetVisibleIfAny(Find("tongbu_btn"), false);
  // The open synchronised-lighting window shows the devices it may take: it looks again.
  if (m_services.pages->HasSynchroLightWindow()) os::SendMessage(m_hWnd, WM_MAIN_SYNCHRO_REFRESH_MSG, 0, 0);
}

void CMainWnd::ResetSynchroChecks() {
  DuiLib::CContainerUI* bar = DeviceBar();
  for (int i = 0; bar && i < bar->GetCount(); ++i)
    if (DuiLib::CDeviceOptionUI* e = DeviceEntry(i)) e->SetSynchroSelected(false);
  DuiLib::CControlUI* sync = Find("tongbu_btn");
  if (auto* button = sync ? static_cast<DuiLib::CButtonUI*>(sync->GetInterface("Button")) : nullptr) {
    const DuiLib::CDuiString disabled = button->GetDisabledImage();
    button->SetNormalImage(disabled.GetData());
  }
  m_services.pages->SaveSynchroFlags();
}

void CMainWnd::ResetGameModeSlots() {
  m_gm.active_slot = m_gm.previous_active_slot = m_gm.viewed_slot = 0;
  m_services.game_modes->SelectGameModeButton(0);
  m_services.game_modes->RefreshAllPages();
  m_services.game_modes->WriteActiveProfileToDevices(0);
}

void CMainWnd::UpdateGameModeTabs(bool synchro_window) {
  DuiLib::COptionUI* library = FindOption("Q740_gm_tab_option");
  DuiLib::COptionUI* software = FindOption("Software_gm_tab_option");
  DuiLib::COptionUI* hardware = FindOption("Hardware_gm_tab_option");
  DevicePageServices& pages = *m_services.pages;
  synchro_window = synchro_window && pages.HasSynchroLightWindow();
  if (HasHardwareGameModeDevice()) {
    if (library) {
      library->SetEnabled(true);
      library->SetVisible(true);
      if (const char* key = GameLibraryTabText(FindHardwareGameModeModel())) {
        library->SetResourceText(true);
        library->SetText(key);
      }
    }
    if (AllConnectedHaveHardwareGameModes()) {
      // Only the game library applies to these devices.
      SelectAndActivate(library);
      SelectPage(Find("krevo_gm_page_bar_tab"), 2);
      SetEnabledIfAny(software, false);
      SetEnabledIfAny(hardware, false);
    } else {
      SetEnabledIfAny(software, true);
      SetEnabledIfAny(hardware, true);
      if (synchro_window) {
        pages.LockSynchroDeviceEntry(true);
        pages.RepaintSynchroLightWindow();
      }
    }
    return;
  }
  const bool was_selected = library && library->IsSelected();
  if (library) {
    library->SetEnabled(false);
    library->SetVisible(false);
  }
  SetEnabledIfAny(software, true);
  SetEnabledIfAny(hardware, true);
  if (was_selected) {
    SelectAndActivate(hardware);
    SelectPage(Find("krevo_gm_page_bar_tab"), 0);
  }
  if (synchro_window) pages.LockSynchroDeviceEntry(false);
}

void CMainWnd::UpdateGameModeCards(int connected) {
  if (connected == 0) {
    m_services.game_modes->LeaveGameModeView();
    ShowNoDeviceNotice(true);
    SelectPage(Find("krevo_device_power_switch"), 0);
    SelectPage(Find("krevo_device_switch"), 0);
    return;
  }
  ShowNoDeviceNotice(false);
  GameModeServices& gm = *m_services.game_modes;
  auto card = [this](int m) { return Find(("krevo_gm_button_" + std::to_string(m)).c_str()); };
  const auto library_selected = [this] {
    DuiLib::COptionUI* library = FindOption("Q740_gm_tab_option");
    return library && library->IsSelected();
  };
  const int count = m_gm.hardware_count;
  if (FindSoftwareModeModel()) {
    for (int m = 0; m < count; ++m) {
      DuiLib::CControlUI* c = card(m);
      if (!c) continue;
      gm.SetCardSwatch(c, true);
      if (m > 0) c->SetVisible(true);
    }
    if (count < kMaxHardwareGameModes) SetVisibleIfAny(Find("krevo_gm_hard_add"), true);
    if (!library_selected() && m_gm.viewed_slot >= 1 && m_gm.viewed_slot <= count - 1) ShowSoftwareModeDevices(false);
  } else {
    // No device takes software game modes: only the first game mode is left.
    for (int m = 0; m < std::max(count, kMaxHardwareGameModes); ++m) {
      DuiLib::CControlUI* c = card(m);
      if (!c) continue;
      gm.SetCardSwatch(c, false);
      if (m > 0) c->SetVisible(false);
    }
    SetVisibleIfAny(Find("krevo_gm_hard_add"), false);
    ResetGameModeSlots();
    ShowSoftwareModeDevices(true);
    auto* bar = Find("krevo_bar");
    auto* tabs = bar ? static_cast<DuiLib::CTabLayoutUI*>(bar->GetInterface("TabLayout")) : nullptr;
    if (AllConnectedHaveHardwareGameModes() && tabs && tabs->GetCurSel() == 1) {
      const int slot = m_gm.library_slot;
      gm.ShowGameLibrarySettings("krevo_gm_Q740_button_" + std::to_string(slot), slot);
    }
  }
  // Without the game-mode page there are no game-mode tabs to filter the bar by.
  if (FindOption("Q740_gm_tab_option")) ShowHardwareGameModeDevices(library_selected());
}

bool CMainWnd::ShowEntryPage(DuiLib::CDeviceOptionUI* entry) {
  const std::string& name = entry->GetPageName();
  DuiLib::CControlUI* page = name.empty() ? nullptr : Find(name.c_str());
  if (!page) return false;
  ShowPowerPage(page, entry->GetPageIndex());
  return true;
}

void CMainWnd::DeviceSelectChanger(int n_nSelectItem, bool n_bControlEnble, bool n_bControlSelectChanger) {
  DuiLib::CDeviceOptionUI* entry = DeviceEntry(n_nSelectItem);
  // The second link of a device already shown (its cable beside its receiver) arrives on the
  // same entry: the entry keeps its selection, or the bar would show none while its page stays.
  const bool keeps_selection = entry && n_bControlEnble && !n_bControlSelectChanger && entry->IsConnected();
  if (entry) {
    entry->SetVisible(n_bControlEnble);
    // The game library shows only the devices with on-board game modes.
    DuiLib::COptionUI* library = FindOption("Q740_gm_tab_option");
    if (n_bControlEnble && library && library->IsSelected() && !HasOnboardGameModes(ModelRowOfEntry(entry)))
      entry->SetContainerVisible(false);
  }
  if (n_bControlSelectChanger && entry) {
    const std::string tab_name = entry->GetBoundTabName();
    const int tab_index = entry->GetBoundTabIndex();
    auto* tab = tab_name.empty() ? nullptr : static_cast<DuiLib::CTabLayoutUI*>(Find(tab_name.c_str()));
    if (!tab || tab_index < 0) return;
    tab->SelectItem(tab_index);
    if (!ShowEntryPage(entry)) return;
  }
  if (entry && !keeps_selection) entry->SetSelected(n_bControlSelectChanger);
  UpdateGameModeTabs(true);
  int connected = 0, synced = 0;
  DuiLib::CContainerUI* bar = DeviceBar();
  for (int i = 0; bar && i < bar->GetCount(); ++i) {
    DuiLib::CDeviceOptionUI* e = DeviceEntry(i);
    if (!e || !e->IsConnected()) continue;
    ++connected;
    if (e->IsSynchroSelected()) ++synced;
  }
  if (connected >= 2) {
    SetVisibleIfAny(Find("tongbu_btn"), false);
    DebugTrace("DeviceSelectChanger(int n_nSelectItem,bool n_bControlEnble, bool n_bControlSelectChanger)");
  } else {
    HideSynchroButton();
  }
  if (synced < 2) ResetSynchroChecks();
  UpdateGameModeCards(connected);
}

void CMainWnd::SelectDeviceByIndex(int e) {
  DuiLib::CContainerUI* bar = DeviceBar();
  if (e < 0 || !bar || e >= bar->GetCount()) return;
  DuiLib::CDeviceOptionUI* entry = DeviceEntry(e);
  if (!entry) return;
  int next = -1;
  if (entry->IsConnected() && entry->IsSelected()) {
    CloseChildWindows();
    // While some device takes software game modes, the selection goes to one of those.
    const bool software = FindSoftwareModeModel();
    for (int i = 0; i < bar->GetCount(); ++i) {
      DuiLib::CDeviceOptionUI* other = DeviceEntry(i);
      if (i == e || !other || !other->IsConnected()) continue;
      if (software && !HasOnboardProfiles(ModelRowOfEntry(other))) continue;
      next = i;
      break;
    }
  }
  DeviceSelectChanger(e, false, false);
  if (next >= 0) DeviceSelectChanger(next, true, true);
}

void CMainWnd::ShowSoftwareModeDevices(bool all) {
  int total = 0, capable = 0, synced = 0;
  for (const auto& [model, e] : ConnectedModelEntries()) {
    ++total;
    if (HasOnboardProfiles(model)) {
      if (e->IsConnected()) {
        ++capable;
        if (e->IsSynchroSelected()) ++synced;
      }
      continue;
    }
    if (all) {
      // Shown again as the bar records it.
      if (e->IsConnected()) e->SetContainerVisible(true);
      continue;
    }
    if (e->IsSelected()) SelectDeviceByIndex(EntryIndex(e));
    e->SetVisible(true);
    e->SetContainerVisible(false);
  }
  if ((all ? total : capable) > 1)
    SetVisibleIfAny(Find("tongbu_btn"), true);
  else
    HideSynchroButton();
  if (all) return;
  if (capable == 0 && total > 0) ResetGameModeSlots();
  if (synced < 2) ResetSynchroChecks();
}

void CMainWnd::ShowHardwareGameModeDevices(bool only) {
  bool first = true;
  for (const auto& [model, e] : ConnectedModelEntries()) {
    if (!HasOnboardGameModes(model)) {
      e->SetContainerVisible(!only);
      continue;
    }
    if (!only) {
      if (e->IsSelected()) SelectDeviceByIndex(EntryIndex(e));
      e->SetEnabled(false);
      e->SetContainerVisible(false);
      continue;
    }
    if (first) {
      first = false;
      if (!e->IsSelected()) DeviceSelectChanger(EntryIndex(e), true, true);
      e->SetVisible(true);
      e->SetEnabled(true);
    } else {
      e->SetVisible(false);
      e->SetEnabled(false);
    }
    SetVisibleIfAny(Find("tongbu_btn"), false);
    e->SetSynchroSelected(false);
  }
}

void CMainWnd::OnDeviceSelect() {
  DuiLib::CContainerUI* bar = DeviceBar();
  for (int i = 0; bar && i < bar->GetCount(); ++i) {
    DuiLib::CDeviceOptionUI* e = DeviceEntry(i);
    if (!e || !e->IsSelected()) continue;
    m_nSelectedEntry = i;
    m_nSelectedType = e->GetDeviceType();
    m_nSelectedSubType = e->GetSubType();
    ShowEntryPage(e);
    return;
  }
}

namespace {

// Where the arrival and the removal of a model's row go, by the type of its page.
struct ModelRoute {
  uint16_t type;
  const char* added_trace;  // null: none
  void (CMainWnd::*added)(unsigned);
  const char* removed_trace;
  void (CMainWnd::*removed)(unsigned);
};
constexpr ModelRoute kModelRoutes[] = {
    {DeviceTypeKeyboard, "添加一个键盘设备", &CMainWnd::OnKeyboardModelAdded, "删除一个键盘设备",
     &CMainWnd::OnKeyboardModelRemoved},
    {DeviceTypeMouse, "添加一个鼠标设备", &CMainWnd::OnMouseModelAdded, "删除一个鼠标设备",
     &CMainWnd::OnMouseModelRemoved},
    {DeviceTypePad, nullptr, &CMainWnd::OnPadModelAdded, "删除一个鼠标垫设备", &CMainWnd::OnPadModelRemoved},
};
const ModelRoute* ModelRouteOf(uint16_t device_type) {
  for (const ModelRoute& r : kModelRoutes)
    if (r.type == PageDeviceType(device_type)) return &r;
  return nullptr;
}

}  // namespace

void CMainWnd::OnDeviceAdded(WPARAM wParam, LPARAM) {
  const size_t row = static_cast<size_t>(wParam);
  if (row >= m_DeviceList.size()) return;
  DebugTrace("device row %zu arrived", row);
  m_DevicesChanged.Set();
  const DeviceIdentity id = m_DeviceList.Row(row);
  if (row <= kLastFixedRow) {
    const FixedRow* f = FixedRowOf(id);
    if (f) {
      HidCommandChannel& ch = *m_channels[f->channel];
      // A channel already open was handled by its first arrival: nothing opens or restarts.
      if (!ch.IsOpen() && ch.OpenPath(id.path)) {
        m_ChannelRows[f->channel] = static_cast<int>(row);
        if (f->entry >= 0) {
          int first = 0, count = 0;
          const bool any = CountConnectedDevices(first, count);
          DeviceSelectChanger(f->entry, true, !any);
        }
        if (f->timer) ArmStartTimer(f->timer, kDeviceOpenedDelayMs);
      }
    }
  } else {
    const unsigned r = static_cast<unsigned>(row);
    if (const ModelRoute* route = ModelRouteOf(id.device_type)) {
      if (route->added_trace) DebugTrace("%s", route->added_trace);
      (this->*route->added)(r);
    }
    UpdateRecheckEvent().Set();
  }
  WakeMainWindow(0);
}

void CMainWnd::OnDeviceRemoved(WPARAM wParam, LPARAM) {
  const size_t row = static_cast<size_t>(wParam);
  if (row >= m_DeviceList.size()) return;
  DebugTrace("device row %zu removed", row);
  const DeviceIdentity id = m_DeviceList.Row(row);
  if (row <= kLastFixedRow) {
    const FixedRow* f = FixedRowOf(id);
    // A row that shares the channel with the one it was opened on leaves it alone.
    if (!f || m_ChannelRows[f->channel] != static_cast<int>(row)) return;
    m_ChannelRows[f->channel] = -1;
    m_channels[f->channel]->ClosePath();
    if (f->channel == kWiredMouse || f->channel == kReceiver) AbortCalibration("a mouse channel closed");
    switch (f->channel) {
      case kKeyboard:
        SelectDeviceByIndex(1);
        break;
      case kWiredMouse:
        if (!m_channels[kReceiver]->IsOpen()) SelectDeviceByIndex(0);
        break;
      case kReceiver:
        if (!m_channels[kWiredMouse]->IsOpen()) SelectDeviceByIndex(0);
        break;
      case kPad:
        SelectDeviceByIndex(2);
        break;
      case kHub:
        SelectDeviceByIndex(4);
        break;
      default:
        break;
    }
    return;
  }
  const unsigned r = static_cast<unsigned>(row);
  if (const ModelRoute* route = ModelRouteOf(id.device_type)) {
    DebugTrace("%s", route->removed_trace);
    (this->*route->removed)(r);
  }
}

int CMainWnd::FindHidInterfaceRow(int vendor_id, int product_id, int device_type, int sub_type) const {
  return ::kavulo::FindHidInterfaceRow(vendor_id, product_id, device_type, sub_type);
}

// The models' items are built with their own option row and the first of their own device-list
// rows: the models without ids (pad, T52, RLM) share their four values with the fixed rows and
// with earlier option rows, so a lookup by those values would give a fixed channel's row and
// another model's page.
int CMainWnd::FindModelInterfaceRow(size_t option_row) const {
  const DeviceOptionRow& o = DeviceOptionTable[option_row];
  return ::kavulo::FindHidInterfaceRow(o.vendor_id, o.product_id, o.device_type, o.sub_type, kLastFixedRow + 1);
}

void CMainWnd::ShowKnownDevices() {
  for (size_t i = kFirstModelOptionRow; i < DeviceOptionTable.size(); ++i) {
    const DeviceOptionRow& o = DeviceOptionTable[i];
    const int row = FindModelInterfaceRow(i);
    const int kind = PageDeviceType(o.device_type);
    if (kind == DeviceTypeKeyboard || kind == DeviceTypeMouse || kind == DeviceTypePad)
      CreateBarItem(row, o.sub_type, kind, static_cast<int>(i));
  }
}

void CMainWnd::RemoveKnownDevices() {
  // The mouse-pad model's row (5) keeps its item: it goes with the control tree.
  for (size_t i = 6; i < DeviceOptionTable.size(); ++i) {
    const DeviceOptionRow& o = DeviceOptionTable[i];
    const int row = FindModelInterfaceRow(i);
    const int kind = PageDeviceType(o.device_type);
    if (kind == DeviceTypeKeyboard)
      DestroyKeyboardBarItem(row, o.sub_type);
    else if (kind == DeviceTypeMouse)
      DestroyMouseBarItem(row, o.sub_type);
  }
}
namespace {

// The default name of each mouse key position; positions beyond have none.
constexpr const char* kMouseKeyDefaultNames[] = {
    "mouse_key_left",    "mouse_key_right",   "mouse_key_middle",   "mouse_key_forward", "mouse_key_back",
    "mouse_key_DPI_add", "mouse_key_DPI_sub", "mouse_key_DPI_loop", "Lightning_Manager", "mouse_key_M8_key"};
constexpr int kMouseKeyInfoKeys = 20;

}  // namespace

std::string CMainWnd::TranslateText(const std::string& key) {
  return TranslateThroughLabel(Find("str_test"), key.c_str());
}

const std::array<uint8_t, 512>* CMainWnd::MouseProfileKeyMap(int profile) const {
  // The window holds the key map the mouse reports for its profile 0 only.
  return profile == 0 ? &m_MouseKeyMap : nullptr;
}

void CMainWnd::RefreshKeyInfoList(int profile) {
  if (auto* list = dynamic_cast<DuiLib::CListUI*>(Find("SetKeyinfoTitle_list"))) list->RemoveAll();
  if (const std::array<uint8_t, 512>* map = MouseProfileKeyMap(profile)) {
    const auto translate = [this](const std::string& key) { return TranslateText(key); };
    for (int k = 0; k < kMouseKeyInfoKeys; ++k) {
      const auto at = static_cast<size_t>(k) * 3;
      const KeyCode code{(*map)[at], (*map)[at + 1], (*map)[at + 2]};
      if (std::optional<std::string> text = MouseKeyInfoText(code, m_MacroNames, translate))
        ShowKeyInfoTitles(k, *text);
    }
  }
  ShowMouseKeyInfo();
}

void CMainWnd::ShowKeyInfoTitles(int key, const std::string& text) {
  if (key < 0 || key >= kMouseKeyInfoKeys) return;
  DuiLib::CControlUI* button = Find(("krevoms_key_" + std::to_string(key)).c_str());
  if (!button) return;
  const std::string title =
      key < static_cast<int>(std::size(kMouseKeyDefaultNames)) ? TranslateText(kMouseKeyDefaultNames[key]) : "";
  button->SetUserToolTitle(title.c_str());
  // Macro names and key combinations are shown as they are; everything else is a language key.
  const auto at = static_cast<size_t>(key) * 3;
  const uint8_t type = m_MouseKeyMap[at];
  const bool plain = type == 112 || type == 113 || (type == 32 && m_MouseKeyMap[at + 1] && m_MouseKeyMap[at + 2]);
  const std::string tip = plain ? text : TranslateText(text);
  button->SetUserToolText(tip.c_str());
  auto* list = dynamic_cast<DuiLib::CListUI*>(Find("SetKeyinfoTitle_list"));
  if (!list) return;
  DuiLib::CContainerUI* row = KeyInfoRow(*list, key, 0xFF00AEC7);
  if (!row) return;
  row->GetItemAt(0)->SetText(title.c_str());
  row->GetItemAt(1)->SetText(tip.c_str());
  if (key <= 4 || key == 7) row->SetVisible(true);
}

void CMainWnd::ShowMouseKeyInfo() {
  DuiLib::CControlUI* logo = Find("krevoms_dkey_18");
  if (!logo) return;
  logo->SetUserToolTitle("Logo");
  std::string tip = TranslateText("Light_Set") + "\n" + TranslateText("Overall_Light_Set");
  const uint8_t mode = light_state(LightKind::Mouse).mode();
  const std::vector<std::string>& modes = m_LightNames[1];
  if (mode > 8) {
    if (mode - 9u < m_MouseCustomLightNames.size()) tip += m_MouseCustomLightNames[mode - 9u];
  } else if (mode < modes.size()) {
    tip += TranslateText(modes[mode]);
  }
  logo->SetUserToolText(tip.c_str());
}

void CMainWnd::RefreshDeviceLanguageTexts() {}
void CMainWnd::OnRootSize(const ControlEvent&) {
  // After a display change the window goes back onto its monitor at that monitor's DPI.
  if (!m_nDisplayChanged) return;
  m_nDisplayChanged = 0;
  PlaceOnMonitor();
}

void CMainWnd::OnDeviceSelectChanged(const ControlEvent&) { OnDeviceSelect(); }

void CMainWnd::OnDeviceTab(const ControlEvent& e) {
  // The route names the device page; the mouse and the pad also have a power row.
  static constexpr int kPowerPageOf[] = {0, -1, 1, -1, -1};  // by device page; -1: hidden
  const int device_page = e.arg;
  const int power_page = kPowerPageOf[static_cast<size_t>(device_page)];
  ShowPowerPage(Find("krevo_device_power_switch"), power_page);
  if (auto* pages = static_cast<DuiLib::CTabLayoutUI*>(Find("krevo_device_switch"))) pages->SelectItem(device_page);
}

void CMainWnd::OnLightingSwitch(const ControlEvent& e) {
  // The switch stands selected while the program leaves the lighting to other programs.
  auto* box = static_cast<DuiLib::COptionUI*>(e.sender->GetInterface("Option"));
  const bool take = m_nLightingControl.load() == 0;
  SetLightingControl(take ? 1 : 0);
  if (UINT owner = ProgramMessages().lighting_owner.load()) os::BroadcastRegisteredMessage(owner, 1, take ? 1 : 0);
  e.sender->SetToolTip(take ? "control_light_text" : "no_control_light_text");
  // Set quietly: after a click the state is already this one; a switch that stood against the
  // flag would otherwise report the change back here and turn the flag again without end.
  if (box) box->Selected(!take, false);
  m_services.pages->SetDevicesLightsOn(m_nLightingControl);
}

}  // namespace kavulo
