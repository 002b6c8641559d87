#pragma once
// Files and folders: the programs' data roots, names built from data, and whole-file writes
// that never leave a half-written file behind.
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavulo {

// Folder of the running program (where the other programs and the stand-in libraries lie), with
// a trailing '/'.
std::string GetProgramFolder();
// Folder of the programs' read-only data (DefaultData/, skin/, Font/), with a trailing '/': beside
// the program when they are there (the build folder), else the installed data folder reached from
// the program's folder (lib/kavulo/ → share/kavulo/) when that is there, else beside the program.
std::string GetProgramDataFolder();
// "$XDG_DATA_HOME/Dovra/" (default "<home>/.local/share/Dovra/"; with no home at all, inside a
// private temporary folder), created when missing; trailing '/'.
std::string GetUserDataFolder();
// "DefaultData/" in the program's data folder; trailing '/'. Read only.
std::string GetDefaultDataFolder();
// Tests point the program folder elsewhere; an empty string restores the real one.
void SetProgramFolderForTest(const std::string& folder);

// A name built from data (a uuid, a Guid, a profile stem, a name a server gave) may become one
// plain component of a path only if this holds: not empty, not "." or "..", no '/' or '\\',
// no ':' and no control characters. Everything else is refused by the callers and traced.
bool IsSafeFileName(std::string_view name);

// What tells one version of a file from another without reading it: a rename over it changes the
// inode, a write in place changes the size or the times. The times are as coarse as the file
// system's clock, so two writes within one tick may leave the same stamp (see ReadJsonDocument).
struct FileStamp {
  unsigned long long device = 0, inode = 0;
  long long size = 0, modified_ns = 0, changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at `path` (links followed); nullopt when it cannot be looked at.
std::optional<FileStamp> StampOfFile(const std::filesystem::path& path, int* error = nullptr);

// Whole file as bytes; nullopt when it cannot be opened or read whole. Only a regular file is
// read, and it is opened without blocking, so a FIFO in its place cannot hang the reader.
// `error` (when given) is 0 on success, ENOENT or ENOTDIR when there is no such file, EISDIR for a
// folder, EINVAL for anything else that is no regular file, else the errno of the failure.
// `stamp` (when given) is the stamp of the file that was opened, taken before its bytes were read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, int* error = nullptr,
                                         FileStamp* stamp = nullptr);
// A file opened for reading as ReadWholeFile opens it, held open so that where it lies, its stamp
// and its bytes all belong to the one file, however the path changes meanwhile.
class OpenedFile {
 public:
  explicit OpenedFile(const std::filesystem::path& path);
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // As ReadWholeFile's `error`, for what opening and looking at the file found.
  int Error() const { return error_; }
  const FileStamp& Stamp() const { return stamp_; }
  // Where the file lies, links resolved; empty when the system cannot tell.
  std::string ResolvedPath() const;
  // The whole file (a regular one only); nullopt, with `error` set, otherwise.
  std::optional<std::string> ReadAll(int* error);

 private:
  int fd_ = -1;
  int error_ = 0;
  FileStamp stamp_;
};

// True when `error` from ReadWholeFile means the file is not there (so a write may create it);
// any other failure means it is there and cannot be read, and must never be replaced.
inline bool IsMissingFileError(int error) { return error == ENOENT || error == ENOTDIR; }

// The exclusive lock of "<file>.lock" beside a file, held for a read-modify-write of it. flock
// locks of separate opens exclude each other, so this serialises the threads of one process and
// other processes alike. Without a lock file (a folder that cannot take one) nothing is held, and
// the write that follows fails there anyway; a relative path takes no lock file either.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The user's home folder: $HOME when it is an absolute path, else the password database's entry;
// empty when neither gives one.
std::string GetHomeFolder();
// Tests stand in for the password database: nullopt restores it, "" means no entry.
void SetPasswordHomeForTest(std::optional<std::string> home);
// Makes `folder` a folder only this user can use: created with mode 0700 when missing; an existing
// one must be a real folder (no link) owned by this user, and is made 0700 when it was opened up.
// False (traced) otherwise: the caller must not use it.
bool MakePrivateFolder(const std::string& folder);
// A private folder of this user under the temporary folder ("<TMPDIR or /tmp>/dovra-<uid><suffix>"),
// checked as MakePrivateFolder does; empty when refused. Trailing '/'.
std::string PrivateTempFolder(const std::string& suffix);

// Writes to a temporary file in the same folder, flushes it to disk and renames it over the
// target, then flushes the folder, so a reader sees the old file or the new one, never a part.
// False (and traced) on any failure, with the old file untouched. A replaced file keeps its
// permissions; a new one gets 0666 less the umask. Temporaries left by writers of the same file
// that died mid-write are removed first. Names of any length the folder takes can be written.
// A relative path is refused: it would land in the working folder.
bool AtomicWriteFile(const std::filesystem::path& path, std::string_view data);

// Moves an existing file that cannot be read as what it should be to "<name>.broken-<n>" beside
// it, so that a later write does not destroy it. Returns the new path, or empty on failure.
std::filesystem::path KeepAside(const std::filesystem::path& path);

}  // namespace kavulo
