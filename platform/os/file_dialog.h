#pragma once
// The open-file dialog. The desktop here offers no dialog of its own: without an answerer the
// dialog is cancelled at once (traced). Tests install an answerer that plays the user: it sees
// what the dialog would show and picks a file or cancels; the dialog then holds the answer to
// the rules the flags set, as the system's dialog does before it lets the user confirm.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/window.h"

namespace os {

// Option flags with the system's values.
inline constexpr uint32_t OFN_READONLY = 0x00000001, OFN_OVERWRITEPROMPT = 0x00000002, OFN_HIDEREADONLY = 0x00000004,
                          OFN_PATHMUSTEXIST = 0x00000800, OFN_FILEMUSTEXIST = 0x00001000, OFN_EXPLORER = 0x00080000;

struct FileFilter {
  std::string description;            // "HandImage Files(*.png,*.jpg,etc)"
  std::vector<std::string> patterns;  // "*.png", "*.jpg"
  // Only programs: files the user may run, and Windows programs ("*.exe") run through Wine.
  bool executables = false;
};

struct OpenFileRequest {
  HWND owner = nullptr;
  std::string title;
  std::vector<FileFilter> filters;
  int filter_index = 1;  // 1-based, as the system counts
  std::string initial_folder;
  std::string initial_name;
  // Added to a chosen name that has no extension; "" or one with a wildcard adds nothing.
  std::string default_extension;
  uint32_t flags = 0;
};

// A filter in the system's text form: description and pattern list in turn, separated by '|'
// (or NUL), patterns by ';'. Blanks around the parts are dropped; empty pairs end the list.
std::vector<FileFilter> ParseFileFilter(std::string_view text);

// Asks the user for one file to open. True with the full path when the user confirmed a file
// that meets the flags: OFN_FILEMUSTEXIST, a regular file that exists; OFN_PATHMUSTEXIST, its
// folder exists; a filter of executables, a program. A relative answer is taken inside the initial folder (or the
// current one).
bool GetOpenFileName(const OpenFileRequest& request, std::string* path);

// Whether this desktop has an open-file dialog at all.
bool HasOpenFileDialog();

// What the user does with the dialog: a path (as typed or picked) or nullopt to cancel.
using OpenFileAnswerer = std::function<std::optional<std::string>(const OpenFileRequest&)>;
// Installs the answerer (an empty one removes it); returns the one it replaces.
OpenFileAnswerer SetOpenFileAnswerer(OpenFileAnswerer answerer);

}  // namespace os
