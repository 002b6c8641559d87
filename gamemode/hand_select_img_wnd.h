#pragma once
// The picture preview: the chosen picture in a pannable control; OK hands back the whole
// picture's path (nothing is cropped).
#include <string>

#include "gamemode/game_mode_dialog.h"
#include "platform/ui/ui.h"

namespace kavulo {

class CHandSelectImgWnd : public GameModeDialog {
 public:
  // 48, 72, 96, 120, 144, 168 or 192; any other DPI gives 96.
  void SetImage(const std::string& path, int dpi);
  std::string GetImagePath() const { return m_sPath; }
  int GetDpi() const { return m_nDpi; }

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  const char* WindowClass() const override { return "HandSelectImgWnd"; }
  DuiLib::CDuiString SkinFileName() override { return "HandSelectImgWnd.xml"; }
  DuiLib::CControlUI* CreateControl(const char* pstrClass) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnWindowInit(DuiLib::TNotifyUI& msg);
  void OnIgnored(DuiLib::TNotifyUI&) {}

 private:
  std::string m_sPath;
  int m_nDpi = 96;
};

}  // namespace kavulo
