#pragma once
// The frame senders: each kind's frame buffer sent to the device as a light frame (the headset: a
// colour through its audio library) from the light loops, and shown on its device page's preview
// controls on the window's thread.
#include <cstdint>
#include <mutex>
#include <span>

#include "app/device_pages.h"
#include "device/light_frames.h"
#include "pages/lighting/light_frame.h"
#include "platform/ui/control.h"

namespace kavulo {

// Where the frames go.
class LightFrameSink {
 public:
  virtual ~LightFrameSink() = default;
  // Whether the kind's light channel is open (the mouse: its wired channel; the receiver takes no
  // frames).
  virtual bool IsOpen(LightKind kind) = 0;
  // Writes the bytes as a light frame on the kind's channel; the channel's result (1 success).
  virtual int SendFrame(LightKind kind, std::span<const uint8_t> bytes) = 0;
  // The headset's LED colour through its audio library.
  virtual void SetHeadsetColour(LightFrameSlot colour) = 0;
};

// The preview controls of the device pages (entries may be null where a page lacks one).
struct LightPreviews {
  std::span<DuiLib::CControlUI* const> keyboard;          // key buttons by logical key
  std::span<DuiLib::CControlUI* const> mouse;             // by LED
  std::span<DuiLib::CControlUI* const> mouse_second_row;  // LEDs 0..7 again
  std::span<DuiLib::CControlUI* const> pad_rows;          // four rows of 8, row by row
  std::span<DuiLib::CControlUI* const> hub;               // LED buttons
  std::span<DuiLib::CControlUI* const> headset;           // its one LED
  bool empty() const {
    return keyboard.empty() && mouse.empty() && mouse_second_row.empty() && pad_rows.empty() && hub.empty() &&
           headset.empty();
  }
};

class LightFrameOutput {
 public:
  // After a frame the device did not take, the kind's frames wait this long (the window's thread
  // never waits for a device).
  static constexpr int kRetryAfterFailureMs = 200;
  static constexpr int kMouseRetryAfterFailureMs = 20;
  // An unchanged headset colour goes to the library again after this long.
  static constexpr int kHeadsetKeepAliveMs = 1000;

  explicit LightFrameOutput(LightFrameSink& sink) : sink_(sink) {}

  // The senders may run on several threads (a kind's loop and the synchronised one): one frame of
  // a kind at a time. Previews, where given, are shown first (on the window's thread only).
  // Keyboard, pad and hub: the channel's result, or 1 while the frames wait after a failure.
  int SendKeyboardLightFrame(LightFrameView frame, const LightPreviews& previews = {});
  // Overwrites LED 19 with the game-mode card colour (ARGB) at the mouse's brightness level
  // first; 0 when the wired channel is closed.
  int SendMouseLightFrame(LightFrameView frame, const LightPreviews& previews, uint32_t card_colour,
                          uint8_t brightness_level);
  int SendPadLightFrame(LightFrameView frame, const LightPreviews& previews = {});
  int SendHubLightFrame(LightFrameView frame, const LightPreviews& previews = {});
  void SendHeadsetLightFrame(LightFrameView frame, const LightPreviews& previews = {});
  // The kind's frame as it stands on its previews (the mouse's with the card colour its last
  // send put in).
  static void ShowPreviews(LightKind kind, LightFrameView frame, const LightPreviews& previews);

 private:
  // Sends unless the kind waits after a failure; a failure starts the wait.
  int Send(LightKind kind, std::span<const uint8_t> bytes, int retry_ms);

  LightFrameSink& sink_;
  std::array<std::mutex, kLightKindCount> send_locks_;
  // Per kind: the time before which no frame is sent.
  std::array<uint64_t, kLightKindCount> wait_until_{};
  LightFrameSlot headset_sent_;
  uint64_t headset_sent_at_ = 0;
  bool headset_any_sent_ = false;
};

// The preview of one LED on a key button: the colour packed red | blue << 8 | green << 16 with the
// level, the overlay on. Nothing is touched, and nothing repainted, when the button already shows
// it; a control that is no key button is left alone.
void ShowKeyButtonLed(DuiLib::CControlUI* control, const LedColour& led);
// The preview of one LED on a colour-changing control: the colour (0xRRGGBB) with the level as
// its alpha, set only when it differs from what the control shows.
void ShowChangerLed(DuiLib::CControlUI* control, const LedColour& led);

}  // namespace kavulo
