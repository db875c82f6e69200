// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>
#include <vector>

#include "text/text_types.h"

// The text rules every routine shares. Positions count bytes from 1, searches give -1 when
// nothing is found, and a match never starts on the second byte of a two-byte GBK character.
// Every routine runs in time linear in its input.
namespace torvane::text {

// Position (from 1) of the first `needle` at or after byte `start` (below 1 means 1), or -1.
// `ignore_case` folds ASCII letters only.
long find_text(std::string_view haystack, std::string_view needle, long start = 1,
               bool ignore_case = false);

// Every occurrence of `from`, left to right without overlap, replaced by `to`.
Text replace_all(std::string_view text, std::string_view from, std::string_view to,
                 bool ignore_case = false);

// Pieces between separators: an empty piece at the start and between adjacent separators,
// none after a final separator, none at all for empty text.
std::vector<Text> split_text(std::string_view text, std::string_view separator);

// True when both texts hold the same bytes, ASCII letters compared without regard to case.
bool equals_ignoring_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

// Removes ASCII spaces and full-width spaces (A1 A1) at both ends.
Text trim_spaces(std::string_view text);

// Left, right and middle parts; a length of 0 or less gives empty text and a length past the
// end stops at the end. `mid_part` starts at byte `start`, counted from 1.
Text left_part(std::string_view text, long length);
Text right_part(std::string_view text, long length);
Text mid_part(std::string_view text, long start, long length);

}  // namespace torvane::text
