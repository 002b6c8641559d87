#include "platform/ui/tooltip.h"

#include <algorithm>

#include "platform/os/window.h"

namespace DuiLib {
namespace {
// The skin's panel, line and text colours: the tip reads as part of the program.
constexpr DWORD kBackColor = 0xFF1E2128;
constexpr DWORD kBorderColor = 0xFF2F333D;
constexpr DWORD kTextColor = 0xFFE8EAED;
constexpr int kPaddingX = 8, kPaddingY = 4;
// Below the pointer's picture, so the tip never lies under the pointer (it would take the
// pointer from the window it describes).
constexpr int kGapBelowPointer = 20;
constexpr int kMaxWidth = 480;
}  // namespace

CToolTipWnd::CToolTipWnd() = default;
CToolTipWnd::~CToolTipWnd() = default;

RECT CToolTipWnd::Place(POINT at, SIZE size, const RECT& area, int gap) {
  int x = at.x;
  int y = at.y + gap;
  if (area.width() > 0 && area.height() > 0) {
    if (y + size.cy > area.bottom) y = at.y - gap / 2 - size.cy;
    x = std::clamp(x, area.left, std::max(area.left, area.right - size.cx));
    y = std::clamp(y, area.top, std::max(area.top, area.bottom - size.cy));
  }
  return RECT{x, y, x + size.cx, y + size.cy};
}

void CToolTipWnd::Show(HWND owner, const std::string& text, POINT at, const TFontInfo& font, int dpi) {
  if (!m_hWnd || !os::IsWindow(m_hWnd)) {
    if (!Create(owner, "", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, 0, 0, 1, 1)) return;
    os::EnableWindow(m_hWnd, false);
  }
  m_pm.SetDPI(dpi);
  m_pm.SetDefaultFont(font.sFontName, font.iSize, font.bBold, font.bUnderline, font.bItalic);
  const CDPI& scale = *m_pm.GetDPIObj();
  m_pLabel->SetText(text.c_str());
  SIZE sz = CRenderEngine::GetTextSize(&m_pm, text.c_str(), -1);
  const int pad_x = scale.Scale(kPaddingX), pad_y = scale.Scale(kPaddingY);
  const int max_w = std::max(scale.Scale(kMaxWidth), 2 * pad_x + 1);
  SIZE size{std::min(sz.cx + 2 * pad_x, max_w), sz.cy + 2 * pad_y};
  RECT area = os::GetWorkArea();
  if (owner) area = os::GetMonitorOfWindow(owner).work_area;
  RECT rc = Place(at, size, area, scale.Scale(kGapBelowPointer));
  m_pm.SetClientSize(size);
  os::SetWindowPos(m_hWnd, os::HWND_TOPMOST, rc.left, rc.top, rc.width(), rc.height(),
                   os::SWP_SHOWWINDOW | os::SWP_NOACTIVATE);
  m_pm.Invalidate();
}

void CToolTipWnd::Hide() {
  if (m_hWnd && os::IsWindowVisible(m_hWnd)) os::ShowWindow(m_hWnd, os::ShowCommand::Hide);
}

bool CToolTipWnd::IsShown() const { return m_hWnd && os::IsWindowVisible(m_hWnd); }

std::string CToolTipWnd::GetText() const { return m_pLabel ? m_pLabel->GetText().str() : std::string(); }

LRESULT CToolTipWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CPaintManagerUI::DispatchScope scope(m_pm);
  if (uMsg == os::WM_CREATE) {
    m_pm.Init(m_hWnd, WindowClass());
    m_pLabel = new CLabelUI;
    m_pLabel->SetBkColor(kBackColor);
    m_pLabel->SetBorderColor(kBorderColor);
    m_pLabel->SetBorderSize(1);
    m_pLabel->SetTextColor(kTextColor);
    m_pLabel->SetTextPadding(RECT{kPaddingX, kPaddingY, kPaddingX, kPaddingY});
    m_pLabel->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    m_pm.AttachDialog(m_pLabel);
    return 0;
  }
  if (uMsg == os::WM_DESTROY) m_pLabel = nullptr;
  LRESULT lRes = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace DuiLib
