// SPDX-License-Identifier: MIT
#include "text/text_between_all.h"

#include <utility>

#include "runtime/pending_events.h"
#include "text/gbk_text.h"

namespace torvane::text {

namespace {

// 0-based offset of the first `needle` at or after `from`, or npos. The search starts on the
// suffix so that each call costs only what it scans; `from` is always a character boundary.
std::size_t find_from(std::string_view text, std::string_view needle, std::size_t from) {
  // find_text works with 1-based positions, so a match at position 1 of the suffix lies at offset
  // `from`.
  const long found = text::find_text(text.substr(from), needle, 1, /*ignore_case=*/true);
  return found < 1 ? std::string_view::npos : from + static_cast<std::size_t>(found - 1);
}

}  // namespace

std::vector<text::Text> text_between_all(std::string_view text, std::string_view start_marker,
                                         std::string_view end_marker) {
  std::vector<text::Text> pieces;
  for_each_between(text, start_marker, end_marker,
                   [&](text::Text&& piece) { pieces.push_back(std::move(piece)); });
  return pieces;
}

void for_each_between(std::string_view text, std::string_view start_marker,
                      std::string_view end_marker, const std::function<void(text::Text&&)>& take) {
  // Drops the marker offset and every empty piece.
  for_each_marked(text, start_marker, end_marker, [&](std::size_t, text::Text&& piece) {
    if (!piece.empty()) take(std::move(piece));
  });
}

void for_each_marked(std::string_view text, std::string_view start_marker,
                     std::string_view end_marker,
                     const std::function<void(std::size_t marker_at, text::Text&& piece)>& take) {
  // An empty marker gives no pairs; `take` is never called.
  if (start_marker.empty() || end_marker.empty()) return;
  std::size_t search = 0;
  // The search may equal the size; the next lookup then scans an empty suffix and stops the loop.
  while (search <= text.size()) {
    const std::size_t start = find_from(text, start_marker, search);
    if (start == std::string_view::npos) break;
    const std::size_t content = start + start_marker.size();
    const std::size_t end = find_from(text, end_marker, content);
    if (end == std::string_view::npos) break;
    text::Text piece = text::trim_spaces(text.substr(content, end - content));
    // `search` always moves past `start` because `content` exceeds it. The next search resumes at
    // the end marker, so with "|" as both markers, "|a|b|" gives "a" and then "b".
    search = piece.empty() ? content : end;
    take(start, std::move(piece));
    // Pending events run three times per pair found, so a long text does not hold them back until
    // the pass ends.
    for (int i = 0; i < 3; ++i) runtime::process_pending_events();
  }
}

}  // namespace torvane::text
