#include "app/skin_frame.h"

#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/os/file_dialog.h"
#include "platform/os/ini.h"

namespace kavulo {

using namespace DuiLib;

namespace {

constexpr char kResetImage[] = "common/background.png";
constexpr char kOwnPictureFilter[] = "(*.png) | *.png |(*.*)|*.*||";

}  // namespace

SkinObserver& GetSkinObserver() {
  static auto* observer = new SkinObserver;
  return *observer;
}

CSkinFrame::CSkinFrame(HWND owner, CControlUI* anchor) : m_hOwner(owner), m_pAnchor(anchor) {
  if (!Create(nullptr, "skinframe", WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT))
    return;
  os::ShowWindow(m_hWnd, os::ShowCommand::ShowNoActivate);
  // The popup takes the keyboard focus without the activation, so that a click anywhere else
  // takes it away again and closes the popup.
  os::SetFocus(m_hWnd);
}

CSkinFrame* CSkinFrame::Open(HWND owner, CControlUI* anchor) {
  auto* frame = new CSkinFrame(owner, anchor);
  if (frame->GetHWND()) return frame;
  delete frame;
  return nullptr;
}

std::string CSkinFrame::GetSettingsPath() { return GetUserDataFolder(); }

void CSkinFrame::OnFinalMessage(HWND) {
  m_pm.RemoveNotifier(this);
  delete this;
}

LRESULT CSkinFrame::OnCreate() {
  m_dwStyle = (m_dwStyle & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  m_pm.Init(m_hWnd, WindowClass());
  CDialogBuilder builder;
  CControlUI* root = builder.Create("skin.xml", STRINGorID(""), nullptr, &m_pm);
  if (!root) {
    DebugTrace("skin chooser: layout skin.xml could not be built");
    return -1;
  }
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  SIZE size = m_pm.GetInitSize();
  os::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  m_pm.SetClientSize(size);
  Place();
  return 0;
}

void CSkinFrame::Place() {
  if (!m_pAnchor) return;
  RECT anchor = m_pAnchor->GetPos();
  SIZE size = m_pm.GetInitSize();
  POINT pt{anchor.right - size.cx, anchor.bottom};
  os::ClientToScreen(m_hOwner, &pt);
  os::SetWindowPos(m_hWnd, nullptr, pt.x, pt.y, 0, 0, os::SWP_NOACTIVATE | os::SWP_NOSIZE);
}

LRESULT CSkinFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case os::WM_CREATE:
      return OnCreate();
    case os::WM_KILLFOCUS:
      Close();
      return 0;
    case os::WM_NCCALCSIZE:
    case os::WM_NCPAINT:
      return 0;
    case os::WM_NCACTIVATE:
      if (!os::IsIconic(m_hWnd)) return wParam == 0 ? 1 : 0;
      break;
    default:
      break;
  }
  LRESULT lRes = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CSkinFrame::SaveChoice(const char* flags, const std::string& image) {
  const std::string ini = GetSettingsPath() + "main.ini";
  os::WriteProfileString(ini, "SKINIMAGE", "FLAGS", flags);
  os::WriteProfileString(ini, "SKINIMAGE", "IMAGE", image);
}

std::span<const CSkinFrame::Route> CSkinFrame::Routes() {
  static constexpr Route kRoutes[] = {
      {DUI_MSGTYPE_CLICK, RouteName::kWhole, "skin_image_btn", &CSkinFrame::OnImageButton},
      {DUI_MSGTYPE_CLICK, RouteName::kWhole, "skin_color_btn", &CSkinFrame::OnColourButton},
      {DUI_MSGTYPE_CLICK, RouteName::kWhole, "skin_image", &CSkinFrame::OnTab, 0},
      {DUI_MSGTYPE_CLICK, RouteName::kWhole, "skin_color", &CSkinFrame::OnTab, 1},
      {DUI_MSGTYPE_CLICK, RouteName::kWhole, "skin_reset", &CSkinFrame::OnReset},
      {DUI_MSGTYPE_CLICK, RouteName::kWhole, "skin_Custom", &CSkinFrame::OnCustom},
  };
  return kRoutes;
}

void CSkinFrame::Notify(TNotifyUI& msg) { RouteControlEvent<CSkinFrame>(*this, Routes(), msg); }

bool CSkinFrame::Usable(const std::string& image) {
  if (m_pm.GetImageEx(image.c_str())) return true;
  Say("skinframe_unusable");
  return false;
}

void CSkinFrame::Say(const char* text_key) {
  CControlUI* status = m_pm.FindControl("skin_status");
  if (!status) return;
  status->SetText(text_key ? text_key : "");
  status->SetVisible(text_key != nullptr);
}

void CSkinFrame::OnImageButton(const ControlEvent& e) {
  SkinChangedParam param;
  param.image = e.sender->GetUserData().str();
  if (!Usable(param.image)) return;
  Say(nullptr);
  GetSkinObserver().Broadcast(param);
  SaveChoice("1", param.image);
}

void CSkinFrame::OnColourButton(const ControlEvent& e) {
  SkinChangedParam param;
  param.isColour = true;
  param.colour = e.sender->GetBkColor();
  Say(nullptr);
  GetSkinObserver().Broadcast(param);
}

// The route names the tab page: 0 pictures, 1 colours.
void CSkinFrame::OnTab(const ControlEvent& e) {
  if (auto* tab = static_cast<CTabLayoutUI*>(m_pm.FindControl("skin_tab"))) tab->SelectItem(e.arg);
}

void CSkinFrame::OnReset(const ControlEvent&) {
  SkinChangedParam param;
  param.image = kResetImage;
  if (!Usable(param.image)) return;
  Say(nullptr);
  GetSkinObserver().Broadcast(param);
  SaveChoice("0", param.image);
}

void CSkinFrame::OnCustom(const ControlEvent&) { ChooseOwnPicture(); }

void CSkinFrame::ChooseOwnPicture() {
  if (!os::HasOpenFileDialog()) {
    Say("skinframe_no_chooser");
    return;
  }
  os::OpenFileRequest request;
  request.filters = os::ParseFileFilter(kOwnPictureFilter);
  request.default_extension = "png";
  request.initial_name = "*.png";
  request.flags = os::OFN_HIDEREADONLY | os::OFN_OVERWRITEPROMPT | os::OFN_EXPLORER;
  std::string path;
  if (!os::GetOpenFileName(request, &path)) return;
  // A picture that cannot be shown (not a picture, or above the pixel cap) changes nothing.
  int width = 0, height = 0;
  UiImage::Check check = UiImage::CheckPicture(path, &width, &height);
  if (check != UiImage::Check::Ok) {
    DebugTrace("skin chooser: %s refused (%s)", path.c_str(),
               check == UiImage::Check::TooLarge ? "too many pixels" : "not a picture");
    Say("skinframe_unusable");
    return;
  }
  SkinChangedParam param;
  param.image = path;
  Say(nullptr);
  GetSkinObserver().Broadcast(param);
}

}  // namespace kavulo
