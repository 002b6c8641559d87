#include "platform/os/file_dialog.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "platform/core/trace.h"

namespace os {
namespace {

std::mutex g_dialog_mu;
OpenFileAnswerer g_answerer;

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    parts.push_back(Trim(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool FilterTakes(const FileFilter& filter, const std::filesystem::path& file) {
  if (filter.executables) return IsProgramFile(file.string());
  const std::string name = file.filename().string();
  for (const std::string& pattern : filter.patterns) {
    if (pattern == "*" || pattern == "*.*") return true;
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

}  // namespace

bool IsProgramFile(const std::string& path) {
  const std::filesystem::path file(path);
  std::error_code ec;
  return Lower(file.extension().string()) == ".exe" ||
         (std::filesystem::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0);
}

bool ListFolder(const std::string& folder, const FileFilter& filter, std::vector<FolderEntry>* entries) {
  namespace fs = std::filesystem;
  entries->clear();
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    kavulo::DebugTrace("open-file dialog: folder %s cannot be read", folder.c_str());
    return false;
  }
  std::vector<FolderEntry> folders, files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code type_ec;
    if (it->is_directory(type_ec))
      folders.push_back({name, true});
    else if (it->is_regular_file(type_ec) && FilterTakes(filter, it->path()))
      files.push_back({name, false});
  }
  auto by_name = [](const FolderEntry& a, const FolderEntry& b) {
    const std::string la = Lower(a.name), lb = Lower(b.name);
    return la != lb ? la < lb : a.name < b.name;
  };
  std::sort(folders.begin(), folders.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  *entries = std::move(folders);
  entries->insert(entries->end(), files.begin(), files.end());
  return true;
}

std::vector<FileFilter> ParseFileFilter(std::string_view text) {
  std::string flat(text);
  for (char& c : flat)
    if (c == '\0') c = '|';
  std::vector<std::string> parts = Split(flat, '|');
  std::vector<FileFilter> filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;
    FileFilter f;
    f.description = parts[i];
    for (std::string& p : Split(parts[i + 1], ';'))
      if (!p.empty()) f.patterns.push_back(std::move(p));
    filters.push_back(std::move(f));
  }
  return filters;
}

bool HasOpenFileDialog() {
  std::lock_guard lock(g_dialog_mu);
  return static_cast<bool>(g_answerer);
}

OpenFileAnswerer SetOpenFileAnswerer(OpenFileAnswerer answerer) {
  std::lock_guard lock(g_dialog_mu);
  OpenFileAnswerer old = std::move(g_answerer);
  g_answerer = std::move(answerer);
  return old;
}

bool GetOpenFileName(const OpenFileRequest& request, std::string* path) {
  OpenFileAnswerer answerer;
  {
    std::lock_guard lock(g_dialog_mu);
    answerer = g_answerer;
  }
  if (!answerer) {
    kavulo::DebugTrace("no open-file dialog on this desktop; taken as cancelled");
    return false;
  }
  std::optional<std::string> answer = answerer(request);
  return answer && CheckOpenFileAnswer(request, *answer, path) == OpenFileCheck::kTaken;
}

OpenFileCheck CheckOpenFileAnswer(const OpenFileRequest& request, const std::string& answer, std::string* path) {
  if (answer.empty()) return OpenFileCheck::kEmpty;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path chosen(answer);
  if (chosen.is_relative()) {
    fs::path base = request.initial_folder.empty() ? fs::current_path(ec) : fs::path(request.initial_folder);
    chosen = base / chosen;
  }
  const std::string& ext = request.default_extension;
  if (!chosen.has_extension() && !ext.empty() && ext.find_first_of("*?") == std::string::npos)
    chosen += (ext[0] == '.' ? "" : ".") + ext;
  chosen = chosen.lexically_normal();
  if ((request.flags & OFN_PATHMUSTEXIST) && !fs::is_directory(chosen.parent_path(), ec)) {
    kavulo::DebugTrace("open-file dialog: folder of %s does not exist", chosen.string().c_str());
    return OpenFileCheck::kNoFolder;
  }
  if ((request.flags & OFN_FILEMUSTEXIST) && !fs::is_regular_file(chosen, ec)) {
    kavulo::DebugTrace("open-file dialog: %s is no existing file", chosen.string().c_str());
    return OpenFileCheck::kNoFile;
  }
  const int filter = request.filter_index - 1;
  if (filter >= 0 && filter < static_cast<int>(request.filters.size()) && request.filters[filter].executables &&
      !IsProgramFile(chosen.string())) {
    kavulo::DebugTrace("open-file dialog: %s is no program", chosen.string().c_str());
    return OpenFileCheck::kNoProgram;
  }
  if (path) *path = chosen.string();
  return OpenFileCheck::kTaken;
}

}  // namespace os
