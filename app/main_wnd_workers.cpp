// The main window's worker threads: the table, its start and stop, the three device-event
// listeners, the light loops and the loops whose passes belong to other subsystems.
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "app/main_wnd.h"
#include "device/light_tick_counter.h"
#include "platform/core/clock.h"
#include "platform/core/trace.h"
#include "platform/hid/hid.h"

namespace kavulo {
namespace {

using Row = CMainWnd::LightModeRow;
using E = LightEffect;

const std::vector<Row> kKeyboardModes = {
    {0, E::KeyboardBreathingEffect, 0},
    {1, E::KeyboardStaticEffect, 1},
    {2, E::KeyboardBlinkEffect, 2},
    {3, E::KeyboardRippleEffect, 3},
    {4, E::KeyboardPatternSweepEffect, 4},
    {5, E::KeyboardColumnWaveEffect, 5},
    {6, E::KeyboardNeighbourGlowEffect, 6},
    {7, E::KeyboardSpectrumEffect, 7},
    {8, E::KeyboardRainbowCycleEffect, 8},
    {9, E::KeyboardCentreRippleEffect, 9},
    {10, E::KeyboardPhasedAnimationEffect, 10},
    {11, E::KeyboardFourColourBreathingEffect, 0},
    {12, E::KeyboardFourColourBlinkEffect, 2},
    {13, E::KeyboardLightsOffEffect, 13},
};
const std::vector<Row> kMouseModes = {
    {0, E::MouseColourWaveEffect, 0},
    {1, E::MouseBlinkEffect, 1},
    {2, E::MouseBreathingEffect, 2},
    {3, E::MouseStaticEffect, 2},
    {4, E::MouseFlowEffect, 4},
    {5, E::MouseSpectrumEffect, 5},
    {6, E::MouseFourColourBreathingEffect, 2},
    {7, E::MouseFourColourBlinkEffect, 1},
    {8, E::MouseLightsOffEffect, 8},
};
const std::vector<Row> kPadModes = {
    {0, E::PadBreathingEffect, 0},  {1, E::PadStaticEffect, 1},   {2, E::PadBlinkEffect, 2},
    {3, E::PadColourWaveEffect, 3}, {4, E::PadSpectrumEffect, 4}, {5, E::PadLightsOffEffect, 0},
};
const std::vector<Row> kHubModes = {
    {0, E::HubBreathingEffect, 0},  {1, E::HubStaticEffect, 1},   {2, E::HubBlinkEffect, 2},
    {3, E::HubColourWaveEffect, 3}, {4, E::HubSpectrumEffect, 4}, {5, E::HubLightsOffEffect, 5},
};
const std::vector<Row> kHeadsetModes = {
    {0, E::HeadsetBreathingEffect, 0}, {1, E::HeadsetStaticEffect, 1},     {2, E::HeadsetBlinkEffect, 2},
    {3, E::HeadsetSpectrumEffect, 3},  {4, E::HeadsetLightsOffEffect, -1},
};
const std::vector<Row> kSynchroModes = {
    {0, E::SynchroBreathingEffect, 0}, {1, E::SynchroStaticEffect, 1},    {2, E::SynchroBlinkEffect, 2},
    {3, E::SynchroSpectrumEffect, 3},  {4, E::SynchroLightsOffEffect, 4},
};

// Effects whose frame follows from the light settings alone: stepping them faster than a settings
// change needs to be seen shows nothing new.
bool IsStillEffect(LightEffect e) {
  switch (e) {
    case E::KeyboardStaticEffect:
    case E::KeyboardLightsOffEffect:
    case E::MouseStaticEffect:
    case E::MouseLightsOffEffect:
    case E::PadStaticEffect:
    case E::PadLightsOffEffect:
    case E::HubStaticEffect:
    case E::HubLightsOffEffect:
    case E::HeadsetStaticEffect:
    case E::HeadsetLightsOffEffect:
    case E::SynchroStaticEffect:
    case E::SynchroLightsOffEffect:
      return true;
    default:
      return false;
  }
}

// Ticks between two effect steps, by kind, row and speed index (rows absent here are zero).
struct SpeedRow {
  int row;
  int ticks[3];
};
const std::vector<SpeedRow> kKeyboardSpeeds = {{0, {20, 12, 5}}, {1, {12, 8, 4}}, {2, {21, 12, 5}}, {3, {5, 3, 1}},
                                               {4, {5, 3, 0}},   {5, {2, 1, 0}},  {6, {2, 1, 0}},   {7, {12, 8, 5}},
                                               {8, {5, 4, 3}},   {9, {7, 5, 3}},  {10, {3, 2, 1}},  {13, {21, 14, 7}}};
const std::vector<SpeedRow> kMouseSpeeds = {{0, {9, 6, 3}}, {1, {9, 6, 3}},  {2, {9, 6, 3}},
                                            {4, {9, 6, 3}}, {5, {12, 9, 6}}, {8, {21, 14, 7}}};
const std::vector<SpeedRow> kPadSpeeds = {
    {0, {21, 14, 7}}, {1, {21, 14, 7}}, {2, {21, 14, 7}}, {3, {84, 70, 56}}, {4, {21, 14, 7}}};
const std::vector<SpeedRow> kHubSpeeds = {{0, {21, 14, 7}},  {1, {21, 14, 7}}, {2, {21, 14, 7}},
                                          {3, {28, 21, 14}}, {4, {21, 14, 7}}, {5, {21, 14, 7}}};
const std::vector<SpeedRow> kHeadsetSpeeds = {{0, {21, 14, 7}}, {1, {21, 14, 7}}, {2, {21, 14, 7}}, {3, {21, 14, 7}}};
const std::vector<SpeedRow> kSynchroSpeeds = {
    {0, {11, 5, 2}}, {1, {21, 14, 7}}, {2, {21, 14, 7}}, {3, {21, 14, 7}}, {4, {21, 14, 7}}};

const std::vector<SpeedRow>& SpeedTable(LightKind k) {
  switch (k) {
    case LightKind::Keyboard:
      return kKeyboardSpeeds;
    case LightKind::Mouse:
      return kMouseSpeeds;
    case LightKind::Pad:
      return kPadSpeeds;
    case LightKind::Hub:
      return kHubSpeeds;
    case LightKind::Headset:
      return kHeadsetSpeeds;
    default:
      return kSynchroSpeeds;
  }
}

// Per kind: the idle sleep, the tick, the custom player and the per-LED runner.
struct LoopKind {
  int idle_ms;
  int tick_ms;
  std::optional<LightEffect> custom;
  std::optional<LightEffect> per_led;
  const char* exit_trace;
};
LoopKind LoopOf(LightKind k) {
  switch (k) {
    case LightKind::Keyboard:
      return {100, 4, E::PlayKeyboardCustomAnimation, E::RunKeyboardLedEffects, "键盘灯光线程设定退出"};
    case LightKind::Mouse:
      return {100, 1, E::PlayMouseCustomAnimation, E::RunMouseLedEffects, "鼠标灯光线程设定退出"};
    case LightKind::Pad:
      return {1000, 1, E::PlayPadCustomAnimation, std::nullopt, "鼠标垫灯光线程设定退出"};
    case LightKind::Hub:
      return {100, 1, E::PlayHubCustomAnimation, E::RunHubLedEffects, "HUB灯光线程设定退出"};
    case LightKind::Headset:
      return {100, 1, E::PlayHeadsetCustomAnimation, std::nullopt, "HeadSet灯光线程设定退出"};
    default:
      return {1000, 3, std::nullopt, std::nullopt, "同步灯光线程设定退出"};
  }
}

constexpr int kLightStartDelayMs = 3000;
// The longest sleep of a light loop between two steps of a moving effect: a new mode or speed is
// seen this soon also where its writer sets no change event.
constexpr uint64_t kLightLongestSleepMs = 100;
// The most ticks a kind runs in one turn: about twice what a frame period holds at the 2 ms tick,
// so a long stall is not run through step by step.
constexpr uint64_t kLightMostTicksPerTurn = 32;
// A listener whose read failed on an open channel tries again after this long.
constexpr int kListenerRetryMs = 100;
// An update check pass that left its request standing runs again after this long.
constexpr int kUpdateRecheckPauseMs = 100;
// The detection's pace when a pass left something to look at again.
constexpr int kScanPeriodMs = 100;
// Where no notice of devices coming and going can be had, the detection looks at this pace.
constexpr int kScanFallbackMs = 1000;

}  // namespace

const std::vector<CMainWnd::LightModeRow>& CMainWnd::LightModeTable(LightKind kind) {
  switch (kind) {
    case LightKind::Keyboard:
      return kKeyboardModes;
    case LightKind::Mouse:
      return kMouseModes;
    case LightKind::Pad:
      return kPadModes;
    case LightKind::Hub:
      return kHubModes;
    case LightKind::Headset:
      return kHeadsetModes;
    default:
      return kSynchroModes;
  }
}

int CMainWnd::LightSpeedThreshold(LightKind kind, int row, int speed) {
  if (speed < 0 || speed > 2) return 0;
  for (const SpeedRow& r : SpeedTable(kind))
    if (r.row == row) return r.ticks[speed];
  return 0;
}

void CMainWnd::StartWorkerThreads() {
  for (Channel c : {kWiredMouse, kReceiver, kPad, kKeyboard, kHub, kHeadsetLight})
    m_channels[c]->SetTarget(0, 0, kUsageCommand, kUsagePageCommand);
  m_channels[kReceiver]->SetTimeoutMode(HidCommandChannel::SlowLinkMode);
  UpdateRecheckEvent().ResetEvent();
  using Proc = void (*)(WorkerThreadParam*);
  static constexpr std::pair<int, Proc> kThreads[] = {
      {kSlotDeviceCapture, &DeviceCaptureThread},
      {kSlotUpdateCheck, &UpdateCheckThread},
      {kSlotMouseEvent, &MouseEventThread},
      {kSlotReceiverEvent, &ReceiverEventThread},
      {kSlotKeyboardEvent, &KeyboardEventThread},
      {kSlotKeyboardLight, &LightClockThread},
      {kSlotProcessDetection, &ProcessDetectionThread},
  };
  for (int slot = 0; slot < kWorkerSlotCount; ++slot) {
    auto& thread = m_Workers.threads[static_cast<size_t>(slot)];
    thread = std::make_unique<StoppableThread>();
    // The slot's stop event is its thread's own, so that setting it reaches the thread's waits.
    m_Workers.params[static_cast<size_t>(slot)] =
        std::make_unique<WorkerThreadParam>(WorkerThreadParam{this, &thread->stop_event()});
  }
  for (const auto& [slot, proc] : kThreads) {
    WorkerThreadParam* param = m_Workers.params[static_cast<size_t>(slot)].get();
    m_Workers.threads[static_cast<size_t>(slot)]->Start("worker-" + std::to_string(slot),
                                                        [proc = proc, param](Event&) { proc(param); });
  }
}

void CMainWnd::StopWorkerThreads() {
  bool any = false;
  for (const auto& t : m_Workers.threads) any = any || t;
  if (!any) return;
  if (m_hWnd) ShowWindow(false);
  if (m_channels[kHeadsetLight]->IsOpen()) m_services.pages->SwitchHeadsetLightOff();
  for (auto& t : m_Workers.threads)
    if (t) t->stop_event().Set();
  for (int slot = 0; slot < kWorkerSlotCount; ++slot) {
    auto& t = m_Workers.threads[static_cast<size_t>(slot)];
    if (!t) continue;
    // Every wait of a worker watches its stop event, so the join always ends; a late worker is
    // traced, never killed.
    if (t->Stop(100))
      DebugTrace("所有对象处于激发状态");
    else
      DebugTrace("所有对象处于非激发状态，超时 (slot %d)", slot);
  }
  for (int slot = 0; slot < kWorkerSlotCount; ++slot) {
    m_Workers.threads[static_cast<size_t>(slot)].reset();
    m_Workers.params[static_cast<size_t>(slot)].reset();
  }
}

void CMainWnd::OnListenerCode(ListenerKind kind, uint16_t code, int& scene_counter) {
  HWND main = g_MainWindowHandle.load();
  if (!main) return;
  if (kind == ListenerKind::Keyboard) {
    DebugTrace("接收到同步信息--%x", code);
    if (code == 0x401)
      os::SetTimer(main, TIMER_MAIN_KEYBOARD_PROFILE_CHANGED, kKeyboardProfileDelayMs);
    else if (code >= 0x500 && code <= 0x5FF)
      os::SendMessage(main, WM_MAIN_KEY_SYNC_MSG, code - 0x500u, 1);
    else if (code >= 0x600 && code <= 0x6FF)
      os::SendMessage(main, WM_MAIN_KEY_SYNC_MSG, code - 0x600u, 2);
    return;
  }
  switch (code) {
    case 0x401:
      if (kind == ListenerKind::Receiver) DebugTrace("2.4G接收到同步信息要求");
      os::SetTimer(main, TIMER_MAIN_MOUSE_PROFILE_CHANGED,
                   kind == ListenerKind::Receiver ? kReceiverProfileDelayMs : kWiredMouseProfileDelayMs);
      break;
    case 0x404:
      os::PostMessage(main, WM_MAIN_SCENE_ADVICE_MSG, static_cast<WPARAM>(scene_counter), 0);
      scene_counter = scene_counter + 1 >= 4 ? 0 : scene_counter + 1;
      break;
    case 0x408:
      os::SendMessage(main, WM_CORRECT_FAIL_MSG, 0, 0);
      break;
    case 0x409:
      os::SendMessage(main, WM_CORRECT_DONE_MSG, 0, 0);
      break;
    default:
      break;
  }
}

void CMainWnd::RunListener(ListenerKind kind, Event& stop) {
  // A send to the window thread gives way when the window thread stops this worker.
  os::SendAbortScope abort(stop);
  Channel ch = kind == ListenerKind::Keyboard     ? kKeyboardNotify
               : kind == ListenerKind::WiredMouse ? kWiredMouseNotify
                                                  : kReceiverNotify;
  Event& wake = *m_ListenerWake[static_cast<size_t>(kind)];
  int scene_counter = 0;
  while (!stop.IsSet()) {
    HidCommandChannel& channel = *m_channels[ch];
    if (!channel.IsOpen()) {
      // Asleep until a channel opens or closes.
      WaitAny({&stop, &wake}, kInfinite);
      continue;
    }
    uint16_t code = 0;
    uint32_t read = 0;
    // The read waits for the device or the stop, whichever comes first; a close ends it too.
    if (!channel.access().ReadInputUsage(kInfinite, &code, &read, &stop)) {
      // A channel that fails at once is not read again in a tight loop.
      if (channel.IsOpen()) WaitAny({&stop, &wake}, kListenerRetryMs);
      continue;
    }
    OnListenerCode(kind, code, scene_counter);
  }
  DebugTrace("%s", kind == ListenerKind::Keyboard     ? "键盘同步线程设定退出"
                   : kind == ListenerKind::WiredMouse ? "鼠标同步线程设定测试退出1"
                                                      : "2.4G鼠标同步线程设定测试退出1");
}

struct CMainWnd::LightKindTurn {
  static constexpr uint64_t kNever = UINT64_MAX;
  LightTickCounter counter;
  bool idle = true;
  // A key or a settings change: a turn now, and the next step served when due, off the frame grid.
  bool woken = false;
  bool urgent = false;
  // Stepped since its frame last went out (or the wire was busy then).
  bool frame_stale = false;
  // A step waiting out its pause, and when the pause ends (0: none).
  LightEffect paused_effect{};
  uint64_t paused_until = 0;
  // When the kind next needs a turn.
  uint64_t next_at = 0;
};

bool CMainWnd::LightKindActive(LightKind kind) const {
  bool open = false, synchro = false;
  switch (kind) {
    case LightKind::Mouse: {
      const bool wired = m_channels[kWiredMouse]->IsOpen(), receiver = m_channels[kReceiver]->IsOpen();
      open = wired || receiver;
      synchro =
          open && (!wired || m_channels[kWiredMouse]->IsSynchro()) && (!receiver || m_channels[kReceiver]->IsSynchro());
      break;
    }
    case LightKind::Synchro: {
      bool any_open = false, any_marked = false;
      for (Channel c : {kReceiver, kWiredMouse, kPad, kKeyboard, kHub, kHeadsetLight}) {
        any_open = any_open || m_channels[c]->IsOpen();
        any_marked = any_marked || (m_channels[c]->IsOpen() && m_channels[c]->IsSynchro());
      }
      open = any_open && any_marked;
      break;
    }
    default: {
      const Channel c = kind == LightKind::Keyboard ? kKeyboard
                        : kind == LightKind::Pad    ? kPad
                        : kind == LightKind::Hub    ? kHub
                                                    : kHeadsetLight;
      open = m_channels[c]->IsOpen();
      synchro = open && m_channels[c]->IsSynchro();
      break;
    }
  }
  // Nothing to step while the channel is closed, the synchronised lighting has the kind, or the
  // program leaves the lighting to others (no frame would go out).
  return open && !synchro && m_nLightingControl.load() != 0;
}

void CMainWnd::LightTurn(LightKind kind, LightKindTurn& t, uint64_t now) {
  using Turn = LightKindTurn;
  const LoopKind loop = LoopOf(kind);
  const bool woken = std::exchange(t.woken, false);
  if (!LightKindActive(kind)) {
    // Asleep until a wake-up says that changed.
    t = Turn{};
    t.next_at = Turn::kNever;
    return;
  }
  if (woken) t.urgent = true;
  auto& pages = *m_services.pages;
  const uint64_t period = static_cast<uint64_t>(1 + loop.tick_ms);
  bool stepped = false;
  // A step that waited out its pause runs now; the ticks count again from the pause's end.
  if (t.paused_until != 0 && now >= t.paused_until) {
    pages.RunEffect(t.paused_effect);
    stepped = true;
    t.counter = LightTickCounter{t.paused_until, 0, period};
    t.paused_until = 0;
  }
  uint64_t next = Turn::kNever;
  if (t.paused_until != 0) {
    next = t.paused_until;
  } else {
    uint64_t elapsed = 0;
    if (t.idle) {
      t.counter = LightTickCounter{now, 0, period};
      t.idle = false;
    } else {
      elapsed = t.counter.Take(now);
    }
    const SoftLightState& state = m_softLight[static_cast<int>(kind)];
    const int mode = state.mode(), speed = state.speed();
    const Row* row = nullptr;
    for (const Row& r : LightModeTable(kind))
      if (r.mode == mode) row = &r;
    const int due = row && row->row >= 0 ? LightSpeedThreshold(kind, row->row, speed) : 0;
    const bool led_effects = loop.per_led && pages.HasLedEffects(kind);
    const bool player = !row && loop.custom && pages.HasCustomAnimation(kind);
    const bool still = !led_effects && !player && (!row || row->row < 0 || IsStillEffect(row->effect));
    if (still) {
      // Stepped once, a still effect rests until a change or its keep-alive; a user light with
      // nothing to play only keeps its frame alive.
      t.counter.ticks =
          static_cast<int>(std::min<uint64_t>(uint64_t(t.counter.ticks) + elapsed, LightTickCounter::kMaxTicks));
      if (row && (row->row < 0 || t.counter.ticks >= due)) {
        pages.RunEffect(row->effect);
        t.counter.ticks = 0;
        stepped = true;
      }
      if (!row) t.frame_stale = true;
      next = row && !stepped ? now + t.counter.MsUntil(due, now) : now + kLightKeepAliveMs;
    } else {
      // Every tick since the last turn, as the loop of one pass a tick would have run them; a
      // stall longer than the bound drops its oldest ticks rather than spinning through them.
      const uint64_t ticks = std::min(elapsed, kLightMostTicksPerTurn);
      for (uint64_t i = 0; i < ticks; ++i) {
        t.counter.Tick();
        if (row && t.counter.ticks >= due) {
          if (const int pause = pages.StepPauseMs(row->effect); pause > 0) {
            // The loop of the Parts sleeps here, counting no ticks: the rest of them fall in
            // the pause.
            const uint64_t tick_at = t.counter.remembered - (ticks - 1 - i) * period;
            t.paused_effect = row->effect;
            t.paused_until = tick_at + static_cast<uint64_t>(pause);
            break;
          }
          pages.RunEffect(row->effect);
          t.counter.ticks = 0;
          stepped = true;
        } else if (player) {
          pages.RunEffect(*loop.custom);
          stepped = true;
        }
        if (led_effects) {
          pages.RunEffect(*loop.per_led);
          stepped = true;
        }
        if (kind == LightKind::Mouse && t.counter.ticks >= 255) t.counter.ticks = 0;
      }
      if (t.paused_until != 0) {
        next = t.paused_until;
      } else {
        // A step due at every tick still waits for the next tick; a new mode or speed is seen
        // within the longest sleep also where its writer sets no wake-up.
        const int step_due = row && !player && !led_effects ? std::max(due, t.counter.ticks + 1) : t.counter.ticks + 1;
        next = now + std::clamp<uint64_t>(t.counter.MsUntil(step_due, now), 1, kLightLongestSleepMs);
      }
    }
  }
  if (stepped) {
    t.frame_stale = true;
    if (PreviewsShown()) RequestLightFrame(kind);
  }
  if (t.frame_stale) {
    // The loop sends its frames itself: a window timer between step and wire would wake a
    // second thread for every frame. A busy wire keeps the frame for a turn when it is free.
    if (const int wire_free_ms = SendLightFrames(kind); wire_free_ms >= 0) {
      next = std::min(next, now + static_cast<uint64_t>(std::max(1, wire_free_ms)));
    } else {
      t.frame_stale = false;
      if (stepped) t.urgent = false;
    }
  }
  t.next_at = next;
}

void CMainWnd::RunLightClock(Event& stop) {
  using Turn = LightKindTurn;
  std::array<Turn, kLightKindCount> turns;
  // The kinds' loops begin 3 s after the threads, the synchronised one at once.
  const uint64_t begin = NowMs() + kLightStartDelayMs;
  for (size_t k = 0; k < turns.size(); ++k)
    turns[k].next_at = static_cast<LightKind>(k) == LightKind::Synchro ? 0 : begin;
  int wait_ms = 0;
  while (WaitAny({&stop, &m_LightWake.event()}, wait_ms) != 0) {
    const uint64_t now = NowMs();
    for (size_t k = 0; k < turns.size(); ++k) {
      Turn& t = turns[k];
      const bool started = static_cast<LightKind>(k) == LightKind::Synchro || now >= begin;
      const bool woken = m_LightWake.Take(static_cast<LightKind>(k));
      if (!started) continue;
      t.woken = t.woken || woken;
      if (t.woken || now >= t.next_at) LightTurn(static_cast<LightKind>(k), t, now);
    }
    // The next wake-up: the soonest turn, but no sooner than a frame period from this one unless
    // a key or change asked for it.
    uint64_t at = Turn::kNever;
    for (size_t k = 0; k < turns.size(); ++k) {
      const Turn& t = turns[k];
      const bool started = static_cast<LightKind>(k) == LightKind::Synchro || now >= begin;
      const uint64_t next = !started ? begin : t.urgent ? t.next_at : std::max(t.next_at, now + kLightFramePeriodMs);
      at = std::min(at, next);
    }
    const uint64_t after = NowMs();
    wait_ms =
        at == Turn::kNever ? kInfinite : static_cast<int>(at > after ? std::min<uint64_t>(at - after, INT32_MAX) : 0);
  }
  for (LightKind k :
       {LightKind::Keyboard, LightKind::Mouse, LightKind::Pad, LightKind::Synchro, LightKind::Hub, LightKind::Headset})
    DebugTrace("%s", LoopOf(k).exit_trace);
}

void CMainWnd::WakeWorkerLoops() {
  m_LightWake.WakeAll();
  for (auto& e : m_ListenerWake)
    if (e) e->Set();
}

int CMainWnd::SendLightFrames(LightKind kind) {
  if (kind == LightKind::Synchro) {
    int soonest = -1;
    for (LightKind k : {LightKind::Keyboard, LightKind::Mouse, LightKind::Pad, LightKind::Hub, LightKind::Headset})
      if (const int ms = SendLightFrames(k); ms >= 0) soonest = soonest < 0 ? ms : std::min(soonest, ms);
    return soonest;
  }
  if (m_services.pages->SendLightFrame(kind) != kDeviceFrameLater) return -1;
  const Channel c = kind == LightKind::Keyboard ? kKeyboard
                    : kind == LightKind::Mouse  ? kWiredMouse
                    : kind == LightKind::Pad    ? kPad
                    : kind == LightKind::Hub    ? kHub
                                                : kHeadsetLight;
  return m_channels[c]->FrameWireFreeInMs();
}

bool CMainWnd::PreviewsShown() const { return m_hWnd && os::IsWindowVisible(m_hWnd) && !os::IsIconic(m_hWnd); }

void CMainWnd::RequestLightFrame(LightKind kind) {
  static constexpr uintptr_t kFollowUps[] = {TIMER_MAIN_KEYBOARD_LIGHT_FOLLOWUP, TIMER_MAIN_MOUSE_LIGHT_FOLLOWUP,
                                             TIMER_MAIN_PAD_LIGHT_FOLLOWUP, TIMER_MAIN_HUB_LIGHT_FOLLOWUP,
                                             TIMER_MAIN_HEADSET_LIGHT_FOLLOWUP};
  if (kind == LightKind::Synchro) {
    for (LightKind k : {LightKind::Keyboard, LightKind::Mouse, LightKind::Pad, LightKind::Hub, LightKind::Headset})
      RequestLightFrame(k);
    return;
  }
  const auto i = static_cast<size_t>(kind);
  // Armed once per frame: re-arming before it fired would put it off again and again.
  if (!m_FramePending[i].exchange(true)) os::SetTimer(m_hWnd, kFollowUps[i], kLightPreviewMs);
}

void CMainWnd::SetLightingControl(int on) {
  if (m_nLightingControl.exchange(on) == on) return;
  // The loops step and send again at once.
  WakeWorkerLoops();
}

void CMainWnd::KeyboardEventThread(WorkerThreadParam* p) {
  p->owner->RunListener(ListenerKind::Keyboard, *p->stop_event);
}
void CMainWnd::MouseEventThread(WorkerThreadParam* p) {
  p->owner->RunListener(ListenerKind::WiredMouse, *p->stop_event);
}
void CMainWnd::ReceiverEventThread(WorkerThreadParam* p) {
  p->owner->RunListener(ListenerKind::Receiver, *p->stop_event);
}
void CMainWnd::LightClockThread(WorkerThreadParam* p) { p->owner->RunLightClock(*p->stop_event); }

void CMainWnd::UpdateCheckThread(WorkerThreadParam* p) {
  os::SendAbortScope abort(*p->stop_event);
  Event& recheck = UpdateRecheckEvent();
  // A pass at the start, then one whenever a recheck is asked for; the pass takes the request.
  if (p->stop_event->IsSet()) return;
  do {
    p->owner->m_services.cloud->UpdateCheckPass(recheck);
    // A pass that left the request standing is not run again at once.
    if (recheck.IsSet() && p->stop_event->Wait(kUpdateRecheckPauseMs)) break;
  } while (WaitAny({p->stop_event, &recheck}, kInfinite) != 0);
}

void CMainWnd::ProcessDetectionThread(WorkerThreadParam* p) {
  os::SendAbortScope abort(*p->stop_event);
  for (;;) {
    const int pause = p->owner->m_services.game_modes->ProcessDetectionPass();
    if (pause == GameModeServices::kUntilDevicesChange) {
      if (WaitAny({p->stop_event, &p->owner->m_DevicesChanged}, kInfinite) == 0) break;
    } else if (p->stop_event->Wait(pause < 0 ? kInfinite : pause)) {
      break;
    }
  }
  DebugTrace("进程侦测线程退出");
}

void CMainWnd::DeviceCaptureThread(WorkerThreadParam* p) {
  os::SendAbortScope abort(*p->stop_event);
  CMainWnd& self = *p->owner;
  // Taken before the first pass, so that what comes or goes during a pass wakes the next one.
  const std::unique_ptr<hid::HidChangeWatch> watch = hid::GetHidBackend().WatchChanges();
  static std::atomic<bool> fallback_traced{false};
  if (!watch && !fallback_traced.exchange(true))
    DebugTrace("no notice of devices coming and going: the detection looks every %d ms", kScanFallbackMs);
  for (;;) {
    const bool again = self.DeviceScanPass(*p->stop_event);
    if (!watch) {
      if (p->stop_event->Wait(again ? kScanPeriodMs : kScanFallbackMs)) break;
    } else if (watch->Wait(*p->stop_event, again ? kScanPeriodMs : kInfinite) == hid::HidChangeWatch::Wake::kStopped) {
      break;
    }
  }
  DebugTrace("抓取设备线程设定退出");
}

}  // namespace kavulo
