// The colour palette: a hue and saturation field the user picks a colour from.
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/ui/controls_internal.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {
using namespace controls_detail;

namespace {
DWORD HsvToArgb(double h, double s, double v) {
  h = std::fmod(h, 360.0);
  if (h < 0) h += 360;
  double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  int seg = static_cast<int>(h / 60) % 6;
  switch (seg) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  auto to = [m](double v2) { return static_cast<DWORD>(std::lround((v2 + m) * 255)); };
  return 0xFF000000u | (to(r) << 16) | (to(g) << 8) | to(b);
}
}  // namespace

const char* CColorPaletteUI::GetClass() const { return "ColorPaletteUI"; }
void* CColorPaletteUI::GetInterface(const char* n) {
  return Is(n, "ColorPalette") ? this : CControlUI::GetInterface(n);
}
void CColorPaletteUI::SetSelectColor(DWORD c) { SetShown(this, m_dwSelectColor, c | 0xFF000000u); }
DWORD CColorPaletteUI::ColorAtPoint(POINT pt) const {
  int w = std::max(1, m_rcItem.width() - 1), h = std::max(1, m_rcItem.height() - 1);
  double fx = std::clamp(static_cast<double>(pt.x - m_rcItem.left) / w, 0.0, 1.0);
  double fy = std::clamp(static_cast<double>(pt.y - m_rcItem.top) / h, 0.0, 1.0);
  return HsvToArgb(fx * 360.0, 1.0 - fy, 1.0);
}
void CColorPaletteUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled() && PtInRect(m_rcItem, event.ptMouse)) {
        m_bDragging = true;
        SetSelectColor(ColorAtPoint(event.ptMouse));
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_bDragging) SetSelectColor(ColorAtPoint(event.ptMouse));
      return;
    case UIEVENT_BUTTONUP:
      if (m_bDragging) {
        m_bDragging = false;
        SetSelectColor(ColorAtPoint(event.ptMouse));
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_COLORCHANGED, m_dwSelectColor);
      }
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}
void CColorPaletteUI::PaintBkImage(HDC hDC) {
  int w = m_rcItem.width(), h = m_rcItem.height();
  if (w <= 0 || h <= 0) return;
  if (!m_pField || m_pField->width != w || m_pField->height != h) {
    m_pField = std::make_unique<UiImage>();
    m_pField->name = "colorpalette";
    m_pField->width = w;
    m_pField->height = h;
    m_pField->pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        m_pField->pixels[static_cast<size_t>(y) * w + x] = ColorAtPoint(POINT{m_rcItem.left + x, m_rcItem.top + y});
  }
  hDC->DrawImage(*m_pField, RECT{0, 0, w, h}, m_rcItem, 255);
  CControlUI::PaintBkImage(hDC);
}

}  // namespace DuiLib
