#pragma once
// An illuminated mouse pad: its page's LED buttons, its lighting from the user profile, its
// on-board profile block and ten light modes of its own.
#include <array>
#include <cstdint>

#include "device/profile_data.h"
#include "device/usb_device.h"

namespace kavulo {

// The pad's on-board profile block (21 bytes at profile × 64), in profile form: byte 3 holds the
// speed index, which the write turns into the device's 2 − index.
struct PadProfileBlock {
  static constexpr size_t kSize = 21;
  static constexpr uint32_t kStride = 64;
  static constexpr uint8_t kFirstCustomMode = 10;
  std::array<uint8_t, kSize> bytes{};
  // Byte 0 the profile number, bytes 1..8 the light settings (a custom animation's mode, 10 and
  // up, as 0), bytes 9..20 zero.
  static PadProfileBlock FromLight(uint8_t profile, const LightSettings& light);
};

// The light modes of the pad's light thread; 10 and up play the custom animation.
enum PadLightMode : uint8_t {
  kPadBreathing = 0,
  kPadStatic = 1,
  kPadBlink = 2,
  kPadColourWave = 3,
  kPadSpectrum = 4,
  kPadLightsOff = 5,
  kPadRunningLight = 6,
  kPadMarquee = 7,
  kPadFourColourBreathing = 8,
  kPadFourColourBlink = 9,
  kPadFirstCustomMode = 10,
};

// The seven LED pairs of the marquee, lit together.
inline constexpr std::array<std::array<uint8_t, 2>, 7> PadLedPairs = {
    {{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}};

class CZolvarisMousePadDevice : public CZolvarisUSBDevice {
 public:
  explicit CZolvarisMousePadDevice(hid::HidBackend* backend = nullptr);
  ~CZolvarisMousePadDevice() override;

  // The device interface.
  void BindPageControls() override;
  int LoadLightingFromProfile() override;
  void SendLightFrame() override;
  void MarkPressedKeys() override;
  void InitialiseDevice() override;
  void ReadActiveProfile() override;
  void RefreshPowerStatus() override;
  int LoadProfile() override;
  void RefreshSettingsPage() override;
  void LoadDefaultProfile() override;
  int WriteProfileSettings(int profile_slot, int active_slot, int game_mode_count, int screen_width,
                           int screen_height) override;
  void LoadLibraryNames() override;
  // The pad's own slots.
  virtual void BindPadControls();
  virtual void ColourWaveEffect();
  virtual void MarqueeEffect();
  virtual void RunningLightEffect();

  void LoadProfileFiles();
  bool SaveProfile();
  int ReadDeviceTables();
  // Reads the active profile's block into the pad's image and `LightSettings`; 0 when the
  // receiver has no pad linked.
  int ReadProfileBlock(int* profile);
  // Results are the device's: 1 written, 0 with the channel closed, -201 for a slot outside
  // 0..255 (nothing sent), another negative device result when the device refused it.
  int WriteProfileBlock(int profile_slot, PadProfileBlock block);
  void RotatePadMarquee(int length, int direction);

  CBasicProfiledata& profile_data() { return profile_; }
  PadProfileBlock GetBlockImage() const;
  uint8_t frame_counter() const { return frame_counter_; }
  // One light-thread pass for the image's mode: the built-in effect when its ticks are due, the
  // custom animation on every pass.
  void LightPass(int& ticks);

 private:
  // The image's mode and speed index as the light thread takes them.
  uint8_t ImageMode() const { return image_.bytes[1]; }
  void RenderLedEffectFrame();
  void StopThreads();

  PadProfileBlock image_;
  CBasicProfiledata profile_;
  uint8_t frame_counter_ = 0;
};

}  // namespace kavulo
