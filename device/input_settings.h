#pragma once

namespace kavulo {
// The user's keyboard and pointer settings as the pages and game modes change them.
void SetKeyboardRepeatRate(int rate);
void SetKeyboardRepeatDelay(int delay);
// Run on a short-lived thread each and return at once; when changes come quickly the last value
// asked for is the one that stays.
void ApplyMouseSpeedThread(int speed);
void ApplyWheelLinesThread(int lines);
void SetDoubleClickTime(int ms);
// 0 off, 1 on; anything else changes nothing.
void SetPointerPrecision(int on);
// Waits until every settings thread started so far has finished (shut-down and tests).
void WaitForInputSettingsThreads();

}  // namespace kavulo
