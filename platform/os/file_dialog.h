#pragma once
// The open-file dialog. The desktop here offers none of its own: the program installs its
// on-screen dialog as the answerer, tests install one that plays the user. Without an answerer
// the dialog is cancelled at once (traced). The answer is held to the rules the flags set, as the
// system's dialog does before it lets the user confirm.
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

enum class OpenFileCheck { kTaken, kEmpty, kNoFolder, kNoFile, kNoProgram };
// The rules GetOpenFileName holds an answer to; `path` gets the full path when it is taken.
OpenFileCheck CheckOpenFileAnswer(const OpenFileRequest& request, const std::string& answer, std::string* path);

// A file the user may run, or a Windows program (run through Wine).
bool IsProgramFile(const std::string& path);

struct FolderEntry {
  std::string name;
  bool folder = false;
};
// What the dialog lists of a folder under a filter: its subfolders, then the files the filter
// takes ("*.*" and "*" take every file, letter case ignored), each group by name ignoring case.
// Hidden entries (a leading '.') are left out; false when the folder cannot be read.
bool ListFolder(const std::string& folder, const FileFilter& filter, std::vector<FolderEntry>* entries);

// Whether this desktop has an open-file dialog at all.
bool HasOpenFileDialog();

// What the user does with the dialog: a path (as typed or picked) or nullopt to cancel.
using OpenFileAnswerer = std::function<std::optional<std::string>(const OpenFileRequest&)>;
// Installs the answerer (an empty one removes it); returns the one it replaces.
OpenFileAnswerer SetOpenFileAnswerer(OpenFileAnswerer answerer);

}  // namespace os
