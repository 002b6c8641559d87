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

// Reads the file; errno_out tells why when nothing came back.
bool ReadText(const std::filesystem::path& path, std::string& text, int& errno_out) {
  text.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  errno_out = fd < 0 ? errno : 0;
  DebugTrace("readjsonFile 错误吗：：%d\n", errno_out);
  if (fd < 0) return false;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    errno_out = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    return false;
  }
  close(fd);
  std::optional<std::string> data = ReadWholeFile(path);
  if (!data) {
    errno_out = EIO;
    return false;
  }
  text = std::move(*data);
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
    DebugTraceText(path.string() + "\n");
    return Json::Value();
  }
  if (text.empty()) {
    *status = JsonFileStatus::Empty;
    DebugTraceText(path.string() + "\n");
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
    DebugTrace("%s: %s\n", path.c_str(), e.what());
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
