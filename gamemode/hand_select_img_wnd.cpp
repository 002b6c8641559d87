#include "gamemode/hand_select_img_wnd.h"

#include <strings.h>

#include "app/msg_wnd.h"
#include "controls/picture_buttons.h"
#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;

DUI_BEGIN_MESSAGE_MAP(CHandSelectImgWnd, GameModeDialog)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, OnWindowInit)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_COLORCHANGED, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_VALUECHANGED, OnIgnored)
DUI_END_MESSAGE_MAP()

CControlUI* CHandSelectImgWnd::CreateControl(const char* pstrClass) {
  if (std::string_view(pstrClass) == "HandImgSelectButton") return new CHandImgSelectButtonUI;
  return WindowImplBase::CreateControl(pstrClass);
}

void CHandSelectImgWnd::Notify(TNotifyUI& msg) {
  DebugTrace("CHandSelectImgWnd+++++%s----------%s", msg.sType.GetData(),
             msg.pSender ? msg.pSender->GetName().GetData() : "");
  WindowImplBase::Notify(msg);
}

void CHandSelectImgWnd::SetImage(const std::string& path, int dpi) {
  m_sPath = path;
  if (dpi == m_nDpi) return;
  m_nDpi = DialogDpi(dpi, "HAND_SELECT_IMG_WND DPI SET ERROR");
  m_pm.SetDPI(m_nDpi);
}

void CHandSelectImgWnd::OnWindowInit(TNotifyUI&) {
  if (auto* picture = static_cast<CHandImgSelectButtonUI*>(
          m_pm.FindControl("handimgbtn") ? m_pm.FindControl("handimgbtn")->GetInterface("HandImgSelectButton")
                                         : nullptr))
    picture->SetHandImage(m_sPath.c_str());
}

void CHandSelectImgWnd::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const DuiLib::CDuiString sender = msg.pSender->GetName();
  const char* name = sender.GetData();
  if (strcasecmp(name, "closebtn") == 0) {
    Close(0);
  } else if (strcasecmp(name, "okbtn") == 0) {
    CControlUI* c = m_pm.FindControl("handimgbtn");
    if (auto* picture = c ? static_cast<CHandImgSelectButtonUI*>(c->GetInterface("HandImgSelectButton")) : nullptr)
      m_sPath = picture->GetHandImage().str();
    Close(1);
  } else if (strcasecmp(name, "minbtn") == 0 || strcasecmp(name, "maxbtn") == 0 ||
             strcasecmp(name, "restorebtn") == 0) {
    WindowImplBase::OnClick(msg);
  }
}

}  // namespace kavulo
