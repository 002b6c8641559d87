#pragma once
// What the main window asks of cloud sharing, updates and settings: the settings and cloud
// windows, one pass of the update check, and the list-row classes of the control factory; and what
// that subsystem may use of the main window.
#include <memory>

#include "app/shell_host.h"
#include "platform/core/event.h"
#include "platform/ui/window.h"

namespace kavulo {

// What cloud sharing, the updates and the settings window use of the main window.
class CloudHost : public virtual ShellWindow, public virtual ShellDevices {
 public:
  // The settings window's handle while it runs (null when closed): the main window forwards the
  // updater's messages and language changes to it and closes it at exit.
  virtual os::HWND settings_window() const = 0;
  virtual void SetSettingsWindow(os::HWND window) = 0;

 protected:
  ~CloudHost() = default;
};

class CloudUpdateServices {
 public:
  virtual ~CloudUpdateServices() = default;
  // Before the first call; the host outlives the service.
  void Attach(CloudHost& host) { host_ = &host; }

  // Opens the settings and update window on a tab (0 settings, 1 updates), modally; the main
  // window keeps its handle while it runs.
  virtual void OpenUpdateWindow(int /*tab*/) {}
  virtual std::unique_ptr<DuiLib::WindowImplBase> MakeCloudWindow() { return nullptr; }
  // One pass of the update check's loop: at the start, then whenever `recheck` is set; the pass
  // resets it when it takes the request.
  virtual void UpdateCheckPass(Event& recheck) { recheck.ResetEvent(); }
  // Creators of the list rows registered with the control factory at start-up.
  virtual DuiLib::CControlFactory::CreateClass CloudShareListItemCreator() { return nullptr; }
  virtual DuiLib::CControlFactory::CreateClass UpdateInfoListItemCreator() { return nullptr; }

 protected:
  CloudHost& host() const { return *host_; }

 private:
  CloudHost* host_ = nullptr;
};

}  // namespace kavulo
