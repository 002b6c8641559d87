#include "pages/lighting/lighting_pages.h"

#include "app/data_folders.h"
#include "app/msg_wnd.h"
#include "device/headset_audio.h"

namespace kavulo {
namespace {

// The window's light channel of a kind (the mouse's frames go to its wired channel only).
ShellDevices::Channel LightChannel(LightKind kind) {
  switch (kind) {
    case LightKind::Mouse:
      return ShellDevices::kWiredMouse;
    case LightKind::Pad:
      return ShellDevices::kPad;
    case LightKind::Hub:
      return ShellDevices::kHub;
    case LightKind::Headset:
      return ShellDevices::kHeadsetLight;
    default:
      return ShellDevices::kKeyboard;
  }
}

std::array<SoftLightState*, kLightKindCount> WindowStates(PageHost& host) {
  std::array<SoftLightState*, kLightKindCount> states{};
  for (size_t k = 0; k < states.size(); ++k) states[k] = &host.light_state(static_cast<LightKind>(k));
  return states;
}

class WindowLightingHost : public LightingHost {
 public:
  explicit WindowLightingHost(PageHost& host) : host_(host) {}
  std::string UserDataFolder() override { return GetUserDataFolder(host_.main_window()); }
  std::string ShownProfileName() override { return host_.shown_profile_stem(); }
  void ShowProfileMissing() override {
    ShowMessageBox(host_.main_window(), "", "message_text_9", host_.ui_dpi(), true, 1);
  }
  bool IsHeadsetLightOpen() override { return host_.channel(ShellDevices::kHeadsetLight).IsOpen(); }
  std::mutex& HeadsetLock() override { return host_.headset_library_lock(); }
  std::span<LedEffectEntry> LedEntries(LightKind kind) override { return host_.led_effects(kind); }

 private:
  PageHost& host_;
};

}  // namespace

bool WindowFrameSink::IsOpen(LightKind kind) { return host_.channel(LightChannel(kind)).IsOpen(); }

int WindowFrameSink::SendFrame(LightKind kind, std::span<const uint8_t> bytes) {
  return host_.channel(LightChannel(kind)).WriteLightFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void WindowFrameSink::SetHeadsetColour(LightFrameSlot colour) {
  std::lock_guard lock(host_.headset_library_lock());
  HSX4Q_PWM_SetConfig_ById(1, 0);
  HSX4Q_PWM_SetRGB_Color_ById(1, colour.red, colour.green, colour.blue, 0);
}

LightingPages& LightingPageServices::Lighting() {
  std::call_once(made_, [&] { lighting_ = std::make_unique<LightingPages>(host()); });
  return *lighting_;
}

LightingPages::LightingPages(PageHost& host) : host_(host), engine_(WindowStates(host)) {
  // The light clock waits out the blink steps' pause (StepPauseMs) before it runs them: a sleep
  // inside a step would hold back every other kind.
  engine_.keyboard().SetPause([](int) {});
}

void LightingPages::OnKeySyncMessage(WPARAM position, LPARAM type) {
  engine_.OnKeySyncMessage(static_cast<unsigned>(position), static_cast<int>(type));
}

int LightingPages::SendLightFrame(LightKind kind) {
  const LightFrameView frame = engine_.frame(kind);
  switch (kind) {
    case LightKind::Keyboard:
      return output_.SendKeyboardLightFrame(frame);
    case LightKind::Mouse:
      return output_.SendMouseLightFrame(frame, {}, host_.indicator_colour(),
                                         ReadSoftLight(host_.light_state(LightKind::Mouse)).level());
    case LightKind::Pad:
      return output_.SendPadLightFrame(frame);
    case LightKind::Hub:
      return output_.SendHubLightFrame(frame);
    case LightKind::Headset:
      output_.SendHeadsetLightFrame(frame);
      return kDeviceOk;
    default:
      return kDeviceOk;
  }
}

void LightingPages::ShowLightPreviews(LightKind kind) {
  const LightPreviews previews{host_.led_buttons(LightKind::Keyboard), host_.led_buttons(LightKind::Mouse),
                               host_.mouse_second_row_buttons(),       host_.pad_grid_buttons(),
                               host_.led_buttons(LightKind::Hub),      host_.led_buttons(LightKind::Headset)};
  LightFrameOutput::ShowPreviews(kind, engine_.frame(kind), previews);
}

void LightingPages::LoadLightSettings(LightKind kind) {
  WindowLightingHost host(host_);
  LightLoad load = engine_.LoadLightSettings(kind, host);
  if (!load.profile_read) return;
  if (kind == LightKind::Keyboard) host_.keyboard_block().SetLight(load.image);
  if (kind == LightKind::Mouse) {
    host_.mouse_block().SetLight(load.image);
    if (load.light_names_read) host_.mouse_custom_light_names() = std::move(load.mouse_light_names);
  }
}

void LightingPages::IndexMouseKeyMap() {
  engine_.IndexMouseKeyMap(host_.mouse_key_map(), host_.mouse_config().key_position_count());
}

void LightingPages::LoadHeadsetAudioLibrary() {
  // A library that is missing or lacks entry points leaves those calls doing nothing.
  kavulo::LoadHeadsetAudioLibrary(kHeadsetAudioLibraryFile);
}

void LightingPages::SwitchHeadsetLightOff() {
  std::lock_guard lock(host_.headset_library_lock());
  HSX4Q_PWM_SetConfig_ById(0, 0);
}

}  // namespace kavulo
