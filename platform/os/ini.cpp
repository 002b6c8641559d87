#include "platform/os/ini.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace os {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

struct Line {
  std::string text;  // without its ending
  std::string ending;
};

// CR LF, LF and a lone CR each end a line; every line keeps its own ending.
std::vector<Line> SplitLines(const std::string& data) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back({data.substr(pos), ""});
      break;
    }
    const size_t length = data.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({data.substr(pos, end - pos), data.substr(end, length)});
    pos = end + length;
  }
  return lines;
}

// "[name]" → name (trimmed); empty when the line is no section header.
bool SectionOf(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

bool KeyOf(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  if (value) {
    std::string v = Trim(t.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    *value = v;
  }
  return true;
}

bool HasAny(const std::string& s, const char* chars) { return s.find_first_of(chars) != std::string::npos; }

}  // namespace

std::string GetProfileString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                             const std::string& default_value) {
  auto data = kavulo::ReadWholeFile(file);
  if (!data) return default_value;
  bool in_section = false;
  for (const auto& line : SplitLines(*data)) {
    std::string name, k, v;
    if (SectionOf(line.text, &name)) {
      in_section = SameName(name, Trim(section));
    } else if (in_section && KeyOf(line.text, &k, &v) && SameName(k, Trim(key))) {
      return v;
    }
  }
  return default_value;
}

int GetProfileInt(const std::filesystem::path& file, const std::string& section, const std::string& key,
                  int default_value) {
  std::string v = GetProfileString(file, section, key, "\x01");
  if (v == "\x01") return default_value;
  return static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
}

bool WriteProfileString(const std::filesystem::path& file, const std::string& raw_section, const std::string& raw_key,
                        const std::string& value) {
  std::string section = Trim(raw_section), key = Trim(raw_key);
  const std::string nul(1, '\0');
  bool bad = section.empty() || key.empty() || HasAny(section, "]\r\n") || HasAny(key, "=\r\n") || key[0] == '[' ||
             key[0] == ';' || key[0] == '#' || HasAny(value, "\r\n") ||
             (section + key + value).find(nul) != std::string::npos;
  if (bad) {
    kavulo::DebugTrace("INI write refused: [%s] %s would break the file", section.c_str(), key.c_str());
    return false;
  }
  // A write reads, changes and replaces the whole file: two at once, in this process or in two,
  // would lose one of them.
  kavulo::FileLock lock(file);
  int error = 0;
  std::optional<std::string> read = kavulo::ReadWholeFile(file, &error);
  if (!read && !kavulo::IsMissingFileError(error)) {
    // Replacing it would lose every other value it holds.
    kavulo::DebugTrace("INI file %s not written: it cannot be read (%s)", file.c_str(), strerror(error));
    return false;
  }
  std::string data = read.value_or("");
  std::vector<Line> lines = SplitLines(data);
  // New lines take the file's own ending.
  std::string ending = "\r\n";
  for (const auto& l : lines)
    if (!l.ending.empty()) {
      ending = l.ending;
      break;
    }
  const std::string entry = key + "=" + value;
  bool in_section = false, done = false;
  int section_end = -1;  // index after the last non-blank line of the section
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    std::string name, k;
    if (SectionOf(lines[i].text, &name)) {
      if (in_section) break;
      in_section = SameName(name, section);
      if (in_section) section_end = static_cast<int>(i) + 1;
    } else if (in_section) {
      if (KeyOf(lines[i].text, &k, nullptr) && SameName(k, key)) {
        lines[i].text = entry;
        done = true;
      } else if (!Trim(lines[i].text).empty()) {
        section_end = static_cast<int>(i) + 1;
      }
    }
  }
  if (!done) {
    if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = ending;
    if (section_end >= 0) {
      lines.insert(lines.begin() + section_end, Line{entry, ending});
    } else {
      lines.push_back({"[" + section + "]", ending});
      lines.push_back({entry, ending});
    }
  }
  std::string out;
  for (const auto& l : lines) out += l.text + l.ending;
  return kavulo::AtomicWriteFile(file, out);
}

}  // namespace os
