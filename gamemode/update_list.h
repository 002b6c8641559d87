#pragma once
// The main window's update list: one entry per firmware catalogue row, with the version found on
// this computer (0 for nothing found). The list only; no query goes out.
#include <vector>

#include "app/shell_host.h"
#include "device/update_info.h"

namespace kavulo {

// `installed_version` is the program's own (the last entry).
std::vector<UpdateInfo> RebuildUpdateList(ShellDevices& devices, int installed_version);

// The connected models by what they keep, for the editor's assignment line: product names of the
// rows with on-board profiles (several slots) and of those with neither on-board profiles nor an
// on-board game library (one slot).
struct AssignedModels {
  std::vector<std::string> several;
  std::vector<std::string> one;
};
AssignedModels SortConnectedModels(const std::vector<UpdateInfo>& list);

}  // namespace kavulo
