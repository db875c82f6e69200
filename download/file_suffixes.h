// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace torvane::download {

inline constexpr std::string_view kPartSuffix = ".part";
inline constexpr std::string_view kPartMetaSuffix = ".part.meta";

}  // namespace torvane::download
