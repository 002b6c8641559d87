#pragma once
// The device bar's entry of one model and the model's power row. The entry also keeps time for
// its device object: its control timers drive the device's start, light frames and polls.
#include <array>
#include <cstdint>
#include <string>

#include "device/usb_device.h"
#include "platform/ui/container.h"
#include "platform/ui/controls.h"

namespace DuiLib {

class CDeviceOptionUI : public CHorizontalLayoutUI {
 public:
  CDeviceOptionUI();
  ~CDeviceOptionUI() override;

  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  // Sends "selectchanged" from the entry itself once the base activation succeeded.
  bool Activate() override;
  // Stores the connected flag, then shows or hides the entry.
  void SetVisible(bool bVisible = true) override;
  void DoEvent(TEventUI& event) override;
  // Enables or disables the entry's option.
  void SetEnabled(bool bEnable = true) override;

  void SetDeviceType(int type, int sub_type);
  int GetDeviceType() const { return device_type_; }
  int GetSubType() const { return sub_type_; }
  void SetSynchroIcons(bool show);
  void SetSynchroSelected(bool on);
  bool IsSynchroSelected();
  void SetSelected(bool selected);
  bool IsSelected();
  void SetGroup(const char* name);
  void BindTab(const char* tab_layout, int page);
  int GetBoundTabIndex();
  // Empty when the entry has no option.
  std::string GetBoundTabName();
  // The power-row container and the row's position in it; a null name or a negative index
  // leaves that part as it was.
  void SetPageName(const char* name, int index);
  const std::string& GetPageName() const { return page_name_; }
  int GetPageIndex() const { return page_index_; }
  void SetDeviceName(const char* text);
  // Makes this entry the device's owner control (its timers go to the device).
  void SetDevice(kavulo::CZolvarisUSBDevice* device);
  kavulo::CZolvarisUSBDevice* GetDevice() const { return device_; }
  void SetContainerVisible(bool visible);
  bool IsConnected() const { return connected_; }
  // The device starts 500 ms later.
  void StartDeviceTimer();
  void OnTimer(UINT id);

 private:
  enum Icon { kSynchroSelected, kSynchroNormal, kSelected, kNormal };
  COptionUI* SelectOption();
  COptionUI* SynchroOption();
  CLabelUI* NameLabel();
  void ApplyIcons(bool synchro);

  kavulo::CZolvarisUSBDevice* device_ = nullptr;
  COptionUI* synchro_option_ = nullptr;
  COptionUI* select_option_ = nullptr;
  CLabelUI* name_label_ = nullptr;
  int device_type_ = 0;
  int sub_type_ = 0;
  std::array<std::string, 4> icons_;
  std::string tooltip_;
  std::string page_name_;
  int page_index_ = -1;
  bool connected_ = true;
  bool name_pressed_ = false;
};

class CMpDevicePowerUI : public CHorizontalLayoutUI, public kavulo::IDevicePowerIndicator {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  bool Activate() override;
  void DoEvent(TEventUI& event) override;

  void ShowPowerLayout(bool show) override;
  // Whether the row has a power reading to show (a device without one leaves it empty).
  bool IsPowerLayoutShown();
  void SetKind(int kind, int value);
  int GetKind() const { return kind_; }
  // Shows a power record; what the record lacks reads as 0.
  void SetPowerStatus(const uint8_t* bytes, unsigned length);
  void SetPowerStatus(const kavulo::PowerStatus& status) override;

 private:
  bool FindParts();
  CLabelUI* value_ = nullptr;
  CControlUI* wireless_logo_ = nullptr;
  CProgressUI* progress_ = nullptr;
  CControlUI* status_ = nullptr;
  CControlUI* phone_ = nullptr;
  int kind_ = 0;
  int value_kind_ = 0;
};

CControlUI* CreateDeviceOptionUI();
CControlUI* CreateMpDevicePowerUI();
// Registers the device bar's entry and power row with the control factory, beside the
// program's other custom controls. Registering again does no harm.
void RegisterDeviceBarControls();

}  // namespace DuiLib
