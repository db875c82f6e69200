// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// What a download adds to a file's name while the file is incomplete. A saved file's name
// leaves room for the longest of them, so none of its files is refused for its length.
namespace torvane::download {

// The bytes fetched so far.
inline constexpr std::string_view kPartSuffix = ".part";
// The small record beside them that says what they are part of.
inline constexpr std::string_view kPartMetaSuffix = ".part.meta";

inline constexpr std::size_t kLongestPartSuffixBytes =
    std::max(kPartSuffix.size(), kPartMetaSuffix.size());

}  // namespace torvane::download
