#include "device/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

// Reads the file through one descriptor; errno_out tells why nothing came back.
bool ReadText(const std::filesystem::path& path, std::string& text, int& errno_out) {
  text.clear();
  // Non-blocking so that a pipe in the file's place cannot hang the reader; it is refused below.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  errno_out = fd < 0 ? errno : 0;
  DebugTrace("readjsonFile 错误吗：：%d", errno_out);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    errno_out = errno;
  } else if (!S_ISREG(st.st_mode)) {
    errno_out = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else {
    char buffer[65536];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        errno_out = errno;
        break;
      }
      if (n == 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  if (errno_out != 0) {
    text.clear();
    return false;
  }
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return true;
}

}  // namespace

std::string ReadFileText(const std::filesystem::path& path) {
  std::string text;
  int err = 0;
  ReadText(path, text, err);
  return text;
}

Json::Value ReadJsonFileEx(const std::filesystem::path& path, JsonFileStatus* status) {
  JsonFileStatus ignored;
  if (!status) status = &ignored;
  std::string text;
  int err = 0;
  if (!ReadText(path, text, err)) {
    *status = (err == ENOENT || err == ENOTDIR) ? JsonFileStatus::Missing : JsonFileStatus::Unreadable;
    DebugTrace("%s", path.c_str());
    return Json::Value();
  }
  if (text.empty()) {
    *status = JsonFileStatus::Empty;
    DebugTrace("%s", path.c_str());
    return Json::Value();
  }
  // Every file of ours holds an object or an array; a bare number or text is a broken file.
  Json::Features features = Json::Features::all();
  features.strictRoot_ = true;
  Json::Reader reader(features);
  Json::Value root;
  bool ok = false;
  try {
    ok = reader.parse(text, root, true);
  } catch (const std::exception& e) {  // nesting too deep
    DebugTrace("%s: %s", path.c_str(), e.what());
    ok = false;
  }
  if (!ok) {
    *status = JsonFileStatus::Unparsable;
    return Json::Value();
  }
  *status = JsonFileStatus::Ok;
  return root;
}

Json::Value ReadJsonFile(const std::filesystem::path& path) { return ReadJsonFileEx(path, nullptr); }

std::string FormatJsonFileText(const Json::Value& value) {
  Json::StyledWriter writer;
  std::string text = writer.write(value) + "\n";
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

bool WriteJsonFile(const std::filesystem::path& path, const Json::Value& value) {
  return AtomicWriteFile(path, FormatJsonFileText(value));
}

}  // namespace kavulo
