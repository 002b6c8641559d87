#include "pages/lighting/lighting_pages.h"

#include "app/data_folders.h"
#include "app/main_wnd.h"
#include "app/msg_wnd.h"
#include "device/headset_audio.h"

namespace kavulo {
namespace {

// The window's light channel of a kind (the mouse's frames go to its wired channel only).
CMainWnd::Channel LightChannel(LightKind kind) {
  switch (kind) {
    case LightKind::Mouse:
      return CMainWnd::kWiredMouse;
    case LightKind::Pad:
      return CMainWnd::kPad;
    case LightKind::Hub:
      return CMainWnd::kHub;
    case LightKind::Headset:
      return CMainWnd::kHeadsetLight;
    default:
      return CMainWnd::kKeyboard;
  }
}

class WindowLightingHost : public LightingHost {
 public:
  explicit WindowLightingHost(CMainWnd& w) : w_(w) {}
  std::string UserDataFolder() override { return GetUserDataFolder(w_.GetHWND()); }
  std::string ShownProfileName() override { return w_.shown_profile_stem(); }
  void ShowProfileMissing() override { ShowMessageBox(w_.GetHWND(), "", "message_text_9", w_.ui_dpi(), true, 1); }
  bool IsHeadsetLightOpen() override { return w_.channel(CMainWnd::kHeadsetLight).IsOpen(); }
  std::mutex& HeadsetLock() override { return w_.headset_library_lock(); }

 private:
  CMainWnd& w_;
};

}  // namespace

bool WindowFrameSink::IsOpen(LightKind kind) { return w_.channel(LightChannel(kind)).IsOpen(); }

int WindowFrameSink::SendFrame(LightKind kind, std::span<const uint8_t> bytes) {
  return w_.channel(LightChannel(kind)).WriteLightFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void WindowFrameSink::SetHeadsetColour(LightFrameSlot colour) {
  std::lock_guard lock(w_.headset_library_lock());
  HSX4Q_PWM_SetConfig_ById(1, 0);
  HSX4Q_PWM_SetRGB_Color_ById(1, colour.red, colour.green, colour.blue, 0);
}

LightingEngine& LightingPages::Engine(CMainWnd& w) {
  std::call_once(made_, [&] { engine_ = std::make_unique<LightingEngine>(w.light_states()); });
  return *engine_;
}

void LightingPages::OnKeySyncMessage(CMainWnd& w, WPARAM position, LPARAM type) {
  Engine(w).OnKeySyncMessage(static_cast<unsigned>(position), static_cast<int>(type));
}

void LightingPages::SendLightFrame(CMainWnd& w, LightKind kind) {
  LightingEngine& engine = Engine(w);
  if (!output_) {
    sink_ = std::make_unique<WindowFrameSink>(w);
    output_ = std::make_unique<LightFrameOutput>(*sink_);
  }
  using Row = CMainWnd::LedPreviewRow;
  const LightPreviews previews{
      w.led_previews(Row::Keyboard), w.led_previews(Row::Mouse), w.led_previews(Row::MouseSecondRow),
      w.led_previews(Row::PadGrid),  w.led_previews(Row::Hub),   w.led_previews(Row::Headset)};
  const LightFrameView frame = engine.frame(kind);
  switch (kind) {
    case LightKind::Keyboard:
      output_->SendKeyboardLightFrame(frame, previews);
      break;
    case LightKind::Mouse:
      output_->SendMouseLightFrame(frame, previews, w.indicator_colour(),
                                   ReadSoftLight(engine.light_state(LightKind::Mouse)).level());
      break;
    case LightKind::Pad:
      output_->SendPadLightFrame(frame, previews);
      break;
    case LightKind::Hub:
      output_->SendHubLightFrame(frame, previews);
      break;
    case LightKind::Headset:
      output_->SendHeadsetLightFrame(frame, previews);
      break;
    default:
      break;
  }
}

void LightingPages::LoadLightSettings(CMainWnd& w, LightKind kind) {
  WindowLightingHost host(w);
  LightLoad load = Engine(w).LoadLightSettings(kind, host);
  if (!load.profile_read) return;
  if (kind == LightKind::Keyboard) StoreImageLight(load.image, w.keyboard_block());
  if (kind == LightKind::Mouse) {
    StoreImageLight(load.image, w.mouse_block());
    if (load.light_names_read) w.SetMouseUserLightNames(std::move(load.mouse_light_names));
  }
}

void LightingPages::LoadHeadsetAudioLibrary(CMainWnd&) {
  // A library that is missing or lacks entry points leaves those calls doing nothing.
  kavulo::LoadHeadsetAudioLibrary(kHeadsetAudioLibraryFile);
}

void LightingPages::SwitchHeadsetLightOff(CMainWnd& w) {
  std::lock_guard lock(w.headset_library_lock());
  HSX4Q_PWM_SetConfig_ById(0, 0);
}

void LightingPages::IndexMouseKeyMap(CMainWnd& w) {
  Engine(w).IndexMouseKeyMap(w.mouse_key_map(), w.mouse_config().bytes[5]);
}

}  // namespace kavulo
