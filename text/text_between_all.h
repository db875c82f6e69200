// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "text/text_types.h"

namespace torvane::text {

// Every piece between a start marker and the next end marker after it, trimmed of ASCII and
// full-width spaces; empty pieces are left out. Markers match without regard to ASCII case and
// never inside a two-byte character. One forward pass over `text`.
std::vector<text::Text> text_between_all(std::string_view text, std::string_view start_marker,
                                         std::string_view end_marker);

// The same pieces, each handed to `take` as it is found instead of being collected.
void for_each_between(std::string_view text, std::string_view start_marker,
                      std::string_view end_marker, const std::function<void(text::Text&&)>& take);

// Every pair of markers the same search finds, with the offset of its start marker in `text`
// and the trimmed piece between them, empty pieces included.
void for_each_marked(std::string_view text, std::string_view start_marker,
                     std::string_view end_marker,
                     const std::function<void(std::size_t marker_at, text::Text&& piece)>& take);

}  // namespace torvane::text
