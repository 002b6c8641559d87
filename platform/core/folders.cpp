// The folders the programs use and the names that may become part of a path.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/core/files.h"
#include "platform/core/trace.h"

// Where the install puts the data, seen from the programs' folder (set by the build).
#ifndef KAVULO_DATA_FROM_PROGRAM
#define KAVULO_DATA_FROM_PROGRAM "../../share/kavulo"
#endif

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
  // Looked up once: the program asks for its folder dozens of times while it starts.
  static const std::string folder = [] {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("./") : WithSlash(exe.parent_path().string());
  }();
  return folder;
}

void SetProgramFolderForTest(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_folder_mu);
  g_program_folder_override = folder.empty() ? std::string() : WithSlash(folder);
}

namespace {
std::optional<std::string> g_password_home_override;
bool g_password_home_overridden = false;
}  // namespace

void SetPasswordHomeForTest(std::optional<std::string> home) {
  std::lock_guard<std::mutex> lock(g_folder_mu);
  g_password_home_overridden = home.has_value();
  g_password_home_override = std::move(home);
}

std::string GetHomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  {
    std::lock_guard<std::mutex> lock(g_folder_mu);
    if (g_password_home_overridden) return *g_password_home_override;
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

bool MakePrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    DebugTrace("cannot create the private folder %s: %s", folder.c_str(), std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
    DebugTrace("%s is not a private folder of this user; refused", folder.c_str());
    return false;
  }
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    DebugTrace("cannot make the folder %s private", folder.c_str());
    return false;
  }
  return true;
}

std::string PrivateTempFolder(const std::string& suffix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/dovra-" + std::to_string(getuid()) + suffix;
  return MakePrivateFolder(folder) ? folder + "/" : std::string();
}

std::string GetUserDataFolder() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (std::string home = GetHomeFolder(); !home.empty()) {
    base = home + "/.local/share";
  } else if (std::string own = PrivateTempFolder("-home"); !own.empty()) {
    // No home at all: never a folder other users can write to.
    base = own + ".local/share";
  } else {
    DebugTrace("no private place for the user data folder");
    return {};
  }
  fs::path folder = fs::path(base) / "Dovra";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) DebugTrace("cannot create the user data folder %s: %s", folder.c_str(), ec.message().c_str());
  return WithSlash(folder.string());
}

namespace {

std::string ProgramDataFolderOf(const std::string& program) {
  std::error_code ec;
  if (fs::is_directory(program + "DefaultData", ec) || fs::is_directory(program + "skin", ec)) return program;
  const fs::path installed = (fs::path(program) / KAVULO_DATA_FROM_PROGRAM).lexically_normal();
  if (fs::is_directory(installed / "DefaultData", ec)) return WithSlash(installed.string());
  return program;
}

}  // namespace

std::string GetProgramDataFolder() {
  const std::string program = GetProgramFolder();
  // Worked out once per program folder: the start asks for it dozens of times.
  static std::mutex mu;
  static std::string known_program, known_data;
  {
    std::lock_guard lock(mu);
    if (!known_program.empty() && known_program == program) return known_data;
  }
  std::string data = ProgramDataFolderOf(program);
  std::lock_guard lock(mu);
  known_program = program;
  known_data = data;
  return data;
}

std::string GetDefaultDataFolder() { return GetProgramDataFolder() + "DefaultData/"; }

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace kavulo
