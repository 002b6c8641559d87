#pragma once
// INI files as the programs use them: "[section]" headers, "key=value" lines, comment lines
// starting with ';' or '#'. Section and key names compare ignoring case; spaces around names and
// values are dropped, and a value in double quotes loses them. A write changes the one line it
// concerns (or adds it) and keeps every other line, comment and line ending as it was.
#include <filesystem>
#include <string>

namespace os {

// The value of `key` in `section`, or `default_value` when the file, section or key is missing.
std::string GetProfileString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                             const std::string& default_value);
// The leading decimal number of the value (as the system call reads it), or `default_value`.
int GetProfileInt(const std::filesystem::path& file, const std::string& section, const std::string& key,
                  int default_value);

// Writes `key=value` into `section`, creating the section and the file when missing; the file
// is replaced atomically, and writes from the threads of one process never lose each other.
// Refused (false, nothing written) when the text could break the file's structure: a section
// name with ']' or a line break, a key with '=', a line break or a leading '[', ';' or '#', a
// value with a line break, or any NUL; also empty section or key names.
bool WriteProfileString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                        const std::string& value);

}  // namespace os
