#include "controls/device_key_button.h"

#include <algorithm>
#include <cstring>

#include "controls/attribute_names.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {

// ---- Key button ----

CDeviceKeyButtonUI::CDeviceKeyButtonUI() = default;

const char* CDeviceKeyButtonUI::GetClass() const { return "DeviceKeyButton"; }

void* CDeviceKeyButtonUI::GetInterface(const char* pstrName) {
  if (pstrName && std::strcmp(pstrName, "DeviceKeyButton") == 0) return this;
  return CButtonUI::GetInterface(pstrName);
}

void CDeviceKeyButtonUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_DBLCLICK) {
    // The double click is this button's own; the release after it still clicks.
    if (PtInRect(m_rcItem, event.ptMouse) && IsEnabled()) {
      m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_DBCLICK);
      Invalidate();
    }
    return;
  }
  CButtonUI::DoEvent(event);
}

void CDeviceKeyButtonUI::SetAttribute(const char* pstrName, const char* pstrValue) {
  if (NameIs(pstrName, "lightimage")) {
    SetLightImage(pstrValue);
  } else if (NameIs(pstrName, "keysetimage")) {
    SetKeySetImage(pstrValue);
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

void CDeviceKeyButtonUI::PaintBkColor(HDC hDC) { CButtonUI::PaintBkColor(hDC); }

void CDeviceKeyButtonUI::PaintStatusImage(HDC hDC) {
  CButtonUI::PaintStatusImage(hDC);
  if (m_nLightOn != 0) PaintLightImage(hDC);
  if (m_nIsDefault == 0 && !m_sKeySetImage.IsEmpty()) {
    CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, m_sKeySetImage.GetData());
  }
}

void CDeviceKeyButtonUI::PaintLightImage(HDC hDC) {
  if (m_sLightImage.IsEmpty()) return;
  CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, m_sLightImage.GetData(), nullptr,
                                 m_dwLightColour, m_nLightLevel, m_nLightOn);
}

void CDeviceKeyButtonUI::SetLightImage(const char* pstrImage) {
  const DuiLib::CDuiString image = pstrImage ? pstrImage : "";
  if (image == m_sLightImage) return;
  m_sLightImage = image;
  Invalidate();
}

void CDeviceKeyButtonUI::SetKeySetImage(const char* pstrImage) {
  const DuiLib::CDuiString image = pstrImage ? pstrImage : "";
  if (image == m_sKeySetImage) return;
  m_sKeySetImage = image;
  Invalidate();
}

void CDeviceKeyButtonUI::SetLightState(DWORD colour, int level, int on) {
  if (m_dwLightColour == colour && m_nLightLevel == level && m_nLightOn == on) return;
  m_dwLightColour = colour;
  m_nLightLevel = level;
  m_nLightOn = on;
  // Only a light picture shows the state.
  if (!m_sLightImage.IsEmpty()) Invalidate();
}

void CDeviceKeyButtonUI::SetDefaultState(int isDefault) {
  if (isDefault == m_nIsDefault) return;
  m_nIsDefault = isDefault;
  Invalidate();
}

void CDeviceKeyButtonUI::ShowKeyFunction(const char* ownName, const char* function, const char* toolText) {
  SetUserToolTitle(ownName);
  SetDefaultState(CDuiString(ownName).CompareNoCase(function) == 0 ? 1 : 0);
  SetUserToolText(toolText);
}

void CDeviceKeyButtonUI::SetFade(int selected) {
  if (selected != m_nBandSelected) m_nBandSelected = selected;
}

// ---- Rubber-band panel ----

const char* CSelectPanelUI::GetClass() const { return "SelectPanel"; }

void* CSelectPanelUI::GetInterface(const char* pstrName) {
  if (pstrName && std::strcmp(pstrName, "SelectPanel") == 0) return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}

void CSelectPanelUI::DoEvent(TEventUI& event) {
  const bool separator_drag = IsSeparatorCaptured();
  CVerticalLayoutUI::DoEvent(event);
  if (separator_drag) {
    // The layout's own separator drag: follow the pointer, and let its end select nothing.
    if (event.Type == UIEVENT_MOUSEMOVE) {
      m_ptCurrent = event.ptMouse;
      Invalidate();
    } else if (event.Type == UIEVENT_BUTTONUP) {
      m_uButtonState &= ~UISTATE_CAPTURED;
      m_nPressed = 0;
      m_bDragging = 0;
      m_ptStart = m_ptCurrent;
    }
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) {
        m_nPressed = 1;
        m_ptStart = event.ptMouse;
      }
      break;
    case UIEVENT_MOUSEMOVE:
      if (m_nPressed) m_bDragging = 1;
      if (m_bDragging) {
        m_ptCurrent = event.ptMouse;
        m_rcBand = RECT{std::min(m_ptStart.x, m_ptCurrent.x), std::min(m_ptStart.y, m_ptCurrent.y),
                        std::max(m_ptStart.x, m_ptCurrent.x), std::max(m_ptStart.y, m_ptCurrent.y)};
        Invalidate();
      }
      break;
    case UIEVENT_BUTTONUP:
      m_nPressed = 0;
      if (m_bDragging) {
        m_bDragging = 0;
        m_ptStart = m_ptCurrent;
        for (CControlUI* child : m_items) {
          // The class name alone is no proof: another control may answer to it.
          auto* key = child ? static_cast<CDeviceKeyButtonUI*>(child->GetInterface("DeviceKeyButton")) : nullptr;
          if (!key) continue;
          RECT overlap;
          key->SetFade(IntersectRect(&overlap, key->GetPos(), m_rcBand) ? 1 : 0);
        }
        Invalidate();
        if (m_pManager) m_pManager->SendNotify(this, "click_select_end");
      }
      break;
    default:
      break;
  }
}

void CSelectPanelUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  CVerticalLayoutUI::DoPaint(hDC, rcPaint);
  if (!m_bDragging || !hDC) return;
  CRenderEngine::DrawColor(hDC, m_rcBand, GetAdjustColor(kBandFill));
  CRenderEngine::DrawRect(hDC, m_rcBand, 2, GetAdjustColor(kBandBorder));
}

}  // namespace DuiLib
