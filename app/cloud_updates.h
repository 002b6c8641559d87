#pragma once
// What the main window asks of cloud sharing, updates and settings: the settings and cloud
// windows, one pass of the update check, and the list-row classes of the control factory.
#include <memory>

#include "platform/core/event.h"
#include "platform/ui/window.h"

namespace kavulo {

class CMainWnd;

class CloudUpdateServices {
 public:
  virtual ~CloudUpdateServices() = default;
  // Opens the settings and update window on a tab (0 settings, 1 updates), modally; the main
  // window keeps its handle while it runs.
  virtual void OpenUpdateWindow(CMainWnd&, int /*tab*/) {}
  virtual std::unique_ptr<DuiLib::WindowImplBase> MakeCloudWindow() { return nullptr; }
  // One pass of the update check's loop: asked again when `recheck` is set (reset by the pass).
  virtual void UpdateCheckPass(CMainWnd&, Event& /*recheck*/) {}
  // Creators of the list rows registered with the control factory at start-up.
  virtual DuiLib::CControlFactory::CreateClass CloudShareListItemCreator() { return nullptr; }
  virtual DuiLib::CControlFactory::CreateClass UpdateInfoListItemCreator() { return nullptr; }
};

}  // namespace kavulo
