// SPDX-License-Identifier: MIT
#include "text/text_between.h"

#include "text/gbk_text.h"

namespace torvane::text {

Text text_between(std::string_view text, std::string_view start_marker, std::string_view end_marker,
                  long start_position, bool ignore_case) {
  return Text(text_between_view(text, start_marker, end_marker, start_position, ignore_case));
}

std::string_view text_between_view(std::string_view text, std::string_view start_marker,
                                   std::string_view end_marker, long start_position,
                                   bool ignore_case) {
  // The text and both markers end at their first zero byte.
  text = before_zero(text);
  // A marker may hold the placeholder to stand for a double quote; it is swapped in before
  // searching.
  const Text start = replace_all(before_zero(start_marker), kQuotePlaceholder, "\"");
  const Text end = replace_all(before_zero(end_marker), kQuotePlaceholder, "\"");
  const long p = find_text(text, start, start_position, ignore_case);
  if (p < 0) {
    return {};
  }
  const long q = p + static_cast<long>(start.size());
  // The end marker is searched only from just after the start marker, so the two never overlap.
  const long r = find_text(text, end, q, ignore_case);
  if (r < 0) {
    return {};
  }
  // Positions are 1-based, so q - 1 is the 0-based start. For example, "a<b>c" with markers "<"
  // and ">" gives p = 2, q = 3, r = 4 and substr(2, 1) = "b".
  return text.substr(static_cast<std::size_t>(q - 1), static_cast<std::size_t>(r - q));
}

}  // namespace torvane::text
