// The main window's own copies of the mouse's and the pad's configuration, read through its
// fixed channels for the pages.
#include <algorithm>

#include "app/main_wnd.h"
#include "app/msg_wnd.h"
#include "device/device_records.h"
#include "device/mouse_records.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr size_t kMouseTableFirst = 0;
constexpr size_t kPadTableFirst = 10;
constexpr size_t kProfilesPerKind = 10;
// What the main window reads of each of the pad's profiles.
constexpr uint32_t kPadProfileBytes = 56;

uint32_t PadProfileOffset(uint32_t p) { return ProfileBlockOffset(RecordKind::kPad, static_cast<uint8_t>(p), true); }

// The device's active profile number; -1 when it was not read or names no profile of the ten.
int ReadActiveProfileNumber(HidCommandChannel& ch, const char* device) {
  uint8_t p = 0;
  if (ch.ReadMemory(&p, 1, kActiveProfileIndexOffset) != kDeviceOk || p >= kProfilesPerKind) {
    DebugTrace("%s profile number not read (%d)", device, p);
    return -1;
  }
  return p;
}

}  // namespace

HidCommandChannel* CMainWnd::MouseReadChannel() {
  if (channel(kWiredMouse).IsOpen()) return &channel(kWiredMouse);
  if (channel(kReceiver).IsOpen() && channel(kReceiver).QueryLink()) return &channel(kReceiver);
  return nullptr;
}

bool CMainWnd::SaveLightStateToTable(LightKind kind, size_t first_entry) {
  const SoftLightState& s = light_state(kind);
  const size_t p = s.profile();
  // Ten profiles per kind: a profile number beyond them has no entry to keep it in.
  if (p >= kProfilesPerKind) {
    DebugTrace("light state of profile %zu has no table entry", p);
    return false;
  }
  s.SaveTo(m_ProfileTable[first_entry + p]);
  return true;
}

void CMainWnd::LoadLightStateFromTable(LightKind kind, size_t entry_index, uint8_t profile) {
  SoftLightState& s = light_state(kind);
  s.LoadFrom(m_ProfileTable[entry_index]);
  s.SetProfile(profile);
}

void CMainWnd::ReadMouseConfig() {
  if (HidCommandChannel* ch = MouseReadChannel()) {
    ch->Begin();
    ch->ReadConfigBlock(m_MouseConfig.bytes.data());
    if (!ch->SetTransferSize(3u * m_MouseConfig.key_position_count())) {
      ShowMessageBox(m_hWnd, "", "message_text_11", m_nUiDpi, true, 0);
      return;
    }
    // A key map cut short by a failing mouse is not taken: the one there was stays.
    std::array<uint8_t, 512> map{};
    if (ch->ReadKeyMap(map.data()) == kDeviceOk)
      m_MouseKeyMap = map;
    else
      DebugTrace("mouse key map not read");
    ch->End();
  }
  m_services.pages->IndexMouseKeyMap();
}

void CMainWnd::ReadMouseProfile() {
  SaveLightStateToTable(LightKind::Mouse, kMouseTableFirst);
  SoftLightState& light = light_state(LightKind::Mouse);
  // Without a mouse, or with a read that failed or named no profile of the ten, the block, the
  // light state and the game-mode slots keep what they hold: zeros read from nowhere would
  // replace the mouse's settings.
  HidCommandChannel* ch = MouseReadChannel();
  if (!ch) return;
  const int number = ReadActiveProfileNumber(*ch, "mouse");
  if (number < 0) return;
  const auto active = static_cast<uint8_t>(number);
  // The profile the device names, read where the device keeps it.
  MouseProfileBlock block;
  if (ch->ReadMemory(block.bytes.data(), MouseProfileBlock::kSize,
                     ProfileBlockOffset(RecordKind::kMouse, active, true)) != kDeviceOk) {
    DebugTrace("mouse profile %d not read", active);
    return;
  }
  light.SetProfile(active);
  const int b = light.profile();
  if (!FollowDeviceProfile(m_gm, b)) return;
  m_gm.game_mode_view = true;
  m_MouseBlock = MouseSettingsImage::FromDevice(block, static_cast<uint8_t>(b));
  light.TakeLight(m_MouseBlock.head());
}

void CMainWnd::ReadPadConfigA() {
  // Only what was read replaces the copies: a pad gone or failing leaves them as they were.
  HidCommandChannel& ch = channel(kPad);
  ch.Begin();
  ch.ReadConfigBlock(m_PadConfig.bytes.data());
  for (uint32_t p = 0; p < kProfilesPerKind; ++p) {
    std::array<uint8_t, kPadProfileBytes> bytes{};
    if (ch.ReadMemory(bytes.data(), kPadProfileBytes, PadProfileOffset(p)) == kDeviceOk)
      std::copy(bytes.begin(), bytes.end(), m_ProfileTable[kPadTableFirst + p].begin());
  }
  if (const int p = ReadActiveProfileNumber(ch, "pad"); p >= 0)
    LoadLightStateFromTable(LightKind::Pad, kPadTableFirst + static_cast<size_t>(p), static_cast<uint8_t>(p));
  ch.End();
}

void CMainWnd::ReadPadConfigB() {
  HidCommandChannel& ch = channel(kPad);
  SaveLightStateToTable(LightKind::Pad, kPadTableFirst);
  const int p = ReadActiveProfileNumber(ch, "pad");
  if (p < 0) return;
  std::array<uint8_t, kPadProfileBytes> bytes{};
  if (ch.ReadMemory(bytes.data(), kPadProfileBytes, PadProfileOffset(static_cast<uint32_t>(p))) != kDeviceOk) {
    DebugTrace("pad profile %d not read", p);
    return;
  }
  bytes[ProfileHeadByte::kProfile] = static_cast<uint8_t>(p);
  auto& entry = m_ProfileTable[kPadTableFirst + static_cast<size_t>(p)];
  std::copy(bytes.begin(), bytes.end(), entry.begin());
  LoadLightStateFromTable(LightKind::Pad, kPadTableFirst + static_cast<size_t>(p), static_cast<uint8_t>(p));
  light_state(LightKind::Pad).TakeDeviceSpeed();
}

}  // namespace kavulo
