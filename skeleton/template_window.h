#pragma once
// The hidden window skeleton of the small programs (the restore daemon and the driver installer):
// a main window class with a File/Help menu and an About box, created hidden, with a worker thread
// that does the program's work while the window's thread only pumps messages.
#include <functional>
#include <string>

#include "platform/core/event.h"
#include "platform/os/window.h"

namespace kavulo {

// Messages and ids of the skeleton that the window layer does not name.
inline constexpr os::UINT WM_INITDIALOG = 0x0110;
inline constexpr os::UINT WM_COMMAND = 0x0111;
inline constexpr os::UINT WM_SYSCHAR = 0x0106;
inline constexpr int IDOK = 1, IDCANCEL = 2;
inline constexpr int IDM_ABOUT = 104, IDM_EXIT = 105;

// One program's resources.
struct TemplateResources {
  std::string title;       // the window title
  std::string paint_text;  // what the window paints ("Hello World!")
  std::string class_name;  // the window class
  std::string about_text;  // the About box's line ("<program> Version 1.0")
  bool has_icons = true;   // large and small window icon
};

// The class's menu: (popup, item, command). No menu bar is drawn here; the commands reach the
// window as WM_COMMAND.
struct TemplateMenuItem {
  const char* popup;
  const char* item;
  int command;
};
inline constexpr TemplateMenuItem kTemplateMenu[] = {{"&File", "E&xit", IDM_EXIT}, {"&Help", "&About ...", IDM_ABOUT}};

// The About box as the dialog resource describes it.
struct AboutDialogTemplate {
  const char* title = "About";
  const char* font = "System";
  int font_size = 8;
  const char* button = "OK";  // the default button, IDOK
};

// Registers the process's main window class; false for an empty class name.
bool RegisterMainWindowClass(const TemplateResources& resources);
// The resources of the registered class; null before registration.
const TemplateResources* RegisteredTemplate();
// Creates the main window of the registered class on the calling thread, hidden; null when
// no class is registered or the window cannot be made.
os::HWND CreateTemplateMainWindow();

// WM_COMMAND IDM_ABOUT (also Alt+? and Alt+/) opens the About box modally; IDM_EXIT destroys the
// window; WM_DESTROY ends the message loop with 0.
os::LRESULT MainWindowProc(os::HWND hwnd, os::UINT msg, os::WPARAM wparam, os::LPARAM lparam);
// WM_INITDIALOG → 1; IDOK or IDCANCEL end the box with that id → 1; everything else → 0.
os::LRESULT AboutDialogProc(os::HWND hwnd, os::UINT msg, os::WPARAM wparam, os::LPARAM lparam);
// Shows the About box owned by `owner` until it is ended; returns the id it ended with, -1 when
// its owner went first.
int ShowAboutDialog(os::HWND owner);

// The whole program: registers the class, creates the hidden main window and runs `worker` on
// its own thread while this thread pumps messages. The worker ends the program by closing the
// main window; a window closed any other way sets the worker's stop event, and the worker is
// joined before this returns. Returns the message loop's exit code, 0 when the window could not
// be made (the worker then never runs).
using TemplateWorker = std::function<void(Event& stop, os::HWND main_window)>;
int RunTemplateProgram(const TemplateResources& resources, const char* worker_name, TemplateWorker worker);

// Asks the program's main window to close, from any thread.
void EndTemplateProgram(os::HWND main_window);

}  // namespace kavulo
