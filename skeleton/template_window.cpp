#include "skeleton/template_window.h"

#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/thread.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr const char kAboutClass[] = "#32770";

std::mutex g_mu;
std::optional<TemplateResources>& Registered() {
  static auto* resources = new std::optional<TemplateResources>;
  return *resources;
}

}  // namespace

bool RegisterMainWindowClass(const TemplateResources& resources) {
  if (resources.class_name.empty()) return false;
  std::lock_guard lock(g_mu);
  Registered() = resources;
  return true;
}

const TemplateResources* RegisteredTemplate() {
  std::lock_guard lock(g_mu);
  return Registered() ? &*Registered() : nullptr;
}

os::HWND CreateTemplateMainWindow() {
  const TemplateResources* resources = RegisteredTemplate();
  if (!resources) return nullptr;
  os::CreateParams params;
  params.class_name = resources->class_name;
  params.title = resources->title;
  params.style = WS_OVERLAPPEDWINDOW;
  os::HWND hwnd = os::CreateWindowObject(params, MainWindowProc);
  if (hwnd) os::ShowWindow(hwnd, os::ShowCommand::Hide);
  return hwnd;
}

os::LRESULT MainWindowProc(os::HWND hwnd, os::UINT msg, os::WPARAM wparam, os::LPARAM lparam) {
  switch (msg) {
    case WM_COMMAND:
      if ((wparam & 0xFFFF) == IDM_ABOUT) {
        ShowAboutDialog(hwnd);
        return 0;
      }
      if ((wparam & 0xFFFF) == IDM_EXIT) {
        os::DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_SYSCHAR:
      // The accelerators Alt+? and Alt+/.
      if (wparam == '?' || wparam == '/') {
        ShowAboutDialog(hwnd);
        return 0;
      }
      break;
    case os::WM_PAINT:
      // The window is never shown and has no surface here; its text stays a resource.
      return 0;
    case os::WM_DESTROY:
      os::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return os::DefWindowProc(hwnd, msg, wparam, lparam);
}

os::LRESULT AboutDialogProc(os::HWND hwnd, os::UINT msg, os::WPARAM wparam, os::LPARAM) {
  if (msg == WM_INITDIALOG) return 1;
  if (msg == WM_COMMAND) {
    const int id = static_cast<int>(wparam & 0xFFFF);
    if (id == IDOK || id == IDCANCEL) {
      os::EndModalLoop(hwnd, id);
      return 1;
    }
  }
  return 0;
}

int ShowAboutDialog(os::HWND owner) {
  const TemplateResources* resources = RegisteredTemplate();
  os::CreateParams params;
  params.parent = owner;
  params.class_name = kAboutClass;
  params.title = AboutDialogTemplate{}.title;
  params.visible = true;
  // A dialog answers what it does not handle with 0, as the dialog manager would.
  os::HWND dialog = os::CreateWindowObject(params, [](os::HWND h, os::UINT m, os::WPARAM w, os::LPARAM l) {
    return m == WM_COMMAND || m == WM_INITDIALOG ? AboutDialogProc(h, m, w, l) : os::DefWindowProc(h, m, w, l);
  });
  if (!dialog) return -1;
  DebugTrace("About: %s", resources ? resources->about_text.c_str() : "");
  os::SendMessage(dialog, WM_INITDIALOG, 0, 0);
  int result = os::RunModalLoop(dialog);
  if (os::IsWindow(dialog)) os::DestroyWindow(dialog);
  return result;
}

int RunTemplateProgram(const TemplateResources& resources, const char* worker_name, TemplateWorker worker) {
  if (!RegisterMainWindowClass(resources)) return 0;
  os::HWND main_window = CreateTemplateMainWindow();
  if (!main_window) return 0;
  StoppableThread thread;
  thread.Start(worker_name, [&worker, main_window](Event& stop) { worker(stop, main_window); });
  int code = os::RunMessageLoop();
  // The window may have gone another way (the Exit command): the worker stops with it.
  thread.Stop(1000);
  if (os::IsWindow(main_window)) os::DestroyWindow(main_window);
  return code;
}

void EndTemplateProgram(os::HWND main_window) { os::PostMessage(main_window, os::WM_CLOSE, 0, 0); }

}  // namespace kavulo
