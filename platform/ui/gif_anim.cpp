// The animated picture: frames shown in turn on a control timer.
#include "platform/ui/controls.h"

#include <string>

#include "platform/ui/controls_internal.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {
using namespace controls_detail;

CGifAnimUI::CGifAnimUI() = default;
CGifAnimUI::~CGifAnimUI() {
  if (m_pManager) m_pManager->KillTimer(this, kFrameTimer);
}
const char* CGifAnimUI::GetClass() const { return "GifAnimUI"; }
void* CGifAnimUI::GetInterface(const char* n) { return Is(n, "GifAnim") ? this : CControlUI::GetInterface(n); }
void CGifAnimUI::DoInit() {
  if (m_bAutoPlay) PlayGif();
}
void CGifAnimUI::SetFrames(const char* list) {
  m_frames.clear();
  std::string s = list ? list : "";
  size_t p = 0;
  while (p <= s.size()) {
    size_t sc = s.find(';', p);
    std::string f = s.substr(p, sc == std::string::npos ? std::string::npos : sc - p);
    if (!f.empty()) m_frames.emplace_back(f);
    if (sc == std::string::npos) break;
    p = sc + 1;
  }
  m_nFrame = 0;
  Invalidate();
}
void CGifAnimUI::PlayGif() {
  if (m_bPlaying || m_frames.size() < 2 || !m_pManager) return;
  m_bPlaying = m_pManager->SetTimer(this, kFrameTimer, static_cast<UINT>(m_nInterval));
}
void CGifAnimUI::PauseGif() {
  if (m_pManager) m_pManager->KillTimer(this, kFrameTimer);
  m_bPlaying = false;
}
void CGifAnimUI::StopGif() {
  PauseGif();
  m_nFrame = 0;
  Invalidate();
}
void CGifAnimUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kFrameTimer) {
    if (!m_frames.empty()) m_nFrame = (m_nFrame + 1) % static_cast<int>(m_frames.size());
    Invalidate();
    // Armed again on every frame: a window may kill the timer ids it does not know of its own.
    if (m_bPlaying && m_pManager) m_pManager->SetTimer(this, kFrameTimer, static_cast<UINT>(m_nInterval));
    return;
  }
  CControlUI::DoEvent(event);
}
void CGifAnimUI::SetAttribute(const char* n, const char* v) {
  if (Is(n, "frames"))
    SetFrames(v);
  else if (Is(n, "interval"))
    SetInterval(ParseInt(v, 100));
  else if (Is(n, "autoplay"))
    m_bAutoPlay = ParseBool(v);
  else
    CControlUI::SetAttribute(n, v);
}
void CGifAnimUI::PaintBkImage(HDC hDC) {
  CControlUI::PaintBkImage(hDC);
  if (!m_frames.empty()) DrawImage(hDC, m_frames[static_cast<size_t>(m_nFrame) % m_frames.size()]);
}

}  // namespace DuiLib
