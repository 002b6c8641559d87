#include "controls/picture_buttons.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "controls/attribute_names.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {

namespace {

bool InterfaceIs(const char* name, const char* expected) { return name && std::strcmp(name, expected) == 0; }

// Mouse enter and leave of both picture buttons: hot state, notification, repaint; the base
// button then sees the event too.
void HoverEvent(CButtonUI* button, CPaintManagerUI* pm, TEventUI& event) {
  if (!button->IsEnabled()) return;
  const bool enter = event.Type == UIEVENT_MOUSEENTER;
  UINT state = button->GetButtonState();
  button->SetButtonState(enter ? state | UISTATE_HOT : state & ~UISTATE_HOT);
  if (pm) pm->SendNotify(button, enter ? DUI_MSGTYPE_MOUSEENTER : DUI_MSGTYPE_MOUSELEAVE);
  button->Invalidate();
}

}  // namespace

// ---- Picture with a delete badge ----

const char* CHandImgButtonUI::GetClass() const { return "HandImgButton"; }
void* CHandImgButtonUI::GetInterface(const char* pstrName) {
  if (InterfaceIs(pstrName, "HandImgButton")) return this;
  return CButtonUI::GetInterface(pstrName);
}

RECT CHandImgButtonUI::GetDeleteRect() const {
  RECT rc;
  rc.top = m_rcItem.bottom - Scale(29);
  rc.bottom = rc.top + Scale(20);
  rc.left = m_rcItem.right - Scale(30);
  rc.right = rc.left + Scale(20);
  return rc;
}

void CHandImgButtonUI::SetHandImage(const char* pstrImage) {
  m_sHandImage = pstrImage ? pstrImage : "";
  Invalidate();
}
void CHandImgButtonUI::SetDeleteNormalImage(const char* pstrImage) {
  m_sDeleteNormalImage = pstrImage ? pstrImage : "";
}
void CHandImgButtonUI::SetDeleteHotImage(const char* pstrImage) { m_sDeleteHotImage = pstrImage ? pstrImage : ""; }

void CHandImgButtonUI::SetAttribute(const char* pstrName, const char* pstrValue) {
  if (NameIs(pstrName, "handimage")) {
    SetHandImage(pstrValue);
  } else if (NameIs(pstrName, "deletenormalimage")) {
    SetDeleteNormalImage(pstrValue);
  } else if (NameIs(pstrName, "deletehotimage")) {
    SetDeleteHotImage(pstrValue);
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

void CHandImgButtonUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_MOUSEMOVE:
      m_sShownDeleteImage = PtInRect(GetDeleteRect(), event.ptMouse) ? m_sDeleteHotImage : m_sDeleteNormalImage;
      Invalidate();
      break;  // the button makes pushed follow the pointer while captured
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        if (PtInRect(GetDeleteRect(), event.ptMouse) && m_bShowingDefault == 0) {
          if (m_pManager) m_pManager->SendNotify(this, "click_handdelete");
        } else if (PtInRect(m_rcItem, event.ptMouse)) {
          Activate();
        }
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      HoverEvent(this, m_pManager, event);
      break;
    default:
      break;  // presses capture as any button's do
  }
  CButtonUI::DoEvent(event);
}

void CHandImgButtonUI::PaintStatusImage(HDC hDC) {
  CButtonUI::PaintStatusImage(hDC);
  if (!m_sHandImage.IsEmpty()) {
    DrawImageSource(hDC, m_pManager, m_rcItem, m_rcPaint, m_sHandImage, "", m_rcItem, RECT{}, RECT{}, 0, 255, false,
                    false, false);
  }
  if ((m_uButtonState & UISTATE_HOT) && m_bShowingDefault == 0 && !m_sShownDeleteImage.IsEmpty()) {
    CRenderEngine::DrawImageString(hDC, m_pManager, GetDeleteRect(), m_rcPaint, m_sShownDeleteImage.GetData());
  }
}

bool CHandImgButtonUI::DrawImageSource(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                       const CDuiString& file, const CDuiString& type, const RECT& rcDest,
                                       RECT rcSource, const RECT& rcCorner, DWORD mask, BYTE fade, bool hole,
                                       bool xtiled, bool ytiled, void*) {
  if (file.IsEmpty() || !pManager || !hDC) return false;
  const UiImage* image = pManager->GetImageEx(file.GetData(), type.IsEmpty() ? nullptr : type.GetData(), mask);
  if (!image) return false;
  if (rcSource.left == 0 && rcSource.top == 0 && rcSource.right == 0 && rcSource.bottom == 0) {
    rcSource = RECT{0, 0, image->width, image->height};
  }
  if (rcSource.right > image->width) rcSource.right = image->width;
  if (rcSource.bottom > image->height) rcSource.bottom = image->height;
  RECT overlap;
  if (IntersectRect(&overlap, rcDest, rcItem) && IntersectRect(&overlap, rcDest, rcPaint)) {
    CRenderEngine::DrawImage(hDC, *image, rcDest, rcPaint, rcSource, rcCorner, fade, hole, xtiled, ytiled);
  }
  return true;
}

// ---- Pannable picture ----

const char* CHandImgSelectButtonUI::GetClass() const { return "HandImgSelectButton"; }
void* CHandImgSelectButtonUI::GetInterface(const char* pstrName) {
  if (InterfaceIs(pstrName, "HandImgSelectButton")) return this;
  return CButtonUI::GetInterface(pstrName);
}

void CHandImgSelectButtonUI::SetAttribute(const char* pstrName, const char* pstrValue) {
  if (NameIs(pstrName, "handimage")) {
    SetHandImage(pstrValue);
  } else if (NameIs(pstrName, "cursor")) {
    // An unknown shape keeps the one before.
    if (const uintptr_t id = os::CursorIdFromName(pstrValue ? pstrValue : "")) m_cursor = id;
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

void CHandImgSelectButtonUI::SetHandImage(const char* pstrImage) {
  m_sHandImage = pstrImage ? pstrImage : "";
  const UiImage* image = m_pManager ? m_pManager->GetImageEx(m_sHandImage.GetData(), nullptr, 0) : nullptr;
  if (!image) {
    Invalidate();
    return;
  }
  m_nImageWidth = image->width;
  m_nImageHeight = image->height;
  const int w = GetWidth(), h = GetHeight();
  if (m_nImageWidth > w || m_nImageHeight > h) {
    m_sComposed.Format("file='%s' source='%d,%d,%d,%d'", m_sHandImage.GetData(), 0, 0, w, h);
  } else {
    m_sComposed = m_sHandImage;
  }
  m_rcSource = RECT{0, 0, w, h};
  Invalidate();
}

void CHandImgSelectButtonUI::PaintStatusImage(HDC hDC) {
  CButtonUI::PaintStatusImage(hDC);
  if (m_sComposed.IsEmpty() || !m_pManager) return;
  m_rcControl = m_rcItem;
  TDrawInfo info = m_pManager->GetDrawInfo(m_sComposed.GetData());
  RECT dest = m_rcItem;
  if (info.bDestSet) {
    dest = RECT{m_rcItem.left + info.rcDest.left, m_rcItem.top + info.rcDest.top, m_rcItem.left + info.rcDest.right,
                m_rcItem.top + info.rcDest.bottom};
    if (dest.right > m_rcItem.right) dest.right = m_rcItem.right;
    if (dest.bottom > m_rcItem.bottom) dest.bottom = m_rcItem.bottom;
  }
  // A picture from the skin draws under its own name; any other one under the path as set.
  bool in_skin = false;
  if (std::strchr(info.sImageName.GetData(), ':') == nullptr) {
    const std::string path = CPaintManagerUI::ResolveResourcePath(info.sImageName.GetData());
    std::error_code ec;
    in_skin = !path.empty() && std::filesystem::exists(path, ec);
  }
  const CDuiString file = in_skin ? info.sImageName : m_sHandImage;
  CHandImgButtonUI::DrawImageSource(hDC, m_pManager, m_rcItem, m_rcPaint, file, info.sResType, dest, info.rcSource,
                                    info.rcCorner, info.dwMask, info.uFade, info.bHole, info.bTiledX, info.bTiledY);
}

void CHandImgSelectButtonUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (PtInRect(m_rcItem, event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        m_ptLast = event.ptMouse;
      }
      m_bDragging = 1;
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      m_bDragging = 0;
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_bDragging) OnDrag(event.ptMouse);
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      HoverEvent(this, m_pManager, event);
      break;
    default:
      break;
  }
  CButtonUI::DoEvent(event);
}

void CHandImgSelectButtonUI::OnDrag(POINT pt) {
  // One axis: the window [lo, hi) of a picture of size `size` moves against the pointer and
  // never leaves the picture.
  auto move = [](int d, int& lo, int& hi, int size) {
    if (d < 0) {
      if (hi < size) {
        // A fast move stops at the far edge, as one towards the near edge stops at 0.
        const int step = std::min(-d, size - hi);
        lo += step;
        hi += step;
      }
    } else if (lo > 0) {
      if (d < lo) {
        lo -= d;
        hi -= d;
      } else {
        hi -= lo;
        lo = 0;
      }
    }
  };
  move(pt.x - m_ptLast.x, m_rcSource.left, m_rcSource.right, m_nImageWidth);
  move(pt.y - m_ptLast.y, m_rcSource.top, m_rcSource.bottom, m_nImageHeight);
  m_ptLast = pt;
  m_sComposed.Format("file='%s' source='%d,%d,%d,%d'", m_sHandImage.GetData(), m_rcSource.left, m_rcSource.top,
                     m_rcSource.right, m_rcSource.bottom);
  if (PtInRect(m_rcItem, pt))
    m_uButtonState |= UISTATE_PUSHED;
  else
    m_uButtonState &= ~UISTATE_PUSHED;
  Invalidate();
}

// ---- Macro-record button ----

const char* CRedioMacroButtonUI::GetClass() const { return "RedioMacroButton"; }
void* CRedioMacroButtonUI::GetInterface(const char* pstrName) {
  if (InterfaceIs(pstrName, "RedioMacroButton")) return this;
  return CButtonUI::GetInterface(pstrName);
}

void CRedioMacroButtonUI::SetAttribute(const char* pstrName, const char* pstrValue) {
  if (NameIs(pstrName, "redioimage"))
    SetRedioImage(pstrValue);
  else
    CButtonUI::SetAttribute(pstrName, pstrValue);
}

void CRedioMacroButtonUI::SetRedioImage(const char* pstrImage) { m_sRedioImage = pstrImage ? pstrImage : ""; }

void CRedioMacroButtonUI::PaintStatusImage(HDC hDC) { CButtonUI::PaintStatusImage(hDC); }

void CRedioMacroButtonUI::SetBlink(int on) {
  m_nPulsing = on;
  m_nFade = 255;
  if (on && m_pManager) m_pManager->SetTimer(this, kPulseTimer, 200);
}

void CRedioMacroButtonUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER) OnPulseTimer(static_cast<UINT>(event.wParam));
  CButtonUI::DoEvent(event);
}

void CRedioMacroButtonUI::OnPulseTimer(UINT id) {
  if (id != kPulseTimer) return;
  if (m_pManager) m_pManager->KillTimer(this, kPulseTimer);
  if (!m_sRedioImage.IsEmpty()) {
    if (m_nRising) {
      m_nFade += 20;
      if (m_nFade >= 255) {
        m_nFade = 255;
        m_nRising = 0;
      }
    } else {
      m_nFade -= 20;
      if (m_nFade <= 80) {
        m_nFade = 80;
        m_nRising = 1;
      }
    }
    CDuiString image;
    image.Format("res='%s' fade='%d'", m_sRedioImage.GetData(), m_nFade);
    SetNormalImage(image.GetData());
  }
  if (m_nPulsing && m_pManager) m_pManager->SetTimer(this, kPulseTimer, 50);
}

}  // namespace DuiLib
