#pragma once
// The modal dialog in which a game mode is created or edited: name, picture, linked program and
// its place (a hardware slot or a software entry). It works on a copy of the list, writes only
// the entry's profile document and hands the placed list back.
#include <json/value.h>

#include <string>
#include <vector>

#include "gamemode/game_mode_dialog.h"
#include "platform/core/clock.h"
#include "platform/ui/ui.h"

namespace kavulo {

inline constexpr const char* kNoGameImage = "gamemode/no_image.png";

// The stem of a new game mode: the local time to the millisecond, moved on one millisecond at a
// time while `taken` says a stem is in use.
std::string NewGameModeStem(LocalTime now, const std::function<bool(const std::string&)>& taken);

class CGMEditWnd : public GameModeDialog {
 public:
  // Where the entry's placement went: applied again by the caller to the list as stored.
  struct Placement {
    Json::Value entry;
    int index = -1;  // the edited entry, -1 for a new one
    bool hardware = false;
    int picked_row = -1;
    bool library = false;  // a game-library entry: replaced or appended, no slots
  };
  // Puts the placed entry into `list`; false for an edit of an entry the list does not hold.
  static bool ApplyPlacement(Json::Value& list, const Placement& placement);

  // Before Create: the folders the profile documents are read from and written to.
  void SetFolders(std::string user_folder, std::string default_folder);
  void LoadGameMode(int edit, int index, const Json::Value& list, int ui_dpi, bool software_allowed, bool slot_devices,
                    bool library);
  // The assignment presentation: which connected devices keep several slots and which one.
  void ShowAssignedDevices(const std::vector<std::string>& several, const std::vector<std::string>& one,
                           bool show_several, bool show_one);
  void ShowHardwareAssignment();
  // After a modal result of 1.
  const Json::Value& GetResult() const { return m_List; }
  const Placement& GetPlacement() const { return m_Placement; }
  const std::string& GetEntryText() const { return m_sEntryText; }
  const std::string& GetListText() const { return m_sListText; }
  int GetDpi() const { return m_nDpi; }

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  const char* WindowClass() const override { return "GMEditWnd"; }
  DuiLib::CDuiString SkinFileName() override { return "gmedit.xml"; }
  void InitWindow() override;
  DuiLib::CControlUI* CreateControl(const char* pstrClass) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  void OnCheckClick(DuiLib::TNotifyUI& msg);
  void OnTextChanged(DuiLib::TNotifyUI& msg);
  void OnHandDelete(DuiLib::TNotifyUI& msg);
  void OnWindowInit(DuiLib::TNotifyUI& msg);
  void OnIgnored(DuiLib::TNotifyUI&) {}

 private:
  int SaveGameMode();
  void WriteGameModeProfile(const Json::Value& entry, bool edit);
  void ChoosePicture();
  void SetPicture(const std::string& path);
  void ChooseProgram();
  void UnlinkProgram();
  void FillHardwareSlotLists();
  void SizeWindow(int cx, int cy);
  void SetDpi(int dpi);
  int FirstCheckedRow() const;
  std::string Translate(const char* key);
  DuiLib::CControlUI* Find(const char* name) { return m_pm.FindControl(name); }

  std::string m_sName;
  std::string m_sPicture = kNoGameImage;
  std::string m_sAppPath, m_sAppName;
  int m_nAppLink = 0;
  int m_nPositionAtLoad = 0, m_nPosition = 0;
  int m_nRed = 0, m_nGreen = 153, m_nBlue = 255;
  int m_nHardwareCount = 0;
  std::vector<std::string> m_OtherNames;
  Json::Value m_Entry{Json::objectValue};
  Json::Value m_List;
  int m_nIndex = 0;
  int m_nEdit = 0;
  int m_nDpi = 96;
  bool m_bSoftwareAllowed = true, m_bSlotDevices = false, m_bLibrary = false;
  std::string m_sUserFolder, m_sDefaultFolder;
  std::string m_sEntryText, m_sListText;
  Placement m_Placement;
};

}  // namespace kavulo
