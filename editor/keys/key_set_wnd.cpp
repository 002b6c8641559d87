#include "editor/keys/key_set_wnd.h"

#include "app/msg_wnd.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/page_controls.h"
#include "device/text_convert.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;

namespace {

constexpr const char* kListNames[] = {"KeyValueList", "KeyValueList1", "KeyValueList2"};
constexpr char kValueOptionPrefix[] = "media_select_";

}  // namespace

DUI_BEGIN_MESSAGE_MAP(CKeySetWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, OnWindowInit)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

CKeySetWnd::CKeySetWnd(int key, std::string profile_path, int list)
    : m_nKey(key),
      m_sProfilePath(std::move(profile_path)),
      m_pListName(kListNames[list >= 0 && list <= 2 ? list : 0]) {}

void CKeySetWnd::SetDpi(int dpi) {
  if (dpi == m_nDpi) return;
  m_nDpi = DialogDpi(dpi, "PALLET_WND DPI SET ERROR");
  m_pm.SetDPI(m_nDpi);
}

int CKeySetWnd::KeySlot() const {
  const int slot = m_nKey - kFirstKey;
  return slot >= 0 && slot < static_cast<int>(m_Values.size()) ? slot : -1;
}

void CKeySetWnd::OnWindowInit(TNotifyUI&) {
  const Json::Value profile = ReadJsonFile(m_sProfilePath);
  if (profile.isNull()) return;
  m_bProfileRead = true;
  const Json::Value& list = JsonArray(profile, m_pListName);
  for (size_t i = 0; i < m_Values.size(); ++i) m_Values[i] = JsonInt(JsonAt(list, i), "value");
  if (KeySlot() >= 0) m_nCurrentValue = m_Values[static_cast<size_t>(KeySlot())];
  auto* option =
      static_cast<COptionUI*>(m_pm.FindControl((kValueOptionPrefix + std::to_string(m_nCurrentValue)).c_str()));
  if (option && option->GetInterface("Option")) option->Selected(true, true);
}

void CKeySetWnd::OnSelectChanged(TNotifyUI& msg) {
  CDuiString prefix;
  int n = 0;
  if (!msg.pSender || !SplitIndexedName(msg.pSender->GetName(), prefix, n) ||
      prefix.CompareNoCase(kValueOptionPrefix) != 0)
    return;
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface("Option"));
  if (!option || !option->IsSelected()) return;
  m_nCurrentValue = n;
  if (KeySlot() >= 0) m_Values[static_cast<size_t>(KeySlot())] = n;
}

void CKeySetWnd::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const CDuiString name = msg.pSender->GetName();
  if (name.CompareNoCase("Okbtn") == 0) {
    Save();
  } else {
    WindowImplBase::OnClick(msg);
  }
}

void CKeySetWnd::Save() {
  // Without the document read at the start there is nothing the choice could be merged into.
  if (!m_bProfileRead) {
    DebugTrace("key %d: the profile could not be read when the picker opened; nothing is saved", m_nKey);
    Close(0);
    return;
  }
  FileLock lock(m_sProfilePath);
  Json::Value profile = ReadJsonFile(m_sProfilePath);
  if (!profile.isObject()) {
    DebugTrace("key %d: the profile %s can no longer be read; nothing is saved", m_nKey, m_sProfilePath.c_str());
    Close(0);
    return;
  }
  profile["KeyIndex"] = m_nKey;
  profile["KeyValueIndex"] = m_nCurrentValue;
  Json::Value& list = profile[m_pListName];
  if (!list.isArray()) list = Json::Value(Json::arrayValue);
  for (Json::ArrayIndex i = 0; i < m_Values.size(); ++i) {
    if (!list[i].isObject()) list[i] = Json::Value(Json::objectValue);
    list[i]["value"] = m_Values[i];
  }
  Close(WriteJsonFile(m_sProfilePath, profile) ? 1 : 0);
}

LRESULT CKeySetWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  if (uMsg == os::WM_DPICHANGED) FollowDpiChange(wParam, lParam);
  return 0;
}

}  // namespace kavulo
