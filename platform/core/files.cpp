#include "platform/core/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/core/trace.h"

namespace kavulo {
namespace fs = std::filesystem;
namespace {

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.changed_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return s;
}

}  // namespace

std::optional<FileStamp> StampOfFile(const fs::path& path, int* error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (error) *error = errno;
    return std::nullopt;
  }
  return StampOf(st);
}

OpenedFile::OpenedFile(const fs::path& path) {
  // Non-blocking, so that a FIFO in the file's place cannot hang the reader; it is refused below.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0)
    error_ = errno;
  else if (!S_ISREG(st.st_mode))
    error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  else
    stamp_ = StampOf(st);
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) close(fd_);
}

std::string OpenedFile::ResolvedPath() const {
  if (fd_ < 0) return {};
  // One look at the open file instead of resolving the path a component at a time.
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_);
  char target[PATH_MAX];
  ssize_t n = readlink(link, target, sizeof target);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof target) || target[0] != '/') return {};
  return std::string(target, static_cast<size_t>(n));
}

std::optional<std::string> OpenedFile::ReadAll(int* error) {
  int ignored = 0;
  int& err = error ? *error : ignored;
  err = error_;
  std::string data;
  char buffer[65536];
  while (err == 0) {
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  if (err != 0) return std::nullopt;
  return data;
}

std::optional<std::string> ReadWholeFile(const fs::path& path, int* error, FileStamp* stamp) {
  OpenedFile file(path);
  if (stamp && file.Error() == 0) *stamp = file.Stamp();
  return file.ReadAll(error);
}

FileLock::FileLock(const fs::path& file) {
  // No file, no lock: never a ".lock" in the working folder.
  if (file.empty() || !file.is_absolute()) return;
  fs::path lock = file;
  lock += ".lock";
  fd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    close(fd_);
    fd_ = -1;
    return;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

namespace {

// Temporaries are ".<name>.<pid>.<n>.tmp", with the name cut to kTempNameStem bytes so that the
// temporary of the longest name a folder takes still fits.
constexpr size_t kTempNameStem = 120;
constexpr std::string_view kTempSuffix = ".tmp";

std::string TempStem(const fs::path& path) { return "." + path.filename().string().substr(0, kTempNameStem) + "."; }

// The writer's process id of a temporary of `stem`; 0 when the name is no such temporary.
pid_t TempWriter(std::string_view name, std::string_view stem) {
  if (name.size() <= stem.size() + kTempSuffix.size() || name.substr(0, stem.size()) != stem ||
      name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) {
    return 0;
  }
  std::string_view rest = name.substr(stem.size(), name.size() - stem.size() - kTempSuffix.size());
  size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == rest.size()) return 0;
  auto digits = [](std::string_view d) { return d.find_first_not_of("0123456789") == std::string_view::npos; };
  if (!digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1)) || dot > 9) return 0;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
}

// Removes the temporaries that writers of this file left when they died mid-write. A live
// writer's (this process's other threads included) is left alone.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& stem) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    pid_t writer = TempWriter(name, stem);
    if (writer <= 0 || writer == getpid()) continue;
    if (kill(writer, 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    if (it->is_regular_file(rm) && fs::remove(it->path(), rm)) DebugTrace("removed stale temporary %s", name.c_str());
  }
}

// Creates a fresh file beside the target for writing. The kernel applies the umask to `mode`,
// so a new file gets the permissions the user asks for new files.
int CreateTemporary(const fs::path& path, mode_t mode, std::string* name) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string stem = TempStem(path);
  RemoveStaleTemporaries(folder, stem);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = (folder /
             (stem + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1)) + std::string(kTempSuffix)))
                .string();
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Flushes the folder's entry of a renamed file, so that the rename survives a crash too.
void SyncFolder(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool AtomicWriteFile(const fs::path& path, std::string_view data) {
  // A relative name is a data folder that could not be had: the working folder may be anyone's.
  if (!path.is_absolute()) {
    DebugTrace("cannot write %s: no folder for it", path.c_str());
    return false;
  }
  // A file being replaced keeps its permissions; a new one gets 0666 less the umask.
  struct stat st {};
  const bool replacing = stat(path.c_str(), &st) == 0;
  if (replacing && !S_ISREG(st.st_mode)) {
    DebugTrace("cannot write %s: it is no regular file", path.c_str());
    return false;
  }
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
  if (ok) SyncFolder(path);
  if (!ok) {
    DebugTrace("cannot write %s: %s", path.c_str(), std::strerror(errno));
    unlink(tmpl.c_str());
  }
  return ok;
}

fs::path KeepAside(const fs::path& path) {
  if (!path.is_absolute()) return {};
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
