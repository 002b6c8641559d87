#pragma once
// The program's own open-file dialog, on screen: a folder path to type, the folder's subfolders
// and the files the chosen filter takes, up, the filter, Open and Cancel. It answers the platform's
// open-file request, so every caller of os::GetOpenFileName gets it once it is installed.
#include <optional>
#include <string>
#include <vector>

#include "platform/os/file_dialog.h"
#include "platform/ui/ui.h"

namespace kavulo {

class COpenFileWnd : public DuiLib::WindowImplBase {
 public:
  explicit COpenFileWnd(os::OpenFileRequest request);
  // After a modal result of 1: the full path of the file the user picked.
  const std::string& chosen() const { return m_sChosen; }
  const std::string& folder() const { return m_sFolder; }

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  const char* WindowClass() const override { return "OpenFileWnd"; }
  DuiLib::CDuiString SkinFileName() override { return "openfile.xml"; }
  void OnFinalMessage(DuiLib::HWND) override {}
  DuiLib::LRESULT OnSysCommand(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                               bool& bHandled) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnWindowInit(DuiLib::TNotifyUI& msg);
  void OnReturn(DuiLib::TNotifyUI& msg);
  void OnItemSelect(DuiLib::TNotifyUI& msg);
  void OnItemActivate(DuiLib::TNotifyUI& msg);
  void OnIgnored(DuiLib::TNotifyUI&) {}

 private:
  // A typed or picked path: a folder is entered, a file is picked when the flags take it.
  void Open(const std::string& typed);
  bool Enter(const std::string& folder);
  void ShowError(const char* key);
  void SelectTypedPath();
  const os::FileFilter* Filter() const;

  os::OpenFileRequest m_Request;
  std::string m_sFolder;
  std::string m_sChosen;
  std::vector<os::FolderEntry> m_Entries;
};

// Shows the dialog modally over the request's owner; the picked file's full path, or nullopt.
std::optional<std::string> ShowOpenFileWindow(const os::OpenFileRequest& request);
// Makes the on-screen dialog the answerer of every open-file request of this process.
void InstallOpenFileWindow();

}  // namespace kavulo
