#include "pages/lighting/lighting_engine.h"

#include <algorithm>
#include <memory>

#include "device/headset_audio.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/light_files.h"
#include "device/profile_data.h"
#include "device/profile_records.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr uint8_t kCentreRippleMode = 9;

// How a kind's light settings load.
struct KindLoad {
  int section;           // "Device" index of the profile and "LightInfo" index of the library
  bool reads_direction;  // pad, hub and headset keep their direction
  uint8_t user_base;     // first mode that plays a user light
  const char* missing;   // traced after the message of an unreadable profile (null: no message)
  size_t led_entries;    // per-LED entries of its "LightList"
};
const KindLoad& LoadOf(LightKind kind) {
  static constexpr KindLoad kKeyboard{0, true, LightingEngine::kKeyboardUserLightBase, nullptr, kKeyboardLedCount};
  static constexpr KindLoad kMouse{1, true, LightingEngine::kMouseUserLightBase, "message_text_9_12", kMouseLedCount};
  static constexpr KindLoad kPad{2, false, LightingEngine::kPadUserLightBase, "message_text_9_13", 0};
  static constexpr KindLoad kHeadset{3, false, LightingEngine::kHeadsetUserLightBase, "message_text_9_3", 0};
  static constexpr KindLoad kHub{4, false, LightingEngine::kHubUserLightBase, "message_text_9_4", kHubLedCount};
  switch (kind) {
    case LightKind::Mouse:
      return kMouse;
    case LightKind::Pad:
      return kPad;
    case LightKind::Hub:
      return kHub;
    case LightKind::Headset:
      return kHeadset;
    default:
      return kKeyboard;
  }
}

// The highest brightness and speed indices the tables have.
constexpr uint8_t kMaxBrightness = 3, kMaxSpeed = 2;

}  // namespace

namespace {
std::array<SoftLightState*, kLightKindCount> Pointers(std::span<SoftLightState, kLightKindCount> states) {
  std::array<SoftLightState*, kLightKindCount> p{};
  for (size_t k = 0; k < p.size(); ++k) p[k] = &states[k];
  return p;
}
}  // namespace

LightingEngine::LightingEngine(std::span<SoftLightState, kLightKindCount> states) : LightingEngine(Pointers(states)) {}

LightingEngine::LightingEngine(std::array<SoftLightState*, kLightKindCount> states)
    : states_(states),
      keyboard_(light_state(LightKind::Keyboard), keyboard_frame_.view()),
      mouse_(light_state(LightKind::Mouse), mouse_frame_.view()),
      pad_(light_state(LightKind::Pad), pad_frame_.view()),
      hub_(light_state(LightKind::Hub), hub_frame_.view()),
      headset_(light_state(LightKind::Headset), headset_frame_.view()) {
  keyboard_key_map_index_.fill(kNoKeyPosition);
}

LightFrameView LightingEngine::frame(LightKind kind) {
  switch (kind) {
    case LightKind::Mouse:
      return mouse_frame_.view();
    case LightKind::Pad:
      return pad_frame_.view();
    case LightKind::Hub:
      return hub_frame_.view();
    case LightKind::Headset:
      return headset_frame_.view();
    default:
      return keyboard_frame_.view();
  }
}

void LightingEngine::RunEffect(LightEffect effect) {
  using E = LightEffect;
  switch (effect) {
    // clang-format off
    case E::KeyboardBreathingEffect: keyboard_.KeyboardBreathingEffect(); break;
    case E::KeyboardStaticEffect: keyboard_.KeyboardStaticEffect(); break;
    case E::KeyboardBlinkEffect: keyboard_.KeyboardBlinkEffect(); break;
    case E::KeyboardRippleEffect: keyboard_.KeyboardRippleEffect(); break;
    case E::KeyboardPatternSweepEffect: keyboard_.KeyboardPatternSweepEffect(); break;
    case E::KeyboardColumnWaveEffect: keyboard_.KeyboardColumnWaveEffect(); break;
    case E::KeyboardNeighbourGlowEffect: keyboard_.KeyboardNeighbourGlowEffect(); break;
    case E::KeyboardSpectrumEffect: keyboard_.KeyboardSpectrumEffect(); break;
    case E::KeyboardRainbowCycleEffect: keyboard_.KeyboardRainbowCycleEffect(); break;
    case E::KeyboardCentreRippleEffect: keyboard_.KeyboardCentreRippleEffect(); break;
    case E::KeyboardPhasedAnimationEffect: keyboard_.KeyboardPhasedAnimationEffect(); break;
    case E::KeyboardFourColourBreathingEffect: keyboard_.KeyboardFourColourBreathingEffect(); break;
    case E::KeyboardFourColourBlinkEffect: keyboard_.KeyboardFourColourBlinkEffect(); break;
    case E::KeyboardLightsOffEffect: keyboard_.KeyboardLightsOffEffect(); break;
    case E::MouseColourWaveEffect: mouse_.MouseColourWaveEffect(); break;
    case E::MouseBlinkEffect: mouse_.MouseBlinkEffect(); break;
    case E::MouseBreathingEffect: mouse_.MouseBreathingEffect(); break;
    case E::MouseStaticEffect: mouse_.MouseStaticEffect(); break;
    case E::MouseFlowEffect: mouse_.MouseFlowEffect(); break;
    case E::MouseSpectrumEffect: mouse_.MouseSpectrumEffect(); break;
    case E::MouseFourColourBreathingEffect: mouse_.MouseFourColourBreathingEffect(); break;
    case E::MouseFourColourBlinkEffect: mouse_.MouseFourColourBlinkEffect(); break;
    case E::MouseLightsOffEffect: mouse_.MouseLightsOffEffect(); break;
    case E::PadBreathingEffect: pad_.PadBreathingEffect(); break;
    case E::PadStaticEffect: pad_.PadStaticEffect(); break;
    case E::PadBlinkEffect: pad_.PadBlinkEffect(); break;
    case E::PadColourWaveEffect: pad_.PadColourWaveEffect(); break;
    case E::PadSpectrumEffect: pad_.PadSpectrumEffect(); break;
    case E::PadLightsOffEffect: pad_.PadLightsOffEffect(); break;
    case E::HubBreathingEffect: hub_.HubBreathingEffect(); break;
    case E::HubStaticEffect: hub_.HubStaticEffect(); break;
    case E::HubBlinkEffect: hub_.HubBlinkEffect(); break;
    case E::HubColourWaveEffect: hub_.HubColourWaveEffect(); break;
    case E::HubSpectrumEffect: hub_.HubSpectrumEffect(); break;
    case E::HubLightsOffEffect: hub_.HubLightsOffEffect(); break;
    case E::HeadsetBreathingEffect: headset_.HeadsetBreathingEffect(); break;
    case E::HeadsetStaticEffect: headset_.HeadsetStaticEffect(); break;
    case E::HeadsetBlinkEffect: headset_.HeadsetBlinkEffect(); break;
    case E::HeadsetSpectrumEffect: headset_.HeadsetSpectrumEffect(); break;
    case E::HeadsetLightsOffEffect: headset_.HeadsetLightsOffEffect(); break;
    // clang-format on
    default:
      // The user light players, the per-LED runners and the synchronised effects belong to
      // other parts of the engine.
      break;
  }
}

int LightingEngine::StepPauseMs(LightEffect effect) {
  return effect == LightEffect::KeyboardBlinkEffect || effect == LightEffect::KeyboardFourColourBlinkEffect
             ? KeyboardEffects::kBlinkPauseMs
             : 0;
}

void LightingEngine::SetKeyboardKeyMapIndex(std::span<const int> index) {
  keyboard_key_map_index_.fill(kNoKeyPosition);
  std::copy_n(index.begin(), std::min(index.size(), keyboard_key_map_index_.size()), keyboard_key_map_index_.begin());
}

void LightingEngine::OnKeySyncMessage(unsigned position, int type) {
  const auto& index = keyboard_key_map_index_;
  const auto it = std::find(index.begin(), index.end(), static_cast<int>(position));
  if (it == index.end()) return;
  const int key = static_cast<int>(it - index.begin());
  if (type == 1) {
    keyboard_.OnKeyboardKeyEvent(key, 1);
    DebugTrace("接收到按下同步信息");
  } else if (type == 2) {
    keyboard_.OnKeyboardKeyEvent(key, 2);
    DebugTrace("接收到弹起同步信息");
  }
}

void LightingEngine::IndexMouseKeyMap(std::span<const uint8_t> key_map, int key_count) {
  kavulo::IndexMouseKeyMap(key_map, key_count, mouse_key_map_index_);
}

LightLoad LightingEngine::LoadLightSettings(LightKind kind, LightingHost& host) {
  LightLoad out;
  if (kind == LightKind::Synchro) return out;
  const KindLoad& k = LoadOf(kind);
  const std::string folder = host.UserDataFolder();
  const std::string stem = host.ShownProfileName();
  // No game mode shown yet: there is no profile to read, and nothing to tell the user.
  if (stem.empty()) {
    DebugTrace("light settings of kind %d: no profile shown", k.section);
    return out;
  }
  std::shared_ptr<const Json::Value> profile_doc = std::make_shared<const Json::Value>();
  if (IsSafeFileName(stem))
    profile_doc = ReadJsonDocument(folder + stem + ".json");
  else
    DebugTrace("light settings: no profile document for the stem '%s'", stem.c_str());
  const Json::Value& profile = *profile_doc;
  if (profile.isNull()) {
    if (!k.missing) return out;
    host.ShowProfileMissing();
    DebugTrace("%s", k.missing);
    return out;
  }
  out.profile_read = true;

  // "LightInfo" into the kind's state; the tables know brightness 0..3 and speed 0..2 only.
  const Json::Value& section = JsonAt(JsonArray(profile, ProfileJson::kDevice), static_cast<size_t>(k.section));
  const Json::Value& info = JsonMember(section, ProfileJson::kLightInfo);
  if (info.isNull()) DebugTrace("light settings: profile section %d has no LightInfo", k.section);
  LightSettings light = ParseLightInfo(info);
  light.brightness = std::min(light.brightness, kMaxBrightness);
  light.speed = std::min(light.speed, kMaxSpeed);
  SoftLightState& state = light_state(kind);
  const uint8_t old_mode = state.mode();
  auto store = [&](size_t byte, uint8_t v) { state.bytes[byte].store(v, std::memory_order_relaxed); };
  namespace B = ProfileHeadByte;
  store(B::kMode, light.mode);
  store(B::kBrightness, light.brightness);
  store(B::kSpeed, light.speed);
  if (k.reads_direction) store(B::kDirection, light.direction);
  store(B::kColourCycle, light.colour_cycle);
  store(B::kRed, light.red);
  store(B::kGreen, light.green);
  store(B::kBlue, light.blue);
  state.Changed();
  out.image = light;
  if (out.image.mode >= k.user_base) out.image.mode = 0;

  if (kind == LightKind::Keyboard) {
    if (light.mode != old_mode) keyboard_.ResetKeyboardEffectState();
    if (out.image.mode == kCentreRippleMode)
      keyboard_.SetCentreRippleBits();
    else
      keyboard_.SeedRainbowHues();
  }

  {
    LedEffectTable& table = led_effects(kind);
    std::lock_guard lock(table.lock);
    table.list = JsonGet(section, ProfileJson::kLightList);
    if (k.led_entries > 0) {
      const std::span<LedEffectEntry> entries = host.LedEntries(kind);
      ParseLedEffectList(table.list, entries, std::min(k.led_entries, entries.size()));
    }
  }

  // The user light: "LightInfo"[section][mode − base] of the library names its file.
  const auto library_doc = ReadJsonDocument(folder + kLightLibraryFileName);
  const Json::Value& library = *library_doc;
  if (!library.isNull()) {
    Json::Value document;
    if (light.mode >= k.user_base) {
      const auto lights = ReadLightLibraryEntries(library, static_cast<size_t>(k.section));
      const size_t entry = static_cast<size_t>(light.mode - k.user_base);
      if (kind == LightKind::Mouse) DebugTrace("1111111111");
      const std::string path = entry < lights.size() ? LightFilePath(folder, lights[entry].guid) : std::string();
      if (!path.empty())
        document = ReadJsonFile(path);
      else
        DebugTrace("light settings: user light %d of kind %d names no light file", light.mode, k.section);
      if (kind == LightKind::Mouse) {
        out.light_names_read = true;
        for (const LightLibraryEntry& e : lights) out.mouse_light_names.push_back(e.name);
      }
    }
    LightDocument& light_doc = light_document(kind);
    std::lock_guard lock(light_doc.lock);
    light_doc.document = std::move(document);
  }

  if (kind == LightKind::Headset) ConfigureHeadsetLight(host);
  return out;
}

void LightingEngine::ConfigureHeadsetLight(LightingHost& host) {
  if (!host.IsHeadsetLightOpen()) return;
  {
    std::lock_guard lock(host.HeadsetLock());
    HSX4Q_PWM_SetConfig_ById(1, 0);
    HSX4Q_PWM_SetRGB_ActionMode_ById(1, 0);
    HSX4Q_PWM_SetRGB_ColorMode_ById(0, 0);
    HSX4Q_PWM_SetRGB_Color_ById(1, 0, 255, 0, 0);
    HSX4Q_PWM_SetRGB_ColorSelect_ById(0, 0);
    HSX4Q_PWM_SetRGB_Speed_ById(15, 0);
    HSX4Q_PWM_SetSpeedUnit_ById(1, 0);
    HSX4Q_PWM_SetRGB_Brightness_ById(255, 0);
  }
  DebugTrace("更新headset灯光");
}

}  // namespace kavulo
