#pragma once
// The software lighting behind the main window's page services: the engine, the frame output,
// and what they take from the window (its light states and per-LED lists, channels, previews,
// profile and headset library).
#include <memory>
#include <mutex>

#include "app/device_pages.h"
#include "pages/lighting/frame_output.h"
#include "pages/lighting/lighting_engine.h"

namespace kavulo {

// The frames of the window's kinds on its light channels, the headset's through its library.
class WindowFrameSink : public LightFrameSink {
 public:
  explicit WindowFrameSink(PageHost& host) : host_(host) {}
  bool IsOpen(LightKind kind) override;
  int SendFrame(LightKind kind, std::span<const uint8_t> bytes) override;
  void SetHeadsetColour(LightFrameSlot colour) override;

 private:
  PageHost& host_;
};

// The lighting members of the page services, on the window they serve.
class LightingPages {
 public:
  explicit LightingPages(PageHost& host);
  // wParam: the key-map position the keyboard reported; lParam: 1 pressed, 2 released.
  void OnKeySyncMessage(WPARAM position, LPARAM type);
  int SendLightFrame(LightKind kind);
  void ShowLightPreviews(LightKind kind);
  void LoadLightSettings(LightKind kind);
  void IndexMouseKeyMap();
  // The headset's audio library, through which its light is set: bound when the window starts,
  // the light switched off at the end.
  void LoadHeadsetAudioLibrary();
  void SwitchHeadsetLightOff();
  LightingEngine& engine() { return engine_; }

 private:
  PageHost& host_;
  LightingEngine engine_;
  WindowFrameSink sink_{host_};
  LightFrameOutput output_{sink_};
};

// The page services' lighting members. The window attaches its host before the first call; the
// lighting is made at that call (the light threads may make it first).
class LightingPageServices : public DevicePageServices {
 public:
  void RunEffect(LightEffect e) override { Lighting().engine().RunEffect(e); }
  bool HasLedEffects(LightKind k) override { return Lighting().engine().HasLedEffects(k); }
  bool HasCustomAnimation(LightKind k) override { return Lighting().engine().HasCustomAnimation(k); }
  int StepPauseMs(LightEffect e) override { return LightingEngine::StepPauseMs(e); }
  void OnKeySyncMessage(WPARAM p, LPARAM t) override { Lighting().OnKeySyncMessage(p, t); }
  int SendLightFrame(LightKind k) override { return Lighting().SendLightFrame(k); }
  void ShowLightPreviews(LightKind k) override { Lighting().ShowLightPreviews(k); }
  void LoadKeyboardLightSettings() override { Lighting().LoadLightSettings(LightKind::Keyboard); }
  void LoadMouseLightSettings() override { Lighting().LoadLightSettings(LightKind::Mouse); }
  void LoadPadLightSettings() override { Lighting().LoadLightSettings(LightKind::Pad); }
  void LoadHubLightSettings() override { Lighting().LoadLightSettings(LightKind::Hub); }
  void LoadHeadsetLightSettings() override { Lighting().LoadLightSettings(LightKind::Headset); }
  void IndexMouseKeyMap() override { Lighting().IndexMouseKeyMap(); }
  void LoadHeadsetAudioLibrary() override { Lighting().LoadHeadsetAudioLibrary(); }
  void SwitchHeadsetLightOff() override { Lighting().SwitchHeadsetLightOff(); }
  LightingPages& Lighting();

 private:
  std::once_flag made_;
  std::unique_ptr<LightingPages> lighting_;
};

}  // namespace kavulo
