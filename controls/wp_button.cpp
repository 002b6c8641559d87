#include "controls/wp_button.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "controls/attribute_names.h"
#include "controls/picture_buttons.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/resource.h"

namespace DuiLib {

namespace {

// Hexadecimal with an optional leading '#'; six digits are an opaque colour.
DWORD HexColor(const char* value) {
  if (!value) return 0;
  if (*value == '#') ++value;
  char* end = nullptr;
  const unsigned long v = std::strtoul(value, &end, 16);
  const DWORD c = static_cast<DWORD>(v);
  return end - value <= 6 ? c | 0xFF000000u : c;
}

}  // namespace

const char* CWPButton::GetClass() const { return "WPButton"; }
void* CWPButton::GetInterface(const char* pstrName) {
  if (pstrName && std::strcmp(pstrName, "WPButton") == 0) return this;
  return CButtonUI::GetInterface(pstrName);
}

void CWPButton::Set(CDuiString& member, const char* value) {
  CDuiString v = value ? value : "";
  if (member == v) return;
  member = v;
  Invalidate();
}

void CWPButton::SetCardType(int type) {
  m_nCardType = type;
  SetEnabled(type != kBlank);
  if (type == kBlank) SetVisible(false);
  Invalidate();
}
void CWPButton::SetModeName(const char* name) { Set(m_sModeName, name); }
void CWPButton::SetGameImage(const char* image) { Set(m_sGameImage, image); }
void CWPButton::SetLedColor(DWORD argb) {
  if (m_dwLedColor == argb) return;
  m_dwLedColor = argb;
  Invalidate();
}
void CWPButton::SetShowSwatch(bool show) {
  if (m_bShowSwatch == show) return;
  m_bShowSwatch = show;
  Invalidate();
}
void CWPButton::SetChecked(bool checked) {
  if (m_bSelected == checked) return;
  m_bSelected = checked;
  Invalidate();
}
void CWPButton::SetFavImage(const char* image) {
  m_sFavNormalImage = image ? image : "";
  Set(m_sFavImage, image);
}
void CWPButton::SetEditImage(const char* image) {
  m_sEditNormalImage = image ? image : "";
  Set(m_sEditImage, image);
}
void CWPButton::SetNameTextColor(DWORD argb) {
  m_dwNameTextColor = argb;
  Invalidate();
}
void CWPButton::SetConnectModeTextColor(DWORD argb) {
  m_dwConnectModeTextColor = argb;
  Invalidate();
}
void CWPButton::SetSelectText(const char* text) { Set(m_sSelectText, text); }
void CWPButton::SetSelectFont(int font) {
  m_nSelectFont = font;
  Invalidate();
}

void CWPButton::SetAttribute(const char* n, const char* v) {
  struct Image {
    const char* name;
    CDuiString CWPButton::*member;
  };
  static const Image kImages[] = {
      {"wpimage", &CWPButton::m_sPlainImage},          {"wptoolbarimage", &CWPButton::m_sToolbarImage},
      {"wpfavimage", &CWPButton::m_sFavImage},         {"wpsetimage", &CWPButton::m_sSetImage},
      {"wpeditimage", &CWPButton::m_sEditImage},       {"wpfavnormalimage", &CWPButton::m_sFavNormalImage},
      {"wpfavhotimage", &CWPButton::m_sFavHotImage},   {"wpsetnormalimage", &CWPButton::m_sSetNormalImage},
      {"wpsethotimage", &CWPButton::m_sSetHotImage},   {"wpeditnormalimage", &CWPButton::m_sEditNormalImage},
      {"wpedithotimage", &CWPButton::m_sEditHotImage}, {"gmselectimage", &CWPButton::m_sSelectImage},
      {"gmhandimage", &CWPButton::m_sGameImage},       {"gmaddimage", &CWPButton::m_sAddImage},
      {"gmaddhotimage", &CWPButton::m_sAddHotImage},   {"gmaddPushimage", &CWPButton::m_sAddPushedImage},
  };
  for (const Image& image : kImages) {
    if (NameIs(n, image.name)) {
      Set(this->*image.member, v);
      return;
    }
  }
  if (NameIs(n, "gmnametextcolor"))
    SetNameTextColor(HexColor(v));
  else if (NameIs(n, "gmconnectmodetextcolor"))
    SetConnectModeTextColor(HexColor(v));
  else if (NameIs(n, "edittext"))
    SetSelectText(v);
  else if (NameIs(n, "editfont"))
    SetSelectFont(ParseInt(v, -1));
  else
    CButtonUI::SetAttribute(n, v);
}

int CWPButton::Fit(int v) const {
  // The zones are drawn for a card of the design size; a card given another size keeps their
  // proportions, so a smaller card shows its whole picture rather than a sliver of it.
  const int design_w = Scale(kDesignWidth), design_h = Scale(kDesignHeight);
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  const int scaled = Scale(v);
  if (w <= 0 || h <= 0 || design_w <= 0 || design_h <= 0) return scaled;
  // Of the two ratios the smaller one, compared without rounding.
  const bool by_width = static_cast<long long>(w) * design_h <= static_cast<long long>(h) * design_w;
  const long long num = by_width ? w : h, den = by_width ? design_w : design_h;
  return static_cast<int>((scaled * num + den / 2) / den);
}

RECT CWPButton::PictureZone() const {
  return RECT{m_rcItem.left + Fit(10), m_rcItem.top + Fit(40), m_rcItem.right - Fit(10), m_rcItem.bottom - Fit(80)};
}
RECT CWPButton::OverlayZone() const {
  return RECT{m_rcItem.left, m_rcItem.top + Fit(30), m_rcItem.right, m_rcItem.bottom - Fit(70)};
}
RECT CWPButton::RemoveZone() const {
  const int left = m_rcItem.right - Fit(65);
  return RECT{left, m_rcItem.top + Fit(2), left + Fit(25), m_rcItem.top + Fit(27)};
}
RECT CWPButton::EditZone() const {
  const int left = m_rcItem.right - Fit(35);
  return RECT{left, m_rcItem.top + Fit(2), left + Fit(25), m_rcItem.top + Fit(27)};
}
RECT CWPButton::SelectZone() const {
  const int left = m_rcItem.left + Fit(30);
  return RECT{left, m_rcItem.top + Fit(190), left + Fit(162), m_rcItem.top + Fit(234)};
}
RECT CWPButton::NameZone() const {
  const RECT picture = PictureZone();
  return RECT{picture.left, picture.bottom + Fit(8), picture.right, m_rcItem.bottom};
}
RECT CWPButton::SwatchZone() const {
  const RECT picture = PictureZone();
  return RECT{picture.left, picture.top, picture.left + Fit(22), picture.top + Fit(22)};
}

void CWPButton::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONUP: {
      if (!(m_uButtonState & UISTATE_CAPTURED)) return;
      m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      Invalidate();
      const POINT pt = event.ptMouse;
      const char* notice = nullptr;
      // The add card has only its picture to click: its other zones are not drawn.
      if (m_nCardType == kAddCard) {
        if (PtInRect(PictureZone(), pt)) notice = "click_wpadd";
      } else if (m_nCardType != kBlank) {
        if (m_nCardType == kGameModeCard && PtInRect(RemoveZone(), pt))
          notice = "click_wpremove";
        else if (PtInRect(EditZone(), pt))
          notice = "click_wpedit";
        else if (PtInRect(SelectZone(), pt))
          Activate();
        else if (PtInRect(PictureZone(), pt))
          notice = "click_wpselect";
      }
      if (notice && m_pManager) m_pManager->SendNotify(this, notice);
      return;
    }
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        const bool enter = event.Type == UIEVENT_MOUSEENTER;
        m_uButtonState = enter ? m_uButtonState | UISTATE_HOT : m_uButtonState & ~UISTATE_HOT;
        if (m_pManager) m_pManager->SendNotify(this, enter ? DUI_MSGTYPE_MOUSEENTER : DUI_MSGTYPE_MOUSELEAVE);
        Invalidate();
      }
      break;
    case UIEVENT_MOUSEMOVE: {
      const POINT pt = event.ptMouse;
      Set(m_sFavImage, (PtInRect(RemoveZone(), pt) ? m_sFavHotImage : m_sFavNormalImage).GetData());
      Set(m_sSetImage, (PtInRect(EditZone(), pt) ? m_sSetHotImage : m_sSetNormalImage).GetData());
      Set(m_sEditImage, (PtInRect(SelectZone(), pt) ? m_sEditHotImage : m_sEditNormalImage).GetData());
      break;  // the button makes pushed follow the pointer while captured
    }
    default:
      break;
  }
  CButtonUI::DoEvent(event);
}

void CWPButton::PaintBkColor(HDC hDC) {
  if (m_nCardType == kGameModeCard || m_nCardType == kSpecialCard) CButtonUI::PaintBkColor(hDC);
}

void CWPButton::PaintStatusImage(HDC hDC) {
  const bool hot = (m_uButtonState & UISTATE_HOT) != 0, pushed = (m_uButtonState & UISTATE_PUSHED) != 0;
  switch (m_nCardType) {
    case kBlank:
      if (!m_sPlainImage.IsEmpty()) DrawUserImage(this, hDC, m_pManager, PictureZone(), m_rcPaint, m_sPlainImage);
      return;
    case kAddCard: {
      const CDuiString& image = pushed && !m_sAddPushedImage.IsEmpty() ? m_sAddPushedImage
                                : hot && !m_sAddHotImage.IsEmpty()     ? m_sAddHotImage
                                                                       : m_sAddImage;
      if (!image.IsEmpty()) DrawUserImage(this, hDC, m_pManager, m_rcItem, m_rcPaint, image);
      return;
    }
    default:
      break;
  }
  if (!m_sGameImage.IsEmpty()) DrawUserImage(this, hDC, m_pManager, PictureZone(), m_rcPaint, m_sGameImage);
  if (m_bSelected && !m_sSelectImage.IsEmpty())
    DrawUserImage(this, hDC, m_pManager, OverlayZone(), m_rcPaint, m_sSelectImage);
  if (!hot && !pushed) return;
  if (!m_sHotImage.IsEmpty()) DrawUserImage(this, hDC, m_pManager, PictureZone(), m_rcPaint, m_sHotImage);
  if (m_nCardType == kGameModeCard && !m_sFavImage.IsEmpty())
    DrawUserImage(this, hDC, m_pManager, RemoveZone(), m_rcPaint, m_sFavImage);
  if (!m_sSetImage.IsEmpty()) DrawUserImage(this, hDC, m_pManager, EditZone(), m_rcPaint, m_sSetImage);
  if (!m_sEditImage.IsEmpty()) DrawUserImage(this, hDC, m_pManager, SelectZone(), m_rcPaint, m_sEditImage);
  if (!m_sSelectText.IsEmpty()) {
    const CDuiString text = IsResourceText() ? CResourceManager::GetInstance().GetText(m_sSelectText) : m_sSelectText;
    const UINT style = (m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    CRenderEngine::DrawText(hDC, m_pManager, SelectZone(), text, m_dwNameTextColor, m_nSelectFont, style);
  }
}

void CWPButton::PaintText(HDC hDC) {
  if (m_nCardType != kGameModeCard && m_nCardType != kSpecialCard) return;
  DWORD color = IsEnabled() ? m_dwNameTextColor : m_dwDisabledTextColor;
  if ((m_uButtonState & (UISTATE_PUSHED | UISTATE_HOT)) || m_bSelected) {
    if (m_dwHotTextColor) color = m_dwHotTextColor;
  }
  if (!m_sModeName.IsEmpty())
    CRenderEngine::DrawText(hDC, m_pManager, NameZone(), m_sModeName, color ? color : 0xFF000000, m_iFont,
                            m_uTextStyle);
  if (m_bShowSwatch) CRenderEngine::DrawColor(hDC, SwatchZone(), m_dwLedColor);
}

bool IsImageInResourcePath(const char* path) {
  // An absolute path (a drive's, or one from the root) names a file of the user's.
  if (!path || !*path || *path == '/' || std::strchr(path, ':')) return false;
  const std::string full = CPaintManagerUI::ResolveResourcePath(path);
  if (full.empty()) return false;
  std::error_code ec;
  // A file there that this user may not read still counts.
  const auto status = std::filesystem::symlink_status(full, ec);
  return !ec && std::filesystem::exists(status);
}

void ParseImageDescription(TDrawInfo& info, const char* image, const char* modify) { info.Parse(image, modify); }

bool DrawUserImage(CControlUI*, HDC hDC, CPaintManagerUI* pManager, const RECT& rc, const RECT& rcPaint,
                   const char* image, const char* modify) {
  if (!pManager || !image || !*image) return false;
  TDrawInfo info = pManager->GetDrawInfo(image, modify);
  RECT dest = rc;
  if (info.bDestSet) {
    dest.left = rc.left + info.rcDest.left;
    dest.top = rc.top + info.rcDest.top;
    dest.right = std::min(rc.left + info.rcDest.right, rc.right);
    dest.bottom = std::min(rc.top + info.rcDest.bottom, rc.bottom);
  }
  if (IsImageInResourcePath(info.sImageName.GetData())) {
    info.bDestSet = false;
    return CRenderEngine::DrawImageInfo(hDC, pManager, dest, rcPaint, info);
  }
  ParseImageDescription(info, image, modify);
  return CHandImgButtonUI::DrawImageSource(hDC, pManager, rc, rcPaint, info.sImageName, info.sResType, dest,
                                           info.rcSource, info.rcCorner, info.dwMask, info.uFade, info.bHole,
                                           info.bTiledX, info.bTiledY);
}

}  // namespace DuiLib
