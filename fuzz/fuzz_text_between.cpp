// SPDX-License-Identifier: MIT
// Feeds text_between and the shared text rules arbitrary bytes and checks every search against
// a plain character-by-character reference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/gbk_text.h"
#include "text/text_between.h"

namespace {

using torvane::text::Text;

// Compares the first a.size() bytes of both; callers pass a b at least that long. Case folding
// touches ASCII A to Z only, so bytes of 0x80 and above compare exactly.
bool same_bytes(std::string_view a, std::string_view b, bool ignore_case) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (ignore_case) {
      x = (x >= 'A' && x <= 'Z') ? x + 32 : x;
      y = (y >= 'A' && y <= 'Z') ? y + 32 : y;
    }
    if (x != y) {
      return false;
    }
  }
  return true;
}

// A plain reference for find_text: the 1-based position of the first match that starts on a
// character, or -1. A byte of 0x80 or more steps over the next byte too, so in a lead byte, its
// trail byte and 'A', a search for "A" checks indices 0 and 2 and gives 3. A start below 1 counts
// as 1; an empty needle gives -1.
long reference_find(std::string_view hay, std::string_view needle, long start, bool ignore_case) {
  if (start < 1) {
    start = 1;
  }
  if (needle.empty()) {
    return -1;
  }
  for (std::size_t i = static_cast<std::size_t>(start - 1); i < hay.size();
       i += static_cast<unsigned char>(hay[i]) >= 0x80 ? 2 : 1) {
    // Without the size check, a shorter tail at the end would compare as a prefix of the needle
    // and count as a match.
    if (hay.size() - i >= needle.size() &&
        same_bytes(hay.substr(i, needle.size()), needle, ignore_case)) {
      return static_cast<long>(i) + 1;
    }
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) {
    return 0;
  }
  // First byte: flags and start position; second and third: marker lengths.
  const bool ignore_case = data[0] & 1;
  // The top seven bits give 0 to 127, so start runs from -8 to 119, below 1 as well as past the
  // end.
  const long start = static_cast<long>(data[0] >> 1) - 8;
  std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  // Each marker takes up to 15 bytes, possibly none, from the front; what remains is the text.
  const std::string_view start_marker = rest.substr(0, data[1] % 16);
  rest.remove_prefix(start_marker.size());
  const std::string_view end_marker = rest.substr(0, data[2] % 16);
  rest.remove_prefix(end_marker.size());
  const std::string_view text = rest;

  const Text piece =
      torvane::text::text_between(text, start_marker, end_marker, start, ignore_case);
  if (!piece.empty() && text.find(piece) == std::string_view::npos) {
    std::abort();
  }
  if (torvane::text::find_text(text, start_marker, start, ignore_case) !=
      reference_find(text, start_marker, start, ignore_case)) {
    std::abort();
  }
  const Text replaced = torvane::text::replace_all(text, start_marker, end_marker, ignore_case);
  const auto pieces = torvane::text::split_text(text, end_marker);
  (void)replaced;
  (void)pieces;
  const Text trimmed = torvane::text::trim_spaces(text);
  if (trimmed.size() > text.size()) {
    std::abort();
  }
  (void)torvane::text::mid_part(text, start, static_cast<long>(data[1]) - 4);
  return 0;
}
