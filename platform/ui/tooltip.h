#pragma once
// The small window that shows a control's tooltip near the pointer: no frame, never activated,
// above the other windows, kept on the monitor of the pointer.
#include <memory>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window.h"

namespace DuiLib {

class CToolTipWnd : public CWindowWnd {
 public:
  CToolTipWnd();
  ~CToolTipWnd() override;

  // Shows `text` under the screen point `at` (the pointer), in `font` (unscaled) at `dpi`.
  void Show(HWND owner, const std::string& text, POINT at, const TFontInfo& font, int dpi);
  void Hide();
  bool IsShown() const;
  std::string GetText() const;
  CPaintManagerUI& GetPaintManager() { return m_pm; }

  // Where the tooltip of `size` goes for the pointer at `at`: below it, moved up above it or
  // left where it would leave `area`. Pure, for tests.
  static RECT Place(POINT at, SIZE size, const RECT& area, int gap);

 protected:
  const char* WindowClass() const override { return "ToolTipWnd"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  CPaintManagerUI m_pm;
  CLabelUI* m_pLabel = nullptr;
};

}  // namespace DuiLib
