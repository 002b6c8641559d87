// The headset page: its values are stored and saved, and reach the headset through its audio
// library while the game mode shown is the one in use.
#include "app/main_wnd.h"
#include "device/headset_audio.h"
#include "device/helpers.h"

namespace kavulo {
namespace {

constexpr const char* kSpeakerChecks[HeadsetSettings::kSpeakerCount] = {
    "hs_slien_C_check",  "hs_slien_L_check",  "hs_slien_LS_check",  "hs_slien_LB_check",
    "hs_slien_RB_check", "hs_slien_RS_check", "hs_slien_SUB_check", "hs_slien_R_check"};

bool ValidSpeaker(int s) { return s >= 0 && s < HeadsetSettings::kSpeakerCount; }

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

bool CMainWnd::OnHeadsetSelectChanged(DuiLib::CControlUI* sender, const std::string& name) {
  auto* option = static_cast<DuiLib::COptionUI*>(sender->GetInterface("Option"));
  const bool checked = option && option->IsSelected();
  HeadsetSettings& h = m_Headset;
  std::string prefix;
  int n = -1;
  if (SplitIndexedName(name, prefix, n)) {
    if (ControlNameIs(prefix, "hs_scenes_btn_")) {
      // The scene comes from the control's name: only the scenes the page keeps exist.
      if (n < 0 || n >= HeadsetSettings::kSceneCount) return true;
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
      return true;
    }
    if (ControlNameIs(prefix, "hs_slien_check_")) {
      if (!ValidSpeaker(n)) return true;
      h.speaker = n;
      SaveHeadsetSettings();
      SetSliderValue("hs_LB_slider", h.distance[static_cast<size_t>(n)]);
      SetSliderValue("hs_ANGLE_slider", h.angle[static_cast<size_t>(n)]);
      return true;
    }
  }
  if (ControlNameIs(name, "hs_ENC_OnorOff_check")) {
    h.enc = checked ? 1 : 0;
    SaveHeadsetSettings();
    if (IsViewedSlotActive()) HSX4Q_SetEncOnOff(h.enc);
    return true;
  }
  if (ControlNameIs(name, "hs_virtual_check")) {
    h.virtual71 = checked ? 1 : 0;
    SaveHeadsetSettings();
    if (IsViewedSlotActive()) SendVirtual71();
    return true;
  }
  for (int s = 0; s < HeadsetSettings::kSpeakerCount; ++s) {
    if (!ControlNameIs(name, kSpeakerChecks[s])) continue;
    if (checked) h.speaker = s;
    return true;
  }
  return false;
}

bool CMainWnd::OnHeadsetValueChanged(DuiLib::CControlUI* sender, const std::string& name) {
  auto* slider = dynamic_cast<DuiLib::CProgressUI*>(sender);
  const int value = slider ? slider->GetValue() : 0;
  HeadsetSettings& h = m_Headset;
  const bool send = IsViewedSlotActive();
  if (ControlNameIs(name, "hs_master_slider")) {
    h.master = value;
    ShowValueLabel("hs_master_slider_value", value);
    SaveHeadsetSettings();
    if (send) HSX4Q_SetSpeakerMasterVolume(h.master);
  } else if (ControlNameIs(name, "hs_right_slider") || ControlNameIs(name, "hs_left_slider")) {
    const bool right = ControlNameIs(name, "hs_right_slider");
    h.right = right ? value : SliderValue("hs_right_slider");
    h.left = right ? SliderValue("hs_left_slider") : value;
    ShowValueLabel(right ? "hs_right_slider_value" : "hs_left_slider_value", value);
    SaveHeadsetSettings();
    if (send) HSX4Q_SetSpeakerChannelVolume(h.left, h.right);
  } else if (ControlNameIs(name, "hs_mic_vol_slider")) {
    h.mic = value;
    ShowValueLabel("hs_mic_vol_slider_value", value);
    SaveHeadsetSettings();
    if (send) HSX4Q_SetMicVolume(h.mic);
  } else if (ControlNameIs(name, "hs_LB_slider") || ControlNameIs(name, "hs_ANGLE_slider")) {
    const bool distance = ControlNameIs(name, "hs_LB_slider");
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
  } else {
    return false;
  }
  return true;
}

}  // namespace kavulo
