#pragma once
// Drives a window of the UI layer as a user would, on the test's own thread: clicks on named
// controls, typing, slider drags, combo and list choices, menu items, Enter and Escape; and
// reads back what the controls show and which notifications went out, in order.
//
// A driver works on a window (messages go through the window system, posted ones are pumped)
// or on a bare paint manager without a window (messages go straight to it).
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace DuiLib::testing {

struct SentNotify {
  std::string type;
  std::string sender;  // the sender's name at the time it was sent
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Runs `task` on this thread from its message loop after `delay_ms`, also inside a modal loop
// (ShowModal, a message box): how a test acts on a window that blocks it.
void RunSoon(std::function<void()> task, int delay_ms = 0);
// Runs `task` like RunSoon once `window` has sent its "windowinit": a due timer may come before
// the window's own first message.
void RunSoonAfterInit(WindowImplBase* window, std::function<void()> task);
// The live window of this thread with that window class, or null.
WindowImplBase* FindWindowByClass(const std::string& class_name);
// Runs `task` like RunSoon with the window of class `class_name` once it is there and initialised
// (a box a click opens comes up after the click's own messages), or with null after `timeout_ms`.
void RunWhenShown(const std::string& class_name, std::function<void(WindowImplBase*)> task, int timeout_ms = 30000);

class UiDriver {
 public:
  explicit UiDriver(WindowImplBase* window);
  explicit UiDriver(CPaintManagerUI* manager);
  ~UiDriver();
  UiDriver(const UiDriver&) = delete;
  UiDriver& operator=(const UiDriver&) = delete;

  CPaintManagerUI* manager() const { return pm_; }
  HWND hwnd() const { return hwnd_; }
  CControlUI* Find(const std::string& name) const;
  template <typename T>
  T* FindAs(const std::string& name, const char* iface) const {
    CControlUI* c = Find(name);
    return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
  }

  // Mouse. Each returns false when the control is missing, hidden or has no area.
  bool Click(const std::string& name);
  bool ClickAt(POINT pt, WORD keys = 0);  // keys: MK_CONTROL, MK_SHIFT held
  bool CtrlClick(const std::string& name);
  bool DoubleClick(const std::string& name);
  bool RightClick(const std::string& name);
  bool Hover(const std::string& name);
  // The pointer leaves the window.
  void Leave();
  bool MoveTo(POINT pt);
  bool Drag(POINT from, POINT to, int steps = 4);
  // Drags the slider's thumb to where `value` lies.
  bool DragSlider(const std::string& name, int value);

  // Keyboard: typing goes to the control `name` (clicked first to take the focus).
  bool Type(const std::string& name, const std::string& utf8);
  void TypeText(const std::string& utf8);  // into whatever has the focus
  void PressKey(WPARAM vk);
  // A key pressed and released with its set-1 scan code (make code, 0x100 for an extended key),
  // as a keyboard's window messages carry it.
  void PressScanKey(WPARAM vk, uint16_t scan_code);
  void PressEnter() { PressKey(VK_RETURN); }
  void PressEscape() { PressKey(VK_ESCAPE); }

  // Choices.
  bool ChooseComboItem(const std::string& combo, int index);
  bool SelectListItem(const std::string& list, int index);
  // Clicks the item `item` of the newest open menu window.
  static bool ChooseMenuItem(const std::string& item);

  // Reading back.
  std::string Text(const std::string& name) const;
  bool IsSelected(const std::string& name) const;
  bool IsVisible(const std::string& name) const;
  bool IsEnabled(const std::string& name) const;
  int Value(const std::string& name) const;
  int CurSel(const std::string& name) const;
  // Every text the window paints now, in paint order (what a user reads on screen).
  std::vector<std::string> PaintedTexts();
  // The tooltip shown now; empty when none is.
  std::string ToolTip() const;
  // Handles messages until a tooltip shows (or `max_ms` passed) and returns its text.
  std::string WaitForToolTip(int max_ms = 10000);
  const std::vector<SentNotify>& Notifications() const { return sent_; }
  // "type:sender" of every notification, in order.
  std::vector<std::string> Log() const;
  void ClearLog() { sent_.clear(); }

  // Handles queued messages of this thread (posted closes, menu commands, timers due).
  void Pump(int max_ms = 200);
  bool RenderPng(const std::string& path);

 private:
  LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam);
  bool CentreOf(const std::string& name, POINT* pt) const;
  void Attach();

  CPaintManagerUI* pm_ = nullptr;
  HWND hwnd_ = nullptr;
  std::vector<SentNotify> sent_;
  CPaintManagerUI::NotifyObserver previous_;  // a driver of the same window made earlier
};

}  // namespace DuiLib::testing
