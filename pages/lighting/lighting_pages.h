#pragma once
// The software lighting behind the main window's page services: the engine, the frame output,
// and what they take from the window (its light states, channels, previews, profile and headset
// library).
#include <memory>
#include <mutex>

#include "app/device_pages.h"
#include "pages/lighting/frame_output.h"
#include "pages/lighting/lighting_engine.h"

namespace kavulo {

// The frames of the window's kinds on its light channels, the headset's through its library.
class WindowFrameSink : public LightFrameSink {
 public:
  explicit WindowFrameSink(CMainWnd& w) : w_(w) {}
  bool IsOpen(LightKind kind) override;
  int SendFrame(LightKind kind, std::span<const uint8_t> bytes) override;
  void SetHeadsetColour(LightFrameSlot colour) override;

 private:
  CMainWnd& w_;
};

// The lighting members of the page services, each given the window it serves.
class LightingPages {
 public:
  void RunEffect(CMainWnd& w, LightEffect effect) { Engine(w).RunEffect(effect); }
  bool HasLedEffects(CMainWnd& w, LightKind kind) { return Engine(w).HasLedEffects(kind); }
  // wParam: the key-map position the keyboard reported; lParam: 1 pressed, 2 released.
  void OnKeySyncMessage(CMainWnd& w, WPARAM position, LPARAM type);
  void SendLightFrame(CMainWnd& w, LightKind kind);
  void LoadLightSettings(CMainWnd& w, LightKind kind);
  void IndexMouseKeyMap(CMainWnd& w);
  // The headset's audio library, through which its light is set: bound when the window starts,
  // the light switched off at the end.
  void LoadHeadsetAudioLibrary(CMainWnd& w);
  void SwitchHeadsetLightOff(CMainWnd& w);
  // The engine of the window (made at the first call: the window holds the light states).
  LightingEngine& Engine(CMainWnd& w);

 private:
  std::once_flag made_;
  std::unique_ptr<LightingEngine> engine_;
  // Used on the window's thread only.
  std::unique_ptr<WindowFrameSink> sink_;
  std::unique_ptr<LightFrameOutput> output_;
};

// The page services of a program whose pages so far are the software lighting.
class LightingPageServices : public DevicePageServices {
 public:
  void RunEffect(CMainWnd& w, LightEffect e) override { lighting_.RunEffect(w, e); }
  bool HasLedEffects(CMainWnd& w, LightKind k) override { return lighting_.HasLedEffects(w, k); }
  void OnKeySyncMessage(CMainWnd& w, WPARAM p, LPARAM t) override { lighting_.OnKeySyncMessage(w, p, t); }
  void SendLightFrame(CMainWnd& w, LightKind k) override { lighting_.SendLightFrame(w, k); }
  void LoadKeyboardLightSettings(CMainWnd& w) override { lighting_.LoadLightSettings(w, LightKind::Keyboard); }
  void LoadMouseLightSettings(CMainWnd& w) override { lighting_.LoadLightSettings(w, LightKind::Mouse); }
  void LoadPadLightSettings(CMainWnd& w) override { lighting_.LoadLightSettings(w, LightKind::Pad); }
  void LoadHubLightSettings(CMainWnd& w) override { lighting_.LoadLightSettings(w, LightKind::Hub); }
  void LoadHeadsetLightSettings(CMainWnd& w) override { lighting_.LoadLightSettings(w, LightKind::Headset); }
  void IndexMouseKeyMap(CMainWnd& w) override { lighting_.IndexMouseKeyMap(w); }
  void LoadHeadsetAudioLibrary(CMainWnd& w) override { lighting_.LoadHeadsetAudioLibrary(w); }
  void SwitchHeadsetLightOff(CMainWnd& w) override { lighting_.SwitchHeadsetLightOff(w); }
  LightingPages& lighting() { return lighting_; }

 private:
  LightingPages lighting_;
};

}  // namespace kavulo
