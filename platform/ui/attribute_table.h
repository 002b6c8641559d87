#pragma once
// The layout attributes one control class reads, each with what it does. A layout sets a dozen
// attributes on every control and each class of the control's chain is asked in turn, so a name
// is compared only with the names of its own length, not with every name in turn.
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace DuiLib {

template <typename Control>
class AttributeTable {
 public:
  using Setter = void (*)(Control&, const char* value);
  AttributeTable(std::initializer_list<std::pair<std::string_view, Setter>> rows) : rows_(rows.begin(), rows.end()) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
    for (size_t i = rows_.size(); i-- > 0;) {
      const size_t n = std::min(rows_[i].first.size(), kLongest);
      first_[n] = i;
      ++count_[n];
    }
  }

  // Applies `name` (matched exactly) to `control`; false when the class does not know it.
  bool Apply(Control& control, const char* name, const char* value) const {
    if (!name) return false;
    const size_t size = std::strlen(name);
    const size_t n = std::min(size, kLongest);
    for (size_t i = first_[n], end = first_[n] + count_[n]; i < end; ++i) {
      if (rows_[i].first.size() != size || std::memcmp(rows_[i].first.data(), name, size) != 0) continue;
      rows_[i].second(control, value);
      return true;
    }
    return false;
  }

 private:
  static constexpr size_t kLongest = 31;  // longer names share the last slot
  std::vector<std::pair<std::string_view, Setter>> rows_;
  std::array<size_t, kLongest + 1> first_{};
  std::array<size_t, kLongest + 1> count_{};
};

}  // namespace DuiLib
