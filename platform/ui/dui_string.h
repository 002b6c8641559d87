#pragma once
// The UI library's string type: UTF-8 text in a std::string.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace DuiLib {

class CDuiString {
 public:
  CDuiString() = default;
  CDuiString(const char* s) : s_(s ? s : "") {}
  CDuiString(std::string s) : s_(std::move(s)) {}
  CDuiString(std::string_view s) : s_(s) {}

  const char* GetData() const { return s_.c_str(); }
  operator const char*() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  void Append(std::string_view s) { s_ += s; }
  void Assign(std::string_view s) { s_ = s; }
  int Compare(std::string_view s) const { return s_.compare(s); }
  // ASCII case-insensitive comparison, as control names are compared.
  int CompareNoCase(std::string_view s) const;
  int Find(char c, int start = 0) const;
  int Find(std::string_view s, int start = 0) const;
  int ReverseFind(char c) const;
  CDuiString Left(int n) const;
  CDuiString Mid(int pos, int n = -1) const;
  CDuiString Right(int n) const;
  int Replace(std::string_view from, std::string_view to);
  void MakeUpper();
  void MakeLower();
  int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  CDuiString& operator+=(std::string_view s) {
    s_ += s;
    return *this;
  }
  CDuiString& operator+=(char c) {
    s_ += c;
    return *this;
  }
  friend CDuiString operator+(const CDuiString& a, std::string_view b) { return CDuiString(a.s_ + std::string(b)); }
  friend bool operator==(const CDuiString& a, const CDuiString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CDuiString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator<(const CDuiString& a, const CDuiString& b) { return a.s_ < b.s_; }

 private:
  std::string s_;
};

// ASCII case-insensitive equality of a C string (null equals nothing) with `other`, without a
// copy of either: layout element and attribute names are matched this way for every control.
inline bool EqualsNoCase(const char* s, std::string_view other) {
  if (!s) return false;
  size_t i = 0;
  for (; i < other.size(); ++i) {
    int a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(other[i]);
    if (a >= 'A' && a <= 'Z') a += 32;
    if (b >= 'A' && b <= 'Z') b += 32;
    if (a != b) return false;  // also where `s` ends first
  }
  return s[i] == '\0';
}

inline int CDuiString::CompareNoCase(std::string_view s) const {
  size_t n = s_.size() < s.size() ? s_.size() : s.size();
  for (size_t i = 0; i < n; ++i) {
    int a = static_cast<unsigned char>(s_[i]), b = static_cast<unsigned char>(s[i]);
    if (a >= 'A' && a <= 'Z') a += 32;
    if (b >= 'A' && b <= 'Z') b += 32;
    if (a != b) return a < b ? -1 : 1;
  }
  return s_.size() == s.size() ? 0 : (s_.size() < s.size() ? -1 : 1);
}
inline int CDuiString::Find(char c, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  auto p = s_.find(c, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
inline int CDuiString::Find(std::string_view s, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  auto p = s_.find(s, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
inline int CDuiString::ReverseFind(char c) const {
  auto p = s_.rfind(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
inline CDuiString CDuiString::Left(int n) const { return s_.substr(0, n < 0 ? 0 : static_cast<size_t>(n)); }
inline CDuiString CDuiString::Mid(int pos, int n) const {
  if (pos < 0) pos = 0;
  if (pos >= GetLength()) return {};
  return s_.substr(static_cast<size_t>(pos), n < 0 ? std::string::npos : static_cast<size_t>(n));
}
inline CDuiString CDuiString::Right(int n) const {
  if (n <= 0) return {};
  return n >= GetLength() ? s_ : s_.substr(s_.size() - static_cast<size_t>(n));
}
inline int CDuiString::Replace(std::string_view from, std::string_view to) {
  if (from.empty()) return 0;
  int count = 0;
  for (size_t p = 0; (p = s_.find(from, p)) != std::string::npos; p += to.size(), ++count)
    s_.replace(p, from.size(), to);
  return count;
}
inline void CDuiString::MakeUpper() {
  for (auto& c : s_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}
inline void CDuiString::MakeLower() {
  for (auto& c : s_)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}
inline int CDuiString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) return 0;
  std::string out(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  out.resize(static_cast<size_t>(n));
  s_ = std::move(out);
  return n;
}

}  // namespace DuiLib
