#include "platform/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/core/trace.h"

namespace kavulo {
namespace fs = std::filesystem;
namespace {

std::mutex g_folder_mu;
std::string g_program_folder_override;

std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

}  // namespace

std::string GetProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(g_folder_mu);
    if (!g_program_folder_override.empty()) return g_program_folder_override;
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return WithSlash(exe.parent_path().string());
}

void SetProgramFolderForTest(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_folder_mu);
  g_program_folder_override = folder.empty() ? std::string() : WithSlash(folder);
}

std::string GetUserDataFolder() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  fs::path folder = fs::path(base) / "Dovra";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) DebugTrace("cannot create the user data folder %s: %s\n", folder.c_str(), ec.message().c_str());
  return WithSlash(folder.string());
}

std::string GetDefaultDataFolder() { return GetProgramFolder() + "DefaultData/"; }

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

bool AtomicWriteFile(const fs::path& path, std::string_view data) {
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string tmpl = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    DebugTrace("cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  // Keep the permissions of the file being replaced; new files get the usual 0644.
  struct stat st{};
  fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  const char* p = data.data();
  size_t left = data.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmpl.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    DebugTrace("cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    unlink(tmpl.c_str());
  }
  return ok;
}

fs::path KeepAside(const fs::path& path) {
  for (int n = 1; n < 1000; ++n) {
    fs::path aside = path;
    aside += ".broken-" + std::to_string(n);
    std::error_code ec;
    if (fs::exists(aside, ec)) continue;
    fs::rename(path, aside, ec);
    if (ec) {
      DebugTrace("cannot keep %s aside: %s\n", path.c_str(), ec.message().c_str());
      return {};
    }
    DebugTrace("kept unreadable %s aside as %s\n", path.c_str(), aside.c_str());
    return aside;
  }
  return {};
}

}  // namespace kavulo
