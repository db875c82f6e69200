// SPDX-License-Identifier: MIT
#include "tools/byte_count.h"

namespace torvane::tools {

// Takes at most one unit letter off the end; a text that is only a letter, such as "K", is left
// empty and rejected at the next check.
std::optional<std::uint64_t> parse_byte_count(std::string_view text, std::uint64_t max) {
  std::uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        unit = std::uint64_t{1} << 10;
        break;
      case 'M':
      case 'm':
        unit = std::uint64_t{1} << 20;
        break;
      case 'G':
      case 'g':
        unit = std::uint64_t{1} << 30;
        break;
      default:
        break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > max) return std::nullopt;  // also keeps the next step from overflowing
  }
  // This check runs before the multiplication, so the product cannot exceed `max`. Example with
  // max = 2^30: "1G" gives 2^30, but "2G" fails because 2 > 2^30 / 2^30 = 1.
  if (value == 0 || value > max / unit) return std::nullopt;
  return value * unit;
}

}  // namespace torvane::tools
