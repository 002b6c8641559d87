#include "pages/lighting/frame_output.h"

#include "controls/device_key_button.h"
#include "device/device_result.h"
#include "platform/core/clock.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr size_t kMouseCardLed = 19;
constexpr size_t kPadRowLength = 8;

bool Visible(std::span<DuiLib::CControlUI* const> controls, size_t i) {
  return i < controls.size() && controls[i] && controls[i]->IsVisible();
}

}  // namespace

void ShowKeyButtonLed(DuiLib::CControlUI* control, const LedColour& led) {
  auto* button = control ? static_cast<DuiLib::CDeviceKeyButtonUI*>(control->GetInterface("DeviceKeyButton")) : nullptr;
  if (!button) return;
  const DuiLib::DWORD colour = uint32_t{led.red} | uint32_t{led.blue} << 8 | uint32_t{led.green} << 16;
  button->SetLightState(colour, led.level, 1);
}

void ShowChangerLed(DuiLib::CControlUI* control, const LedColour& led) {
  if (!control) return;
  const DuiLib::DWORD colour = uint32_t{led.red} << 16 | uint32_t{led.green} << 8 | uint32_t{led.blue};
  if (control->GetChangerColor() != colour) control->SetChangerColor(colour);
  if (control->GetChangerAlpha() != led.level) control->SetChangerAlpha(led.level);
}

int LightFrameOutput::Send(LightKind kind, std::span<const uint8_t> bytes, int retry_ms) {
  const uint64_t now = NowMs();
  uint64_t& until = wait_until_[static_cast<size_t>(kind)];
  if (now < until) return 0;
  const int r = sink_.SendFrame(kind, bytes);
  if (r != kDeviceOk && r != kDeviceFrameLater) until = now + static_cast<uint64_t>(retry_ms);
  return r;
}

void LightFrameOutput::ShowPreviews(LightKind kind, LightFrameView frame, const LightPreviews& previews) {
  if (previews.empty()) return;
  switch (kind) {
    case LightKind::Keyboard: {
      const auto keys = frame.Snapshot<kKeyboardLedCount>();
      for (size_t k = 0; k < keys.size(); ++k)
        if (Visible(previews.keyboard, k)) ShowKeyButtonLed(previews.keyboard[k], keys[k]);
      break;
    }
    case LightKind::Mouse: {
      const auto leds = frame.Snapshot<MouseLightFrame::kSlots>();
      for (size_t i = 0; i < leds.size(); ++i) {
        if (Visible(previews.mouse, i)) ShowChangerLed(previews.mouse[i], leds[i]);
        if (i < previews.mouse_second_row.size()) ShowChangerLed(previews.mouse_second_row[i], leds[i]);
      }
      break;
    }
    case LightKind::Pad: {
      const auto leds = frame.Snapshot<PadLightFrame::kSlots>();
      for (size_t i = 0; i < leds.size(); ++i)
        for (size_t row = 0; row * kPadRowLength < previews.pad_rows.size(); ++row)
          if (Visible(previews.pad_rows, row * kPadRowLength + i))
            ShowChangerLed(previews.pad_rows[row * kPadRowLength + i], leds[i]);
      break;
    }
    case LightKind::Hub: {
      const auto leds = frame.Snapshot<HubLightFrame::kSlots>();
      for (size_t i = 0; i < leds.size(); ++i)
        if (Visible(previews.hub, i)) ShowKeyButtonLed(previews.hub[i], leds[i]);
      break;
    }
    case LightKind::Headset:
      if (Visible(previews.headset, 0)) ShowChangerLed(previews.headset[0], frame.Get(0));
      break;
    default:
      break;
  }
}

int LightFrameOutput::SendKeyboardLightFrame(LightFrameView frame, const LightPreviews& previews) {
  std::lock_guard lock(send_locks_[static_cast<size_t>(LightKind::Keyboard)]);
  ShowPreviews(LightKind::Keyboard, frame, previews);
  return Send(LightKind::Keyboard, BuildKeyboardLightFrame(frame.Snapshot<kKeyboardLedCount>()).sent(),
              kRetryAfterFailureMs);
}

int LightFrameOutput::SendMouseLightFrame(LightFrameView frame, const LightPreviews& previews, uint32_t card_colour,
                                          uint8_t brightness_level) {
  std::lock_guard lock(send_locks_[static_cast<size_t>(LightKind::Mouse)]);
  frame.Set(kMouseCardLed,
            RgbColour{static_cast<uint8_t>(card_colour >> 16), static_cast<uint8_t>(card_colour >> 8),
                      static_cast<uint8_t>(card_colour)},
            brightness_level);
  ShowPreviews(LightKind::Mouse, frame, previews);
  if (!sink_.IsOpen(LightKind::Mouse)) return 0;
  const int r = Send(LightKind::Mouse, BuildMouseLightFrame(frame.Snapshot<MouseLightFrame::kSlots>()).sent(),
                     kMouseRetryAfterFailureMs);
  if (r != kDeviceOk && r != 0) DebugTrace("鼠标灯光通讯失败————%d", r);
  return r;
}

int LightFrameOutput::SendPadLightFrame(LightFrameView frame, const LightPreviews& previews) {
  std::lock_guard lock(send_locks_[static_cast<size_t>(LightKind::Pad)]);
  ShowPreviews(LightKind::Pad, frame, previews);
  return Send(LightKind::Pad, BuildPadLightFrame(frame.Snapshot<PadLightFrame::kSlots>()).sent(), kRetryAfterFailureMs);
}

int LightFrameOutput::SendHubLightFrame(LightFrameView frame, const LightPreviews& previews) {
  std::lock_guard lock(send_locks_[static_cast<size_t>(LightKind::Hub)]);
  ShowPreviews(LightKind::Hub, frame, previews);
  return Send(LightKind::Hub, BuildHubLightFrame(frame.Snapshot<HubLightFrame::kSlots>()).sent(), kRetryAfterFailureMs);
}

void LightFrameOutput::SendHeadsetLightFrame(LightFrameView frame, const LightPreviews& previews) {
  std::lock_guard lock(send_locks_[static_cast<size_t>(LightKind::Headset)]);
  ShowPreviews(LightKind::Headset, frame, previews);
  if (!sink_.IsOpen(LightKind::Headset)) return;
  // The library is told a colour when it changed, and the same colour again once a second.
  const LightFrameSlot colour = DeviceColour(frame.Get(0));
  const uint64_t now = NowMs();
  if (headset_any_sent_ && colour == headset_sent_ && now - headset_sent_at_ < kHeadsetKeepAliveMs) return;
  sink_.SetHeadsetColour(colour);
  headset_sent_ = colour;
  headset_sent_at_ = now;
  headset_any_sent_ = true;
}

}  // namespace kavulo
