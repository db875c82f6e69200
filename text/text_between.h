// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "text/text_types.h"

namespace torvane::text {

// Placeholder that stands for a double quote in markers and, on request, in patterns.
inline constexpr std::string_view kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";  // "#引号" in GBK

// The piece between the first `start_marker` at or after `start_position` and the next
// `end_marker` after it; empty when either is missing.
Text text_between(std::string_view text, std::string_view start_marker, std::string_view end_marker,
                  long start_position = 1, bool ignore_case = false);

// The same piece as a view into `text`, for a caller that need not copy a large one.
std::string_view text_between_view(std::string_view text, std::string_view start_marker,
                                   std::string_view end_marker, long start_position = 1,
                                   bool ignore_case = false);

}  // namespace torvane::text
