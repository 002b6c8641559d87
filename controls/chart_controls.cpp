#include "controls/chart_controls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/trace.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {

// ---- Ring progress ----

const char* CCircleProgressUI::GetClass() const { return "CircleProgress"; }
void* CCircleProgressUI::GetInterface(const char* pstrName) {
  if (pstrName && std::strcmp(pstrName, "CircleProgress") == 0) return this;
  return CProgressUI::GetInterface(pstrName);
}

void CCircleProgressUI::PaintBkColor(HDC hDC) {
  if (hDC) CRenderEngine::FillEllipse(hDC, m_rcItem, GetAdjustColor(m_dwBackColor));
}

int CCircleProgressUI::SweepDegrees() const {
  // The range of two ints needs more than an int; a sweep beyond a whole turn draws the whole ring.
  const double range = static_cast<double>(m_nMax) - static_cast<double>(m_nMin);
  if (range == 0) return 0;
  return static_cast<int>(std::clamp(m_nValue / range * 360, -360.0, 360.0));
}

void CCircleProgressUI::PaintForeColor(HDC hDC) {
  if (!hDC) return;
  CRenderEngine::FillPie(hDC, m_rcItem, 90, SweepDegrees(), GetAdjustColor(m_dwForeColor));
  const RECT inner{m_rcItem.left + 10, m_rcItem.top + 10, m_rcItem.right - 10, m_rcItem.bottom - 10};
  CRenderEngine::FillEllipse(hDC, inner, 0xFFFFFFFF);
}

void CCircleProgressUI::PaintForeImage(HDC) {}

// ---- Chart ----

void CChartViewUI::AddItem(const std::string& text, double value) { m_items.push_back(Item{text, value}); }

void CChartViewUI::SetAttribute(const char* pstrName, const char* pstrValue) {
  const char* v = pstrValue ? pstrValue : "";
  const std::string name = pstrName ? pstrName : "";
  if (name == "view") {
    if (std::strcmp(v, "pie") == 0) m_bBarView = false;
    if (std::strcmp(v, "histpgram") == 0) m_bBarView = true;
  } else if (name == "shadowimage") {
    m_sShadowImage = v;
  } else if (name == "shadowimageheight") {
    m_nShadowHeight = std::atoi(v);
  } else if (name == "pillarimage") {
    m_sPillarImage = v;
  } else if (name == "pillarimagewidth") {
    m_nPillarWidth = std::atoi(v);
  } else if (name == "showhtml") {
    m_bShowHtml = std::strcmp(v, "true") == 0;
  } else if (name == "showtext") {
    m_bShowText = std::strcmp(v, "true") == 0;
  } else if (name == "font") {
    m_iFont = std::atoi(v);
  } else {
    // Only what the chart does not know goes on to the base, which traces what no class knows.
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CChartViewUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT overlap;
  if (!IntersectRect(&overlap, rcPaint, m_rcItem)) return;
  CControlUI::DoPaint(hDC, rcPaint);
  if (m_bBarView)
    PaintBars(hDC);
  else
    PaintPie(hDC);
}

void CChartViewUI::DrawLabel(HDC hDC, const RECT& rc, const std::string& text, UINT style) {
  if (m_bShowHtml)
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text.c_str(), m_dwTextColor, m_iFont, style);
  else
    CRenderEngine::DrawText(hDC, m_pManager, rc, text.c_str(), m_dwTextColor, m_iFont, style);
}

void CChartViewUI::PaintPie(HDC hDC) {
  if (m_items.empty() || !hDC) return;
  const int legend = m_bShowText ? 100 : 0, square = 18, margin = 5;
  double total = 0;
  for (const Item& item : m_items) total += item.value;
  const int aw = GetWidth() - legend - 2 * margin, ah = GetHeight() - 2 * margin;
  const int d = std::min(aw, ah);
  const int x0 = m_rcItem.left + margin + (aw - d) / 2, y0 = m_rcItem.top + margin + (ah - d) / 2;
  CRenderEngine::FillEllipse(hDC, RECT{x0 - 4, y0 - 4, x0 + d + 4, y0 + d + 4}, 0x1E1E1E1E);
  CRenderEngine::FillEllipse(hDC, RECT{x0 - 1, y0 - 1, x0 + d + 1, y0 + d + 1}, 0x64646464);
  const int n = static_cast<int>(m_items.size());
  int y = std::max(m_rcItem.top + (ah - n * square - n * 4) / 2, m_rcItem.top + margin);
  double angle = 0;
  for (int i = 0; i < n; ++i) {
    const DWORD colour = ChartColourTable[i % 18];
    // Values summing to 0 give no slice to draw.
    const double sweep = total != 0 ? m_items[static_cast<size_t>(i)].value / total * 360 : 0;
    if (sweep != 0) CRenderEngine::FillPie(hDC, RECT{x0, y0, x0 + d, y0 + d}, angle, sweep, colour);
    angle += sweep;
    if (!m_bShowText) continue;
    const RECT rc{x0 + d + 10, y, x0 + d + 10 + legend + square, y + square};
    RECT overlap;
    if (IntersectRect(&overlap, rc, m_rcItem)) {
      CRenderEngine::DrawColor(hDC, RECT{rc.left, rc.top, rc.left + square, rc.top + square}, colour);
      DrawLabel(hDC, RECT{rc.left + square + 5, rc.top, rc.right, rc.bottom}, m_items[static_cast<size_t>(i)].text,
                DT_SINGLELINE | DT_VCENTER);
    }
    y += 22;
  }
}

void CChartViewUI::PaintBars(HDC hDC) {
  if (!hDC) return;
  const int label = m_bShowText ? 25 : 0;
  if (!m_sShadowImage.IsEmpty()) {
    const RECT rc{m_rcItem.left, m_rcItem.bottom - m_nShadowHeight - label, m_rcItem.right, m_rcItem.bottom - label};
    if (!CRenderEngine::DrawImageString(hDC, m_pManager, rc, m_rcPaint, m_sShadowImage.GetData()))
      m_sShadowImage.Empty();
  }
  if (m_items.empty()) return;
  if (m_nPillarWidth <= 0) {
    kavulo::DebugTrace("chart without a pillar width: no bars drawn");
    return;
  }
  double max = m_items.front().value;
  for (const Item& item : m_items) max = std::max(max, item.value);
  const int h = GetHeight() - label;
  const int gap = GetWidth() / m_nPillarWidth * 2;
  int x = gap;
  for (const Item& item : m_items) {
    if (!m_sPillarImage.IsEmpty()) {
      const int top = max != 0 ? static_cast<int>(h * item.value / max) : 0;
      const RECT rc{m_rcItem.left + x, m_rcItem.bottom - label - top, m_rcItem.left + x + m_nPillarWidth,
                    m_rcItem.bottom - label};
      if (!CRenderEngine::DrawImageString(hDC, m_pManager, rc, m_rcPaint, m_sPillarImage.GetData()))
        m_sPillarImage.Empty();
    }
    if (m_bShowText) {
      DrawLabel(hDC,
                RECT{m_rcItem.left + x - gap, m_rcItem.bottom - label, m_rcItem.left + x + m_nPillarWidth + gap,
                     m_rcItem.bottom},
                item.text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    x += gap + m_nPillarWidth;
  }
}

}  // namespace DuiLib
