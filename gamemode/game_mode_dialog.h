#pragma once
// What the game-mode dialogs share: a system close cancels the dialog (it never ends the
// program), the zoom buttons follow the zoom state, and a DPI change is followed.
#include "platform/ui/ui.h"

namespace kavulo {

class GameModeDialog : public DuiLib::WindowImplBase {
 protected:
  DuiLib::LRESULT OnSysCommand(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                               bool& bHandled) override;
  DuiLib::LRESULT HandleCustomMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                      bool& bHandled) override;
  void OnFinalMessage(DuiLib::HWND) override {}
};

}  // namespace kavulo
