// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The engine behind RegexObject: one implementation per platform, chosen by the build.
namespace torvane::text {

struct RegexFlags {
  bool case_sensitive = false;
  bool multi_line = true;  // "^" and "$" also match at line breaks
  bool global = true;      // every match, not only the first
};

// The matches of one search: for each match the start and end of the whole match and of each
// group, in UTF-16 units of the subject, `kUnset` for a group that took no part.
struct RegexMatches {
  static constexpr std::uint32_t kUnset = UINT32_MAX;
  std::vector<std::uint32_t> offsets;
  std::size_t groups = 0;

  std::size_t stride() const { return (groups + 1) * 2; }
  std::size_t count() const { return offsets.size() / stride(); }
  // Start and end of `group` (0 = the whole match) of match `index`, both counted from 0.
  std::pair<std::uint32_t, std::uint32_t> span(std::size_t index, std::size_t group) const {
    const std::size_t at = index * stride() + group * 2;
    return {offsets[at], offsets[at + 1]};
  }
};

// Compiles `pattern` with the script engine's flavour (ASCII \w, \d and case folding, the dot
// stopping at CR and LF, "$" without multi_line at the very end only) and searches `subject`.
// Nothing when the pattern does not compile or the search fails. After an empty match the
// next search starts one unit further on, as script engines do.
std::optional<RegexMatches> search_all(std::u16string_view pattern, std::u16string_view subject,
                                       RegexFlags flags);

}  // namespace torvane::text
