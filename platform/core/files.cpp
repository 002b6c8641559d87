#include "platform/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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
  if (ec) DebugTrace("cannot create the user data folder %s: %s", folder.c_str(), ec.message().c_str());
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

namespace {

// Creates a fresh file beside the target for writing. The kernel applies the umask to `mode`,
// so a new file gets the permissions the user asks for new files.
int CreateTemporary(const fs::path& path, mode_t mode, std::string* name) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = (folder / ("." + path.filename().string() + "." + std::to_string(getpid()) + "." +
                       std::to_string(counter.fetch_add(1))))
                .string();
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool AtomicWriteFile(const fs::path& path, std::string_view data) {
  // A file being replaced keeps its permissions; a new one gets 0666 less the umask.
  struct stat st {};
  const bool replacing = stat(path.c_str(), &st) == 0;
  std::string tmpl;
  int fd = CreateTemporary(path, replacing ? (st.st_mode & 0666) : 0666, &tmpl);
  if (fd < 0) {
    DebugTrace("cannot write %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  if (replacing) fchmod(fd, st.st_mode & 07777);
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
    DebugTrace("cannot write %s: %s", path.c_str(), std::strerror(errno));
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
      DebugTrace("cannot keep %s aside: %s", path.c_str(), ec.message().c_str());
      return {};
    }
    DebugTrace("kept unreadable %s aside as %s", path.c_str(), aside.c_str());
    return aside;
  }
  return {};
}

}  // namespace kavulo
