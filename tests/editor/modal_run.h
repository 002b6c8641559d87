#pragma once
// A dialog shown modally in a test: `act` runs once its window is initialised, and the loop ends
// after a minute whatever the test does: a bound on a dialog a failed step left open, far beyond
// what a loaded machine under a sanitizer takes.
#include <functional>
#include <memory>

#include "platform/os/window.h"
#include "platform/ui/testing/ui_driver.h"

namespace kavulo::test {

inline int RunModal(DuiLib::WindowImplBase& window, const std::function<void(DuiLib::testing::UiDriver&)>& act) {
  const os::HWND hwnd = window.GetHWND();
  DuiLib::testing::RunSoon(
      [hwnd] {
        if (os::IsWindow(hwnd)) os::DestroyWindow(hwnd);
      },
      60000);
  auto running = std::make_shared<bool>(true);
  DuiLib::testing::RunSoonAfterInit(&window, [&window, &act, hwnd, running] {
    if (!*running || !os::IsWindow(hwnd)) return;
    DuiLib::testing::UiDriver d(&window);
    act(d);
  });
  const int result = window.ShowModal();
  *running = false;
  return result;
}

}  // namespace kavulo::test
