#include "device/json_file.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>

#include "platform/core/files.h"
#include "platform/core/kept_files.h"
#include "platform/core/trace.h"
#include "platform/core/utf8.h"

namespace kavulo {
namespace {

void TraceRead(int errno_out) { DebugTrace("readjsonFile 错误吗：：%d", errno_out); }

// Reads the file whole; errno_out tells why nothing came back.
bool ReadText(const std::filesystem::path& path, std::string& text, int& errno_out, FileStamp* stamp = nullptr) {
  std::optional<std::string> data = ReadWholeFile(path, &errno_out, stamp);
  TraceRead(errno_out);
  text = data ? std::move(*data) : std::string();
  if (!data) return false;
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return true;
}

bool ParseText(std::string_view text, Json::Value& root, bool keep_comments) {
  // Every file of ours holds an object or an array; a bare number or text is a broken file.
  Json::Features features = Json::Features::all();
  features.strictRoot_ = true;
  Json::Reader reader(features);
  return reader.parse(text.data(), text.data() + text.size(), root, keep_comments);
}

// A comment starts with "//" or "/*"; text without either has none, and is read faster without
// the reader looking for them.
bool MayHoldComments(std::string_view text) {
  return text.find("//") != std::string_view::npos || text.find("/*") != std::string_view::npos;
}

bool HasComments(const Json::Value& v) {
  for (auto placement : {Json::commentBefore, Json::commentAfterOnSameLine, Json::commentAfter})
    if (v.hasComment(placement)) return true;
  if (v.isArray() || v.isObject())
    for (const Json::Value& child : v)
      if (HasComments(child)) return true;
  return false;
}

std::string StyledText(const Json::Value& value) {
  Json::StyledWriter writer;
  return writer.write(value) + "\n";
}

// The writer emits comments as the reader kept them, and some (a line comment ended by a bare CR)
// would swallow what follows. Such a value is written without its comments.
std::string TextThatReadsBack(const Json::Value& value) {
  std::string text = StyledText(value);
  if (!HasComments(value)) return text;
  Json::Value back;
  try {
    if (ParseText(text, back, true) && StyledText(back) == text) return text;
  } catch (const std::exception&) {  // nesting too deep
  }
  Json::StreamWriterBuilder plain;
  plain["commentStyle"] = "None";
  const std::string bare = Json::writeString(plain, value) + "\n";
  DebugTrace("json: comments that would not read back are left out");
  Json::Value stripped;
  return ParseText(bare, stripped, false) ? StyledText(stripped) : bare;
}

// A device page and its defaults need a handful of documents at once; each holds several times
// its text in memory.
constexpr size_t kKeptDocuments = 16;

KeptFiles<Json::Value>& Cache() {
  static KeptFiles<Json::Value> cache(kKeptDocuments);
  return cache;
}

}  // namespace

std::shared_ptr<const Json::Value> ReadJsonDocument(const std::filesystem::path& path, JsonFileStatus* status) {
  JsonFileStatus ignored;
  if (!status) status = &ignored;
  KeptFiles<Json::Value>& cache = Cache();
  const std::string key = path.string();
  const long long now = FileClockNowNs();
  int err = 0;
  if (const std::optional<FileStamp> seen = StampOfFile(path, &err)) {
    if (auto doc = cache.Unchanged(key, *seen)) {
      *status = JsonFileStatus::Ok;
      return doc;
    }
  }
  std::string text;
  FileStamp stamp;
  // A file that is not there is not opened as well (the trace says the same): the device pages
  // ask for several missing files many times while the window is made.
  const bool missing = err == ENOENT || err == ENOTDIR;
  if (missing) TraceRead(err);
  if (missing || !ReadText(path, text, err, &stamp)) {
    cache.Forget(key);
    *status = (err == ENOENT || err == ENOTDIR) ? JsonFileStatus::Missing : JsonFileStatus::Unreadable;
    DebugTrace("%s", path.c_str());
    return std::make_shared<const Json::Value>();
  }
  if (auto doc = cache.SameText(key, text, stamp, now)) {
    *status = JsonFileStatus::Ok;
    return doc;
  }
  auto doc = std::make_shared<const Json::Value>(ParseJsonFileText(text, status, path.string()));
  if (*status == JsonFileStatus::Ok)
    cache.Keep(key, stamp, now, std::move(text), doc);
  else
    cache.Forget(key);
  return doc;
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::string text;
  int err = 0;
  ReadText(path, text, err);
  return text;
}

Json::Value ReadJsonFileEx(const std::filesystem::path& path, JsonFileStatus* status) {
  return *ReadJsonDocument(path, status);
}

Json::Value ParseJsonFileText(std::string_view text, JsonFileStatus* status, const std::string& name) {
  JsonFileStatus ignored;
  if (!status) status = &ignored;
  text = text.substr(0, text.find('\0'));
  if (text.empty()) {
    *status = JsonFileStatus::Empty;
    DebugTrace("%s", name.c_str());
    return Json::Value();
  }
  Json::Value root;
  bool ok = false;
  try {
    ok = ParseText(text, root, MayHoldComments(text));
  } catch (const std::exception& e) {  // nesting too deep
    DebugTrace("%s: %s", name.c_str(), e.what());
    ok = false;
  }
  if (!ok) {
    *status = JsonFileStatus::Unparsable;
    return Json::Value();
  }
  *status = IsValidUtf8(text) ? JsonFileStatus::Ok : JsonFileStatus::NotUtf8;
  if (*status == JsonFileStatus::NotUtf8) DebugTrace("%s holds text that is not UTF-8", name.c_str());
  return root;
}

Json::Value ReadJsonFile(const std::filesystem::path& path) { return ReadJsonFileEx(path, nullptr); }

std::string FormatJsonFileText(const Json::Value& value) {
  const std::string text = TextThatReadsBack(value);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  size_t from = 0;
  for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
    out.append(text, from, nl - from);
    if (nl == 0 || text[nl - 1] != '\r') out += '\r';
    out += '\n';
  }
  out.append(text, from);
  return out;
}

namespace {

bool WriteJsonFileText(const std::filesystem::path& path, std::string_view text) {
  const bool written = AtomicWriteFile(path, text);
  Cache().Forget(path.string());
  return written;
}

// Whether a file there may be replaced: one that does not parse (or is not UTF-8) is kept aside
// first, one that cannot be read at all is left alone.
bool MayReplace(const std::filesystem::path& path) {
  JsonFileStatus status = JsonFileStatus::Ok;
  ReadJsonFileEx(path, &status);
  if (status == JsonFileStatus::Unreadable) {
    DebugTrace("%s cannot be read, not replaced", path.c_str());
    return false;
  }
  if (status == JsonFileStatus::Unparsable || status == JsonFileStatus::NotUtf8) {
    const std::filesystem::path aside = KeepAside(path);
    if (aside.empty()) {
      DebugTrace("%s is broken and could not be kept aside, not replaced", path.c_str());
      return false;
    }
    DebugTrace("%s is broken, kept as %s", path.c_str(), aside.c_str());
  }
  return true;
}

}  // namespace

bool WriteJsonFile(const std::filesystem::path& path, const Json::Value& value) {
  return WriteJsonFileText(path, FormatJsonFileText(value));
}

bool ReplaceJsonFile(const std::filesystem::path& path, const Json::Value& value) {
  return MayReplace(path) && WriteJsonFileText(path, FormatJsonFileText(value));
}

bool ReplaceJsonFileText(const std::filesystem::path& path, std::string_view text) {
  return MayReplace(path) && WriteJsonFileText(path, text);
}

}  // namespace kavulo
