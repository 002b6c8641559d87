#pragma once
// The small modal window in which the user picks the LED colour of one DPI stage: each of its
// colour options stands for one colour number of the mouse and shows that colour.
#include <array>
#include <cstdint>

#include "platform/ui/ui.h"

namespace kavulo {

class CDpiColorSetWnd : public DuiLib::WindowImplBase {
 public:
  CDpiColorSetWnd() = default;

  // 48, 72, 96, 120, 144, 168 or 192; any other value gives 96 (traced).
  void SetDpi(int dpi);
  int GetDpi() const { return m_nDpi; }
  // The option last changed and its colour (0xAARRGGBB); option 0 and opaque red until then.
  int GetSelectedIndex() const { return m_nSelectedIndex; }
  uint32_t GetSelectedColor() const { return m_dwSelectedColor; }

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  const char* WindowClass() const override { return "DpiColorSetWnd"; }
  void OnFinalMessage(DuiLib::HWND) override {}
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  DuiLib::CDuiString SkinFileName() override { return "DpiColorSetWnd.xml"; }
  DuiLib::LRESULT OnSysCommand(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                               bool& bHandled) override;
  DuiLib::LRESULT HandleCustomMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                      bool& bHandled) override;
  virtual void OnSelectChanged(DuiLib::TNotifyUI& msg);
  // The other notifications of the window do nothing.
  void OnIgnored(DuiLib::TNotifyUI&) {}

 private:
  enum Button { kClose, kMax, kRestore, kMin, kMenu, kLater, kButtonCount };
  std::array<DuiLib::CControlUI*, kButtonCount> m_buttons{};
  int m_nDpi = 96;
  int m_nSelectedIndex = 0;
  uint32_t m_dwSelectedColor = 0xFFFF0000;
};

}  // namespace kavulo
