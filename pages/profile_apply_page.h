#pragma once
// The main window's profile apply (ApplyDeviceProfile, ApplyOnboardGameModeProfile): what an apply
// needs is taken from the page host on the window's thread, the file reads and device I/O run on
// the apply service's worker, and the outcome's message comes back to the window's thread.
#include <memory>

#include "app/device_pages.h"
#include "pages/profile_apply.h"
#include "pages/profile_apply_service.h"

namespace kavulo {

class ProfileApplyPages {
 public:
  explicit ProfileApplyPages(PageHost& host);
  ~ProfileApplyPages();

  // The device of the bar entry at `page_index` (its device table row), by its kind.
  void ApplyDeviceProfile(int page_index);
  // Game-library mode n into the first attached device of the on-board game-mode library family.
  void ApplyOnboardGameModeProfile(int n);

  // The worker; made on the first apply, on the window's thread.
  ProfileApplyService& service();

 private:
  ProfileApplyInputs Inputs(int page_index);
  GameLibraryInputs Library();

  PageHost& host_;
  std::unique_ptr<ProfileApplyService> service_;
};

// A message text with one integer placeholder ("%d") filled; without one the number follows.
std::string FormatCountMessage(const std::string& text, int count);
// The message box an outcome's notice asks for, over the main window.
void ShowApplyNotice(PageHost& host, const ProfileApplyOutcome& outcome);

}  // namespace kavulo
