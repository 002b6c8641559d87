#pragma once
// The program's modal message box: a title, a message and one or two buttons; the result says
// which button closed it. Every window shows its questions and errors through ShowMessageBox.
#include "platform/ui/ui.h"

namespace kavulo {

class CMsgWnd : public DuiLib::WindowImplBase {
 public:
  CMsgWnd() = default;

  // Nothing for an empty text (the layout's own title stays).
  void SetTitle(const DuiLib::CDuiString& text);
  // Nothing for an empty text; with `is_language_key` the text is a key of the language files.
  void SetMessageText(const DuiLib::CDuiString& text, bool is_language_key);
  // 48, 72, 96, 120, 144, 168 or 192; any other value gives 96 (traced). Every window follows.
  void SetDpi(int dpi);
  int GetDpi() const { return m_nDpi; }
  // 0: only the confirm button; 1: confirm and cancel; any other value keeps the layout's.
  void SetButtonMode(int mode);

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  const char* WindowClass() const override { return "MsgWnd"; }
  DuiLib::CDuiString SkinFileName() override { return "XML_MSG"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  // The box deletes itself once its window is gone.
  void OnFinalMessage(DuiLib::HWND hWnd) override;
  DuiLib::LRESULT HandleCustomMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                      bool& bHandled) override;

 private:
  ~CMsgWnd() override = default;

  DuiLib::CControlUI* m_pCloseBtn = nullptr;
  int m_nDpi = 96;
};

// The DPI a dialog takes: 48, 72, 96, 120, 144, 168 or 192 as given; any other value is traced
// with the dialog's tag ("MSG_WND DPI SET ERROR") and gives 96.
int DialogDpi(int dpi, const char* error_trace);

// Shows the box modally over `owner` and returns 1 when "confirm_btn" closed it, 0 for
// "cancel_btn", the close button, Escape, or a box that could not be shown.
int ShowMessageBox(DuiLib::HWND owner, const DuiLib::CDuiString& title, const DuiLib::CDuiString& text, int dpi,
                   bool text_is_language_key, int button_mode);

}  // namespace kavulo
