#include "device/input_settings.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/trace.h"
#include "platform/outside/system_input_settings.h"

namespace kavulo {

namespace {

// One setting changed from threads: the newest value asked for, and the turn its threads take.
struct SettingChannel {
  std::atomic<int> latest{0};
  std::mutex turn;
};

// The settings threads. A change blocks only its own thread; each thread applies the newest
// value asked for at the moment it gets its setting's turn, so the last request always ends
// applied whichever thread runs last. A setting that blocks holds up only its own later changes.
class SettingsThreads {
 public:
  // The settings backend is made first so that it outlives the threads joined at exit.
  SettingsThreads() { GetSystemInputSettings(); }
  ~SettingsThreads() { JoinAll(); }

  void Run(SettingChannel& channel, int value, void (*apply)(int)) {
    channel.latest.store(value);
    std::lock_guard<std::mutex> lock(list_mu_);
    // Join the threads that have finished, so that the list stays short.
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back({std::thread([&channel, apply, done] {
                          {
                            std::lock_guard<std::mutex> turn(channel.turn);
                            apply(channel.latest.load());
                          }
                          done->store(true);
                        }),
                        done});
  }

  void JoinAll() {
    std::list<Worker> threads;
    {
      std::lock_guard<std::mutex> lock(list_mu_);
      threads.swap(threads_);
    }
    for (auto& w : threads) {
      if (w.thread.joinable()) w.thread.join();
    }
  }

 private:
  std::mutex list_mu_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Worker> threads_;
};

SettingChannel g_speed;
SettingChannel g_lines;

SettingsThreads& Threads() {
  static SettingsThreads threads;
  return threads;
}

void ApplySpeed(int speed) {
  GetSystemInputSettings().Set(InputSetting::MouseSpeed, speed, kavulo::SPIF_UPDATEINIFILE);
}

void ApplyLines(int lines) {
  auto& settings = GetSystemInputSettings();
  settings.Set(InputSetting::WheelScrollLines, lines, kavulo::SPIF_UPDATEINIFILE);
  settings.BroadcastChange(InputSetting::WheelScrollLines);
}

}  // namespace

void SetKeyboardRepeatRate(int rate) {
  GetSystemInputSettings().Set(InputSetting::KeyboardSpeed, rate, kavulo::SPIF_UPDATEINIFILE);
}

void SetKeyboardRepeatDelay(int delay) {
  GetSystemInputSettings().Set(InputSetting::KeyboardDelay, delay, kavulo::SPIF_UPDATEINIFILE);
}

void ApplyMouseSpeedThread(int speed) { Threads().Run(g_speed, std::clamp(speed, 1, 20), ApplySpeed); }

void ApplyWheelLinesThread(int lines) { Threads().Run(g_lines, lines, ApplyLines); }

void SetDoubleClickTime(int ms) {
  GetSystemInputSettings().Set(InputSetting::DoubleClickTime, ms, kavulo::SPIF_UPDATEINIFILE);
}

void SetPointerPrecision(int on) {
  if (on != 0 && on != 1) return;
  kavulo::MouseAcceleration mouse;
  auto& settings = GetSystemInputSettings();
  if (!settings.GetMouse(&mouse)) {
    DebugTrace("pointer precision: reading the mouse settings failed");
    return;
  }
  mouse.acceleration = on;
  settings.SetMouse(mouse, kavulo::SPIF_SENDCHANGE);
}

void WaitForInputSettingsThreads() { Threads().JoinAll(); }

}  // namespace kavulo
