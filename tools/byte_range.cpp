// SPDX-License-Identifier: MIT
#include "tools/byte_range.h"

#include <limits>

namespace torvane::tools {
namespace {

// Only spaces and tabs are removed, and only at the ends. Blanks inside, as in "0 - 5", stay and
// make the number fail to parse.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only; a number too large for 64 bits is the largest one, which lies past the
// end of any body.
std::optional<std::uint64_t> parse_position(std::string_view text) {
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The value saturates instead of wrapping. Once `value * 10 + digit` would pass the 64-bit
    // maximum, it becomes that maximum and keeps it for the remaining digits.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

}  // namespace

RangeAnswer answer_range(std::optional<std::string_view> range_header, std::uint64_t total) {
  using Kind = RangeAnswer::Kind;
  if (!range_header) return {};
  constexpr std::string_view kUnit = "bytes=";
  const std::string_view header = trim_blanks(*range_header);
  // The unit must match "bytes=" exactly, in lower case. "Bytes=0-5" gets the whole body.
  if (header.substr(0, kUnit.size()) != kUnit) return {};
  const std::string_view range_text = trim_blanks(header.substr(kUnit.size()));
  // Only the first dash splits the text. With several ranges, as in "0-1,5-9", the rest "1,5-9"
  // fails to parse, so the whole body is answered.
  const std::size_t dash = range_text.find('-');
  if (dash == std::string_view::npos) return {};
  const std::string_view first_text = range_text.substr(0, dash);
  const std::string_view last_text = range_text.substr(dash + 1);

  if (first_text.empty()) {  // the last S bytes
    const auto suffix = parse_position(last_text);
    if (!suffix) return {};
    // Example with total 1000: "-100" gives first 900, length 100. "-5000" is cut to the whole
    // body (first 0, length 1000), while "-0" gets 416.
    if (*suffix == 0 || total == 0) return {Kind::unsatisfiable, 0, 0};
    const std::uint64_t length = *suffix < total ? *suffix : total;
    return {Kind::part, total - length, length};
  }
  const auto first = parse_position(first_text);
  if (!first) return {};
  std::uint64_t last = total == 0 ? 0 : total - 1;
  if (!last_text.empty()) {
    const auto asked_last = parse_position(last_text);
    // An end before the start is checked before the start is compared with the body. So
    // "2000-1500" on a 1000-byte body answers the whole body, not 416.
    if (!asked_last || *asked_last < *first) return {};
    if (*asked_last < last) last = *asked_last;
  }
  // With total 0, every start is at or past the end, so any "N-" or "N-M" gets 416.
  if (*first >= total) return {Kind::unsatisfiable, 0, 0};
  return {Kind::part, *first, last - *first + 1};
}

}  // namespace torvane::tools
