#include "app/device_option.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/device_key_button.h"
#include "platform/core/trace.h"
#include "platform/ui/builder.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {

namespace {

bool Is(const char* name, const char* expected) { return name && std::strcmp(name, expected) == 0; }

// The icon prefix of a device type; null keeps the icons as they are.
const char* IconPrefix(int type, int sub_type) {
  switch (type) {
    case kavulo::DeviceTypeKeyboard:
      return "kb";
    case kavulo::DeviceTypeMouse:
      return "ms";
    case kavulo::DeviceTypePad:
      return sub_type == kavulo::kSubTypeCommand   ? "hard_mp"
             : sub_type == kavulo::kSubTypeSoftPad ? "soft_mp"
                                                   : nullptr;
    case kavulo::DeviceTypeHeadset:
      return "hd";
    case kavulo::DeviceTypeHub:
      return "hub";
    default:
      return "unknow";
  }
}

}  // namespace

// ---- CDeviceOptionUI ----

CDeviceOptionUI::CDeviceOptionUI() {
  icons_ = {"common/device_ico/unknow_device_synchro_selected.png",
            "common/device_ico/unknow_device_synchro_normal.png", "common/device_ico/unknow_device_selected.png",
            "common/device_ico/unknow_device_normal.png"};
}

CDeviceOptionUI::~CDeviceOptionUI() {
  // The device outlives no entry in the tree, but a dangling owner link must never fire a timer.
  if (device_ && device_->GetOwnerControl() == this) device_->SetOwnerControl(nullptr);
}

const char* CDeviceOptionUI::GetClass() const { return "DeviceOption"; }

void* CDeviceOptionUI::GetInterface(const char* pstrName) {
  if (Is(pstrName, "DeviceOption")) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

bool CDeviceOptionUI::Activate() {
  if (!CHorizontalLayoutUI::Activate()) return false;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
  return true;
}

void CDeviceOptionUI::SetVisible(bool bVisible) {
  connected_ = bVisible;
  CHorizontalLayoutUI::SetVisible(bVisible);
}

void CDeviceOptionUI::SetContainerVisible(bool visible) { CHorizontalLayoutUI::SetVisible(visible); }

void CDeviceOptionUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER) OnTimer(static_cast<UINT>(event.wParam));
  // A press on the name or the entry's margin (the option answers its own) selects the entry,
  // as a press on the icon does, when it is released over the entry.
  if (event.Type == UIEVENT_BUTTONDOWN || event.Type == UIEVENT_DBLCLICK) {
    name_pressed_ = IsEnabled() && PtInRect(m_rcItem, event.ptMouse);
    if (name_pressed_) return;
  } else if (event.Type == UIEVENT_BUTTONUP && name_pressed_) {
    name_pressed_ = false;
    COptionUI* option = SelectOption();
    if (option && option->IsVisible() && option->IsEnabled() && PtInRect(m_rcItem, event.ptMouse)) option->Activate();
    return;
  }
  CHorizontalLayoutUI::DoEvent(event);
}

void CDeviceOptionUI::OnTimer(UINT id) {
  if (!device_) {
    if (m_pManager) m_pManager->KillTimer(this, id);
    return;
  }
  // The page's light buttons repaint themselves when their colour changes; the whole panel is
  // not repainted with every frame.
  device_->OnOwnerTimer(id);
}

void CDeviceOptionUI::StartDeviceTimer() {
  if (device_) device_->MarkStartPending();
  if (m_pManager) m_pManager->SetTimer(this, kavulo::TIMER_OPTION_START, kavulo::kOptionStartDelayMs);
}

COptionUI* CDeviceOptionUI::SelectOption() {
  if (!select_option_ && m_pManager)
    if (CControlUI* c = m_pManager->FindSubControlByName(this, "device_select"))
      select_option_ = static_cast<COptionUI*>(c->GetInterface("Option"));
  return select_option_;
}

COptionUI* CDeviceOptionUI::SynchroOption() {
  if (!synchro_option_ && m_pManager)
    if (CControlUI* c = m_pManager->FindSubControlByName(this, "synchro_device_select"))
      synchro_option_ = static_cast<COptionUI*>(c->GetInterface("Option"));
  return synchro_option_;
}

CLabelUI* CDeviceOptionUI::NameLabel() {
  if (!name_label_ && m_pManager)
    if (CControlUI* c = m_pManager->FindSubControlByName(this, "device_select_name"))
      name_label_ = static_cast<CLabelUI*>(c->GetInterface("Label"));
  return name_label_;
}

void CDeviceOptionUI::ApplyIcons(bool synchro) {
  COptionUI* option = SelectOption();
  if (!option) return;
  const std::string& normal = icons_[synchro ? kSynchroNormal : kNormal];
  option->SetNormalImage(normal.c_str());
  option->SetDisabledImage(normal.c_str());
  option->SetSelectedImage(icons_[synchro ? kSynchroSelected : kSelected].c_str());
}

void CDeviceOptionUI::SetDeviceType(int type, int sub_type) {
  device_type_ = type;
  sub_type_ = sub_type;
  const char* prefix = IconPrefix(type, sub_type);
  if (!prefix) return;
  const std::string base = std::string("common/device_ico/") + prefix;
  icons_ = {base + "_device_synchro_selected.png", base + "_device_synchro_normal.png", base + "_device_selected.png",
            base + "_device_normal.png"};
  tooltip_ = std::string(prefix) + "_device_name_text";
  if (COptionUI* option = SelectOption()) {
    option->SetNormalImage(icons_[kNormal].c_str());
    option->SetSelectedImage(icons_[kSelected].c_str());
    option->SetDisabledImage(icons_[kNormal].c_str());
    option->SetToolTip(tooltip_.c_str());
  }
}

void CDeviceOptionUI::SetSynchroIcons(bool show) {
  COptionUI* synchro = SynchroOption();
  if (synchro) synchro->SetVisible(show);
  ApplyIcons(synchro && synchro->IsSelected());
}

void CDeviceOptionUI::SetSynchroSelected(bool on) {
  if (COptionUI* synchro = SynchroOption()) synchro->Selected(on, true);
  ApplyIcons(on);
}

bool CDeviceOptionUI::IsSynchroSelected() {
  COptionUI* synchro = SynchroOption();
  return synchro && synchro->IsSelected();
}

void CDeviceOptionUI::SetSelected(bool selected) {
  if (COptionUI* option = SelectOption()) option->Selected(selected, true);
}

bool CDeviceOptionUI::IsSelected() {
  COptionUI* option = SelectOption();
  return option && option->IsSelected();
}

void CDeviceOptionUI::SetEnabled(bool bEnable) {
  if (COptionUI* option = SelectOption()) option->SetEnabled(bEnable);
}

void CDeviceOptionUI::SetGroup(const char* name) {
  if (COptionUI* option = SelectOption()) option->SetGroup(name);
}

void CDeviceOptionUI::BindTab(const char* tab_layout, int page) {
  COptionUI* option = SelectOption();
  if (!option) return;
  option->BindTabLayoutName(tab_layout);
  option->BindTabIndex(page);
}

int CDeviceOptionUI::GetBoundTabIndex() {
  COptionUI* option = SelectOption();
  return option ? option->GetBindTabIndex() : -1;
}

std::string CDeviceOptionUI::GetBoundTabName() {
  COptionUI* option = SelectOption();
  return option ? option->GetBindTabLayoutName().str() : std::string();
}

void CDeviceOptionUI::SetPageName(const char* name, int index) {
  if (!name) return;
  page_name_ = name;
  if (index >= 0) page_index_ = index;
}

void CDeviceOptionUI::SetDeviceName(const char* text) {
  if (CLabelUI* label = NameLabel()) label->SetText(text ? text : "");
}

void CDeviceOptionUI::SetDevice(kavulo::CZolvarisUSBDevice* device) {
  device_ = device;
  if (device) device->SetOwnerControl(this);
}

// ---- CMpDevicePowerUI ----

const char* CMpDevicePowerUI::GetClass() const { return "MpDevicePower"; }

void* CMpDevicePowerUI::GetInterface(const char* pstrName) {
  if (Is(pstrName, "MpDevicePower")) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

bool CMpDevicePowerUI::Activate() {
  if (!CHorizontalLayoutUI::Activate()) return false;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
  return true;
}

void CMpDevicePowerUI::DoEvent(TEventUI& event) { CHorizontalLayoutUI::DoEvent(event); }

void CMpDevicePowerUI::ShowPowerLayout(bool show) {
  if (!m_pManager) return;
  if (CControlUI* layout = m_pManager->FindSubControlByName(this, "device_power_Layout")) layout->SetVisible(show);
}

void CMpDevicePowerUI::SetKind(int kind, int value) {
  kind_ = kind;
  value_kind_ = value;
}

bool CMpDevicePowerUI::FindParts() {
  if (phone_) return true;
  if (!m_pManager) return false;
  auto find = [this](const char* name) { return m_pManager->FindSubControlByName(this, name); };
  CControlUI* value = find("device_power_value");
  if (!value) return false;
  CControlUI* logo = find("device_wuxian_logo");
  if (!logo) return false;
  CControlUI* progress = find("device_Power_progress");
  if (!progress || !progress->GetInterface("Progress")) return false;
  CControlUI* status = find("device_power_status");
  if (!status) return false;
  CControlUI* phone = find("device_phone_type");
  if (!phone) return false;
  value_ = static_cast<CLabelUI*>(value->GetInterface("Label"));
  if (!value_) return false;
  wireless_logo_ = logo;
  progress_ = static_cast<CProgressUI*>(progress->GetInterface("Progress"));
  status_ = status;
  phone_ = phone;
  return true;
}

void CMpDevicePowerUI::SetPowerStatus(const uint8_t* bytes, unsigned length) {
  kavulo::PowerStatus status;
  if (bytes) std::memcpy(status.bytes.data(), bytes, std::min<size_t>(length, status.bytes.size()));
  SetPowerStatus(status);
}

void CMpDevicePowerUI::SetPowerStatus(const kavulo::PowerStatus& status) {
  if (!FindParts()) return;
  const uint8_t percent = status.battery_percent();
  progress_->SetValue(100 - percent);
  char text[16];
  std::snprintf(text, sizeof text, "%d%s", percent, "%");
  value_->SetText(text);
  const bool wireless = status.wireless() != 0;
  if (kind_ == kavulo::DeviceTypeMouse) wireless_logo_->SetVisible(wireless);
  switch (status.power_state()) {
    case kavulo::PowerStatus::kCable:
      progress_->SetVisible(true);
      status_->SetBkImage("file='power/powered.png'");
      break;
    case kavulo::PowerStatus::kCharging:
      progress_->SetVisible(!wireless);
      status_->SetBkImage(wireless ? "file='power/wuxian_powering.png'" : "file='power/powering.png'");
      break;
    case kavulo::PowerStatus::kBattery:
      progress_->SetVisible(true);
      status_->SetBkImage("file='power/power.png'");
      break;
    default:
      break;
  }
  if (kind_ != kavulo::DeviceTypePad) return;
  const uint8_t phone_type = status.phone_on_pad();
  const char* phone = phone_type == kavulo::PowerStatus::kIphone       ? "Phone_type_iphone"
                      : phone_type == kavulo::PowerStatus::kSamsung    ? "Phone_type_samsung"
                      : phone_type == kavulo::PowerStatus::kOtherPhone ? "Phone_type_other"
                                                                       : "Phone_type_no_device";
  phone_->SetToolTip(phone);
  phone_->SetBkImage((std::string("file='power/") + phone + ".png'").c_str());
}

CControlUI* CreateDeviceOptionUI() { return new CDeviceOptionUI(); }
CControlUI* CreateMpDevicePowerUI() { return new CMpDevicePowerUI(); }

void RegisterDeviceBarControls() {
  CControlFactory* factory = CControlFactory::GetInstance();
  factory->RegistControl("DeviceOption", &CreateDeviceOptionUI);
  factory->RegistControl("MpDevicePower", &CreateMpDevicePowerUI);
}

}  // namespace DuiLib
