#pragma once
// Whole JSON files: every settings, profile, macro and lighting file is read and written whole.
#include <json/json.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kavulo {

// The bytes of the file up to its first zero byte; empty when it cannot be opened or read whole.
std::string ReadFileText(const std::filesystem::path& path);

enum class JsonFileStatus {
  Ok,
  Missing,     // no such file: safe to create
  Empty,       // no text before the first zero byte
  Unreadable,  // there, but cannot be read (a folder, no permission, an I/O error)
  Unparsable,  // text that is no JSON object or array
  NotUtf8,     // read and parsed, but some of its text is not valid UTF-8: a rewrite would change it
};

// The file's root object or array; null when the file is missing, empty, unreadable or broken
// (a file with text that is not valid UTF-8 still reads, as NotUtf8).
Json::Value ReadJsonFile(const std::filesystem::path& path);
// The same, telling why a null came back. Writers use it to keep a broken file aside
// (KeepAside) instead of overwriting it.
Json::Value ReadJsonFileEx(const std::filesystem::path& path, JsonFileStatus* status);

// The file's document, parsed once and shared while the file stays as it was: each call checks the
// file's stamp, and compares the bytes while the file is younger than the file system's clock can
// tell apart, so a write by anyone (another process too) is seen at once. Writes through
// WriteJsonFile drop it. Never null: a null value for a file that does not read (not kept, so each
// call traces and tells why again). The copying readers above serve from it too.
std::shared_ptr<const Json::Value> ReadJsonDocument(const std::filesystem::path& path,
                                                    JsonFileStatus* status = nullptr);

// The same for the text of a file read already (up to its first zero byte); `name` is traced.
Json::Value ParseJsonFileText(std::string_view text, JsonFileStatus* status, const std::string& name);

// The indented text of the value as it is stored: CR LF line ends and one empty line at the end.
std::string FormatJsonFileText(const Json::Value& value);
// Replaces the file atomically with that text. False (and traced) when it could not be written;
// the old file is then left as it was.
bool WriteJsonFile(const std::filesystem::path& path, const Json::Value& value);
// WriteJsonFile for a file written whole from what the caller holds: a file there that does not
// parse (or is not UTF-8) is first kept aside (KeepAside), and one that cannot be read at all is
// left alone. False (traced) when nothing was written.
bool ReplaceJsonFile(const std::filesystem::path& path, const Json::Value& value);
// The same for a value's text from FormatJsonFileText.
bool ReplaceJsonFileText(const std::filesystem::path& path, std::string_view text);

}  // namespace kavulo
