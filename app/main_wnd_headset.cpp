// The headset page: its values are stored and saved, and reach the headset through its audio
// library while the game mode shown is the one in use.
#include "app/main_wnd.h"
#include "device/headset_audio.h"

namespace kavulo {
namespace {

bool ValidSpeaker(int s) { return s >= 0 && s < HeadsetSettings::kSpeakerCount; }

int ValueOf(DuiLib::CControlUI* c) {
  auto* slider = dynamic_cast<DuiLib::CProgressUI*>(c);
  return slider ? slider->GetValue() : 0;
}

}  // namespace

void CMainWnd::SaveHeadsetSettings() { m_services.pages->SaveHeadsetSettings(); }

int CMainWnd::SliderValue(const char* name) {
  auto* slider = dynamic_cast<DuiLib::CProgressUI*>(Find(name));
  return slider ? slider->GetValue() : 0;
}

void CMainWnd::SetSliderValue(const char* name, int value) {
  if (auto* slider = dynamic_cast<DuiLib::CProgressUI*>(Find(name))) slider->SetValue(value);
}

void CMainWnd::ShowValueLabel(const char* name, int value) {
  if (DuiLib::CControlUI* label = Find(name)) label->SetText(std::to_string(value).c_str());
}

void CMainWnd::SendVirtual71() {
  m_Virtual71.reserved = 0;
  HSX4Q_SetVirtual7ch1(&m_Virtual71);
  HSX4Q_SetVirtual7ch1_OnOff(m_Headset.virtual71);
}

void CMainWnd::OnHeadsetScene(const ControlEvent& e) {
  const int n = e.index;
  // The scene comes from the control's name: only the scenes the page keeps exist.
  if (n < 0 || n >= HeadsetSettings::kSceneCount) return;
  HeadsetSettings& h = m_Headset;
  const auto& scene = h.eq[static_cast<size_t>(n)];
  h.eq_select = n;
  SaveHeadsetSettings();
  if (IsViewedSlotActive()) {
    HSX4Q_SetSoundField(scene[2]);
    HSX4Q_SetSoundField_OnOff(scene[1]);
    HSX4Q_Config3D_ById(0);
    HSX4Q_Set3D_OnOff_ById(scene[0], 0);
  }
  for (int band = 0; band < 8; ++band)
    SetSliderValue(("HZ_Slider_" + std::to_string(band)).c_str(), scene[static_cast<size_t>(band) + 3]);
}

void CMainWnd::OnHeadsetSpeaker(const ControlEvent& e) {
  const int n = e.index;
  if (!ValidSpeaker(n)) return;
  HeadsetSettings& h = m_Headset;
  h.speaker = n;
  SaveHeadsetSettings();
  SetSliderValue("hs_LB_slider", h.distance[static_cast<size_t>(n)]);
  SetSliderValue("hs_ANGLE_slider", h.angle[static_cast<size_t>(n)]);
}

void CMainWnd::OnHeadsetSpeakerCheck(const ControlEvent& e) {
  if (IsSelectedOption(e.sender)) m_Headset.speaker = e.arg;
}

void CMainWnd::OnHeadsetEnc(const ControlEvent& e) {
  m_Headset.enc = IsSelectedOption(e.sender) ? 1 : 0;
  SaveHeadsetSettings();
  if (IsViewedSlotActive()) HSX4Q_SetEncOnOff(m_Headset.enc);
}

void CMainWnd::OnHeadsetVirtual(const ControlEvent& e) {
  m_Headset.virtual71 = IsSelectedOption(e.sender) ? 1 : 0;
  SaveHeadsetSettings();
  if (IsViewedSlotActive()) SendVirtual71();
}

void CMainWnd::OnHeadsetVolume(const ControlEvent& e) {
  struct Volume {
    int HeadsetSettings::*value;
    const char* label;
    int (*send)(int);
  };
  static constexpr Volume kVolumes[] = {
      {&HeadsetSettings::master, "hs_master_slider_value", &HSX4Q_SetSpeakerMasterVolume},
      {&HeadsetSettings::mic, "hs_mic_vol_slider_value", &HSX4Q_SetMicVolume}};
  const Volume& v = kVolumes[static_cast<size_t>(e.arg)];
  const int value = ValueOf(e.sender);
  const bool send = IsViewedSlotActive();
  m_Headset.*v.value = value;
  ShowValueLabel(v.label, value);
  SaveHeadsetSettings();
  if (send) v.send(m_Headset.*v.value);
}

void CMainWnd::OnHeadsetChannelVolume(const ControlEvent& e) {
  const int value = ValueOf(e.sender);
  const bool send = IsViewedSlotActive();
  const bool right = e.arg == kRightChannel;
  HeadsetSettings& h = m_Headset;
  h.right = right ? value : SliderValue("hs_right_slider");
  h.left = right ? SliderValue("hs_left_slider") : value;
  ShowValueLabel(right ? "hs_right_slider_value" : "hs_left_slider_value", value);
  SaveHeadsetSettings();
  if (send) HSX4Q_SetSpeakerChannelVolume(h.left, h.right);
}

void CMainWnd::OnHeadsetSpeakerPlace(const ControlEvent& e) {
  const int value = ValueOf(e.sender);
  const bool send = IsViewedSlotActive();
  const bool distance = e.arg == kSpeakerDistance;
  HeadsetSettings& h = m_Headset;
  const int d = distance ? value : SliderValue("hs_LB_slider");
  const int a = distance ? SliderValue("hs_ANGLE_slider") : value;
  // A selected speaker outside the eight changes no speaker; the page is saved all the same.
  if (ValidSpeaker(h.speaker)) {
    const auto s = static_cast<size_t>(h.speaker);
    (distance ? h.distance : h.angle)[s] = distance ? d : a;
    m_Virtual71.distance[s] = static_cast<float>(d) * 0.017f;
    m_Virtual71.angle[s] = static_cast<float>(a) * 0.0628f;
  }
  SaveHeadsetSettings();
  if (send) SendVirtual71();
}

}  // namespace kavulo
