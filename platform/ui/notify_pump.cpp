#include "platform/ui/notify_pump.h"

#include "platform/ui/control.h"

namespace DuiLib {

const DUI_MSGMAP* CNotifyPump::GetThisMessageMap() {
  static const DUI_MSGMAP map{nullptr, {}};
  return &map;
}
const DUI_MSGMAP* CNotifyPump::GetMessageMap() const { return GetThisMessageMap(); }

bool CNotifyPump::AddVirtualWnd(CDuiString strName, CNotifyPump* pObject) {
  if (!pObject || m_VirtualWndMap.count(strName.str())) return false;
  m_VirtualWndMap[strName.str()] = pObject;
  return true;
}
bool CNotifyPump::RemoveVirtualWnd(CDuiString strName) { return m_VirtualWndMap.erase(strName.str()) > 0; }

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
  CDuiString name = msg.pSender ? msg.pSender->GetName() : CDuiString();
  for (const DUI_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const auto& e : map->entries) {
      if (e.sMsgType == msg.sType && !e.sCtrlName.IsEmpty() && e.sCtrlName == name) {
        e.pfn(this, msg);
        return true;
      }
    }
    for (const auto& e : map->entries) {
      if (e.sMsgType == msg.sType && e.sCtrlName.IsEmpty()) {
        e.pfn(this, msg);
        return true;
      }
    }
    if (map->pfnGetBaseMap == nullptr || map->pfnGetBaseMap() == map) break;
  }
  return false;
}

void CNotifyPump::NotifyPump(TNotifyUI& msg) {
  if (!msg.sVirtualWnd.IsEmpty()) {
    auto it = m_VirtualWndMap.find(msg.sVirtualWnd.str());
    if (it != m_VirtualWndMap.end()) {
      it->second->LoopDispatch(msg);
      return;
    }
  }
  LoopDispatch(msg);
}

}  // namespace DuiLib
