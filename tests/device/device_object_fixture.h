#pragma once
// What the device-object tests share: a window that records the messages a device sends to
// its owner, and an owner control on a paint manager that forwards its timers to the device.
#include <memory>
#include <vector>

#include "device/usb_device.h"
#include "platform/os/window.h"
#include "platform/ui/paint_manager.h"

namespace kavulo::test {

struct OwnerMessage {
  os::UINT message;
  os::WPARAM wparam;
  os::LPARAM lparam;
  bool operator==(const OwnerMessage&) const = default;
};

class RecordingWindow {
 public:
  RecordingWindow() {
    hwnd = os::CreateWindowObject(os::CreateParams{}, [this](os::HWND h, os::UINT m, os::WPARAM w, os::LPARAM l) {
      if (m >= WM_DEVICE_PROFILE_READ && m <= WM_DEVICE_READY) {
        messages.push_back({m, w, l});
        return os::LRESULT{0};
      }
      return os::DefWindowProc(h, m, w, l);
    });
  }
  ~RecordingWindow() { os::DestroyWindow(hwnd); }
  os::HWND hwnd = nullptr;
  std::vector<OwnerMessage> messages;
};

// The device tab's part in the timer contract: its timer events go to the device.
class OwnerControl : public DuiLib::CControlUI {
 public:
  void DoEvent(DuiLib::TEventUI& event) override {
    if (event.Type == DuiLib::UIEVENT_TIMER && device) {
      device->OnOwnerTimer(static_cast<DuiLib::UINT>(event.wParam));
      return;
    }
    CControlUI::DoEvent(event);
  }
  CZolvarisUSBDevice* device = nullptr;
};

// A paint manager without a window holding one owner control; tests fire the timers by hand.
struct OwnerHost {
  OwnerHost() {
    root = new DuiLib::CHorizontalLayoutUI;
    owner = new OwnerControl;
    root->Add(owner);
    pm.AttachDialog(root);
  }
  bool Armed(DuiLib::UINT id) { return pm.HasTimer(owner, id); }
  DuiLib::CPaintManagerUI pm;
  DuiLib::CHorizontalLayoutUI* root = nullptr;
  OwnerControl* owner = nullptr;
};

}  // namespace kavulo::test
