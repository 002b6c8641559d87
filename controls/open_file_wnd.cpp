#include "controls/open_file_wnd.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 600, kHeight = 460, kRowHeight = 28;
constexpr const char* kRowPrefix = "file_row_";

// An empty initial folder opens where the user last picked a file, as the system's dialog does.
std::mutex g_last_mu;
std::string g_last_folder;

template <typename T>
T* As(CControlUI* c, const char* iface) {
  return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
}

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

// "~" and "~/..." name the home folder; anything else is a path as it stands, never a command.
std::string ExpandHome(const std::string& typed) {
  if (typed == "~") return Home();
  if (typed.rfind("~/", 0) == 0) return Home() + typed.substr(1);
  return typed;
}

std::string StartFolder(const std::string& requested) {
  std::error_code ec;
  if (!requested.empty() && fs::is_directory(requested, ec)) return requested;
  {
    std::lock_guard lock(g_last_mu);
    if (!g_last_folder.empty() && fs::is_directory(g_last_folder, ec)) return g_last_folder;
  }
  return Home();
}

}  // namespace

DUI_BEGIN_MESSAGE_MAP(COpenFileWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, OnWindowInit)
DUI_ON_MSGTYPE(DUI_MSGTYPE_RETURN, OnReturn)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, OnItemSelect)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMACTIVATE, OnItemActivate)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_TEXTCHANGED, OnIgnored)
DUI_END_MESSAGE_MAP()

COpenFileWnd::COpenFileWnd(os::OpenFileRequest request) : m_Request(std::move(request)) {
  if (m_Request.filters.empty()) m_Request.filters.push_back({"file_dialog_all_files", {"*"}, false});
  if (m_Request.filter_index < 1 || m_Request.filter_index > static_cast<int>(m_Request.filters.size()))
    m_Request.filter_index = 1;
}

const os::FileFilter* COpenFileWnd::Filter() const { return &m_Request.filters[m_Request.filter_index - 1]; }

LRESULT COpenFileWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // A system close cancels the dialog; it never ends the program.
  if ((wParam & 0xFFF0) == os::SC_CLOSE) {
    bHandled = true;
    Close(0);
    return 0;
  }
  return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

void COpenFileWnd::OnWindowInit(TNotifyUI&) {
  if (CControlUI* title = m_pm.FindControl("title_text")) {
    title->SetResourceText(m_Request.title.empty());
    title->SetText(m_Request.title.empty() ? "file_dialog_title" : m_Request.title.c_str());
  }
  if (auto* combo = As<CComboUI>(m_pm.FindControl("file_filter_combo"), "Combo")) {
    combo->RemoveAll();
    for (const os::FileFilter& f : m_Request.filters) {
      auto* item = new CListLabelElementUI;
      // A description that is a text key shows in the window's language.
      item->SetResourceText(true);
      item->SetText(f.description.c_str());
      item->SetFixedHeight(kRowHeight);
      combo->Add(item);
    }
    combo->SelectItem(m_Request.filter_index - 1, false);
  }
  if (!Enter(StartFolder(m_Request.initial_folder))) Enter(Home());
  if (!m_Request.initial_name.empty())
    if (CControlUI* edit = m_pm.FindControl("file_path_edit"))
      edit->SetText((fs::path(m_sFolder) / m_Request.initial_name).string().c_str());
}

bool COpenFileWnd::Enter(const std::string& folder) {
  std::error_code ec;
  std::string target = fs::path(folder).lexically_normal().string();
  if (target.size() > 1 && target.back() == '/') target.pop_back();
  std::vector<os::FolderEntry> entries;
  if (!os::ListFolder(target, *Filter(), &entries)) {
    ShowError("file_dialog_unreadable");
    return false;
  }
  m_sFolder = target;
  m_Entries = std::move(entries);
  ShowError(nullptr);
  if (CControlUI* edit = m_pm.FindControl("file_path_edit")) edit->SetText(m_sFolder.c_str());
  SelectTypedPath();
  if (CControlUI* up = m_pm.FindControl("file_up_btn")) up->SetEnabled(m_sFolder != "/");
  if (auto* list = As<CListUI>(m_pm.FindControl("file_list"), "List")) {
    list->RemoveAll();
    for (size_t i = 0; i < m_Entries.size(); ++i) {
      auto* row = new CListLabelElementUI;
      row->SetName((kRowPrefix + std::to_string(i)).c_str());
      // A name is shown as it is, never looked up as a text key.
      row->SetText((m_Entries[i].folder ? m_Entries[i].name + "/" : m_Entries[i].name).c_str());
      row->SetFixedHeight(kRowHeight);
      row->SetAttribute("endellipsis", "true");
      list->Add(row);
    }
  }
  return true;
}

void COpenFileWnd::SelectTypedPath() {
  // Typing replaces the whole path, as in an address bar; a click into it keeps it to append to.
  if (auto* edit = As<CEditUI>(m_pm.FindControl("file_path_edit"), "Edit")) {
    edit->SetFocus();
    edit->SetSelAll();
  }
}

void COpenFileWnd::ShowError(const char* key) {
  if (CControlUI* label = m_pm.FindControl("file_error_label")) {
    label->SetText(key ? key : "");
    label->SetVisible(key != nullptr);
  }
}

void COpenFileWnd::Open(const std::string& typed) {
  if (typed.empty()) return;
  fs::path target(ExpandHome(typed));
  if (target.is_relative()) target = fs::path(m_sFolder) / target;
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    Enter(target.string());
    return;
  }
  std::string path;
  switch (os::CheckOpenFileAnswer(m_Request, target.string(), &path)) {
    case os::OpenFileCheck::kTaken: {
      m_sChosen = path;
      std::lock_guard lock(g_last_mu);
      g_last_folder = fs::path(path).parent_path().string();
      Close(1);
      return;
    }
    case os::OpenFileCheck::kNoFolder:
      ShowError("file_dialog_no_folder");
      break;
    case os::OpenFileCheck::kNoProgram:
      ShowError("file_dialog_no_program");
      break;
    case os::OpenFileCheck::kNoFile:
    case os::OpenFileCheck::kEmpty:
      ShowError("file_dialog_no_file");
      break;
  }
  if (CControlUI* edit = m_pm.FindControl("file_path_edit")) edit->SetText(target.string().c_str());
  SelectTypedPath();
}

void COpenFileWnd::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const CDuiString sender = msg.pSender->GetName();
  const char* name = sender.GetData();
  if (strcasecmp(name, "closebtn") == 0 || strcasecmp(name, "file_cancel_btn") == 0) {
    Close(0);
  } else if (strcasecmp(name, "file_up_btn") == 0) {
    Enter(fs::path(m_sFolder).parent_path().string());
  } else if (strcasecmp(name, "file_open_btn") == 0) {
    CControlUI* edit = m_pm.FindControl("file_path_edit");
    Open(edit ? edit->GetText().str() : std::string());
  }
}

void COpenFileWnd::OnReturn(TNotifyUI& msg) {
  if (msg.pSender && strcasecmp(msg.pSender->GetName().GetData(), "file_path_edit") == 0)
    Open(msg.pSender->GetText().str());
}

void COpenFileWnd::OnItemSelect(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const CDuiString sender = msg.pSender->GetName();
  if (strcasecmp(sender.GetData(), "file_filter_combo") == 0) {
    const int sel = As<CComboUI>(msg.pSender, "Combo") ? As<CComboUI>(msg.pSender, "Combo")->GetCurSel() : -1;
    if (sel < 0 || sel >= static_cast<int>(m_Request.filters.size())) return;
    m_Request.filter_index = sel + 1;
    Enter(m_sFolder);
  } else if (strcasecmp(sender.GetData(), "file_list") == 0) {
    // A picked file shows its whole path, so that Open or Enter takes it.
    auto* list = As<CListUI>(msg.pSender, "List");
    const int sel = list ? list->GetCurSel() : -1;
    if (sel < 0 || sel >= static_cast<int>(m_Entries.size())) return;
    const fs::path picked = fs::path(m_sFolder) / m_Entries[sel].name;
    ShowError(nullptr);
    if (CControlUI* edit = m_pm.FindControl("file_path_edit")) edit->SetText(picked.string().c_str());
  }
}

void COpenFileWnd::OnItemActivate(TNotifyUI& msg) {
  auto* row = msg.pSender ? As<CListLabelElementUI>(msg.pSender, "ListLabelElement") : nullptr;
  if (!row) return;
  const int i = row->GetIndex();
  if (i < 0 || i >= static_cast<int>(m_Entries.size())) return;
  const std::string picked = (fs::path(m_sFolder) / m_Entries[i].name).string();
  if (m_Entries[i].folder)
    Enter(picked);
  else
    Open(picked);
}

std::optional<std::string> ShowOpenFileWindow(const os::OpenFileRequest& request) {
  COpenFileWnd dialog(request);
  if (!dialog.Create(request.owner, "OpenFileWnd", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, kWidth, kHeight)) {
    DebugTrace("open-file dialog could not be shown");
    return std::nullopt;
  }
  dialog.CenterWindow();
  if (dialog.ShowModal() != 1) return std::nullopt;
  return dialog.chosen();
}

void InstallOpenFileWindow() { os::SetOpenFileAnswerer(ShowOpenFileWindow); }

}  // namespace kavulo
